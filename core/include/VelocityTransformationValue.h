#ifndef KELVANE_VELOCITYTRANSFORMATIONVALUE_H
#define KELVANE_VELOCITYTRANSFORMATIONVALUE_H

#include "KelvaneExport.h"
#include "KlObjectTransformation.h"

#include <QPointer>

class KlObject;

// Reads and writes the one property a velocity transformation moves. An
// object that has gone reads 0 and is not written.
class KELVANE_EXPORT VelocityTransformationValue
{
public:
    explicit VelocityTransformationValue(KlObject *object);

    virtual float get();
    virtual void set(float value);
    virtual KlObjectTransformation::AffectedProperties affected();
    virtual ~VelocityTransformationValue();

protected:
    QPointer<KlObject> object;
};

// x, written truncated to a whole number.
class KELVANE_EXPORT VelocityTransformationValueX : public VelocityTransformationValue
{
public:
    using VelocityTransformationValue::VelocityTransformationValue;
    float get() override;
    void set(float value) override;
    KlObjectTransformation::AffectedProperties affected() override;
};

// y, written truncated to a whole number.
class KELVANE_EXPORT VelocityTransformationValueY : public VelocityTransformationValue
{
public:
    using VelocityTransformationValue::VelocityTransformationValue;
    float get() override;
    void set(float value) override;
    KlObjectTransformation::AffectedProperties affected() override;
};

class KELVANE_EXPORT VelocityTransformationValueXScale : public VelocityTransformationValue
{
public:
    using VelocityTransformationValue::VelocityTransformationValue;
    float get() override;
    void set(float value) override;
    KlObjectTransformation::AffectedProperties affected() override;
};

class KELVANE_EXPORT VelocityTransformationValueYScale : public VelocityTransformationValue
{
public:
    using VelocityTransformationValue::VelocityTransformationValue;
    float get() override;
    void set(float value) override;
    KlObjectTransformation::AffectedProperties affected() override;
};

// The absolute angle, written through the one-argument rotate.
class KELVANE_EXPORT VelocityTransformationValueAngle : public VelocityTransformationValue
{
public:
    using VelocityTransformationValue::VelocityTransformationValue;
    float get() override;
    void set(float value) override;
    KlObjectTransformation::AffectedProperties affected() override;
};

#endif
