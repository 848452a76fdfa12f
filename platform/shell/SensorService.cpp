/*
 * Publishes the device's dominant orientation: a background thread samples the tilt sensor and
 * stores each new value in the registry. start() sets a named event, binds the sensor library's
 * functions at run time and launches the thread; stop() undoes this in reverse. Both work on one
 * shared object, whose lock guards the stopping flag, while its handles and function pointers are
 * set before the thread starts and released after it is joined.
 */
#include "SensorService.h"

#include <HTCSensorSDK.h>
#include <Modules.h>
#include <WinBase.h>
#include <WinReg.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const auto kReadPeriod = std::chrono::milliseconds(200);

struct Service {
    HANDLE event = nullptr;
    HMODULE library = 0;
    HTCSensorCloseProc close = nullptr;
    HTCSensorGetDataOutputProc read = nullptr;
    HANDLE sensor = nullptr;
    std::thread reader;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
} service;

// The readings run on a thread of their own: the shell's windows never wait
// on the accelerometer, however slow its files answer.
void readSensor()
{
    // -1 matches no orientation from 0 to 5, so the first successful reading is written. It
    // changes only after a successful write, so a refused value is tried again at the next
    // reading.
    int written = -1;
    std::unique_lock<std::mutex> guard(service.lock);
    do {
        // The sensor and registry calls run unlocked, so stop() can set its flag without waiting
        // for them.
        guard.unlock();
        HTCSensorRecord record;
        if (service.read(service.sensor, &record)) {
            const int orientation = HTCDominantOrientation(record.tiltX, record.tiltY, record.tiltZ);
            if (orientation != written && SensorService::writeOrientation(DWORD(orientation)))
                written = orientation;
        }
        guard.lock();
    } while (!service.wake.wait_for(guard, kReadPeriod, [] { return service.stopping; }));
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
    service.sensor = open && service.close && service.read ? open(HTC_SENSOR_TILT) : nullptr;
    if (service.sensor) {
        service.stopping = false;
        service.reader = std::thread(readSensor);
    }
}

void stop()
{
    if (service.reader.joinable()) {
        {
            // Under the lock the flag cannot change between the reader's check and its sleep,
            // where the wake-up would be lost.
            std::lock_guard<std::mutex> guard(service.lock);
            service.stopping = true;
        }
        service.wake.notify_all();
        service.reader.join();
    }
    // The thread has ended by now, so no read can overlap the close. The library stays loaded
    // until close has returned, because that code lives in it.
    if (service.sensor) {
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
