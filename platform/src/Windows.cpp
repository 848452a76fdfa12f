#include "MessageLoop.h"
#include "WinBase.h"
#include "XConnection.h"

namespace XConnection {
int descriptor()
{
    return -1;
}
void pump()
{
}
}

extern "C" BOOL PostMessageW(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

extern "C" LRESULT DispatchMessageW(const MSG *message)
{
    if (message && message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, UINT(message->wParam), message->time);
        return 0;
    }
    return 0;
}
