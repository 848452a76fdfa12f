#include "WinBase.h"

#include <cerrno>
#include <ctime>

extern "C" DWORD GetTickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return DWORD(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

extern "C" void Sleep(DWORD ms)
{
    timespec rest;
    rest.tv_sec = ms / 1000;
    rest.tv_nsec = long(ms % 1000) * 1000000L;
    while (nanosleep(&rest, &rest) == -1 && errno == EINTR) {
    }
}

extern "C" UINT SetTimer(HWND, UINT, UINT, TIMERPROC)
{
    return 0;
}

extern "C" BOOL KillTimer(HWND, UINT)
{
    return FALSE;
}
