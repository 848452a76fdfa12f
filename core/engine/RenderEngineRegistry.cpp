#include "RenderEngine.h"

#include "KlObject.h"

// Object registry and script binding.

void RenderEngine::InitalizeScripting(KlObject *)
{
}

void RenderEngine::UnInitalizeScripting(KlObject *)
{
}

bool RenderEngine::IdIsValid(QString &, KlObject *)
{
    return false;
}

QString RenderEngine::GenerateId(KlObject *)
{
    return QString();
}

KlObject *RenderEngine::FindObject(QString &)
{
    return nullptr;
}

KlObject *RenderEngine::FindObject(KlObject *, QString &)
{
    return nullptr;
}

int RenderEngine::FindChildIndex(KlObject *, QString)
{
    return -1;
}

KlObject *RenderEngine::FindChild(KlObject *, QString)
{
    return nullptr;
}

void RenderEngine::Reparent(KlObject *, KlObject *)
{
}

void RenderEngine::UpdateParents(KlObject *, KlObject *, KlObject *, KlObject *)
{
}

void RenderEngine::BringToFront(KlObject *)
{
}

float RenderEngine::NextHighestDepth(KlObject *)
{
    return 0;
}

void RenderEngine::raiseOnLoad(KlObject *)
{
}

void RenderEngine::bringToFront(QScriptValue)
{
}

qreal RenderEngine::nextHighestDepth(QScriptValue)
{
    return 0;
}
