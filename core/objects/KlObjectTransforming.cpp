/*
 * Gives an object its animations, with at most one current transformation: a linear one that
 * follows key frames on a time line, or one driven by velocity. A creating call drops the current
 * transformation, builds the new one and adopts it, which connects its finished signal to
 * tFinished; from there the news goes to the script handler and on as transformFinished. The
 * overloads for script values unwrap their arguments, and the shorter velocity overloads fill in
 * defaults, before they reach the methods that do the work. A linear transformation either owns
 * its time line or follows that of another object.
 */
#include "KlObject.h"

#include "LinearTransformation.h"
#include "RenderEngine.h"
#include "IntRange.h"
#include "TransformationParam.h"
#include "VelocityTransformation.h"
#include "VelocityTransformationValue.h"

#include <QTimeLine>

#include <climits>
#include <cmath>

// Transformations on objects.

namespace {

const QString kLinear = QStringLiteral("LinearTransformation");

struct Curve {
    const char *name;
    QTimeLine::CurveShape shape;
};

// The names scripts may pass as the curve. setCurve walks the whole table, so a new curve needs
// just a new row.
const Curve kCurves[] = {
    {"EaseInCurve", QTimeLine::EaseInCurve},
    {"EaseOutCurve", QTimeLine::EaseOutCurve},
    {"EaseInOutCurve", QTimeLine::EaseInOutCurve},
    {"LinearCurve", QTimeLine::LinearCurve},
    {"SineCurve", QTimeLine::SineCurve},
    {"CosineCurve", QTimeLine::CosineCurve},
};

// An unknown name, in any other letter case too, keeps QTimeLine's default.
void setCurve(QTimeLine *timeLine, const QString &curve)
{
    for (const Curve &known : kCurves) {
        if (curve == QLatin1String(known.name)) {
            timeLine->setCurveShape(known.shape);
            return;
        }
    }
}

// The current transformation when it is a linear one.
LinearTransformation *linearOf(KlObjectTransformation *transformation)
{
    // Null for no transformation as well as for one of another type, so callers need to test just
    // the result.
    if (!transformation || transformation->typeName() != kLinear)
        return nullptr;
    return qobject_cast<LinearTransformation *>(transformation);
}

// Makes the accessor through which a velocity transformation works on one property of the object.
// The match is exact, and an unknown name gives null.
VelocityTransformationValue *valueNamed(const QString &name, KlObject *object)
{
    if (name == QLatin1String("x"))
        return new VelocityTransformationValueX(object);
    if (name == QLatin1String("y"))
        return new VelocityTransformationValueY(object);
    if (name == QLatin1String("xscale"))
        return new VelocityTransformationValueXScale(object);
    if (name == QLatin1String("yscale"))
        return new VelocityTransformationValueYScale(object);
    if (name == QLatin1String("angle"))
        return new VelocityTransformationValueAngle(object);
    return nullptr;
}

// Searches for the words anywhere in the text, so order and separators do not matter:
// "scaling,rotation" gives both scales and the angle. Text with none of the three words gives an
// empty mask.
KlObjectTransformation::AffectedProperties releaseMask(const QString &words)
{
    int mask = 0;
    if (words.contains(QLatin1String("translation")))
        mask |= KlObjectTransformation::X | KlObjectTransformation::Y;
    if (words.contains(QLatin1String("scaling")))
        mask |= KlObjectTransformation::XScale | KlObjectTransformation::YScale;
    if (words.contains(QLatin1String("rotation")))
        mask |= KlObjectTransformation::Angle;
    return KlObjectTransformation::AffectedProperties(mask);
}

} // namespace

// Tells the script how many key frames are still to come, then emits the signal. The key frame now
// being approached is still in the queue during its report, so one end key frame with two more
// appended reports 2, then 1, and 0 when the time line finishes. For other transformations the
// count is 0.
void KlObject::tFinished(KlObject *o, KlObjectTransformation *t)
{
    // Scripts may call this slot too: nothing here is taken on trust.
    int remaining = 0;
    if (o && o->transformation && o->transformation->typeName() == kLinear) {
        if (auto *linear = qobject_cast<LinearTransformation *>(t))
            remaining = linear->queue.size();
    }
    if (engine)
        engine->CallFunction(this, QStringLiteral("onTransformFinished"), {QScriptValue(remaining)});
    // The script handler has run by now and may have dropped or replaced the transformation, so t
    // need not be the current one here.
    emit transformFinished(this, t);
}

// Stops and drops the current transformation. It is cut off from this object
// and from a shared time line at once, so nothing it does before its deferred
// deletion reaches the object.
void KlObject::dropTransformation()
{
    KlObjectTransformation *old = transformation;
    if (!old)
        return;
    // Cleared before stop(), so anything that runs during the stop already finds no current
    // transformation, and a nested drop returns at once.
    transformation = nullptr;
    old->stop();
    disconnect(old, &KlObjectTransformation::finished, this, &KlObject::tFinished);
    // stop() leaves a shared time line running for its owner; without the detachment its frames
    // would still arrive here until the deletion.
    if (auto *linear = qobject_cast<LinearTransformation *>(old))
        linear->detachTimeLine();
    // Deferred because the drop may come from a script handler called inside the transformation's
    // own frameChanged(), which still has to return through the object.
    old->deleteLater();
}

