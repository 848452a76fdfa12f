#include "RenderEngine.h"

#include "Sensor.h"
#include "Vector.h"

#include <QThread>

// The orientation sensor: no sensor runs until one is requested while the
// host allows it; the last release stops it and withdraws the permission.

void RenderEngine::setSensorsEnabled(bool enabled)
{
    // Hosts call this from any thread; the sensor and its window belong to
    // the GUI thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, enabled] { setSensorsEnabled(enabled); }, Qt::QueuedConnection);
        return;
    }
    sensorsAllowed = enabled;
    if (!enabled && sensor) {
        delete sensor;
        sensor = nullptr;
        sensorUsers = 0;
    }
}

bool RenderEngine::enableSensors(bool v)
{
    if (!sensorsAllowed)
        return false;
    if (v) {
        if (sensorUsers == 0) {
            sensor = new Sensor();
            sensorsAllowed = sensor->isValid();
            if (!sensorsAllowed) {
                delete sensor;
                sensor = nullptr;
            } else {
                connect(sensor, &Sensor::orientationChanged, this, &RenderEngine::orientationChanged);
                sensorUsers = 1;
            }
        } else {
            ++sensorUsers;
        }
    } else if (sensorUsers == 1) {
        delete sensor;
        sensor = nullptr;
        sensorUsers = 0;
        sensorsAllowed = false;
    } else if (sensorUsers > 1) {
        --sensorUsers;
    }
    return sensorsAllowed;
}

void RenderEngine::getVector(QScriptValue v)
{
    Vector *vector = qobject_cast<Vector *>(v.toQObject());
    if (vector && sensor)
        sensor->getVector(vector);
}

int RenderEngine::getOrientation()
{
    return sensor ? sensor->getOrientation() : 6;
}

void RenderEngine::registerOrientationEventHandler(QScriptValue object, QScriptValue function)
{
    if (sensor)
        registerEventHandler(object, function, QStringLiteral("OrientationChanged"));
}

void RenderEngine::unregisterOrientationEventHandler(QScriptValue object)
{
    if (sensor)
        unregisterEventHandler(object, QStringLiteral("OrientationChanged"));
}

void RenderEngine::orientationChanged(Orientation o)
{
    QString eventName = QStringLiteral("OrientationChanged");
    RaiseEvent(eventName, {QScriptValue(int(o))});
}
