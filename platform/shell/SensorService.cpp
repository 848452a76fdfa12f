/*
 * Polls the tilt sensor on a timer and records its dominant orientation in the registry whenever
 * it changes. start() sets the named event, loads the sensor library and opens the sensor; each
 * tick then runs readSensor, which goes through the function pointers kept in the shared service
 * state. stop() undoes this in reverse order.
 */
#include "SensorService.h"

#include <HTCSensorSDK.h>
#include <Modules.h>
#include <WinBase.h>
#include <WinReg.h>

namespace {

const UINT kReadMs = 200;

struct Service {
    HANDLE event = nullptr;
    HMODULE library = 0;
    HTCSensorCloseProc close = nullptr;
    HTCSensorGetDataOutputProc read = nullptr;
    HANDLE sensor = nullptr;
    UINT timer = 0;
    // Lies outside the orientations 0 to 5, so the first successful reading is written.
    int written = -1;
} service;

void readSensor(HWND, UINT, UINT, DWORD)
{
    HTCSensorRecord record;
    if (!service.read(service.sensor, &record))
        return;
    const int orientation = HTCDominantOrientation(record.tiltX, record.tiltY, record.tiltZ);
    // The value is remembered only after a successful write, so a refused one is tried again at
    // the next tick.
    if (orientation != service.written && SensorService::writeOrientation(DWORD(orientation)))
        service.written = orientation;
}

} // namespace

namespace SensorService {

void start()
{
    service.event = CreateEventW(nullptr, TRUE, FALSE, u"HTC_GSENSOR_SERVICESTART");
    SetEvent(service.event);

    service.library = LoadLibraryW(u"HTCSensorSDK.dll");
    auto open = reinterpret_cast<HTCSensorOpenProc>(GetProcAddressW(service.library, u"HTCSensorOpen"));
    service.close = reinterpret_cast<HTCSensorCloseProc>(GetProcAddressW(service.library, u"HTCSensorClose"));
    service.read = reinterpret_cast<HTCSensorGetDataOutputProc>(
        GetProcAddressW(service.library, u"HTCSensorGetDataOutput"));
    // The sensor is opened only when all three functions were found, so a non-null sensor means
    // read and close can be called unchecked.
    service.sensor = open && service.close && service.read ? open(HTC_SENSOR_TILT) : nullptr;
    if (service.sensor) {
        readSensor(0, 0, 0, 0);
        service.timer = SetTimer(0, 0, kReadMs, readSensor);
    }
}

void stop()
{
    if (service.sensor) {
        // The timer goes first so that no tick reads a closed sensor, and the library is freed
        // last because close points into it.
        KillTimer(0, service.timer);
        service.close(service.sensor);
        service.sensor = nullptr;
    }
    if (service.library)
        FreeLibrary(service.library);
    service.library = 0;
    CloseHandle(service.event);
    service.event = nullptr;
}

bool writeOrientation(DWORD orientation)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(key, u"EventChanged", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&orientation),
                                       sizeof orientation);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
}