// Overwrites the pointer without looking at the old one, so dropTransformation() has to come
// first, or the old transformation would stay connected with nothing left to drop it.
void KlObject::adoptTransformation(KlObjectTransformation *t)
{
    connect(t, &KlObjectTransformation::finished, this, &KlObject::tFinished);
    transformation = t;
}

LinearTransformation *KlObject::startLinearTransformation(TransformationParam *param, QTimeLine *timeLine,
                                                          bool shared)
{
    auto *linear = new LinearTransformation;
    // setTarget records the object's present state as the start key frame, addParam makes the
    // parameter the end key frame, and setTimeLine numbers that one with the line's last frame.
    // The frame range must therefore be set before this method is called.
    linear->setTarget(this);
    linear->addParam(param, false);
    linear->setTimeLine(timeLine, shared);
    adoptTransformation(linear);
    return linear;
}

// An object on its way out gets no new transformation: nothing would drop it.
void KlObject::createTransformation(TransformationParam *param, int duration, int fps, QString curve,
                                    bool reportEachKeyFrame)
{
    // Tested before the drop, so a refused call leaves the running transformation alone.
    if (!param || deletionMarked)
        return;
    dropTransformation();
    // Has no parent: the linear transformation takes it over as an unshared line, deletes it in
    // its destructor and reports that to the engine, as the counterpart of TimeLineCreated.
    auto *timeLine = new QTimeLine(duration);
    if (engine)
        engine->TimeLineCreated(timeLine);
    // 2000 ms at 30 frames a second give 60 frames and, below, an interval of 2000 / 60 / 2 = 16
    // ms. At 10 a second, 20 frames would give 50 ms, which is held at 40. With no frames the
    // division is skipped.
    const int frames = IntRange::truncate(duration / 1000.0 * fps);
    timeLine->setFrameRange(0, frames);
    // At Qt's default 40 ms a time line skips frames wherever its curve
    // passes more than one frame in 40 ms, the default curve from 16 frames
    // a second on, and a key frame on a skipped frame is never reached.
    // Twice the frame rate delivers every frame of the ease and linear curves.
    if (frames > 0)
        timeLine->setUpdateInterval(qBound(10, timeLine->duration() / frames / 2, 40));
    setCurve(timeLine, curve);
    // This method does not start the line; playTransformation() does.
    startLinearTransformation(param, timeLine, false)->reportEachKeyFrame = reportEachKeyFrame;
}

void KlObject::createTransformation(TransformationParam *param, KlObject *synchObject)
{
    // Synchronising with itself would drop the very time line it follows.
    if (!param || !synchObject || synchObject == this || deletionMarked)
        return;
    // The other object must already have a linear transformation with a time line; if not, this
    // object keeps the transformation it has.
    LinearTransformation *leader = linearOf(synchObject->transformation);
    if (!leader || !leader->timeLine)
        return;
    QTimeLine *timeLine = leader->timeLine;
    dropTransformation();
    // As a follower it receives the line's frames and its finish, but its play, pause and stop
    // leave the line alone, and it does not delete it.
    startLinearTransformation(param, timeLine, true);
}

// Appends a key frame, which works only while the time line is not running or paused. The new one
// takes the last frame and the previous last one moves to the time given in param: with 60 frames
// in 2000 ms on a linear curve, a time of 500 puts it on frame 15.
void KlObject::setTransformationPoint(TransformationParam *param)
{
    LinearTransformation *linear = linearOf(transformation);
    if (param && linear)
        linear->addParam(param, true);
}

// Gives up single properties but keeps the transformation as the current one. A linear one goes on
// with the rest and stops once no key frame has a translation, rotation or scale left.
void KlObject::stopTransformation(KlObjectTransformation::AffectedProperties mask)
{
    if (transformation)
        transformation->releaseProperties(mask);
}

KlObjectTransformation *KlObject::transform()
{
    return transformation;
}

void KlObject::createTransformationL(QScriptValue param, int duration, int fps, QString curve)
{
    // An object of another class casts to null, which the called overload refuses without dropping
    // anything.
    if (param.isQObject())
        createTransformation(qobject_cast<TransformationParam *>(param.toQObject()), duration, fps, curve, true);
}

void KlObject::setTransformationPoint(QScriptValue param)
{
    if (param.isQObject())
        setTransformationPoint(qobject_cast<TransformationParam *>(param.toQObject()));
}

