#include "RenderEngine.h"

// The orientation sensor: no sensor runs until one is requested and allowed.

void RenderEngine::setSensorsEnabled(bool)
{
}

bool RenderEngine::enableSensors(bool)
{
    return false;
}

void RenderEngine::getVector(QScriptValue)
{
}

int RenderEngine::getOrientation()
{
    return 6;
}

void RenderEngine::registerOrientationEventHandler(QScriptValue, QScriptValue)
{
}

void RenderEngine::unregisterOrientationEventHandler(QScriptValue)
{
}

void RenderEngine::orientationChanged(Orientation)
{
}
