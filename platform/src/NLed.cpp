#include "NLed.h"

// No LED driver is attached yet: every LED query fails, so no vibrator is found.

extern "C" BOOL NLedGetDeviceInfo(UINT, void *)
{
    return FALSE;
}

extern "C" BOOL NLedSetDevice(UINT, void *)
{
    return FALSE;
}
