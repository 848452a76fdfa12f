#include "ShellLib.h"

// No sound back end is attached yet: opening and playing fail.

namespace {
const HRESULT kFail = HRESULT(0x80004005u);
}

extern "C" HRESULT SndPlaySync(LPCWSTR, DWORD)
{
    return kFail;
}

extern "C" HRESULT SndOpen(LPCWSTR, HSOUND *sound)
{
    if (sound)
        *sound = nullptr;
    return kFail;
}

extern "C" HRESULT SndPlayAsync(HSOUND, DWORD)
{
    return kFail;
}

extern "C" HRESULT SndClose(HSOUND)
{
    return S_OK;
}
