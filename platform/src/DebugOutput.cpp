#include "BoxJournal.h"
#include "WinBase.h"

#include <cstdarg>
#include <cstdio>
#include <string>

// Supports the directives the system uses: %d, %i, %u, %x, %s (wide) and %%.
extern "C" void NKDbgPrintfW(LPCWSTR format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    std::u16string out;
    for (const WCHAR *p = format; *p; ++p) {
        if (*p != u'%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        char buffer[32];
        switch (*p) {
        case u'd':
        case u'i':
            std::snprintf(buffer, sizeof buffer, "%d", va_arg(args, int));
            out += BoxJournal::fromUtf8(buffer);
            break;
        case u'u':
            std::snprintf(buffer, sizeof buffer, "%u", va_arg(args, unsigned));
            out += BoxJournal::fromUtf8(buffer);
            break;
        case u'x':
            std::snprintf(buffer, sizeof buffer, "%x", va_arg(args, unsigned));
            out += BoxJournal::fromUtf8(buffer);
            break;
        case u's': {
            const WCHAR *s = va_arg(args, const WCHAR *);
            out += s ? s : u"(null)";
            break;
        }
        default:
            out += *p;
        }
    }
    va_end(args);
    std::fputs(BoxJournal::toUtf8(out).c_str(), stderr);
}
