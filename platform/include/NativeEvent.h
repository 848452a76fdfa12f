#ifndef KELVANE_PLATFORM_NATIVEEVENT_H
#define KELVANE_PLATFORM_NATIVEEVENT_H

#include "WinUser.h"

extern "C" {
// Turns an xcb event of a Qt window (as nativeEvent receives it) into the
// message a window procedure expects: posted messages, WM_PAINT, WM_SIZE,
// WM_DESTROY, WM_SETFOCUS, WM_KILLFOCUS, keys and the left button. FALSE
// for any other event. Any X client can send events: a window's paint,
// size, focus and end count only as the server reports them (never with the
// send-event bit), and a posted WM_DESTROY is dropped. A ConfigureNotify
// that keeps the window's size (a move) is no WM_SIZE; the last size is
// remembered per window, so hand each event over once.
KELVANE_PLATFORM_EXPORT BOOL XcbEventToMsg(const void *xcbEvent, MSG *message);

// The descriptor of the calling thread's X connection, -1 without a display
// and once the X server went away. Each thread has a connection of its own,
// on which the events of the windows it created arrive; a Qt process
// watches its GUI thread's and calls DispatchPending when it becomes
// readable.
KELVANE_PLATFORM_EXPORT int PlatformConnectionDescriptor();
// Runs the procedures of the layer's windows for every message waiting on
// the calling thread; returns how many ran.
KELVANE_PLATFORM_EXPORT int DispatchPending();
}

#endif
