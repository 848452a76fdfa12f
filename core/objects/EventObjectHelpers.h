#ifndef KELVANE_EVENTOBJECTHELPERS_H
#define KELVANE_EVENTOBJECTHELPERS_H

#include "IntRange.h"
#include "KlGraphicEventObjectBase.h"
#include "KlObject.h"
#include "KlObjectTransformation.h"
#include "RenderEngine.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QScriptValue>

// Small pieces shared by the input, drag and release handlers of
// KlGraphicEventObjectBase.
namespace EventObjectHelpers {

const QScriptValue::PropertyFlags keepFlags = QScriptValue::KeepExistingFlags;

// Positions reach scripts in the single precision of the device's event
// coordinates, fractions included.
inline void setPoint(QScriptValue &object, const char *xName, const char *yName, const QPointF &point)
{
    object.setProperty(QLatin1String(xName), QScriptValue(qsreal(float(point.x()))), keepFlags);
    object.setProperty(QLatin1String(yName), QScriptValue(qsreal(float(point.y()))), keepFlags);
}

inline void setFlag(QScriptValue &object, const char *name, bool value)
{
    object.setProperty(QLatin1String(name), QScriptValue(value), keepFlags);
}

// Every handler first offers its event to native listeners, which take it by
// accepting it.
template <typename Event>
bool takenByListener(KlGraphicEventObjectBase *self, void (KlGraphicEventObjectBase::*signal)(Event *), Event *e)
{
    e->ignore();
    (self->*signal)(e);
    return e->isAccepted();
}

// Only a boolean true handles an event; numbers, strings and errors do not.
inline bool isHandled(const QScriptValue &result)
{
    return result.isBool() && result.toBool();
}

// Only a grab the item holds is given back; Qt warns about any other.
inline void releaseMouseGrab(QGraphicsItem *item)
{
    if (item && item->scene() && item->scene()->mouseGrabberItem() == item)
        item->ungrabMouse();
}

// A removed object stays in memory until the event loop deletes it; from
// its mark on it must not be filed anywhere again.
inline bool isGone(KlObject *object)
{
    return !object || object->markedForDeletion();
}

// The event item whose drop is being delivered, if any. Its drag ends with
// the drop, also when a script or the target removes the dragged object.
inline KlGraphicEventObjectBase *&itemDeliveringDrop()
{
    static KlGraphicEventObjectBase *delivering = nullptr;
    return delivering;
}

inline bool hasFunction(KlObject *object, const QString &name)
{
    return object && object->engine && object->scriptHandle().property(name).isFunction();
}

inline QScriptValue callObject(KlObject *object, const QString &name, const QList<QScriptValue> &arguments)
{
    if (!object || !object->engine)
        return QScriptValue();
    return object->engine->CallFunction(object, name, arguments);
}

inline bool draggedAlongX(int flags)
{
    return flags & (KlObject::X | KlObject::All);
}

inline bool draggedAlongY(int flags)
{
    return flags & (KlObject::Y | KlObject::All);
}

// Conversion toward zero through single precision, as the device computes,
// within the int range.
inline int truncated(qreal value)
{
    return IntRange::truncate(float(value));
}

// One axis of a drag, so that one routine serves x and y: a point's
// coordinate along it, a rectangle's near edge (left or top) and far edge
// (right or bottom), an object's extent and its transformed property.
struct DragAxis {
    bool horizontal;

    bool dragged(int flags) const { return horizontal ? draggedAlongX(flags) : draggedAlongY(flags); }
    qreal &of(QPointF &p) const { return horizontal ? p.rx() : p.ry(); }
    qreal of(const QPointF &p) const { return horizontal ? p.x() : p.y(); }
    qreal nearEdge(const QRectF &r) const { return horizontal ? r.x() : r.y(); }
    qreal farEdge(const QRectF &r) const { return horizontal ? r.right() : r.bottom(); }
    int extent(KlObject *object) const { return horizontal ? object->width() : object->height(); }
    int transformed() const { return horizontal ? KlObjectTransformation::X : KlObjectTransformation::Y; }
};

const DragAxis dragAxes[] = {{true}, {false}};

} // namespace EventObjectHelpers

#endif
