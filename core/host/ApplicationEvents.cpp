#include "ApplicationEvents.h"

#include "CrossThreadWait.h"

AwaitedEvent::AwaitedEvent(QEvent::Type type, QScriptValue *result, bool *pending)
    : QEvent(type)
    , result(result)
    , pending(pending)
{
}

AwaitedEvent::~AwaitedEvent()
{
    CrossThreadWait::release(result, pending);
}

SetVariableEvent::SetVariableEvent(const QString &name, const QScriptValue &value)
    : QEvent(QEvent::Type(SetVariableEventType))
    , name(name)
    , value(value)
{
}

GetVariableEvent::GetVariableEvent(const QString &name, QScriptValue *result, bool *pending)
    : AwaitedEvent(QEvent::Type(GetVariableEventType), result, pending)
    , name(name)
{
}

CallFunctionEvent::CallFunctionEvent(QEvent::Type type, KlObject *object, const QString &name,
                                     const QList<QScriptValue> &args, QScriptValue *result, bool *pending)
    : AwaitedEvent(type, result, pending)
    , object(object)
    , name(name)
    , args(args)
{
}

CallFunction2Event::CallFunction2Event(const QScriptValue &thisObject, const QScriptValue &function,
                                       const QList<QScriptValue> &args, QScriptValue *result, bool *pending)
    : AwaitedEvent(QEvent::Type(CallFunction2EventType), result, pending)
    , thisObject(thisObject)
    , function(function)
    , args(args)
{
}

UnLoadEvent::UnLoadEvent(KlObject *object, bool callOnUnload)
    : QEvent(QEvent::Type(UnLoadEventType))
    , object(object)
    , callOnUnload(callOnUnload)
{
}

RaiseEventEvent::RaiseEventEvent(const QString &name, const QList<QScriptValue> &args)
    : QEvent(QEvent::Type(RaiseEventEventType))
    , name(name)
    , args(args)
{
}

PowerEvent::PowerEvent(bool on)
    : QEvent(QEvent::Type(PowerEventType))
    , on(on)
{
}

ExecuteEvent::ExecuteEvent(const QString &script, QScriptValue *result, bool *pending)
    : AwaitedEvent(QEvent::Type(ExecuteEventType), result, pending)
    , script(script)
{
}

FullscreenEvent::FullscreenEvent(bool on)
    : QEvent(QEvent::Type(FullscreenEventType))
    , on(on)
{
}

// For a removal the sender passes an invalid function, since the handler then uses just the object
// and the name.
RegUnregEventHandlerEvent::RegUnregEventHandlerEvent(const QScriptValue &object, const QScriptValue &function,
                                                     const QString &name, bool registerHandler)
    : QEvent(QEvent::Type(RegUnregEventHandlerEventType))
    , object(object)
    , function(function)
    , name(name)
    , registerHandler(registerHandler)
{
}

FocusChangedEvent::FocusChangedEvent()
    : QEvent(QEvent::Type(FocusChangedEventType))
{
}
