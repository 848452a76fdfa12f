#include "Application.h"

#include "ApplicationEvents.h"
#include "CrossThreadWait.h"
#include "FunctionExecutionThread.h"
#include "WidgetScriptClass.h"

#include <WinUser.h>

#include <QCoreApplication>
#include <QThread>

#include <functional>

// thread() is the thread this object lives in, which is also the one that delivers its posted
// events to customEvent.
bool Application::onGuiThread() const
{
    return QThread::currentThread() == thread();
}

namespace {

// Plug-ins hold widget objects as their QObject wrappers, scripts as the
// objects the engine binds; values change form where they cross.
QScriptValue pluginForm(const QScriptValue &value)
{
    return WidgetScriptClass::toPluginForm(value);
}

QScriptValue scriptForm(const QScriptValue &value)
{
    return WidgetScriptClass::toScriptForm(value);
}

// Takes the list by value, so the conversion changes a copy and leaves the caller's list as it
// was.
QList<QScriptValue> scriptForms(QList<QScriptValue> values)
{
    for (QScriptValue &value : values)
        value = scriptForm(value);
    return values;
}

// Posts a request with a result and waits for the GUI thread's answer, or
// gives up with an invalid value as soon as no answer can come.
template<typename Make>
QScriptValue postAndWait(QObject *receiver, const std::function<bool()> &refused, Make make)
{
    if (refused())
        return QScriptValue();
    QScriptValue result;
    bool pending = true;
    AwaitedEvent *event = make(&result, &pending);
    QScriptValue **resultField = &event->result;
    bool **pendingField = &event->pending;
    QCoreApplication::postEvent(receiver, event);
    CrossThreadWait::wait(pending, resultField, pendingField, refused);
    return result;
}

} // namespace

// The GUI thread waits for the command thread while it drains or stops it,
// and answers nothing once the application is about to quit.
bool Application::refusesWaitingCalls()
{
    if (quitting)
        return true;
    // The second test concerns the calling thread alone: where current() gives null, quitting is
    // the sole reason to refuse.
    FunctionExecutionThread *self = FunctionExecutionThread::current();
    return self && self->guiWaitsForThread();
}

KlObject *Application::FindObject(KlObject *from, QString &path)
{
    return engine.FindObject(from, path);
}

KlObject *Application::FindObject(QString &path)
{
    return engine.FindObject(path);
}

void Application::SetVariable(KlObject *object, QString name, QScriptValue value)
{
    engine.SetVariable(object, name, scriptForm(value));
}

// Events posted by one thread with equal priority arrive in order. A plug-in thread that sets "x"
// to 1 and then calls GetVariable("x") therefore has its set handled before its get.
void Application::SetVariable(QString name, QScriptValue value)
{
    if (onGuiThread())
        engine.SetVariable(name, scriptForm(value));
    else
        QCoreApplication::postEvent(this, new SetVariableEvent(name, value));
}

QScriptValue Application::GetVariable(KlObject *object, QString name)
{
    return pluginForm(engine.GetVariable(object, name));
}

QScriptValue Application::GetVariable(QString name)
{
    if (onGuiThread())
        return pluginForm(engine.GetVariable(name));
    return postAndWait(this, [this] { return refusesWaitingCalls(); },
                       [&](QScriptValue *r, bool *p) { return new GetVariableEvent(name, r, p); });
}

QScriptValue Application::CallFunction(KlObject *object, QString name, QList<QScriptValue> args, bool async)
{
    if (onGuiThread())
        return pluginForm(engine.CallFunction(object, name, scriptForms(args)));
    if (async) {
        QCoreApplication::postEvent(this, new CallFunctionEvent(QEvent::Type(CallObjectFunctionEventType), object, name,
                                                                args, nullptr, nullptr));
        return QScriptValue();
    }
    return postAndWait(this, [this] { return refusesWaitingCalls(); }, [&](QScriptValue *r, bool *p) {
        return new CallFunctionEvent(QEvent::Type(CallObjectFunctionEventType), object, name, args, r, p);
    });
}

QScriptValue Application::CallFunction(QString name, QList<QScriptValue> args, bool async)
{
    if (onGuiThread())
        return pluginForm(engine.CallFunction(name, scriptForms(args)));
    if (async) {
        QCoreApplication::postEvent(this, new CallFunctionEvent(QEvent::Type(CallGlobalFunctionEventType), nullptr, name,
                                                                args, nullptr, nullptr));
        return QScriptValue();
    }
    return postAndWait(this, [this] { return refusesWaitingCalls(); }, [&](QScriptValue *r, bool *p) {
        return new CallFunctionEvent(QEvent::Type(CallGlobalFunctionEventType), nullptr, name, args, r, p);
    });
}

