#ifndef KELVANE_PLATFORM_PATHRULES_H
#define KELVANE_PLATFORM_PATHRULES_H

#include "WinDefs.h"

#include <string>

// The one place where a name of the phone's file system becomes a Linux path:
// "\" becomes "/", and since the phone ignores letter case, a path that does
// not exist as written is resolved case-insensitively, component by component.
// A path that cannot be resolved comes back with only its separators mapped.
namespace PathRules {

KELVANE_PLATFORM_EXPORT std::string resolve(const std::string &path);
}

#endif
