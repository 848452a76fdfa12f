/*
 * Connects provider plug-ins with the script engine and the command thread. A provider registers a
 * function by index; script then reaches it through a generated stub that passes the provider's
 * name and that index back to the proxy. The remaining methods look up providers, set element
 * creators and control queued commands.
 */
#include "Application.h"

#include "FunctionExecutionThread.h"
#include "IObjectCreator.h"
#include "IProvider.h"
#include "KlObjectFactory.h"
#include "ProviderStub.h"

bool Application::RegisterFunction(IProvider *provider, QString function, bool usesKlObjects, bool returnsValue,
                                   int index)
{
    const QString name = provider->Name();
    QScriptValue global = engine.scriptEngine.globalObject();
    if (!global.property(name).isValid())
        global.setProperty(name, engine.scriptEngine.newObject(), QScriptValue::KeepExistingFlags);

    // For provider Net, function Ping and index 3 with a return value, this gives Net.Ping=
    // function(){ return ScriptProxy.InvokeRet('Net',3); }
    const QString stub = providerStub(name, function, usesKlObjects, returnsValue, index);
    engine.scriptEngine.evaluate(stub, QString(), 1);
    engine.scriptEngine.clearExceptions();
    return true;
}

void Application::AddObjectCreator(IObjectCreator *creator, QString elementName)
{
    KlObjectFactory::creators.remove(elementName);
    KlObjectFactory::creators.insert(elementName, creator);
}

IProvider *Application::getProvider(QString name)
{
    return providers.value(name);
}

void Application::clearCommands()
{
    // The command thread never drains itself: it would wait for ever.
    if (FunctionExecutionThread::current())
        return;
    std::lock_guard<std::mutex> locker(commandThreadLock);
    if (commandThread)
        commandThread->clearCommands();
}

void Application::setThreadedCommands(bool on)
{
    threadedCommands = on;
}

bool Application::getThreadedCommands()
{
    return threadedCommands;
}
