#ifndef KELVANE_PLATFORM_MESSAGELOOP_H
#define KELVANE_PLATFORM_MESSAGELOOP_H

#include "WinUser.h"

#include <thread>

// The queues of the threads that run the layer's message loop.
namespace MessageLoop {

// Hands a message to the loop of the given thread and wakes it.
void deliver(std::thread::id thread, const MSG &message);
}

#endif
