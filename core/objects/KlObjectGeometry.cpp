#include "KlObject.h"

// Geometry and appearance.

void KlObject::rotate(qreal, int, int)
{
}

void KlObject::rotate(qreal)
{
}

void KlObject::scale(qreal, qreal, int, int)
{
}

void KlObject::scale(qreal, qreal)
{
}

void KlObject::moveBy(int, int)
{
}

void KlObject::setPos(int, int)
{
}

qreal KlObject::getOpacity()
{
    return 1.0;
}

void KlObject::setOpacity(qreal)
{
}

qreal KlObject::angle()
{
    return rotationAngle;
}

int KlObject::x()
{
    return 0;
}

int KlObject::y()
{
    return 0;
}

void KlObject::setX(int)
{
}

void KlObject::setY(int)
{
}

void KlObject::setXScale(qreal)
{
}

void KlObject::setYScale(qreal)
{
}

qreal KlObject::xscale()
{
    return xScaleFactor;
}

qreal KlObject::yscale()
{
    return yScaleFactor;
}

bool KlObject::visible()
{
    return false;
}

void KlObject::setVisible(bool)
{
}

bool KlObject::getVisible()
{
    return false;
}

QPoint KlObject::getRotationAxis()
{
    return rotationAxis;
}

qreal KlObject::zValue()
{
    return 0;
}

void KlObject::setZValue(qreal)
{
}

void KlObject::shear(qreal, qreal, int, int)
{
}

void KlObject::shear(qreal, qreal)
{
}

qreal KlObject::vshear()
{
    return vShearFactor;
}

qreal KlObject::hshear()
{
    return hShearFactor;
}

void KlObject::setVShear(qreal)
{
}

void KlObject::setHShear(qreal)
{
}

void KlObject::setAcceptHoverEvents(bool)
{
}

bool KlObject::acceptHoverEvents()
{
    return false;
}
