#ifndef KELVANE_IPROVIDER_H
#define KELVANE_IPROVIDER_H

#include "ProviderCallArgs.h"

#include <QScriptValue>
#include <QString>
#include <QtPlugin>

class IApplication;

// The root object of a provider plug-in (a Qt plug-in with the interface
// "HLM.IProvider/1.0", listed in "providers/providers.xml"). The order of the
// operations is a compiled contract. The host calls, in this order:
// Initialize once right after loading; OnEndInitialize once before the view
// first shows; OnStarted once after it (the place to load the first object
// files); Invoke and InvokeRet for the scripts' calls; CleanUp once after
// every object is unloaded and the command thread has stopped; then it
// deletes the provider. Everything but Invoke runs on the GUI thread.
class IProvider
{
public:
    virtual ~IProvider() = default;
    // The script namespace of the provider's functions and its key in the
    // host; a later provider of the same name replaces an earlier one.
    virtual QString Name() = 0;
    virtual void Initialize(IApplication *application) = 0;
    virtual void OnEndInitialize() = 0;
    virtual void OnStarted() = 0;
    virtual void CleanUp() = 0;
    // A function registered without a value. It runs on the command thread
    // once the application has started, unless registered with usesKlObjects
    // or threaded commands are off: there it may reach script state only
    // through IApplication's posting operations, and may read the argument
    // values but not call them. The host frees args after the call.
    virtual void Invoke(int index, ProviderCallArgs *args) = 0;
    // A function registered with a value: always on the GUI thread; the
    // value goes back to the script. The host frees args after the call.
    virtual QScriptValue InvokeRet(int index, ProviderCallArgs *args) = 0;
};

Q_DECLARE_INTERFACE(IProvider, "HLM.IProvider/1.0")

#endif
