#ifndef KELVANE_PLATFORM_MSGQUEUES_H
#define KELVANE_PLATFORM_MSGQUEUES_H

#include "WinDefs.h"

#include <string>

namespace MsgQueues {

// The POSIX name of a queue handle, empty when it is none.
std::string nameOf(HANDLE queue);
// Writes one message to the queue of that name without waiting.
bool post(const std::string &posixName, const void *data, size_t size);
}

#endif
