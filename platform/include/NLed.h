/*
 * Carries one query call and one set call for the LEDs, both taking an untyped pointer: the info
 * id alone says which of the three records it points to, so a mismatched pair still compiles.
 */
#ifndef KELVANE_PLATFORM_NLED_H
#define KELVANE_PLATFORM_NLED_H

#include "WinDefs.h"

// The notification-LED driver; the vibration motor is one of its LEDs.

#define NLED_COUNT_INFO_ID 0
#define NLED_SUPPORTS_INFO_ID 1
#define NLED_SETTINGS_INFO_ID 2

struct NLED_COUNT_INFO {
    UINT cLeds;
};

struct NLED_SUPPORTS_INFO {
    UINT LedNum;
    LONG lCycleAdjust;
    BOOL fAdjustTotalCycleTime;
    BOOL fAdjustOnTime;
    BOOL fAdjustOffTime;
    BOOL fMetaCycleOn;
    BOOL fMetaCycleOff;
};

struct NLED_SETTINGS_INFO {
    UINT LedNum;
    int OffOnBlink;
    LONG TotalCycleTime;
    LONG OnTime;
    LONG OffTime;
    int MetaCycleOn;
    int MetaCycleOff;
};

extern "C" {
KELVANE_PLATFORM_EXPORT BOOL NLedGetDeviceInfo(UINT infoId, void *info);
KELVANE_PLATFORM_EXPORT BOOL NLedSetDevice(UINT infoId, void *info);
}

#endif
