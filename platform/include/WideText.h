#ifndef KELVANE_PLATFORM_WIDETEXT_H
#define KELVANE_PLATFORM_WIDETEXT_H

#include "WinDefs.h"

#include <string>

// Conversion between the layer's wide strings (UTF-16) and the UTF-8 that
// files, X properties and POSIX names take.
namespace WideText {

KELVANE_PLATFORM_EXPORT std::string toUtf8(const std::u16string &text);
// A null string gives an empty one.
KELVANE_PLATFORM_EXPORT std::string toUtf8(LPCWSTR text);
// Broken sequences become U+FFFD.
KELVANE_PLATFORM_EXPORT std::u16string fromUtf8(const std::string &text);

// Lower-cases A to Z only: names compared this way do not change with the locale.
KELVANE_PLATFORM_EXPORT std::string asciiLower(std::string text);
}

#endif
