/*
 * Supplies the tick count and Sleep, both of which follow a clock file while one exists and the
 * system's monotonic clock otherwise. The file lives under the device root, so the processes
 * sharing that root see the same moved time. TestClock::advance creates or moves it, a Sleep then
 * just adds its time and returns, and release goes back to real time.
 */
#include "DeviceRoot.h"
#include "TestClock.h"
#include "WinBase.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

DWORD monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return DWORD(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

const std::string &clockFile()
{
    static const std::string file = DeviceRoot::file("clock");
    return file;
}

// The moved clock holds the tick count it shows.
bool movedTicks(DWORD &ticks)
{
    std::string text;
    if (!DeviceRoot::readFile(clockFile(), text) || text.empty())
        return false;
    ticks = DWORD(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// Serialises the processes that move the clock.
class ClockLock
{
public:
    ClockLock()
        : fd(open(DeviceRoot::file("clock.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~ClockLock()
    {
        // Closing the descriptor also gives up the lock.
        if (fd >= 0)
            close(fd);
    }

private:
    int fd;
};

bool advanceMoved(DWORD ms, bool start)
{
    // Held over reading and writing, so that two processes advancing at once both count.
    ClockLock lock;
    DWORD ticks = 0;
    if (!movedTicks(ticks)) {
        if (!start)
            return false;
        // Starting from the real count avoids a jump back. The sum wraps like a tick count:
        // 4294967290 plus 10 gives 4.
        ticks = monotonicMs();
    }
    DeviceRoot::writeFileAtomically(clockFile(), std::to_string(DWORD(ticks + ms)));
    return true;
}

} // namespace

extern "C" DWORD GetTickCount()
{
    DWORD ticks = 0;
    if (movedTicks(ticks))
        return ticks;
    return monotonicMs();
}

extern "C" void Sleep(DWORD ms)
{
    if (advanceMoved(ms, false))
        return;
    timespec rest;
    rest.tv_sec = ms / 1000;
    rest.tv_nsec = long(ms % 1000) * 1000000L;
    // After a signal nanosleep leaves the remaining time in rest, so the sleep continues and does
    // not start over.
    while (nanosleep(&rest, &rest) == -1 && errno == EINTR) {
    }
}

namespace TestClock {

void advance(DWORD ms)
{
    advanceMoved(ms, true);
}

void release()
{
    // Without the lock, an advance already under way could write the file again after the unlink.
    ClockLock lock;
    unlink(clockFile().c_str());
}

bool isMoved()
{
    DWORD ticks = 0;
    return movedTicks(ticks);
}
}
