#include "KlObject.h"

#include "IntRange.h"

#include <QGraphicsItem>
#include <QTransform>

// Geometry and appearance. Angles, scales and shears are single precision,
// and so are the matrix entries written into the item's transform.

namespace {

float toFloat(qreal v)
{
    return static_cast<float>(v);
}

// A rotation whose sine and cosine are rounded to single precision.
QTransform floatRotation(float degrees)
{
    const QTransform r = QTransform().rotate(degrees);
    // Copies only the four linear entries, as a pure rotation has no translation.
    return QTransform(toFloat(r.m11()), toFloat(r.m12()), toFloat(r.m21()), toFloat(r.m22()), 0, 0);
}

QTransform withEntries(const QTransform &t, qreal m11, qreal m12, qreal m21, qreal m22)
{
    // Translation and projection entries pass through unchanged.
    return QTransform(m11, m12, t.m13(), m21, m22, t.m23(), t.m31(), t.m32(), t.m33());
}

// Replaces the linear entries of `t` between a translation by (x, y) and one
// by (-x, -y). A translation leaves the linear entries as they are, so the
// kept ones may be read from `t` itself. The point may be the int minimum,
// whose negation only a qreal holds.
QTransform aroundPoint(QTransform t, qreal x, qreal y, qreal m11, qreal m12, qreal m21, qreal m22)
{
    t.translate(x, y);
    t = withEntries(t, m11, m12, m21, m22);
    t.translate(-x, -y);
    return t;
}

} // namespace

void KlObject::rotate(qreal angle, int x, int y)
{
    if (!item)
        return;
    const float newAngle = toFloat(angle);
    QTransform t = item->transform();
    t.translate(x, y);
    t = floatRotation(newAngle - rotationAngle) * t;
    t.translate(-qreal(x), -qreal(y));
    item->setTransform(t);
    rotationAngle = newAngle;
    rotationAxis = QPoint(x, y);
    InvalidateParentSizeCache();
}

void KlObject::rotate(qreal angle)
{
    if (!item)
        return;
    const float newAngle = toFloat(angle);
    // The second argument combines the turn with the existing transform instead of replacing it.
    item->setTransform(floatRotation(newAngle - rotationAngle), true);
    rotationAngle = newAngle;
    rotationAxis = QPoint(0, 0);
    InvalidateParentSizeCache();
}

void KlObject::scale(qreal xs, qreal ys, int x, int y)
{
    if (!item)
        return;
    const QTransform t = item->transform();
    xScaleFactor = toFloat(xs);
    yScaleFactor = toFloat(ys);
    // Writes the factors into m11 and m22 and keeps the other two linear entries. Scaling by 2
    // twice therefore leaves the factor at 2.
    item->setTransform(aroundPoint(t, x, y, xScaleFactor, t.m12(), t.m21(), yScaleFactor));
    InvalidateParentSizeCache();
}

void KlObject::scale(qreal xs, qreal ys)
{
    if (!item)
        return;
    const QTransform t = item->transform();
    xScaleFactor = toFloat(xs);
    yScaleFactor = toFloat(ys);
    item->setTransform(withEntries(t, xScaleFactor, t.m12(), t.m21(), yScaleFactor));
    InvalidateParentSizeCache();
}

void KlObject::shear(qreal h, qreal v, int x, int y)
{
    if (!item)
        return;
    const QTransform t = item->transform();
    hShearFactor = toFloat(h);
    vShearFactor = toFloat(v);
    // Writes h into m12 and v into m21; m11 and m22 stay, so an earlier scale survives.
    item->setTransform(aroundPoint(t, x, y, t.m11(), hShearFactor, vShearFactor, t.m22()));
    InvalidateParentSizeCache();
}

void KlObject::shear(qreal h, qreal v)
{
    if (!item)
        return;
    const QTransform t = item->transform();
    hShearFactor = toFloat(h);
    vShearFactor = toFloat(v);
    item->setTransform(withEntries(t, t.m11(), hShearFactor, vShearFactor, t.m22()));
    InvalidateParentSizeCache();
}

void KlObject::moveBy(int dx, int dy)
{
    if (!item)
        return;
    item->moveBy(dx, dy);
    InvalidateParentSizeCache();
}

void KlObject::setPos(int x, int y)
{
    if (!item)
        return;
    item->setPos(x, y);
    InvalidateParentSizeCache();
}

void KlObject::setX(int x)
{
    // The other coordinate goes through its getter and loses its fraction: a y of 10.6 becomes 10.
    setPos(x, y());
}

void KlObject::setY(int y)
{
    setPos(x(), y);
}

qreal KlObject::getOpacity()
{
    return item ? toFloat(item->opacity()) : 1.0f;
}

void KlObject::setOpacity(qreal op)
{
    if (item)
        item->setOpacity(toFloat(op));
}

qreal KlObject::angle()
{
    // The angle last set, not one worked out from the matrix.
    return rotationAngle;
}

// In single precision the largest int position rounds up past the range.
int KlObject::x()
{
    return item ? IntRange::truncate(toFloat(item->x())) : 0;
}

int KlObject::y()
{
    return item ? IntRange::truncate(toFloat(item->y())) : 0;
}

void KlObject::setXScale(qreal xscale)
{
    // Passes the stored factor of the other axis along, as scale always writes both.
    scale(xscale, yscale());
}

void KlObject::setYScale(qreal yscale)
{
    scale(xscale(), yscale);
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
    // An item under a hidden ancestor also counts as not visible.
    return item && item->isVisible();
}

void KlObject::setVisible(bool val)
{
    if (!item)
        return;
    // Before the change, so that the parent's next query sees the new state.
    InvalidateParentSizeCache();
    item->setVisible(val);
}

bool KlObject::getVisible()
{
    return visible();
}

QPoint KlObject::getRotationAxis()
{
    // The point of the last rotate, or (0, 0) after a rotate without one.
    return rotationAxis;
}

qreal KlObject::zValue()
{
    return item ? toFloat(item->zValue()) : 0.0f;
}

void KlObject::setZValue(qreal z)
{
    // Stacking does not alter any size, so no cache is invalidated.
    if (item)
        item->setZValue(toFloat(z));
}

qreal KlObject::vshear()
{
    return vShearFactor;
}

qreal KlObject::hshear()
{
    return hShearFactor;
}

void KlObject::setVShear(qreal v)
{
    shear(hshear(), v);
}

void KlObject::setHShear(qreal v)
{
    shear(v, vshear());
}

void KlObject::setAcceptHoverEvents(bool enabled)
{
    if (item)
        item->setAcceptHoverEvents(enabled);
}

bool KlObject::acceptHoverEvents()
{
    return item && item->acceptHoverEvents();
}
