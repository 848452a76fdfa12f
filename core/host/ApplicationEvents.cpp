/*
 * Builds the events that carry plug-in calls and state changes to the GUI thread, where
 * Application::customEvent acts on them. Each constructor fixes the event type and keeps what the
 * handler needs. Requests with a result also hold pointers to the waiting caller's result and
 * flag, and their destructors pass both to CrossThreadWait::release.
 */
#include "ApplicationEvents.h"

#include "CrossThreadWait.h"

SetVariableEvent::SetVariableEvent(const QString &name, const QScriptValue &value)
    : QEvent(QEvent::Type(SetVariableEventType))
    , name(name)
    , value(value)
{
}

GetVariableEvent::GetVariableEvent(const QString &name, QScriptValue *result, bool *pending)
    : QEvent(QEvent::Type(GetVariableEventType))
    , name(name)
    , result(result)
    , pending(pending)
{
}

// Qt deletes a posted event after delivery, and also when its receiver is destroyed first, so this
// runs for handled and unhandled requests alike.
GetVariableEvent::~GetVariableEvent()
{
    CrossThreadWait::release(result, pending);
}

// One class serves two event types: a call on an object, and a global call, for which object is
// null. Asynchronous calls pass null for result and pending.
CallFunctionEvent::CallFunctionEvent(QEvent::Type type, KlObject *object, const QString &name,
                                     const QList<QScriptValue> &args, QScriptValue *result, bool *pending)
    : QEvent(type)
    , object(object)
    , name(name)
    , args(args)
    , result(result)
    , pending(pending)
{
}

CallFunctionEvent::~CallFunctionEvent()
{
    CrossThreadWait::release(result, pending);
}

CallFunction2Event::CallFunction2Event(const QScriptValue &thisObject, const QScriptValue &function,
                                       const QList<QScriptValue> &args, QScriptValue *result, bool *pending)
    : QEvent(QEvent::Type(CallFunction2EventType))
    , thisObject(thisObject)
    , function(function)
    , args(args)
    , result(result)
    , pending(pending)
{
}

CallFunction2Event::~CallFunction2Event()
{
    CrossThreadWait::release(result, pending);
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
    : QEvent(QEvent::Type(ExecuteEventType))
    , script(script)
    , result(result)
    , pending(pending)
{
}

ExecuteEvent::~ExecuteEvent()
{
    CrossThreadWait::release(result, pending);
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
