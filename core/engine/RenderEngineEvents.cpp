#include "RenderEngine.h"

// Script events and their handlers.

void RenderEngine::registerEventHandler(QScriptValue, QScriptValue, QString)
{
}

void RenderEngine::unregisterEventHandler(QScriptValue, QString)
{
}

void RenderEngine::RaiseEvent(QString &, QList<QScriptValue>)
{
}