QScriptValue Application::CallFunction(QScriptValue thisObject, QScriptValue function, QList<QScriptValue> args,
                                       bool async)
{
    if (onGuiThread())
        return pluginForm(engine.CallFunction(scriptForm(thisObject), function, scriptForms(args)));
    if (async) {
        QCoreApplication::postEvent(this, new CallFunction2Event(thisObject, function, args, nullptr, nullptr));
        return QScriptValue();
    }
    return postAndWait(this, [this] { return refusesWaitingCalls(); }, [&](QScriptValue *r, bool *p) {
        return new CallFunction2Event(thisObject, function, args, r, p);
    });
}

QScriptValue Application::Execute(QString script, bool async)
{
    if (onGuiThread())
        return pluginForm(engine.scriptEngine.evaluate(script, QString(), 1));
    if (async) {
        QCoreApplication::postEvent(this, new ExecuteEvent(script, nullptr, nullptr));
        return QScriptValue();
    }
    return postAndWait(this, [this] { return refusesWaitingCalls(); },
                       [&](QScriptValue *r, bool *p) { return new ExecuteEvent(script, r, p); });
}

void Application::BringToFront(KlObject *object)
{
    engine.BringToFront(object);
}

float Application::NextHighestDepth(KlObject *object)
{
    return engine.NextHighestDepth(object);
}

void Application::Reparent(KlObject *object, KlObject *newParent)
{
    engine.Reparent(object, newParent);
}

void Application::CreateImageResourceFromHBITMAP(HBITMAP bitmap, QString &key)
{
    engine.resourceManager.AddImage(bitmap, key);
}

void Application::CreateImageResource(QPixmap *pixmap, QString &key)
{
    engine.resourceManager.AddImage(pixmap, key);
}

void Application::RemoveResource(QString &key)
{
    engine.resourceManager.RemoveImage(key);
}

KlObject *Application::Load(QString file, KlObject *parent, QString id, bool raiseOnLoad, void *userData)
{
    return engine.Load(file, parent, id, raiseOnLoad, userData);
}

KlObject *Application::Load(QString file, QString id, bool raiseOnLoad, void *userData)
{
    return engine.Load(file, id, raiseOnLoad, userData);
}

void Application::UnLoad(KlObject *object, bool callOnUnload)
{
    // Queued provider functions finish before anything is removed.
    clearCommands();
    // Off the GUI thread the removal is only queued, so the object may still exist when this
    // returns. The handler tests the object again before removing it.
    if (onGuiThread())
        engine.Remove(object, callOnUnload);
    else
        QCoreApplication::postEvent(this, new UnLoadEvent(object, callOnUnload));
}

bool Application::landscape()
{
    // A square view counts as portrait: 480 by 480 gives false.
    return width() > height();
}

bool Application::isVGA()
{
    // Goes by the screen's width alone: 480 or 640 gives true, 240 or 320 gives false, and so does
    // exactly 440.
    return GetSystemMetrics(SM_CXSCREEN) > 440;
}

void Application::setDragLock(bool v)
{
    engine.setDragLock(v);
}

bool Application::getDragLock()
{
    return engine.getDragLock();
}

void Application::setSensorsEnabled(bool enabled)
{
    engine.setSensorsEnabled(enabled);
}

bool Application::sensorsEnabled()
{
    return engine.sensorsEnabled();
}

void Application::setHapticFeedbackTime(int ms)
{
    engine.setHapticFeedbackTime(ms);
}

int Application::hapticFeedbackTime()
{
    return engine.hapticFeedbackTime();
}

void Application::vibrate(int ms)
{
    engine.vibrate(ms);
}

bool Application::getHapticOnClick()
{
    return engine.getHapticOnClick();
}

void Application::setHapticOnClick(bool on)
{
    engine.setHapticOnClick(on);
}

bool Application::playSounds()
{
    return engine.playSounds();
}

void Application::setPlaySounds(bool on)
{
    engine.setPlaySounds(on);
}

void Application::cacheSound(QString file)
{
    engine.cacheSound(file);
}

QString Application::appPath()
{
    return RenderEngine::getAppPath();
}

QScriptValue Application::newObject()
{
    return engine.scriptEngine.newObject();
}

QScriptValue Application::newArray(int length)
{
    return engine.scriptEngine.newArray(uint(length));
}

QScriptValue Application::newVariant(QVariant value)
{
    return engine.scriptEngine.newVariant(value);
}

QScriptValue Application::newDate(const QDateTime &value)
{
    return engine.scriptEngine.newDate(value);
}

QScriptValue Application::newRegExp(const QString &pattern, const QString &flags)
{
    return engine.scriptEngine.newRegExp(pattern, flags);
}

QScriptValue Application::newRegExp(const QRegExp &regExp)
{
    return engine.scriptEngine.newRegExp(regExp);
}

QScriptValue Application::nullValue()
{
    return engine.scriptEngine.nullValue();
}

QScriptValue Application::newQObject(QObject *object, bool scriptOwned)
{
    // With scriptOwned the engine's garbage collector may delete the object, so the caller must
    // not delete it as well. Without it the object stays the caller's to delete.
    return engine.scriptEngine.newQObject(object,
                                          scriptOwned ? QScriptEngine::ScriptOwnership : QScriptEngine::QtOwnership);
}

