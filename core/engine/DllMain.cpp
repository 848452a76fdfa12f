#include "DllMain.h"

#include <Modules.h>

HINSTANCE coreInstance = 0;

namespace {

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        coreInstance = instance;
    return TRUE;
}

// ELF has no entry routine: the loader runs these as the library comes and goes.
__attribute__((constructor)) void attach()
{
    DllMain(0, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void detach()
{
    DllMain(coreInstance, DLL_PROCESS_DETACH, nullptr);
}

} // namespace
