#ifndef KELVANE_APPLICATIONEVENTS_H
#define KELVANE_APPLICATIONEVENTS_H

#include "KelvaneExport.h"
#include "KlObject.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QScriptValue>
#include <QString>

// The types of the requests below. The numbers stay as they are: a plug-in
// built against earlier headers may post a CallFunctionEvent by number.
enum ApplicationEventType {
    SetVariableEventType = 1000,
    GetVariableEventType = 1001,
    CallGlobalFunctionEventType = 1002,
    CallFunction2EventType = 1003,
    CallObjectFunctionEventType = 1004,
    UnLoadEventType = 1005,
    RaiseEventEventType = 1006,
    PowerEventType = 1007,
    ExecuteEventType = 1008,
    FullscreenEventType = 1009,
    RegUnregEventHandlerEventType = 1010,
    FocusChangedEventType = 1011,
};

// Requests that other threads post to the application.

// A request whose value a caller may wait for. The result and pending
// pointers point into the frame of a waiting caller; both are null when
// nobody waits. An event destroyed unanswered releases its caller.
class KELVANE_EXPORT AwaitedEvent : public QEvent
{
public:
    AwaitedEvent(QEvent::Type type, QScriptValue *result, bool *pending);
    ~AwaitedEvent() override;
    QScriptValue *result;
    bool *pending;
};

class KELVANE_EXPORT SetVariableEvent : public QEvent
{
public:
    SetVariableEvent(const QString &name, const QScriptValue &value);
    QString name;
    QScriptValue value;
};

class KELVANE_EXPORT GetVariableEvent : public AwaitedEvent
{
public:
    GetVariableEvent(const QString &name, QScriptValue *result, bool *pending);
    QString name;
};

class KELVANE_EXPORT CallFunctionEvent : public AwaitedEvent
{
public:
    // CallGlobalFunctionEventType calls a global function, CallObjectFunctionEventType one of the object.
    CallFunctionEvent(QEvent::Type type, KlObject *object, const QString &name, const QList<QScriptValue> &args,
                      QScriptValue *result, bool *pending);
    QPointer<KlObject> object;
    QString name;
    QList<QScriptValue> args;
};

class KELVANE_EXPORT CallFunction2Event : public AwaitedEvent
{
public:
    CallFunction2Event(const QScriptValue &thisObject, const QScriptValue &function, const QList<QScriptValue> &args,
                       QScriptValue *result, bool *pending);
    QScriptValue thisObject;
    QScriptValue function;
    QList<QScriptValue> args;
};

class KELVANE_EXPORT UnLoadEvent : public QEvent
{
public:
    UnLoadEvent(KlObject *object, bool callOnUnload);
    QPointer<KlObject> object;
    bool callOnUnload;
};

class KELVANE_EXPORT RaiseEventEvent : public QEvent
{
public:
    RaiseEventEvent(const QString &name, const QList<QScriptValue> &args);
    QString name;
    QList<QScriptValue> args;
};

class KELVANE_EXPORT PowerEvent : public QEvent
{
public:
    explicit PowerEvent(bool on);
    bool on;
};

class KELVANE_EXPORT ExecuteEvent : public AwaitedEvent
{
public:
    ExecuteEvent(const QString &script, QScriptValue *result, bool *pending);
    QString script;
};

class KELVANE_EXPORT FullscreenEvent : public QEvent
{
public:
    explicit FullscreenEvent(bool on);
    bool on;
};

class KELVANE_EXPORT RegUnregEventHandlerEvent : public QEvent
{
public:
    RegUnregEventHandlerEvent(const QScriptValue &object, const QScriptValue &function, const QString &name,
                              bool registerHandler);
    QScriptValue object;
    QScriptValue function;
    QString name;
    bool registerHandler;
};

class KELVANE_EXPORT FocusChangedEvent : public QEvent
{
public:
    FocusChangedEvent();
};

#endif
