/*
 * Expands a small set of printf directives in a wide string by walking it once and taking
 * arguments from the list in order. Numbers go through snprintf and are then widened. A null
 * format gives an empty string.
 */
#include "WideFormat.h"

#include "WideText.h"

#include <cstdio>

std::u16string formatWide(LPCWSTR format, va_list args)
{
    std::u16string out;
    if (!format)
        return out;
    for (const WCHAR *p = format; *p; ++p) {
        // A percent sign at the very end has no directive and is copied as it is.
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
            out += WideText::fromUtf8(buffer);
            break;
        case u'u':
            std::snprintf(buffer, sizeof buffer, "%u", va_arg(args, unsigned));
            out += WideText::fromUtf8(buffer);
            break;
        case u'x':
            std::snprintf(buffer, sizeof buffer, "%x", va_arg(args, unsigned));
            out += WideText::fromUtf8(buffer);
            break;
        case u's': {
            const WCHAR *s = va_arg(args, const WCHAR *);
            // A null string prints a marker, as appending a null pointer would crash.
            out += s ? s : u"(null)";
            break;
        }
        // The percent sign is dropped and no argument is taken, which is also how %% becomes a
        // single %.
        default:
            out += *p;
        }
    }
    return out;
}
