#ifndef KELVANE_PLATFORM_WIDEFORMAT_H
#define KELVANE_PLATFORM_WIDEFORMAT_H

#include "WinDefs.h"

#include <cstdarg>
#include <string>

// The printf directives the system uses on wide strings: %d, %i, %u, %x,
// %s (a wide string) and %%.
std::u16string formatWide(LPCWSTR format, va_list args);

#endif
