/*
 * Tells windows and callbacks when a registry value changes. Registering builds a notification,
 * makes sure the key's folder exists and hands the object to the single Watcher, which owns it
 * until it is closed. The watcher's thread reads inotify events, picks the notifications with the
 * same watch and file name, reads the value afresh and delivers it. One mutex guards the set of
 * notifications and their running flags, and it is released during a delivery so that the
 * receiver's code does not run under it.
 */
#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "Registry.h"
#include "ShellLib.h"
#include "WinUser.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

// One thread per process watches the key folders with inotify; a value is
// written by a rename, so each change is one IN_MOVED_TO of its file.

struct KplRegistryNotification {
    std::string folder;
    // Produced by Registry::valueFileName, so it can be compared directly with the name in an
    // inotify event.
    std::string file;
    // inotify gives one descriptor per folder, so notifications for values of the same key carry
    // the same number.
    int watch = -1;
    // Used with message when callback is null; deliver chooses between the two by the callback
    // alone.
    HWND window = 0;
    UINT message = 0;
    REGISTRYNOTIFYCALLBACK callback = nullptr;
    DWORD userData = 0;
    // True while the watcher thread is delivering this notification without holding the lock.
    bool running = false;
};

namespace {

const HRESULT kInvalidArgument = HRESULT(0x80070057u);
const HRESULT kNotImplemented = HRESULT(0x80004001u);
const HRESULT kFail = HRESULT(0x80004005u);

class Watcher
{
public:
    static Watcher &instance()
    {
        // Never destroyed: its thread runs until the process ends.
        static Watcher *watcher = new Watcher;
        return *watcher;
    }

    bool add(KplRegistryNotification *notification)
    {
        std::lock_guard<std::mutex> guard(lock);
        // Without an inotify descriptor no thread was started, so every registration fails here.
        if (fd < 0)
            return false;
        // The lock is held from here to the insert, so an event arriving in between is not matched
        // before the notification is in the set. Adding a folder again replaces its event mask,
        // which does no harm because the mask is the same for all.
        notification->watch = inotify_add_watch(fd, notification->folder.c_str(),
                                                IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM);
        if (notification->watch < 0)
            return false;
        notifications.insert(notification);
        return true;
    }

