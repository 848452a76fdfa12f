/*
 * Appends one line per box to the file named by an environment variable, and does nothing when
 * that is unset. A line holds the kind, caption and text, separated by tabs; formatLine builds it
 * and append writes it.
 */
#include "BoxJournal.h"

#include "WideText.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace BoxJournal {

namespace {

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Platform:
        return "platform";
    case Kind::Information:
        return "information";
    case Kind::Critical:
        return "critical";
    case Kind::CriticalMaximized:
        return "critical-maximized";
    }
    return "platform";
}

// Escaping keeps tabs and line ends free to act as separators, and doubling the backslash keeps a
// literal \t distinct from an escaped tab. Going byte by byte is sound because UTF-8 uses no ASCII
// bytes inside longer characters.
void appendEscaped(std::string &out, const std::u16string &text)
{
    for (char c : WideText::toUtf8(text)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
}

const char *journalPath()
{
    const char *path = std::getenv("KELVANE_BOX_JOURNAL");
    // An empty variable counts as unset.
    return path && *path ? path : nullptr;
}

} // namespace

bool isActive()
{
    return journalPath() != nullptr;
}

std::string formatLine(Kind kind, const std::u16string &caption, const std::u16string &text)
{
    std::string line = kindName(kind);
    line += '\t';
    appendEscaped(line, caption);
    line += '\t';
    appendEscaped(line, text);
    return line;
}

bool append(Kind kind, const std::u16string &caption, const std::u16string &text)
{
    const char *path = journalPath();
    if (!path)
        return false;

    // One write per line, so lines of several processes never interleave.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    FILE *file = std::fopen(path, "a");
    if (!file)
        return false;
    const std::string line = formatLine(kind, caption, text) + '\n';
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    // fclose comes first so the file is closed even after a short write; it also flushes, so a
    // full disk may show only here.
    return std::fclose(file) == 0 && written;
}

} // namespace BoxJournal
