#ifndef KELVANE_BOXJOURNALREADER_H
#define KELVANE_BOXJOURNALREADER_H

#include <QList>
#include <QString>

// Reads the boxes that the code under test showed, from KELVANE_BOX_JOURNAL.
struct JournalBox {
    QString kind;
    QString caption;
    QString text;
};

namespace BoxJournalReader {

QString path();
QList<JournalBox> boxes();
void clear();
}

#endif
