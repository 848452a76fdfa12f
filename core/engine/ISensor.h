#ifndef KELVANE_ISENSOR_H
#define KELVANE_ISENSOR_H

#include "Orientation.h"

#include <QObject>

class Vector;

// A sensor of the device's orientation.
class ISensor : public QObject
{
    Q_OBJECT

signals:
    // Carries the sensor service's own value, which may be any of 0 to 15.
    void orientationChanged(Orientation o);

public slots:
    // The sensor's library is there with all its entry points.
    virtual bool isAvailable() = 0;
    // Fills the vector in m/s²; leaves it alone when no reading can be made.
    virtual void getVector(Vector *vector) = 0;
    virtual double getSecondaryValue() = 0;
    // The dominant axis and its sign (0 to 5), 6 without a reading.
    virtual int getOrientation() = 0;
};

#endif
