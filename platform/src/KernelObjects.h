#ifndef KELVANE_PLATFORM_KERNELOBJECTS_H
#define KELVANE_PLATFORM_KERNELOBJECTS_H

#include "WinDefs.h"

#include <string>

// The objects behind HANDLE values: each one has a descriptor that poll
// watches, so a wait on several objects is one poll.
class KernelObject
{
public:
    virtual ~KernelObject();
    virtual int descriptor() const = 0;
    virtual short pollEvents() const;
    // Called when poll found the object signalled; an auto-reset event takes
    // its state here and reports false when another waiter was first.
    virtual bool acquire();

    static HANDLE add(KernelObject *object);
    // The live object behind a handle, or null (ERROR_INVALID_HANDLE set).
    static KernelObject *find(HANDLE handle);
    static bool remove(HANDLE handle);
};

void setLastError(DWORD error);
// Takes the result of a call whose failure leaves the caller nothing to do;
// each caller says what its failure leaves.
inline void tolerateFailure(long) {}
// A name made safe as one file-name component.
std::string fileNameFor(const std::string &name);

#endif
