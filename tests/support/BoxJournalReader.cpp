/*
 * Reads back the boxes noted in the file that KELVANE_BOX_JOURNAL names. Lines are split first,
 * then fields at tabs, and only then does unescape() restore the line breaks and tabs within a
 * field, which would otherwise pass for separators.
 */
#include "BoxJournalReader.h"

#include <QFile>
#include <QStringList>

namespace {

QString unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A backslash at the very end has no partner and stays as it is.
        if (c != QLatin1Char('\\') || i + 1 == field.size()) {
            out += c;
            continue;
        }
        // Takes both characters at once, so an escaped backslash followed by n stays a backslash
        // and an n.
        const QChar next = field.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else
            out += next;
    }
    return out;
}

} // namespace

namespace BoxJournalReader {

QString path()
{
    return QString::fromLocal8Bit(qgetenv("KELVANE_BOX_JOURNAL"));
}

QList<JournalBox> boxes()
{
    QList<JournalBox> result;
    QFile file(path());
    // No file means no boxes.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 3)
            continue;
        result.append({fields[0], unescape(fields[1]), unescape(fields[2])});
    }
    return result;
}

void clear()
{
    QFile::remove(path());
}

} // namespace BoxJournalReader
