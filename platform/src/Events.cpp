/*
 * Implements the event calls on two kinds of pollable object: an eventfd for an unnamed event and
 * a FIFO in the device root for one that processes share by name. In both, readable data means
 * "set", so the wait code needs only poll and then acquire(). The creating and opening calls hand
 * the object to KernelObject, and set, reset and pulse all meet in EventModify. For named events,
 * file locks tell whether another handle exists, and the FIFO's mode bits carry the reset mode
 * from the creator to the openers.
 */
#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "WideText.h"
#include "WinBase.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Event : public KernelObject
{
public:
    explicit Event(bool manualReset)
        : manualReset(manualReset)
    {
    }

    virtual void set() = 0;
    virtual void reset() = 0;

    bool acquire() override
    {
        // A manual-reset event leaves its data in place, so every waiter passes until someone
        // resets it.
        if (manualReset)
            return true;
        // An auto-reset event is consumed here; false means that another waiter emptied it between
        // poll and this call.
        return take();
    }

protected:
    virtual bool take() = 0;

    const bool manualReset;
};

// An unnamed event: an eventfd whose counter is non-zero while set.
class LocalEvent : public Event
{
public:
    LocalEvent(bool manualReset, bool initialState)
        : Event(manualReset)
        , fd(eventfd(initialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
    }
    ~LocalEvent() override { close(fd); }

    int descriptor() const override { return fd; }
    void set() override
    {
        const uint64_t one = 1;
        tolerateFailure(write(fd, &one, sizeof one)); // a full counter reads as set all the same
    }
    void reset() override { take(); }

    bool valid() const { return fd >= 0; }

protected:
    bool take() override
    {
        uint64_t value;
        // One read returns the whole counter and zeroes it, so three sets before a wait still
        // release one waiter. When the event is not set, the non-blocking read fails and this
        // reports false.
        return read(fd, &value, sizeof value) == sizeof value;
    }

private:
    const int fd;
};

// A named event: a FIFO in the device root that holds data while the event
// is set. Every handle holds a shared lock on it, so an exclusive lock that
// succeeds proves that no other handle exists.
class NamedEvent : public Event
{
public:
    NamedEvent(bool manualReset, int fd)
        : Event(manualReset)
        , fd(fd)
    {
    }
    ~NamedEvent() override { close(fd); }

    int descriptor() const override { return fd; }
    void set() override
    {
        int pending = 0;
        // A byte already waiting means set, so repeated sets don't fill the FIFO.
        if (ioctl(fd, FIONREAD, &pending) == 0 && pending > 0)
            return;
        const char byte = 1;
        tolerateFailure(write(fd, &byte, 1)); // a full FIFO is set already
    }
    void reset() override { take(); }

protected:
    bool take() override
    {
        char buffer[64];
        bool took = false;
        // Reads until the FIFO is empty, since two processes can both find it empty and each write
        // a byte; one take must clear them all.
        while (read(fd, buffer, sizeof buffer) > 0)
            took = true;
        return took;
    }

private:
    const int fd;
};

std::string eventPath(LPCWSTR name)
{
    return DeviceRoot::folder("events") + "/" + fileNameFor(WideText::toUtf8(name));
}

// Opening for both reading and writing keeps the open from waiting for a peer and lets one handle
// both set and take the event. A path that exists but is no FIFO is refused.
int openFifo(const std::string &path, bool create)
{
    if (create && mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST)
        return -1;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
        return -1;
    return open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// The FIFO's owner-execute bit records the reset mode, for the openers.
const mode_t kAutoResetMode = 0600;
const mode_t kManualResetMode = 0700;

// False also when fstat fails, so such a handle acts as auto-reset.
bool isManualReset(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && (info.st_mode & S_IXUSR);
}

Event *findEvent(HANDLE handle)
{
    auto *event = dynamic_cast<Event *>(KernelObject::find(handle));
    // A live handle of another object type passes KernelObject::find, so the error has to be set
    // here.
    if (!event && handle)
        setLastError(ERROR_INVALID_HANDLE);
    return event;
}

} // namespace

extern "C" HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    if (!name || !*name) {
        auto *event = new LocalEvent(manualReset, initialState);
        if (!event->valid()) {
            delete event;
            setLastError(ERROR_OUTOFMEMORY);
            return nullptr;
        }
        setLastError(ERROR_SUCCESS);
        return KernelObject::add(event);
    }
    const int fd = openFifo(eventPath(name), true);
    if (fd < 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    NamedEvent *event = nullptr;
    // Each open has its own lock, even within one process, so success here means this is the first
    // handle. The FIFO may be left from earlier use; its mode and state are therefore set afresh.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fchmod(fd, manualReset ? kManualResetMode : kAutoResetMode);
        event = new NamedEvent(manualReset, fd);
        event->reset();
        if (initialState)
            event->set();
        // Going down to a shared lock lets callers waiting for theirs continue; by then the mode
        // and the initial state are in place.
        flock(fd, LOCK_SH);
        setLastError(ERROR_SUCCESS);
    } else {
        // The event keeps the reset mode its creator gave it.
        flock(fd, LOCK_SH);
        // The mode is read only once the shared lock is held, after the creator has written it.
        // The caller's own manualReset and initialState have no effect here.
        event = new NamedEvent(isManualReset(fd), fd);
        setLastError(ERROR_ALREADY_EXISTS);
    }
    return KernelObject::add(event);
}

extern "C" HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name)
{
    if (!name || !*name) {
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int fd = openFifo(eventPath(name), false);
    if (fd < 0) {
        setLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // No handle holds it: the event does not exist.
        close(fd);
        setLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    flock(fd, LOCK_SH);
    setLastError(ERROR_SUCCESS);
    return KernelObject::add(new NamedEvent(isManualReset(fd), fd));
}

extern "C" BOOL EventModify(HANDLE handle, DWORD function)
{
    Event *event = findEvent(handle);
    if (!event)
        return FALSE;
    switch (function) {
    case EVENT_SET:
        event->set();
        return TRUE;
    case EVENT_RESET:
        event->reset();
        return TRUE;
    case EVENT_PULSE:
        event->set();
        event->reset();
        return TRUE;
    default:
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

extern "C" BOOL SetEvent(HANDLE event)
{
    return EventModify(event, EVENT_SET);
}

extern "C" BOOL ResetEvent(HANDLE event)
{
    return EventModify(event, EVENT_RESET);
}

extern "C" BOOL PulseEvent(HANDLE event)
{
    return EventModify(event, EVENT_PULSE);
}
