/*
 * Adapts single properties of an object (x, y, the two scales and the angle) to one float
 * interface that a caller can read and write without knowing which property it drives. A caller
 * reads with get, writes with set, and learns from affected which property flag the write touches.
 * The base class stands for no property: it reads 0 and drops writes. The other classes work on
 * the shared object pointer, and while it is null they read 0 and ignore writes.
 */
#include "VelocityTransformationValue.h"

#include "KlObject.h"
#include "IntRange.h"

VelocityTransformationValue::VelocityTransformationValue(KlObject *object)
    : object(object)
{
}

VelocityTransformationValue::~VelocityTransformationValue() = default;

float VelocityTransformationValue::get()
{
    return 0;
}

void VelocityTransformationValue::set(float)
{
}

KlObjectTransformation::AffectedProperties VelocityTransformationValue::affected()
{
    // An empty flag set, matching a set that changes nothing.
    return KlObjectTransformation::AffectedProperties(0);
}

float VelocityTransformationValueX::get()
{
    return object ? float(object->x()) : 0;
}

void VelocityTransformationValueX::set(float value)
{
    // The coordinate passes through IntRange::truncate, unlike the scales and the angle, so a
    // later get need not return the exact float written here.
    if (object)
        object->setX(IntRange::truncate(value));
}

KlObjectTransformation::AffectedProperties VelocityTransformationValueX::affected()
{
    return KlObjectTransformation::X;
}

float VelocityTransformationValueY::get()
{
    return object ? float(object->y()) : 0;
}

void VelocityTransformationValueY::set(float value)
{
    if (object)
        object->setY(IntRange::truncate(value));
}

KlObjectTransformation::AffectedProperties VelocityTransformationValueY::affected()
{
    return KlObjectTransformation::Y;
}

float VelocityTransformationValueXScale::get()
{
    return object ? float(object->xscale()) : 0;
}

void VelocityTransformationValueXScale::set(float value)
{
    if (object)
        object->setXScale(value);
}

KlObjectTransformation::AffectedProperties VelocityTransformationValueXScale::affected()
{
    return KlObjectTransformation::XScale;
}

float VelocityTransformationValueYScale::get()
{
    return object ? float(object->yscale()) : 0;
}

void VelocityTransformationValueYScale::set(float value)
{
    if (object)
        object->setYScale(value);
}

KlObjectTransformation::AffectedProperties VelocityTransformationValueYScale::affected()
{
    return KlObjectTransformation::YScale;
}

float VelocityTransformationValueAngle::get()
{
    return object ? float(object->angle()) : 0;
}

void VelocityTransformationValueAngle::set(float value)
{
    if (object)
        object->rotate(value);
}

KlObjectTransformation::AffectedProperties VelocityTransformationValueAngle::affected()
{
    return KlObjectTransformation::Angle;
}
