#ifndef KELVANE_SENSOR_H
#define KELVANE_SENSOR_H

#include "Orientation.h"

#include <QObject>

class ISensor;
class Vector;

// The engine's sensor: the usable implementation, or none. Deleting it
// closes the sensor, its window and its notification.
class Sensor : public QObject
{
    Q_OBJECT

public:
    Sensor();
    ~Sensor() override;

    bool isValid();
    void getVector(Vector *vector);
    double getSecondaryValue();
    // 6 without a usable sensor.
    int getOrientation();

signals:
    // Raised from the event loop, never inside the sensor's window procedure.
    void orientationChanged(Orientation o);

private:
    ISensor *implementation;
};

#endif
