/*
 * Carries window messages over the X connection: a posted message travels as a client message
 * event, and a dispatched one ends in the window procedure that LocalWindows has on record. Direct
 * sends and dispatches both go through runProcedure, which notes for each thread the running
 * window and the sender of its message. Posting from inside a procedure uses that note to name the
 * sender. DispatchPending takes waiting messages and feeds them to the same dispatch path.
 */
#include "KernelObjects.h"
#include "LocalWindows.h"
#include "NativeEvent.h"
#include "WinBase.h"
#include "XConnection.h"

#include <cstdlib>

namespace {

// The window whose procedure runs on this thread, and the sender of its message.
thread_local HWND runningWindow = 0;
thread_local HWND runningSender = 0;

LRESULT runProcedure(WNDPROC proc, HWND window, HWND sender, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A procedure may send to another window and come back in here before it returns. Keeping the
    // outer pair on the stack lets GetMessageSender answer for the outer message again once the
    // inner one is done.
    const HWND outerWindow = runningWindow;
    const HWND outerSender = runningSender;
    runningWindow = window;
    runningSender = sender;
    const LRESULT result = proc(window, message, wParam, lParam);
    runningWindow = outerWindow;
    runningSender = outerSender;
    return result;
}

} // namespace

extern "C" HWND GetMessageSender()
{
    return runningSender;
}

extern "C" BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Outside a window procedure runningWindow is 0, so the message then names no sender.
    return PostMessageFromW(runningWindow, window, message, wParam, lParam);
}

extern "C" BOOL PostMessageFromW(HWND sender, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    xcb_connection_t *x = XConnection::connection();
    if (!x || !window) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // An empty event mask delivers the message to the window's creator. A
    // window that has just gone is an error reply, never the end of the process.
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = XConnection::atom(XConnection::Atom::Message);
    event.data.data32[0] = message;
    event.data.data32[1] = uint32_t(wParam);
    event.data.data32[2] = uint32_t(lParam);
    event.data.data32[3] = sender;
    // The checked request and its reply cost a round trip to the server, but only so can the
    // return value tell that the window is gone.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    if (xcb_generic_error_t *error = xcb_request_check(x, cookie)) {
        std::free(error);
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

extern "C" LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LocalWindows::Window record;
    if (LocalWindows::find(window, record) && record.thread == std::this_thread::get_id())
        return runProcedure(record.proc, window, runningWindow, message, wParam, lParam);
    // Another thread or process cannot be called here: the message is posted
    // and its result is not known.
    PostMessageW(window, message, wParam, lParam);
    return 0;
}

extern "C" LRESULT DispatchMessageW(const MSG *message)
{
    if (!message)
        return 0;
    // A timer with a callback skips the window lookup and runProcedure, so the running window and
    // sender stay as they were during the callback.
    if (message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, UINT(message->wParam), message->time);
        return 0;
    }
    LocalWindows::Window record;
    if (!LocalWindows::find(message->hwnd, record))
        return 0;
    const LRESULT result =
        runProcedure(record.proc, message->hwnd, message->sender, message->message, message->wParam, message->lParam);
    // The record goes only after the procedure has handled WM_DESTROY, because the lookup above
    // must still find the window for this last message.
    if (message->message == WM_DESTROY)
        LocalWindows::remove(message->hwnd);
    return result;
}

extern "C" LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

extern "C" BOOL EndDialog(HWND dialog, int)
{
    return DestroyWindow(dialog);
}

extern "C" int PlatformConnectionDescriptor()
{
    return XConnection::descriptor();
}

extern "C" int DispatchPending()
{
    int count = 0;
    MSG message;
    // WM_QUIT ends the loop without being dispatched or counted: three messages followed by a quit
    // give 3.
    while (PeekMessageW(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            break;
        DispatchMessageW(&message);
        ++count;
    }
    return count;
}
