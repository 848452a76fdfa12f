#ifndef MESSAGEBOXES_H
#define MESSAGEBOXES_H

#include <QString>

// Every Qt box of the engine goes through here, so that a box journal, when
// one is set, receives it instead of a modal dialog.
namespace MessageBoxes {

void information(const QString &title, const QString &text);
void critical(const QString &title, const QString &text, bool maximized);
}

#endif
