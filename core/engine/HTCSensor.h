#ifndef KELVANE_HTCSENSOR_H
#define KELVANE_HTCSENSOR_H

#include "ISensor.h"

#include <HTCSensorSDK.h>
#include <Modules.h>
#include <ShellLib.h>

// The phone maker's G-sensor, through its library loaded by name. Its
// service reports orientation changes to a hidden window of this class.
class HTCSensor : public ISensor
{
public:
    HTCSensor();
    ~HTCSensor() override;

    bool isAvailable() override;
    void getVector(Vector *vector) override;
    double getSecondaryValue() override;
    int getOrientation() override;

private:
    static LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HANDLE secondHandle;
    HANDLE tiltHandle;
    HREGNOTIFY notification;
    HWND window;

    static HTCSensor *current;
    static HMODULE module;
    static HTCSensorOpenProc HTCSensorOpen;
    static HTCSensorCloseProc HTCSensorClose;
    static HTCSensorGetDataOutputProc HTCSensorGetDataOutput;
};

#endif
