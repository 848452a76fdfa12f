#ifndef KELVANE_PLATFORM_MSGQUEUE_H
#define KELVANE_PLATFORM_MSGQUEUE_H

#include "WinDefs.h"

// Message queues are POSIX message queues named after the device root. A
// queue's length is clamped to what the kernel allows (fs.mqueue.msg_max).

#define MSGQUEUE_NOPRECOMMIT 0x00000001u
#define MSGQUEUE_ALLOW_BROKEN 0x00000002u
#define MSGQUEUE_MSGALERT 0x00000001u

struct MSGQUEUEOPTIONS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxMessages;
    DWORD cbMaxMessage;
    BOOL bReadAccess;
};

extern "C" {
KELVANE_PLATFORM_EXPORT HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS *options);
KELVANE_PLATFORM_EXPORT BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, DWORD *bytesRead,
                                          DWORD timeoutMs, DWORD *flags);
KELVANE_PLATFORM_EXPORT BOOL WriteMsgQueue(HANDLE queue, LPVOID data, DWORD size, DWORD timeoutMs, DWORD flags);
KELVANE_PLATFORM_EXPORT BOOL CloseMsgQueue(HANDLE queue);
}

#endif
