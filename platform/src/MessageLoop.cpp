#include "MessageLoop.h"

#include "KernelObjects.h"
#include "Timers.h"
#include "WinBase.h"
#include "XConnection.h"

#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

struct ThreadQueue {
    std::deque<MSG> messages;
    int wakeFd = -1;
};

std::mutex lock;
std::map<std::thread::id, ThreadQueue> queues;

// The caller must hold the lock. The queue is made on first use, so messages delivered before a
// thread starts its loop are kept for it.
ThreadQueue &queueOf(std::thread::id thread)
{
    ThreadQueue &queue = queues[thread];
    if (queue.wakeFd < 0)
        queue.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return queue;
}

bool matches(const MSG &message, HWND window, UINT first, UINT last)
{
    if (window && message.hwnd != window)
        return false;
    // Both limits at 0 mean no range; otherwise both ends are included.
    if (first == 0 && last == 0)
        return true;
    return message.message >= first && message.message <= last;
}

bool takeQueued(MSG &out, HWND window, UINT first, UINT last, bool remove)
{
    std::lock_guard<std::mutex> guard(lock);
    ThreadQueue &queue = queueOf(std::this_thread::get_id());
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        // Messages that don't match keep their place for a later call with another filter.
        if (!matches(*it, window, first, last))
            continue;
        out = *it;
        if (remove)
            queue.messages.erase(it);
        return true;
    }
    return false;
}

bool takeMessage(MSG &out, HWND window, UINT first, UINT last, bool remove)
{
    XConnection::pump();
    if (takeQueued(out, window, first, last, remove))
        return true;
    MSG timer;
    if (Timers::takeDue(timer)) {
        if (matches(timer, window, first, last)) {
            out = timer;
            return true;
        }
    }
    return false;
}

void waitForMessage()
{
    int wakeFd;
    {
        // The lock covers only the lookup; held during poll, it would block the very deliver()
        // that should wake this thread.
        std::lock_guard<std::mutex> guard(lock);
        wakeFd = queueOf(std::this_thread::get_id()).wakeFd;
    }
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {XConnection::descriptor(), POLLIN, 0}};
    // Without an X connection only the eventfd is watched.
    const int count = fds[1].fd >= 0 ? 2 : 1;
    poll(fds, nfds_t(count), Timers::msUntilNextDue());
    uint64_t drained;
    // Emptied before the next search: deliver() queues a message before it writes here, so
    // whatever this read clears is already in the queue.
    while (read(wakeFd, &drained, sizeof drained) == sizeof drained) {
    }
}

} // namespace

namespace MessageLoop {

void deliver(std::thread::id thread, const MSG &message)
{
    std::lock_guard<std::mutex> guard(lock);
    ThreadQueue &queue = queueOf(thread);
    queue.messages.push_back(message);
    const uint64_t one = 1;
    tolerateFailure(write(queue.wakeFd, &one, sizeof one)); // a full counter wakes the loop all the same
}
}

extern "C" BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last)
{
    if (!message)
        return -1;
    while (!takeMessage(*message, window, first, last, true)) {
        // The X server went away, and the thread's windows with it: the
        // loop ends as after PostQuitMessage(1) rather than wait on a
        // descriptor that stays readable.
        if (XConnection::lost()) {
            *message = MSG{0, WM_QUIT, 1, 0, GetTickCount(), {0, 0}, 0};
            break;
        }
        waitForMessage();
    }
    return message->message == WM_QUIT ? FALSE : TRUE;
}

extern "C" BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove)
{
    if (!message)
        return FALSE;
    return takeMessage(*message, window, first, last, remove & PM_REMOVE) ? TRUE : FALSE;
}

extern "C" void PostQuitMessage(int exitCode)
{
    // The quit message waits its turn behind earlier ones, and its window is 0, so a loop that
    // filters by window doesn't receive it.
    MessageLoop::deliver(std::this_thread::get_id(), MSG{0, WM_QUIT, WPARAM(exitCode), 0, GetTickCount(), {0, 0}, 0});
}

extern "C" BOOL TranslateMessage(const MSG *)
{
    return FALSE;
}
