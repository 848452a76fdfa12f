#ifndef KELVANE_PLATFORM_REGISTRY_H
#define KELVANE_PLATFORM_REGISTRY_H

#include "WinReg.h"

#include <string>

namespace Registry {

// The folder of a key below a root; empty for an unknown root.
std::string keyFolder(HKEY root, LPCWSTR subKey);
// The file name of a value within its key's folder.
std::string valueFileName(LPCWSTR valueName);
// Reads a value file: its type and its data.
bool readValue(const std::string &path, DWORD &type, std::string &data);
}

#endif
