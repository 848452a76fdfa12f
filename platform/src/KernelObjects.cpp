/*
 * Keeps the set of live objects behind HANDLE values and waits on them with a single poll. A
 * handle is the object's address, accepted only while it is in the set; closing it takes it out
 * and deletes the object. A wait collects the descriptors, polls them and lets the signalled
 * object confirm through acquire() before it reports success. Errors go to a value that each
 * thread has for itself.
 */
#include "KernelObjects.h"

#include "WinBase.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <set>
#include <vector>

namespace {

std::mutex lock;
std::set<KernelObject *> &liveObjects()
{
    static std::set<KernelObject *> objects;
    return objects;
}

thread_local DWORD lastError = 0;

} // namespace

KernelObject::~KernelObject() = default;

short KernelObject::pollEvents() const
{
    return POLLIN;
}

bool KernelObject::acquire()
{
    return true;
}

// The set owns the object from here on: remove() deletes it.
HANDLE KernelObject::add(KernelObject *object)
{
    std::lock_guard<std::mutex> guard(lock);
    liveObjects().insert(object);
    return object;
}

KernelObject *KernelObject::find(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(lock);
    // The cast pointer is only compared with the set and not dereferenced, so a stale or made-up
    // handle gives an error rather than a bad access.
    auto *object = static_cast<KernelObject *>(handle);
    if (!handle || !liveObjects().count(object)) {
        lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return object;
}

bool KernelObject::remove(HANDLE handle)
{
    auto *object = static_cast<KernelObject *>(handle);
    {
        std::lock_guard<std::mutex> guard(lock);
        // The erase decides who deletes: of two threads closing the same handle, one gets the
        // object and the other ERROR_INVALID_HANDLE.
        if (!handle || !liveObjects().erase(object)) {
            lastError = ERROR_INVALID_HANDLE;
            return false;
        }
    }
    // Done after the guard is gone, so the destructor runs without the lock and may use this table
    // itself.
    delete object;
    return true;
}

void setLastError(DWORD error)
{
    lastError = error;
}

std::string fileNameFor(const std::string &name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        // "a/b" becomes "a%2Fb" and ".." becomes "%2E.", so a name can't leave its folder. The
        // percent sign is escaped too, which keeps different names from giving the same file name.
        if (c == '/' || c == '%' || c == '\\' || c < 0x20 || (out.empty() && c == '.')) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

extern "C" DWORD GetLastError()
{
    return lastError;
}

extern "C" void SetLastError(DWORD error)
{
    lastError = error;
}

extern "C" BOOL CloseHandle(HANDLE object)
{
    return KernelObject::remove(object) ? TRUE : FALSE;
}

extern "C" DWORD WaitForMultipleObjects(DWORD count, const HANDLE *objects, BOOL waitAll, DWORD ms)
{
    if (waitAll) {
        setLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    if (!count || !objects) {
        setLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<KernelObject *> targets;
    std::vector<pollfd> fds;
    for (DWORD i = 0; i < count; ++i) {
        KernelObject *object = KernelObject::find(objects[i]);
        if (!object)
            return WAIT_FAILED;
        targets.push_back(object);
        fds.push_back(pollfd{object->descriptor(), object->pollEvents(), 0});
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
    for (;;) {
        int timeout = -1;
        if (ms != INFINITE) {
            // Worked out anew on each round, so an interrupted poll or a lost acquire() doesn't
            // lengthen the wait. At zero, poll still looks once, which makes ms = 0 a plain test.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = left > 0 ? int(left) : 0;
        }
        const int ready = poll(fds.data(), nfds_t(fds.size()), timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            setLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (ready == 0)
            return WAIT_TIMEOUT;
        for (size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLERR | POLLNVAL)) != 0) {
                setLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            // The lowest signalled index wins. If acquire() reports false, the search goes on with
            // the next object and then polls again.
            if (fds[i].revents && targets[i]->acquire())
                return WAIT_OBJECT_0 + DWORD(i);
        }
    }
}

extern "C" DWORD WaitForSingleObject(HANDLE object, DWORD ms)
{
    return WaitForMultipleObjects(1, &object, FALSE, ms);
}
