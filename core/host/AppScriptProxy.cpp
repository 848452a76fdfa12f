/*
 * Carries a provider call from script to native code: the arguments are lifted out of the calling
 * stub's script context, converted to the plug-in form and handed to the provider that the
 * application lists under the given name. Calls without a result may go through the command
 * thread's queue, while calls with one run at once. An unknown provider name is ignored, or
 * answered with an invalid value.
 */
#include "AppScriptProxy.h"

#include "Application.h"
#include "FunctionExecutionThread.h"
#include "IProvider.h"
#include "WidgetScriptClass.h"

#include <QScriptContext>

#include <memory>

namespace {

// A primitive value that lives without an engine, so that the command
// thread may copy and destroy it.
QScriptValue detached(const QScriptValue &value)
{
    if (value.isBool())
        return QScriptValue(value.toBool());
    if (value.isNumber())
        return QScriptValue(value.toNumber());
    if (value.isString())
        return QScriptValue(value.toString());
    if (value.isNull())
        return QScriptValue(QScriptValue::NullValue);
    if (value.isUndefined())
        return QScriptValue(QScriptValue::UndefinedValue);
    return value;
}

} // namespace

AppScriptProxy::AppScriptProxy(Application *application)
    : QObject(nullptr)
    , application(application)
{
}

// The current context is the slot call itself, so the arguments wanted are those of its parent,
// the stub function. Without a parent the set comes back without values; the caller owns it either
// way.
ProviderCallArgs *AppScriptProxy::callerArguments(bool forOtherThread)
{
    auto *args = new ProviderCallArgs;
    QScriptContext *context = application->engine.scriptEngine.currentContext();
    QScriptContext *caller = context ? context->parentContext() : nullptr;
    if (!caller)
        return args;
    args->count = caller->argumentCount();
    if (args->count > 0) {
        args->values = new QScriptValue[args->count];
        for (int i = 0; i < args->count; ++i) {
            const QScriptValue value = WidgetScriptClass::toPluginForm(caller->argument(i));
            args->values[i] = forOtherThread ? detached(value) : value;
        }
    }
    return args;
}

void AppScriptProxy::Invoke(QString providerName, int index, bool usesKlOBjects)
{
    IProvider *provider = application->providers.value(providerName);
    if (!provider)
        return;
    if (!usesKlOBjects && application->initialized && application->threadedCommands
        && application->commandThread) {
        ProviderCallArgs *args = callerArguments(true);
        if (application->commandThread->addCommand(providerName, index, args))
            return;
        // A refused command leaves the arguments with us; the call then runs directly below, on a
        // fresh set that is not detached.
        delete args;
    }
    std::unique_ptr<ProviderCallArgs> args(callerArguments(false));
    provider->Invoke(index, args.get());
}

QScriptValue AppScriptProxy::InvokeRet(QString providerName, int index)
{
    IProvider *provider = application->providers.value(providerName);
    if (!provider)
        return QScriptValue();
    std::unique_ptr<ProviderCallArgs> args(callerArguments(false));
    return WidgetScriptClass::toScriptForm(provider->InvokeRet(index, args.get()));
}

bool AppScriptProxy::isVGA()
{
    return application->isVGA();
}
