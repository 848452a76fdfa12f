#ifndef PROVIDERCALLARGS_H
#define PROVIDERCALLARGS_H

#include "KelvaneExport.h"

#include <QScriptValue>

// The arguments of one script call of a provider function.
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
