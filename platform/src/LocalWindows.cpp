/*
 * Holds this process's window records and window classes in two tables under one lock. Lookups
 * copy the entry out, so callers work on their copy without holding the lock. A message finds its
 * way by looking up its window's record and going to the queue of the thread named there.
 */
#include "LocalWindows.h"

#include "MessageLoop.h"

#include <map>
#include <mutex>

namespace {

std::mutex lock;
std::map<HWND, LocalWindows::Window> &windows()
{
    // Allocated once and never freed, so the table is still usable while static objects are
    // destroyed at exit.
    static auto *table = new std::map<HWND, LocalWindows::Window>;
    return *table;
}
std::map<std::u16string, WNDCLASSW> &classes()
{
    static auto *table = new std::map<std::u16string, WNDCLASSW>;
    return *table;
}

} // namespace

namespace LocalWindows {

void add(HWND window, const Window &record)
{
    std::lock_guard<std::mutex> guard(lock);
    windows()[window] = record;
}

bool find(HWND window, Window &record)
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = windows().find(window);
    if (it == windows().end())
        return false;
    record = it->second;
    return true;
}

void remove(HWND window)
{
    std::lock_guard<std::mutex> guard(lock);
    windows().erase(window);
}

bool setUserData(HWND window, LONG value, LONG &old)
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = windows().find(window);
    if (it == windows().end())
        return false;
    // Old and new value are swapped under one lock, so no other change falls between them; old
    // stays untouched for an unknown window.
    old = it->second.userData;
    it->second.userData = value;
    return true;
}

void deliver(const MSG &message)
{
    Window record;
    // find() has released the lock before the message loop takes its own, so the two are not held
    // together.
    if (find(message.hwnd, record))
        MessageLoop::deliver(record.thread, message);
}

bool registerClass(const std::u16string &name, const WNDCLASSW &windowClass)
{
    std::lock_guard<std::mutex> guard(lock);
    // A name already registered keeps its first class, and the call returns false.
    return classes().emplace(name, windowClass).second;
}

bool findClass(const std::u16string &name, WNDCLASSW &windowClass)
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = classes().find(name);
    if (it == classes().end())
        return false;
    windowClass = it->second;
    return true;
}

bool unregisterClass(const std::u16string &name)
{
    std::lock_guard<std::mutex> guard(lock);
    return classes().erase(name) > 0;
}
}
