#include "DeviceRoot.h"
#include "InstanceLock.h"
#include "KernelObjects.h"
#include "WideText.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

int heldLock = -1;

} // namespace

namespace InstanceLock {

bool acquire(const std::u16string &programPath, HWND *runningWindow)
{
    if (runningWindow)
        *runningWindow = 0;
    std::string name = WideText::asciiLower(WideText::toUtf8(programPath));
    for (char &c : name) {
        if (c == '\\' || c == '/')
            c = '_';
    }
    const std::string path = DeviceRoot::folder("instances") + "/" + fileNameFor(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // without a lock file nothing stops a second instance
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (heldLock >= 0)
            close(heldLock);
        heldLock = fd; // held until the process ends
        tolerateFailure(ftruncate(fd, 0)); // setWindow writes the file again
        return true;
    }
    std::string text;
    if (runningWindow && DeviceRoot::readFile(path, text))
        *runningWindow = HWND(std::strtoul(text.c_str(), nullptr, 10));
    close(fd);
    return false;
}

void setWindow(HWND window)
{
    if (heldLock < 0)
        return;
    const std::string text = std::to_string(window);
    // Unwritten, a second start finds no window to bring to the front.
    if (ftruncate(heldLock, 0) == 0)
        tolerateFailure(pwrite(heldLock, text.data(), text.size(), 0));
}
}
