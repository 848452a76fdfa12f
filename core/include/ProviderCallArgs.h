#ifndef KELVANE_PROVIDERCALLARGS_H
#define KELVANE_PROVIDERCALLARGS_H

#include "KelvaneExport.h"

#include <QScriptValue>

// The arguments of one script call of a provider function: count copies of
// the script's arguments in order (values null when there are none). The
// host owns the pack and frees it after IProvider::Invoke or InvokeRet
// returns; keep a copy of a value, never the pointer.
class KELVANE_EXPORT ProviderCallArgs
{
public:
    ProviderCallArgs() = default;
    ~ProviderCallArgs();
    ProviderCallArgs(const ProviderCallArgs &) = delete;
    ProviderCallArgs &operator=(const ProviderCallArgs &) = delete;

    QScriptValue *values = nullptr;
    int count = 0;
};

#endif
