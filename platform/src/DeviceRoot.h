#ifndef KELVANE_PLATFORM_DEVICEROOT_H
#define KELVANE_PLATFORM_DEVICEROOT_H

#include <cstddef>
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

// A device value (a number, a window id, a sysfs attribute) fits in a page,
// which is all a sysfs attribute can hold.
const size_t kValueLimit = 4096;

// Reads a regular file whole. Anything else fails at once, without waiting
// on it: a FIFO or a device, a link as the last step (the layer writes its
// files by rename, and sysfs and procfs keep their links in folders), and a
// file longer than the limit, of which no more than the limit is read.
bool readFile(const std::string &path, std::string &data, size_t limit = kValueLimit);

// Creates a folder and its parents.
bool makePath(const std::string &path);
}

#endif
