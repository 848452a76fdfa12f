/*
 * Keeps the timers of the process in one table under a mutex and drives them in one of two ways.
 * With a backend installed, setting and killing a timer starts and stops it there, and the backend
 * reports back through fire. The calling thread's message loop can instead ask how long to wait
 * and then take due timers as messages. Each timer has an internal id as its key, apart from the
 * id the caller uses for a window's timer.
 */
#include "Timers.h"

#include "TimerBackend.h"
#include "WinBase.h"

#include <map>
#include <mutex>
#include <thread>

namespace {

struct Timer {
    HWND window;
    UINT id; // as the caller knows it
    TIMERPROC proc;
    UINT ms;
    // A tick count that may have wrapped, so it is compared through isDue and not with a plain
    // less-than.
    DWORD due;
    std::thread::id thread;
};

std::mutex lock;
std::map<UINT, Timer> timers; // by internal id
UINT lastInternalId = 0;
const TimerBackend::Operations *backend = nullptr;

// The caller must hold the lock. Timers without a window were given their internal id, so that is
// looked up directly.
std::map<UINT, Timer>::iterator findTimer(HWND window, UINT id)
{
    if (!window)
        return timers.find(id);
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->second.window == window && it->second.id == id)
            return it;
    }
    return timers.end();
}

bool isDue(DWORD due, DWORD now)
{
    // The signed difference survives the wrap: with due at 5, a now of 4294967290 gives -11, not
    // yet due, and a now of 6 gives 1. It holds for distances below 2^31 ms, about 24 days.
    return int32_t(now - due) >= 0;
}

} // namespace

extern "C" UINT SetTimer(HWND window, UINT id, UINT elapseMs, TIMERPROC proc)
{
    // The id is also the result, and 0 means failure, so a window timer cannot have it.
    if (window && !id)
        return 0;
    UINT internalId = 0;
    const TimerBackend::Operations *operations = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        operations = backend;
        // Setting a window's timer again replaces it under the same internal id, while a timer
        // without a window is always new.
        auto old = window ? findTimer(window, id) : timers.end();
        if (old != timers.end()) {
            internalId = old->first;
        } else {
            // After the counter wraps, 0 and ids still in use are passed over.
            do {
                ++lastInternalId;
            } while (!lastInternalId || timers.count(lastInternalId));
            internalId = lastInternalId;
        }
        Timer &timer = timers[internalId];
        timer = Timer{window, window ? id : internalId, proc, elapseMs, GetTickCount() + elapseMs,
                      std::this_thread::get_id()};
    }
    // Called without the lock, since a backend that calls fire from here would otherwise deadlock.
    // The stop comes first because a replaced timer may still be running.
    if (operations) {
        operations->stop(internalId);
        operations->start(internalId, elapseMs);
    }
    return window ? id : internalId;
}

extern "C" BOOL KillTimer(HWND window, UINT id)
{
    UINT internalId = 0;
    const TimerBackend::Operations *operations = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = findTimer(window, id);
        if (it == timers.end())
            return FALSE;
        internalId = it->first;
        // Erased before the backend is told, so a fire in between finds nothing and does nothing.
        timers.erase(it);
        operations = backend;
    }
    if (operations)
        operations->stop(internalId);
    return TRUE;
}

namespace TimerBackend {

void install(const Operations *operations)
{
    std::lock_guard<std::mutex> guard(lock);
    // Only the pointer is kept, so the table must outlive its use. Timers set earlier are not
    // started in the new backend.
    backend = operations;
}

void fire(UINT internalId)
{
    Timer timer;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = timers.find(internalId);
        if (it == timers.end())
            return;
        // Copied so that the lock is free while the procedure runs, which may itself set or kill
        // timers.
        timer = it->second;
    }
    if (timer.proc)
        timer.proc(timer.window, WM_TIMER, timer.id, GetTickCount());
    else if (timer.window)
        PostMessageW(timer.window, WM_TIMER, timer.id, 0);
}
}

namespace Timers {

int msUntilNextDue()
{
    std::lock_guard<std::mutex> guard(lock);
    const DWORD now = GetTickCount();
    int best = -1;
    for (const auto &entry : timers) {
        const Timer &timer = entry.second;
        if (timer.thread != std::this_thread::get_id())
            continue;
        // An overdue timer counts as 0, which keeps negative values out of the result and leaves
        // -1 to mean none.
        const int left = isDue(timer.due, now) ? 0 : int(timer.due - now);
        if (best < 0 || left < best)
            best = left;
    }
    return best;
}

bool takeDue(MSG &message)
{
    std::lock_guard<std::mutex> guard(lock);
    const DWORD now = GetTickCount();
    for (auto &entry : timers) {
        Timer &timer = entry.second;
        if (timer.thread != std::this_thread::get_id() || !isDue(timer.due, now))
            continue;
        // Counted from now, so missed periods are not made up: a 100 ms timer due at 1000 but
        // taken at 1350 is next due at 1450.
        timer.due = now + timer.ms;
        // The procedure travels in lParam and is not called here, where the lock is held.
        message = MSG{timer.window, WM_TIMER, timer.id, LPARAM(timer.proc), now, {0, 0}, 0};
        return true;
    }
    return false;
}
}
