#include "RenderEngine.h"

#include "KlObject.h"
#include "ScriptErrorBox.h"
#include "ScriptTimerItem.h"
#include "WidgetScriptClass.h"

#include <QScriptContext>
#include <QTimeLine>
#include <QTimerEvent>

namespace {

bool isRunnable(const QScriptValue &expression)
{
    return expression.isString() || expression.isFunction();
}

// A timer whose `this` has gone, or is on its way out, must not run.
bool isValidTimer(const ScriptTimerItem *timer)
{
    if (!timer->expression.isValid() || !timer->context.isValid())
        return false;
    const QScriptValue context = WidgetScriptClass::toPluginForm(timer->context);
    if (!context.isQObject())
        return true;
    QObject *object = context.toQObject();
    if (!object)
        return false;
    auto *widget = qobject_cast<KlObject *>(object);
    return !widget || !widget->markedForDeletion();
}

// The given context, or else the `this` of the script code that called us.
QScriptValue timerContext(QScriptEngine &engine, const QScriptValue &context)
{
    if (context.isValid() && !context.isNull() && !context.isUndefined())
        return context;
    QScriptContext *call = engine.currentContext();
    QScriptContext *caller = call ? call->parentContext() : nullptr;
    return caller ? caller->thisObject() : engine.globalObject();
}

} // namespace

QScriptValue RenderEngine::setInterval(QScriptValue expression, int delay, bool stopOnSuspend, QScriptValue context)
{
    if (!isRunnable(expression))
        return QScriptValue(-1);
    if (suspended && stopOnSuspend)
        return QScriptValue(-1);

    auto *timer = new ScriptTimerItem;
    timer->expression = expression;
    timer->delay = delay;
    timer->context = timerContext(scriptEngine, context);
    timer->stopOnSuspend = stopOnSuspend;
    timer->timerId = startTimer(delay, Qt::PreciseTimer);
    if (timer->timerId == 0) {
        delete timer;
        return QScriptValue(-1);
    }
    intervals.insert(timer->timerId, timer);
    return QScriptValue(timer->timerId);
}

QScriptValue RenderEngine::setInterval(QScriptValue expression, int delay, bool stopOnSuspend)
{
    return setInterval(expression, delay, stopOnSuspend, QScriptValue());
}

QScriptValue RenderEngine::setInterval(QScriptValue expression, int delay)
{
    return setInterval(expression, delay, false, QScriptValue());
}

QScriptValue RenderEngine::clearInterval(int timerId)
{
    return QScriptValue(ClearTimer(intervals, timerId));
}

bool RenderEngine::ClearTimer(QHash<int, ScriptTimerItem *> &timers, int timerId)
{
    ScriptTimerItem *timer = timers.take(timerId);
    if (!timer)
        return false;
    killTimer(timerId);
    delete timer;
    return true;
}

QScriptValue RenderEngine::setTimeout(QScriptValue expression, int delay, QScriptValue context)
{
    if (!isRunnable(expression))
        return QScriptValue(-1);

    auto *timer = new ScriptTimerItem;
    timer->timerId = startTimer(delay, Qt::PreciseTimer);
    if (timer->timerId == 0) {
        delete timer;
        return QScriptValue(-1);
    }
    timer->expression = expression;
    timer->context = timerContext(scriptEngine, context);
    timeouts.insert(timer->timerId, timer);
    return QScriptValue(timer->timerId);
}

QScriptValue RenderEngine::setTimeout(QScriptValue expression, int delay)
{
    return setTimeout(expression, delay, QScriptValue());
}

QScriptValue RenderEngine::clearTimeout(int timerId)
{
    return QScriptValue(ClearTimer(timeouts, timerId));
}

void RenderEngine::RunTimer(const ScriptTimerItem &timer)
{
    // Copies: the callback may clear its own timer and free the record.
    const QScriptValue expression = timer.expression;
    const QScriptValue context = timer.context;

    QScriptContext *scriptContext = scriptEngine.pushContext();
    scriptContext->setThisObject(context);
    scriptEngine.clearExceptions();
    if (expression.isString())
        scriptEngine.evaluate(compiledScript(expression.toString(), QString()));
    else
        QScriptValue(expression).call(context);
    if (scriptEngine.hasUncaughtException())
        ScriptErrorBox(scriptEngine, true);
    scriptEngine.popContext();
}

void RenderEngine::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (ScriptTimerItem *interval = intervals.value(id)) {
        if (!isValidTimer(interval)) {
            killTimer(id);
            intervals.remove(id);
            delete interval;
            return;
        }
        RunTimer(*interval);
        return;
    }

    // Every engine timer that is not an interval fires once only.
    killTimer(id);
    ScriptTimerItem *timeout = timeouts.take(id);
    if (!timeout)
        return;
    if (isValidTimer(timeout))
        RunTimer(*timeout);
    delete timeout;
}

void RenderEngine::TimeLineCreated(QTimeLine *timeLine)
{
    liveTimeLines.insert(timeLine, timeLine);
}

void RenderEngine::TimeLineDeleted(QTimeLine *timeLine)
{
    liveTimeLines.remove(timeLine);
    if (suspended)
        pausedTimeLines.removeAll(timeLine);
    if (timeLine)
        timeLine->deleteLater();
}

void RenderEngine::Suspend()
{
    suspended = true;

    for (auto it = intervals.begin(); it != intervals.end();) {
        if (it.value()->stopOnSuspend) {
            killTimer(it.key());
            delete it.value();
            it = intervals.erase(it);
        } else {
            ++it;
        }
    }

    for (QTimeLine *timeLine : qAsConst(liveTimeLines)) {
        if (timeLine->state() == QTimeLine::Running && timeLine->loopCount() == 0) {
            timeLine->setPaused(true);
            pausedTimeLines.append(timeLine);
        }
    }

    emit Suspended();
    QString name = QStringLiteral("Suspended");
    RaiseEvent(name, QList<QScriptValue>());
}

void RenderEngine::Resume()
{
    suspended = false;
    for (QTimeLine *timeLine : qAsConst(pausedTimeLines))
        timeLine->setPaused(false);
    pausedTimeLines.clear();

    emit Resumed();
    QString name = QStringLiteral("Resumed");
    RaiseEvent(name, QList<QScriptValue>());
}

void RenderEngine::DropAllTimers()
{
    for (QHash<int, ScriptTimerItem *> *timers : {&intervals, &timeouts}) {
        for (auto it = timers->cbegin(); it != timers->cend(); ++it) {
            killTimer(it.key());
            delete it.value();
        }
        timers->clear();
    }
    liveTimeLines.clear();
    pausedTimeLines.clear();
}
