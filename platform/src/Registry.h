#ifndef KELVANE_PLATFORM_REGISTRY_H
#define KELVANE_PLATFORM_REGISTRY_H

#include "WinReg.h"

#include <string>

namespace Registry {

// The largest value data the registry keeps. Its values are numbers, paths
// and names: a path of PATH_MAX characters is 8 KiB in UTF-16. A value file
// holding more was not written here, and reads as no value.
const DWORD kValueLimit = 64 * 1024;

// The folder of a key below a root; empty for an unknown root.
std::string keyFolder(HKEY root, LPCWSTR subKey);
// The file name of a value within its key's folder.
std::string valueFileName(LPCWSTR valueName);
// Reads a value file: its type and its data; false for no value.
bool readValue(const std::string &path, DWORD &type, std::string &data);
}

#endif
