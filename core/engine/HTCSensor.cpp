/*
 * Reads the phone's tilt sensor through a library loaded at run time and turns its service's
 * registry changes into Qt signals. The constructor resolves the entry points, opens the tilt
 * handle, makes a hidden window and, when the service runs, asks for change messages to that
 * window. The window procedure belongs to no object, so it finds the sensor through the static
 * current pointer and emits orientationChanged from there. Readings do not depend on the window:
 * they go straight through the tilt handle.
 */
#include "HTCSensor.h"

#include "DllMain.h"
#include "Vector.h"

#include <WinBase.h>
#include <WinGdi.h>
#include <WinUser.h>

namespace {

const WCHAR kWindowClass[] = u"KL_SENSOR_WND";
const WCHAR kServiceEvent[] = u"HTC_GSENSOR_SERVICESTART";
const UINT kChangeMessage = WM_USER + 1;
const LPARAM kChangeTag = 1;

// Opens the service's event and sets it when the service runs; the handle
// is never kept, or the event would outlive the service.
bool signalRunningService()
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kServiceEvent);
    if (!event)
        return false;
    // CreateEventW returns a handle whether it made the event or found it, so only the last error
    // tells them apart. It must be read before another call can change it. An event that already
    // existed means the service is running.
    const bool running = GetLastError() == ERROR_ALREADY_EXISTS;
    if (running)
        EventModify(event, EVENT_SET);
    CloseHandle(event);
    return running;
}

} // namespace

HTCSensor *HTCSensor::current = nullptr;
HMODULE HTCSensor::module = 0;
HTCSensorOpenProc HTCSensor::HTCSensorOpen = nullptr;
HTCSensorCloseProc HTCSensor::HTCSensorClose = nullptr;
HTCSensorGetDataOutputProc HTCSensor::HTCSensorGetDataOutput = nullptr;

HTCSensor::HTCSensor()
    : secondHandle(nullptr)
    , tiltHandle(nullptr)
    , notification(nullptr)
    , window(0)
{
    current = this;
    module = LoadLibraryW(u"HTCSensorSDK.dll");
    HTCSensorOpen = reinterpret_cast<HTCSensorOpenProc>(GetProcAddressW(module, u"HTCSensorOpen"));
    HTCSensorClose = reinterpret_cast<HTCSensorCloseProc>(GetProcAddressW(module, u"HTCSensorClose"));
    HTCSensorGetDataOutput =
        reinterpret_cast<HTCSensorGetDataOutputProc>(GetProcAddressW(module, u"HTCSensorGetDataOutput"));
    // One missing entry point counts as no library at all: module goes back to 0, which makes
    // isAvailable() false, and the handles stay null, so the readers return early.
    if (!module || !HTCSensorOpen || !HTCSensorClose || !HTCSensorGetDataOutput) {
        if (module)
            FreeLibrary(module);
        module = 0;
        return;
    }

    tiltHandle = HTCSensorOpen(HTC_SENSOR_TILT);

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = coreInstance;
    windowClass.hbrBackground = HBRUSH(GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    // Without the device screen there is no window; the vector still reads.
    window = CreateWindowW(kWindowClass, nullptr, 0, 0, 0, 0, 0, 0, nullptr, coreInstance, nullptr);

    if (signalRunningService() && window) {
        RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", u"EventChanged", window,
                             kChangeMessage, DWORD(kChangeTag), nullptr, &notification);
    }
}

HTCSensor::~HTCSensor()
{
    if (tiltHandle)
        HTCSensorClose(tiltHandle);
    tiltHandle = nullptr;
    // The notification ends before its window goes, whether the service
    // still runs or not.
    if (notification) {
        signalRunningService();
        RegistryCloseNotification(notification);
        notification = nullptr;
    }
    if (window) {
        DestroyWindow(window);
        UnregisterClassW(kWindowClass, coreInstance);
        window = 0;
    }
    // A sensor made later may have taken current over; it must keep receiving changes.
    if (current == this)
        current = nullptr;
}

// Only the low four bits of wParam are passed on, so 0x13 arrives as 3.
LRESULT HTCSensor::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kChangeMessage)
        return DefWindowProcW(window, message, wParam, lParam);
    // A change posted before its sensor went away reaches no other sensor.
    if (lParam == kChangeTag && current && current->window == window)
        emit current->orientationChanged(Orientation(wParam & 15));
    return 0;
}

bool HTCSensor::isAvailable()
{
    return module && HTCSensorOpen && HTCSensorClose && HTCSensorGetDataOutput;
}

void HTCSensor::getVector(Vector *vector)
{
    if (!tiltHandle)
        return;
    // A library that writes less than the record leaves zeros.
    HTCSensorRecord record = HTCSensorRecord();
    HTCSensorGetDataOutput(tiltHandle, &record);
    // The record counts thousandths of standard gravity: 1000 becomes 9.8 and -500 becomes -4.9.
    vector->x = (record.tiltX * 1.0 / 1000.0) * 9.8;
    vector->y = (record.tiltY * 1.0 / 1000.0) * 9.8;
    vector->z = (record.tiltZ * 1.0 / 1000.0) * 9.8;
}

double HTCSensor::getSecondaryValue()
{
    if (!secondHandle)
        return -1.0;
    HTCSensorRecord record = HTCSensorRecord();
    HTCSensorGetDataOutput(secondHandle, &record);
    return reinterpret_cast<const uint8_t *>(&record)[4] * 3.6298076923076925;
}

int HTCSensor::getOrientation()
{
    // Tested here as well because getVector would leave the local vector unfilled.
    if (!tiltHandle)
        return 6;
    Vector vector;
    getVector(&vector);
    return HTCDominantOrientation(vector.x, vector.y, vector.z);
}
