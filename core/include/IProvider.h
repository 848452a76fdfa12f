#ifndef IPROVIDER_H
#define IPROVIDER_H

#include "ProviderCallArgs.h"

#include <QScriptValue>
#include <QString>
#include <QtPlugin>

class IApplication;

// The root object of a provider plug-in. The order of the operations is a
// compiled contract.
class IProvider
{
public:
    virtual ~IProvider() = default;
    virtual QString Name() = 0;
    virtual void Initialize(IApplication *application) = 0;
    virtual void OnEndInitialize() = 0;
    virtual void OnStarted() = 0;
    virtual void CleanUp() = 0;
    virtual void Invoke(int index, ProviderCallArgs *args) = 0;
    virtual QScriptValue InvokeRet(int index, ProviderCallArgs *args) = 0;
};

Q_DECLARE_INTERFACE(IProvider, "HLM.IProvider/1.0")

#endif
