#ifndef KELVANE_VELOCITYTRANSFORMATION_H
#define KELVANE_VELOCITYTRANSFORMATION_H

#include "KlObjectTransformation.h"

#include <QPointer>

class KlObject;
class QTimerEvent;
class VelocityTransformationValue;

// Moves one numeric property of a widget object, read and written through a
// `VelocityTransformationValue`, by a velocity that grows until
// `accelEndTime` and shrinks from `decelStartTime`, on a 50 ms timer whose
// ticks advance a virtual clock by 70 ms. Velocities, acceleration and
// deceleration are in property units per tick.
//
// It ends at the end value (the test follows from the start and end values,
// not from `direction`), or, with `stopOnZeroVelocity` or `ignoreEndValue`,
// when the velocity has fallen to `minVelocity`. The tick that ends it emits
// `finished` before it writes the final value. `stop` is final; `play` after
// a `pause` resumes with the elapsed time and velocity it had.
//
// Set-up by the creator after construction: the public fields, `setTarget`,
// `setValue`, `setDirection`, `setAccelEndTime`, `setDecelStartTime`.
class KELVANE_EXPORT VelocityTransformation : public KlObjectTransformation
{
    Q_OBJECT

public:
    VelocityTransformation();
    ~VelocityTransformation() override;

    void setTarget(KlObject *object);
    // Takes ownership of the adaptor; null moves nothing.
    void setValue(VelocityTransformationValue *value, float endValue);
    void setDirection(bool growing);
    void setAccelEndTime(float time);
    void setDecelStartTime(float time);

    void play() override;
    void pause() override;
    void releaseProperties(KlObjectTransformation::AffectedProperties mask) override;
    void stop() override;
    KlObjectTransformation::AffectedProperties getAffected() override;
    QString typeName() override;

    float accel;
    float decel;
    int maxVelocity;
    int minVelocity;
    int startVelocity;
    bool stopOnZeroVelocity;
    bool ignoreEndValue;
    bool direction;
    float accelEndTime;
    float decelStartTime;
    QPointer<KlObject> target;
    int timerId;
    float endValue;
    float startValue;
    VelocityTransformationValue *value;
    int elapsed;
    float velocity;
    bool paused;
    bool stopped;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void tick();

    bool inTick;
};

#endif
