/*
 * Moves one property of an object from a timer, with a velocity that can grow, hold and shrink.
 * play takes the start value and starts the timer; each tick advances the clock, adjusts the
 * velocity and writes the next value through the adaptor, until an end condition reports finished
 * and stops. pause keeps the state for a later play, while stop is final.
 */
#include "VelocityTransformation.h"

#include "KlObject.h"
#include "VelocityTransformationValue.h"

#include <QScopedValueRollback>
#include <QTimerEvent>

#include <algorithm>
#include <climits>

namespace {

// Real milliseconds between ticks. An acceleration time of 1000 covers the 14 ticks up to 980 on
// the faster clock, about 700 ms.
const int kTickInterval = 50;
// The phases run on a clock that advances faster than the timer.
const int kTickElapsed = 70;

} // namespace

VelocityTransformation::VelocityTransformation()
    : accel(0)
    , decel(0)
    , maxVelocity(30)
    , minVelocity(0)
    , startVelocity(0)
    , stopOnZeroVelocity(false)
    , ignoreEndValue(false)
    , direction(true)
    , accelEndTime(0)
    , decelStartTime(2147483648.0f)
    , timerId(-1)
    , endValue(0)
    , startValue(0)
    , value(nullptr)
    , elapsed(0)
    , velocity(0)
    , paused(false)
    , stopped(false)
    , inTick(false)
{
}

VelocityTransformation::~VelocityTransformation()
{
    if (timerId != -1)
        killTimer(timerId);
    delete value;
}

void VelocityTransformation::setTarget(KlObject *object)
{
    target = object;
}

void VelocityTransformation::setValue(VelocityTransformationValue *adaptor, float end)
{
    // The movement owns its adaptor; setting the same one again must not delete it.
    if (adaptor != value)
        delete value;
    value = adaptor;
    endValue = end;
}

void VelocityTransformation::setDirection(bool growing)
{
    direction = growing;
}

void VelocityTransformation::setAccelEndTime(float time)
{
    accelEndTime = time;
}

void VelocityTransformation::setDecelStartTime(float time)
{
    decelStartTime = time;
}

void VelocityTransformation::play()
{
    if (stopped || !value || timerId != -1)
        return;
    timerId = startTimer(kTickInterval, Qt::PreciseTimer);
    // Once paused, every later play resumes.
    if (!paused) {
        elapsed = 0;
        startValue = value->get();
        // Capped at maxVelocity, but not raised to minVelocity.
        velocity = float(std::min(maxVelocity, startVelocity));
    }
}

void VelocityTransformation::pause()
{
    if (timerId == -1)
        return;
    killTimer(timerId);
    timerId = -1;
    paused = true;
}

void VelocityTransformation::stop()
{
    if (stopped)
        return;
    if (timerId != -1) {
        killTimer(timerId);
        timerId = -1;
        paused = false;
    }
    stopped = true;
}

void VelocityTransformation::releaseProperties(KlObjectTransformation::AffectedProperties mask)
{
    if (value && (value->affected() & mask))
        stop();
}

KlObjectTransformation::AffectedProperties VelocityTransformation::getAffected()
{
    return value ? value->affected() : KlObjectTransformation::AffectedProperties(0);
}

QString VelocityTransformation::typeName()
{
    return QStringLiteral("VelocityTransformation");
}

void VelocityTransformation::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId || timerId == -1) {
        KlObjectTransformation::timerEvent(event);
        return;
    }
    // A tick that fires while a callback of this tick runs a nested event
    // loop (an error box) would report the end twice.
    if (inTick)
        return;
    const QScopedValueRollback<bool> inTickScope(inTick, true);
    tick();
}

void VelocityTransformation::tick()
{
    if (!target || !value) {
        stop();
        return;
    }
    // An endless spin stops counting rather than overflow.
    elapsed = elapsed > INT_MAX - kTickElapsed ? INT_MAX : elapsed + kTickElapsed;
    // Read afresh at each tick, so a move made elsewhere is carried on from.
    const float current = value->get();
    const float time = float(elapsed);
    // Braking wins where both phases overlap; between them the velocity holds.
    if (time >= decelStartTime) {
        velocity -= decel;
        if (velocity < float(minVelocity))
            velocity = float(minVelocity);
    } else if (time < accelEndTime) {
        velocity += accel;
        if (velocity > float(maxVelocity))
            velocity = float(maxVelocity);
    }
    float next = direction ? current + velocity : current - velocity;

    // Both flags compare with minVelocity, so a floor of 5 ends the movement at 5, after one last
    // step by that velocity.
    if ((stopOnZeroVelocity || ignoreEndValue) && velocity <= float(minVelocity)) {
        emit finished(target, this);
        stop();
    } else if (!ignoreEndValue && ((startValue <= endValue && next >= endValue)
                                   || (startValue >= endValue && next <= endValue))) {
        // Reported before the end value is written, so a handler still reads the previous one.
        // Then the value snaps: 95 plus 10 towards 100 gives 100, not 105.
        emit finished(target, this);
        next = endValue;
        stop();
    }
    // The report may have removed the object: nothing moves for it then.
    if (target && !target->markedForDeletion())
        value->set(next);
}
