/*
 * Offers the calls for animating an object, most of which have empty bodies here. The shorter
 * createTransformation and createTransformationEx overloads each add one default and call the next
 * longer one, down to a last overload that ignores its arguments. No call here sets the
 * transformation pointer to an object; transform returns it and the stopTransformation without
 * arguments releases it.
 */
#include "KlObject.h"

// Transformations on objects.

void KlObject::tFinished(KlObject *, KlObjectTransformation *)
{
}

void KlObject::createTransformation(TransformationParam *, int, int, QString, bool)
{
}

void KlObject::createTransformation(TransformationParam *, KlObject *)
{
}

void KlObject::setTransformationPoint(TransformationParam *)
{
}

// Leaves the current transformation running, whatever properties are passed.
void KlObject::stopTransformation(KlObjectTransformation::AffectedProperties)
{
}

// Null when there is no current transformation. The object keeps charge of it, and the pointer
// should not be held across stopTransformation, which schedules its deletion.
KlObjectTransformation *KlObject::transform()
{
    return transformation;
}

void KlObject::createTransformationL(QScriptValue, int, int, QString)
{
}

void KlObject::setTransformationPoint(QScriptValue)
{
}

void KlObject::createTransformationLSynch(QScriptValue, QScriptValue)
{
}

// The end of the chain of shorter overloads. The arguments are only marked as unused, so no
// transformation comes into being.
void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity, int velocity)
{
    Q_UNUSED(propName) Q_UNUSED(direction) Q_UNUSED(desValue) Q_UNUSED(accel) Q_UNUSED(accelTime)
    Q_UNUSED(ignoreEndValue) Q_UNUSED(stopOnZeroVelocity) Q_UNUSED(startVelocity) Q_UNUSED(velocity)
}

void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity)
{
    // Fills the velocity with the largest 32-bit int.
    createTransformation(propName, direction, desValue, accel, accelTime, ignoreEndValue, stopOnZeroVelocity, startVelocity, 2147483647);
}

void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime, bool ignoreEndValue, bool stopOnZeroVelocity)
{
    // Starts from velocity 0 unless the caller gives one.
    createTransformation(propName, direction, desValue, accel, accelTime, ignoreEndValue, stopOnZeroVelocity, 0);
}

void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime, bool ignoreEndValue)
{
    createTransformation(propName, direction, desValue, accel, accelTime, ignoreEndValue, false);
}

void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime)
{
    // A call with these five arguments reaches the last overload with false, false, 0 and
    // 2147483647 added. Changing a default at one step therefore changes it for all the shorter
    // forms as well.
    createTransformation(propName, direction, desValue, accel, accelTime, false);
}

// The end of the second chain, with separate acceleration and deceleration; it too only marks its
// arguments as unused.
void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity, int minVelocity, int maxVelocity)
{
    Q_UNUSED(propName) Q_UNUSED(direction) Q_UNUSED(desValue) Q_UNUSED(accel) Q_UNUSED(accelEndTime) Q_UNUSED(decel)
    Q_UNUSED(decelStartTime) Q_UNUSED(ignoreEndValue) Q_UNUSED(stopOnZeroVelocity) Q_UNUSED(startVelocity)
    Q_UNUSED(minVelocity) Q_UNUSED(maxVelocity)
}

void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity, int minVelocity)
{
    // Again the largest 32-bit int, here for the maximum velocity.
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, ignoreEndValue, stopOnZeroVelocity, startVelocity, minVelocity, 2147483647);
}

void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity)
{
    // The negative counterpart of the maximum, one above the smallest 32-bit int, so the default
    // range is symmetric around 0.
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, ignoreEndValue, stopOnZeroVelocity, startVelocity, -2147483647);
}

void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity)
{
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, ignoreEndValue, stopOnZeroVelocity, 0);
}

void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime, bool ignoreEndValue)
{
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, ignoreEndValue, false);
}

void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime)
{
    // The shortest form of this chain: seven arguments arrive at the end with false, false, 0,
    // -2147483647 and 2147483647 added.
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, false);
}

// Unlike the overload without arguments, this one leaves the current transformation in place.
void KlObject::stopTransformation(QScriptValue)
{
}

void KlObject::stopTransformation()
{
    // Until transformations are built: drop the current one, if any.
    if (transformation) {
        // Stopped first, while the object still points to it, so handlers that run during the stop
        // can still reach it through transform.
        transformation->stop();
        // Deletion waits for the event loop, so a transformation whose own signal led here is not
        // destroyed during that call.
        transformation->deleteLater();
        // Cleared so that a second call finds nothing to stop and transform does not return an
        // object about to be deleted.
        transformation = nullptr;
    }
}

// Pausing and playing have no effect on the current transformation.
void KlObject::pauseTransformation()
{
}

void KlObject::playTransformation()
{
}