void KlObject::createTransformationLSynch(QScriptValue param, QScriptValue synchObjectTransform)
{
    // The second value may be an object or anything fromScriptValue can resolve. If it ends up
    // null, the overload returns before the drop.
    if (param.isQObject() && (synchObjectTransform.isQObject() || fromScriptValue(synchObjectTransform)))
        createTransformation(qobject_cast<TransformationParam *>(param.toQObject()),
                             fromScriptValue(synchObjectTransform));
}

// The sign of accel picks the meaning of accelTime. With accel 50, time 2000 and velocity 10 it
// speeds up until 2000, held between 0 and 10. With accel -50 it brakes by 50 from 2000 on, with
// 10 as the minimum and no maximum.
void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime,
                                    bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity, int velocity)
{
    // The velocity caps an accelerating movement and floors a braking one;
    // its default, the largest int, means no limit either way.
    if (accel < 0) {
        const int minVelocity = velocity == INT_MAX ? -INT_MAX : velocity;
        createTransformationEx(propName, direction, desValue, 0, 0, -accel, accelTime, ignoreEndValue,
                               stopOnZeroVelocity, startVelocity, minVelocity, INT_MAX);
    } else {
        createTransformationEx(propName, direction, desValue, accel, accelTime, 0, INT_MAX, ignoreEndValue,
                               stopOnZeroVelocity, startVelocity, 0, velocity);
    }
}

// This and the next three overloads each add one default and call the next longer one: no velocity
// limit, start velocity 0, no stop at zero velocity, end value respected.
void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity)
{
    createTransformation(propName, direction, desValue, accel, accelTime, ignoreEndValue, stopOnZeroVelocity, startVelocity, INT_MAX);
}

void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime, bool ignoreEndValue, bool stopOnZeroVelocity)
{
    createTransformation(propName, direction, desValue, accel, accelTime, ignoreEndValue, stopOnZeroVelocity, 0);
}

void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime, bool ignoreEndValue)
{
    createTransformation(propName, direction, desValue, accel, accelTime, ignoreEndValue, false);
}

void KlObject::createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime)
{
    createTransformation(propName, direction, desValue, accel, accelTime, false);
}

// All velocity transformations are built here. Unlike the linear creators it tests only
// deletionMarked before the drop, so the current transformation goes even when the property name
// is unknown.
void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime,
                                      qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity,
                                      int startVelocity, int minVelocity, int maxVelocity)
{
    if (deletionMarked)
        return;
    dropTransformation();
    auto *velocityTransformation = new VelocityTransformation;
    VelocityTransformationValue *value = valueNamed(propName, this);
    // Only the scales move by fractions.
    const bool fractional = propName == QLatin1String("xscale") || propName == QLatin1String("yscale");
    // Drops the fraction for positions and the angle: an accel of 0.5 stays 0.5 for "xscale" but
    // becomes 0 for "x", and a target of 10.7 becomes 10.
    auto amount = [fractional](qreal v) { return float(fractional ? v : std::trunc(v)); };
    velocityTransformation->accel = amount(accel);
    velocityTransformation->decel = amount(decel);
    velocityTransformation->setValue(value, amount(desValue));
    velocityTransformation->maxVelocity = maxVelocity;
    velocityTransformation->minVelocity = minVelocity;
    velocityTransformation->startVelocity = startVelocity;
    velocityTransformation->setAccelEndTime(float(accelEndTime));
    velocityTransformation->setDecelStartTime(float(decelStartTime));
    velocityTransformation->setTarget(this);
    velocityTransformation->ignoreEndValue = ignoreEndValue;
    velocityTransformation->stopOnZeroVelocity = stopOnZeroVelocity;
    velocityTransformation->setDirection(direction);
    // Comes after all the setters, so a finished signal sent during the setup would not reach
    // tFinished.
    adoptTransformation(velocityTransformation);
}

void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity, int minVelocity)
{
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, ignoreEndValue, stopOnZeroVelocity, startVelocity, minVelocity, INT_MAX);
}

// The default minimum is -INT_MAX, so velocity may go below zero here, while createTransformation
// passes 0 for an accelerating movement.
void KlObject::createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime, qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity)
{
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, ignoreEndValue, stopOnZeroVelocity, startVelocity, -INT_MAX);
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
    createTransformationEx(propName, direction, desValue, accel, accelEndTime, decel, decelStartTime, false);
}

// Ignores anything but a string. A string without a known word gives an empty mask, on which a
// linear transformation changes nothing.
void KlObject::stopTransformation(QScriptValue transform)
{
    if (transform.isString() && transformation)
        transformation->releaseProperties(releaseMask(transform.toString()));
}

// Unlike a pause this cannot be resumed: the transformation is gone, and a later
// playTransformation() finds nothing to play.
void KlObject::stopTransformation()
{
    dropTransformation();
}

void KlObject::pauseTransformation()
{
    if (transformation)
        transformation->pause();
}

// A paused linear transformation goes on where it stood, and one at its end starts over. On a
// follower this has no effect; the object that owns the time line has to be played.
void KlObject::playTransformation()
{
    if (transformation)
        transformation->play();
}
