// A sensor library without HTCSensorClose.
#include <HTCSensorSDK.h>

extern "C" HANDLE HTCSensorOpen(int)
{
    return reinterpret_cast<HANDLE>(uintptr_t(1));
}

extern "C" DWORD HTCSensorGetDataOutput(HANDLE, HTCSensorRecord *record)
{
    record->tiltX = 1000;
    return TRUE;
}
