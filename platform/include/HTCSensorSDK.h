#ifndef KELVANE_PLATFORM_HTCSENSORSDK_H
#define KELVANE_PLATFORM_HTCSENSORSDK_H

#include "WinDefs.h"

#include <cmath>

// The G-sensor library "HTCSensorSDK.dll", which programs load at run time
// and bind by name. The stand-in reads a Linux IIO accelerometer.

#define HTC_SENSOR_TILT 1

// One reading: the tilt in thousandths of g, the rest unused.
struct HTCSensorRecord {
    int16_t tiltX;
    int16_t tiltY;
    int16_t tiltZ;
    uint8_t unused[14];
};
static_assert(sizeof(HTCSensorRecord) == 20, "a reading is a 20-byte record");

// The dominant axis and its sign: 0 for x > 0, 1 for x <= 0, then 2 and 3
// for y, 4 and 5 for z; ties go to the later axis.
inline int HTCDominantOrientation(double x, double y, double z)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double az = std::fabs(z);
    if (ax > ay && ax > az)
        return x > 0 ? 0 : 1;
    if (ay > az)
        return y > 0 ? 2 : 3;
    return z > 0 ? 4 : 5;
}

typedef HANDLE (*HTCSensorOpenProc)(int sensor);
typedef DWORD (*HTCSensorCloseProc)(HANDLE sensor);
typedef DWORD (*HTCSensorGetDataOutputProc)(HANDLE sensor, HTCSensorRecord *record);

extern "C" {
// Opens the tilt sensor (HTC_SENSOR_TILT): the first accelerometer in the
// device root's "iio" folder when it has one, else in sysfs's IIO devices.
// 0 for any other sensor, or without an accelerometer.
KELVANE_PLATFORM_EXPORT HANDLE HTCSensorOpen(int sensor);
KELVANE_PLATFORM_EXPORT DWORD HTCSensorClose(HANDLE sensor);
// Reads the accelerometer anew into the record. A failed read, or a handle
// that is not open, gives a record of zeros and FALSE.
KELVANE_PLATFORM_EXPORT DWORD HTCSensorGetDataOutput(HANDLE sensor, HTCSensorRecord *record);
}

#endif
