#ifndef KELVANE_PLATFORM_PM_H
#define KELVANE_PLATFORM_PM_H

#include "WinDefs.h"

#include <string>

// Power notifications: the device shell writes a POWER_BROADCAST record to
// every queue registered in the device root.

#define PBT_TRANSITION 0x00000001u
#define PBT_RESUME 0x00000002u
#define PBT_POWERSTATUSCHANGE 0x00000004u
#define PBT_POWERINFOCHANGE 0x00000008u
#define POWER_NOTIFY_ALL 0xFFFFFFFFu

#define POWER_STATE_ON 0x00010000u
#define POWER_STATE_OFF 0x00020000u
#define POWER_STATE_CRITICAL 0x00040000u
#define POWER_STATE_BOOT 0x00080000u
#define POWER_STATE_IDLE 0x00100000u
#define POWER_STATE_SUSPEND 0x00200000u
#define POWER_STATE_UNATTENDED 0x00400000u
#define POWER_STATE_RESET 0x00800000u

struct POWER_BROADCAST {
    DWORD Message;
    DWORD Flags;
    DWORD Length; // bytes of the state name
    WCHAR SystemPowerState[1];
};

extern "C" {
KELVANE_PLATFORM_EXPORT HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags);
KELVANE_PLATFORM_EXPORT DWORD StopPowerNotifications(HANDLE notification);
}

namespace PowerManager {
// Sends a power message to every registered queue whose flags ask for it;
// returns the number of queues reached.
KELVANE_PLATFORM_EXPORT int broadcast(DWORD message, DWORD flags, const std::u16string &stateName);
}

#endif
