#ifndef KELVANE_DLLMAIN_H
#define KELVANE_DLLMAIN_H

#include <WinDefs.h>

// The core library's module instance, kept by its entry routine; the layer
// gives a library it did not load itself none, so it is 0 here.
extern HINSTANCE coreInstance;

#endif
