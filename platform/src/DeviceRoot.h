#ifndef KELVANE_PLATFORM_DEVICEROOT_H
#define KELVANE_PLATFORM_DEVICEROOT_H

#include <string>

// The folder that every process of one device shares: the screen's name,
// the registry, the named events, the power registrations, the clock and
// the instance locks. KELVANE_DEVICE_ROOT names it; the default lies
// under XDG_RUNTIME_DIR.
namespace DeviceRoot {

const std::string &path();

// A folder or file below the root; folders are created on demand.
std::string folder(const std::string &name);
std::string file(const std::string &name);

// The root's own folder of that name when there is one (tests make it to
// stand in for a system folder), else the system folder given.
std::string ownFolder(const std::string &name, const std::string &systemFolder);

// Writes a whole file through a temporary file and a rename, so that a
// reader never sees half of it.
bool writeFileAtomically(const std::string &path, const std::string &data);
bool readFile(const std::string &path, std::string &data);

// Creates a folder and its parents.
bool makePath(const std::string &path);
}

#endif