QNetworkAccessManager *Application::networkManager()
{
    // A child of the application object, which deletes it; callers must not.
    return networkAccessManager;
}

void Application::RaiseEvent(QString &name, QList<QScriptValue> args)
{
    // From another thread this returns without waiting, so the event's handlers may not have run
    // yet.
    if (onGuiThread())
        engine.RaiseEvent(name, scriptForms(args));
    else
        QCoreApplication::postEvent(this, new RaiseEventEvent(name, args));
}

void Application::registerEventHandler(QScriptValue object, QScriptValue function, QString eventName)
{
    if (onGuiThread())
        engine.registerEventHandler(object, function, eventName);
    else
        QCoreApplication::postEvent(this, new RegUnregEventHandlerEvent(object, function, eventName, true));
}

void Application::unregisterEventHandler(QScriptValue object, QString eventName)
{
    if (onGuiThread())
        engine.unregisterEventHandler(object, eventName);
    else
        QCoreApplication::postEvent(this, new RegUnregEventHandlerEvent(object, QScriptValue(), eventName, false));
}

int Application::userCustomEvent()
{
    // Raised before it is returned. The counter starts at FocusChangedEventType + 1, so the first
    // number given out is FocusChangedEventType + 2, and no number is given twice until the
    // counter overflows.
    return ++lastUserEvent;
}

void Application::DoGesture(int g)
{
    // Lives only for the length of the emit. Listeners need a direct connection and must not keep
    // the pointer.
    GestureParam param;
    param.flag = false;
    param.gesture = g;
    emit gesture(&param);
}

// Runs on the GUI thread for each posted request. Every case that carries a result has to reach
// CrossThreadWait::answer, because a thread may be blocked on it. Qt deletes the event afterwards,
// so no case does.
void Application::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case SetVariableEventType: {
        auto *e = static_cast<SetVariableEvent *>(event);
        engine.SetVariable(e->name, scriptForm(e->value));
        break;
    }
    case GetVariableEventType: {
        auto *e = static_cast<GetVariableEvent *>(event);
        const QScriptValue value = pluginForm(engine.GetVariable(e->name));
        // Asynchronous calls use the same path as waiting ones, so for some request types both
        // pointers may be null here.
        CrossThreadWait::answer(e->result, e->pending, value);
        break;
    }
    case CallGlobalFunctionEventType: {
        auto *e = static_cast<CallFunctionEvent *>(event);
        const QScriptValue value = pluginForm(engine.CallFunction(e->name, scriptForms(e->args)));
        CrossThreadWait::answer(e->result, e->pending, value);
        break;
    }
    case CallFunction2EventType: {
        auto *e = static_cast<CallFunction2Event *>(event);
        const QScriptValue value =
            pluginForm(engine.CallFunction(scriptForm(e->thisObject), e->function, scriptForms(e->args)));
        CrossThreadWait::answer(e->result, e->pending, value);
        break;
    }
    case CallObjectFunctionEventType: {
        auto *e = static_cast<CallFunctionEvent *>(event);
        // The object may be gone by the time the event arrives. The call is then answered with an
        // invalid value instead of being skipped, so that a waiting thread is still released.
        const QScriptValue value =
            e->object ? pluginForm(engine.CallFunction(e->object.data(), e->name, scriptForms(e->args))) : QScriptValue();
        CrossThreadWait::answer(e->result, e->pending, value);
        break;
    }
    case UnLoadEventType: {
        auto *e = static_cast<UnLoadEvent *>(event);
        // Nobody waits for a removal, so one without an object is simply dropped.
        if (e->object)
            engine.Remove(e->object.data(), e->callOnUnload);
        break;
    }
    case RaiseEventEventType: {
        auto *e = static_cast<RaiseEventEvent *>(event);
        engine.RaiseEvent(e->name, scriptForms(e->args));
        break;
    }
    case PowerEventType: {
        QString name = static_cast<PowerEvent *>(event)->on ? QStringLiteral("PowerOn") : QStringLiteral("PowerOff");
        engine.RaiseEvent(name, QList<QScriptValue>());
        break;
    }
    case ExecuteEventType: {
        auto *e = static_cast<ExecuteEvent *>(event);
        const QScriptValue value = pluginForm(engine.scriptEngine.evaluate(e->script, QString(), 1));
        CrossThreadWait::answer(e->result, e->pending, value);
        break;
    }
    case FullscreenEventType:
        setFullscreen(static_cast<FullscreenEvent *>(event)->on);
        break;
    case RegUnregEventHandlerEventType: {
        auto *e = static_cast<RegUnregEventHandlerEvent *>(event);
        // One event type serves both directions, and the flag chosen by the sender decides which.
        if (e->registerHandler)
            engine.registerEventHandler(e->object, e->function, e->name);
        else
            engine.unregisterEventHandler(e->object, e->name);
        break;
    }
    case FocusChangedEventType:
        focusChanged();
        break;
    default:
        break;
    }
}
