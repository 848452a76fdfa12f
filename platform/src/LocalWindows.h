#ifndef KELVANE_PLATFORM_LOCALWINDOWS_H
#define KELVANE_PLATFORM_LOCALWINDOWS_H

#include "WinUser.h"

#include <string>
#include <thread>

// The windows this process created, with their procedures and threads.
namespace LocalWindows {

struct Window {
    WNDPROC proc = nullptr;
    std::thread::id thread;
    LONG userData = 0;
};

void add(HWND window, const Window &record);
bool find(HWND window, Window &record);
void remove(HWND window);
bool setUserData(HWND window, LONG value, LONG &old);

// Hands a message of a local window to its thread's loop; others are dropped.
void deliver(const MSG &message);

bool registerClass(const std::u16string &name, const WNDCLASSW &windowClass);
bool findClass(const std::u16string &name, WNDCLASSW &windowClass);
bool unregisterClass(const std::u16string &name);
}

#endif
