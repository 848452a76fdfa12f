/*
 * Tries an HTCSensor once at construction and keeps it only if it reports itself available; later
 * calls go to it, or give a fixed answer when there is none.
 */
#include "Sensor.h"

#include "HTCSensor.h"

Sensor::Sensor()
    : QObject(nullptr)
    , implementation(nullptr)
{
    auto *htc = new HTCSensor();
    if (htc->isAvailable()) {
        implementation = htc;
        connect(htc, &ISensor::orientationChanged, this, &Sensor::orientationChanged, Qt::QueuedConnection);
    } else {
        delete htc;
    }
}

Sensor::~Sensor()
{
    delete implementation;
}

bool Sensor::isValid()
{
    return implementation != nullptr;
}

// Without a sensor the caller's vector keeps its old contents.
void Sensor::getVector(Vector *vector)
{
    if (implementation && vector)
        implementation->getVector(vector);
}

double Sensor::getSecondaryValue()
{
    return implementation ? implementation->getSecondaryValue() : -1.0;
}

int Sensor::getOrientation()
{
    return implementation ? implementation->getOrientation() : 6;
}
