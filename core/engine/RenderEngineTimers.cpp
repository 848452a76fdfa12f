#include "RenderEngine.h"

#include <QTimeLine>
#include <QTimerEvent>

// Script timers, time lines, suspend and resume.

QScriptValue RenderEngine::setInterval(QScriptValue, int, bool, QScriptValue)
{
    return QScriptValue(-1);
}

QScriptValue RenderEngine::setInterval(QScriptValue expression, int delay, bool stopOnSuspend)
{
    return setInterval(expression, delay, stopOnSuspend, QScriptValue());
}

QScriptValue RenderEngine::setInterval(QScriptValue expression, int delay)
{
    return setInterval(expression, delay, false, QScriptValue());
}

QScriptValue RenderEngine::clearInterval(int)
{
    return QScriptValue(false);
}

QScriptValue RenderEngine::setTimeout(QScriptValue, int, QScriptValue)
{
    return QScriptValue(-1);
}

QScriptValue RenderEngine::setTimeout(QScriptValue expression, int delay)
{
    return setTimeout(expression, delay, QScriptValue());
}

QScriptValue RenderEngine::clearTimeout(int)
{
    return QScriptValue(false);
}

void RenderEngine::timerEvent(QTimerEvent *event)
{
    QObject::timerEvent(event);
}

void RenderEngine::TimeLineCreated(QTimeLine *)
{
}

void RenderEngine::TimeLineDeleted(QTimeLine *)
{
}

void RenderEngine::Suspend()
{
}

void RenderEngine::Resume()
{
}
