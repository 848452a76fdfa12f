#include "RenderEngine.h"

#include "KlObject.h"

// Loading and removal of object files.

KlObject *RenderEngine::Load(QString, KlObject *, QString, bool, void *)
{
    return nullptr;
}

KlObject *RenderEngine::Load(QString file, QString id, bool raiseOnLoad, void *userData)
{
    return Load(file, nullptr, id, raiseOnLoad, userData);
}

void RenderEngine::Remove(KlObject *, bool)
{
}

void RenderEngine::Unload()
{
}

QScriptValue RenderEngine::loadObject(QString, QScriptValue, QString)
{
    return QScriptValue(QScriptValue::NullValue);
}

void RenderEngine::unloadObject(QScriptValue)
{
}
