/*
 * Two printf-style entry points share formatWide: one sends the result to stderr as UTF-8, the
 * other copies it into the caller's buffer.
 */
#include "WideFormat.h"
#include "WideText.h"
#include "WinBase.h"

#include <algorithm>
#include <cstdio>

extern "C" void NKDbgPrintfW(LPCWSTR format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const std::u16string out = formatWide(format, args);
    va_end(args);
    std::fputs(WideText::toUtf8(out).c_str(), stderr);
}

extern "C" int wsprintfW(LPWSTR buffer, LPCWSTR format, ...)
{
    if (!buffer || !format)
        return 0;
    va_list args;
    va_start(args, format);
    const std::u16string out = formatWide(format, args);
    va_end(args);
    // The phone's function writes at most 1024 characters.
    const size_t length = std::min<size_t>(out.size(), 1023);
    // The buffer must hold the result and its zero: 2000 formatted units are cut to 1023, and 1023
    // is returned.
    std::copy(out.begin(), out.begin() + long(length), buffer);
    buffer[length] = 0;
    return int(length);
}
