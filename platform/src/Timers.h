#ifndef KELVANE_PLATFORM_TIMERS_H
#define KELVANE_PLATFORM_TIMERS_H

#include "WinUser.h"

// The timers of SetTimer that run in the layer's own message loop.
namespace Timers {

// Milliseconds until the calling thread's next timer is due, -1 for none.
int msUntilNextDue();
// Takes the calling thread's first due timer as a WM_TIMER message.
bool takeDue(MSG &message);
}

#endif
