#ifndef KELVANE_SHELL_SENSORSERVICE_H
#define KELVANE_SHELL_SENSORSERVICE_H

#include <WinDefs.h>

// The G-sensor service's stand-in. While the shell runs, the service's event
// exists and is set, and the dominant orientation of the accelerometer
// (0 to 5) is written where the service writes it, at the first reading and
// at every change.
namespace SensorService {

// Sets the event and starts reading the accelerometer through the sensor
// library, at once and then five times a second, on a thread of the
// service's own; without the library or an accelerometer nothing is written.
void start();
void stop();

// Writes the service's value; false when the registry refuses it.
bool writeOrientation(DWORD orientation);
}

#endif