    bool remove(KplRegistryNotification *notification)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The pointer is only looked up, not dereferenced, until it is known to be registered.
        // Null or an already closed handle therefore just gives false.
        if (!notifications.erase(notification))
            return false;
        // A callback under way finishes first, unless it is the one closing.
        if (std::this_thread::get_id() != thread.get_id())
            finished.wait(guard, [notification] { return !notification->running; });
        // With two values of one key watched, closing the first must keep the shared watch or the
        // second would fall silent.
        bool watchInUse = false;
        for (KplRegistryNotification *other : notifications)
            watchInUse = watchInUse || other->watch == notification->watch;
        if (!watchInUse)
            inotify_rm_watch(fd, notification->watch);
        guard.unlock();
        delete notification;
        return true;
    }

private:
    Watcher()
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0) {
            // Started in the constructor body, when the mutex, the set and the descriptor that run
            // uses are all initialised.
            thread = std::thread([this] { run(); });
            thread.detach();
        }
    }

    void run()
    {
        // Events are read in place through a cast pointer, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd watched = {fd, POLLIN, 0};
            if (poll(&watched, 1, -1) <= 0)
                continue;
            // One read can return several events. The descriptor is non-blocking, so a read with
            // nothing to fetch returns -1 and the loop below is skipped.
            const ssize_t got = read(fd, buffer, sizeof buffer);
            for (char *at = buffer; got > 0 && at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // Events without a name concern the watched folder itself, such as the one sent
                // after its watch is removed.
                if (event->len)
                    changed(event->wd, event->name);
                // The name's length varies and includes its padding, so the next event starts
                // right behind it.
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

    void changed(int watch, const std::string &file)
    {
        std::unique_lock<std::mutex> guard(lock);
        // Matches are collected first because the lock is dropped for each delivery, during which
        // the main set may change and invalidate an iterator over it.
        std::set<KplRegistryNotification *> due;
        for (KplRegistryNotification *notification : notifications) {
            if (notification->watch == watch && notification->file == file)
                due.insert(notification);
        }
        for (KplRegistryNotification *notification : due) {
            if (!notifications.count(notification))
                continue; // closed meanwhile
            DWORD type = REG_NONE;
            std::string data;
            // This reads the value as it is now, not as it was at the event: two quick writes can
            // deliver the second value twice. A deleted value gives false.
            const bool present = Registry::readValue(notification->folder + "/" + file, type, data);
            // Set before the lock is released, so that a remove on another thread waits instead of
            // deleting the object deliver is using.
            notification->running = true;
            guard.unlock();
            deliver(notification, present, type, data);
            guard.lock();
            notification->running = false;
            finished.notify_all();
        }
    }

    // The callback gets a pointer into a string local to changed, valid only until it returns. A
    // missing value arrives as null with size 0.
    static void deliver(KplRegistryNotification *notification, bool present, DWORD type, const std::string &data)
    {
        if (notification->callback) {
            notification->callback(notification, notification->userData,
                                   present ? reinterpret_cast<const BYTE *>(data.data()) : nullptr,
                                   present ? UINT(data.size()) : 0);
            return;
        }
        // A window message has room for just a number, so strings, other types and deleted values
        // are all posted as 0.
        DWORD value = 0;
        if (present && type == REG_DWORD && data.size() >= sizeof value)
            std::memcpy(&value, data.data(), sizeof value);
        PostMessageW(notification->window, notification->message, WPARAM(value), LPARAM(notification->userData));
    }

    std::mutex lock;
    std::condition_variable finished;
    std::set<KplRegistryNotification *> notifications;
    int fd;
    std::thread thread;
};

// Takes ownership of notification: each failing path deletes it, and on success the watcher keeps
// it and *out is the handle for closing.
HRESULT start(KplRegistryNotification *notification, HKEY root, LPCWSTR subKey, LPCWSTR valueName,
              NOTIFICATIONCONDITION *condition, HREGNOTIFY *out)
{
    if (!out) {
        delete notification;
        return kInvalidArgument;
    }
    *out = nullptr;
    // Conditions are refused outright, so that no caller waits for filtering that does not take
    // place.
    if (condition) {
        delete notification;
        return kNotImplemented;
    }
    notification->folder = Registry::keyFolder(root, subKey);
    notification->file = Registry::valueFileName(valueName);
    // A key that does not exist yet is watched from its creation on.
    if (notification->folder.empty() || !DeviceRoot::makePath(notification->folder)
        || !Watcher::instance().add(notification)) {
        delete notification;
        return kFail;
    }
    *out = notification;
    return S_OK;
}

} // namespace

extern "C" HRESULT RegistryNotifyWindow(HKEY root, LPCWSTR subKey, LPCWSTR valueName, HWND window, UINT message,
                                        DWORD userData, NOTIFICATIONCONDITION *condition, HREGNOTIFY *notification)
{
    if (!window)
        return kInvalidArgument;
    auto *created = new KplRegistryNotification;
    created->window = window;
    created->message = message;
    created->userData = userData;
    return start(created, root, subKey, valueName, condition, notification);
}

extern "C" HRESULT RegistryNotifyCallback(HKEY root, LPCWSTR subKey, LPCWSTR valueName,
                                          REGISTRYNOTIFYCALLBACK callback, DWORD userData,
                                          NOTIFICATIONCONDITION *condition, HREGNOTIFY *notification)
{
    // A null callback would make deliver take the window path with no window set.
    if (!callback)
        return kInvalidArgument;
    auto *created = new KplRegistryNotification;
    created->callback = callback;
    created->userData = userData;
    return start(created, root, subKey, valueName, condition, notification);
}

extern "C" HRESULT RegistryCloseNotification(HREGNOTIFY notification)
{
    return Watcher::instance().remove(notification) ? S_OK : kInvalidArgument;
}
