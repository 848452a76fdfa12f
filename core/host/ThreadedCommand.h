#ifndef KELVANE_THREADEDCOMMAND_H
#define KELVANE_THREADEDCOMMAND_H

#include "ProviderCallArgs.h"

#include <QString>

// One provider function call queued for the command thread; owns its pack.
struct ThreadedCommand
{
    ~ThreadedCommand() { delete args; }

    QString providerName;
    int index = 0;
    ProviderCallArgs *args = nullptr;
};

#endif
