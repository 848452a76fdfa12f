#include "KlGraphicEventObjectBase.h"

#include "EventObjectHelpers.h"
#include "RenderEngine.h"
#include "TransformationParam.h"

#include <WinBase.h>

#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>

#include <cmath>

// The drag engine: start, moves, bounds, the end without a release and the
// elastic return.

using namespace EventObjectHelpers;

namespace {

// A drag that has gone farther than this on an allowed axis starts.
const double kStartDistance = 5.0;

QGraphicsView *firstViewOf(QGraphicsScene *scene)
{
    const QList<QGraphicsView *> views = scene ? scene->views() : QList<QGraphicsView *>();
    return views.isEmpty() ? nullptr : views.first();
}

// Single precision, as the device computes it.
bool fartherThanStart(qreal from, qreal to)
{
    return double(std::fabs(float(from) - float(to))) > kStartDistance;
}

// The ten pen properties of a pointer that has not moved since its last event.
void setStillPointer(QScriptValue &event, const QPointF &itemPoint, const QPointF &scenePoint, bool left, bool right)
{
    setPoint(event, "xmouse", "ymouse", itemPoint);
    setPoint(event, "xmouse_scene", "ymouse_scene", scenePoint);
    setPoint(event, "oxmouse", "oymouse", itemPoint);
    setPoint(event, "oxmouse_scene", "oymouse_scene", scenePoint);
    setFlag(event, "lbutton", left);
    setFlag(event, "rbutton", right);
}

} // namespace

bool KlGraphicEventObjectBase::MouseMove(QGraphicsSceneMouseEvent *e)
{
    if (takenByListener(this, &KlGraphicEventObjectBase::onMouseMoveEvent, e)) {
        SnapBack();
        return true;
    }
    e->accept();
    if (!owner)
        return false;

    if (dragState & DragArmed) {
        const QPointF at = e->scenePos();
        const bool start = (fartherThanStart(pressScenePos.x(), at.x()) && draggedAlongX(dragState))
                           || (fartherThanStart(pressScenePos.y(), at.y()) && draggedAlongY(dragState));
        if (!start)
            return true;
        KlObject *source = dragSource;
        if (source && source != owner) {
            callObject(source, QStringLiteral("onTargetDragStart"), {mouseEventObject(e)});
            // The callback may have removed the owner, which ends the drag.
            if (isGone(owner) || !(dragState & DragArmed))
                return true;
        }
        const bool centre = dragState & KlObject::CenterOnDrag;
        return BeginDrag(dragSource, at, centre, centre, e->button() == Qt::LeftButton,
                         e->button() == Qt::RightButton, dragState);
    }

    if (dragState != 0)
        return dragMove(e);

    // Plain moves call no script before the owner's first drag.
    if (!hasOnMouseMove)
        return false;
    return isHandled(callOwner(QStringLiteral("onMouseMove"), mouseEventObject(e)));
}

bool KlGraphicEventObjectBase::dragMove(QGraphicsSceneMouseEvent *e)
{
    KlObject *object = owner;
    QScriptValue event;
    if (hasOnDrag)
        event = mouseEventObject(e);

    const int mode = object->dragBoundingMode;
    const bool onObject = mode & KlObject::ApplyToObject;
    const QPointF at = e->scenePos();
    QPointF p = at;
    if (onObject) {
        const int dx = truncated(float(at.x()) - float(pressScenePos.x()));
        const int dy = truncated(float(at.y()) - float(pressScenePos.y()));
        p = QPointF(startItemPos.x() + dx, startItemPos.y() + dy);
    }

    if (mode != 0) {
        if (onObject)
            BoundObjectPos(p, mode & KlObject::KeepIn, dragState);
        else
            BoundPoint(p, mode & KlObject::KeepIn, dragState);
    } else {
        const QRectF &bounds = object->dragBounds;
        if (p.x() < 0)
            p.setX(0);
        if (p.x() > bounds.right())
            p.setX(bounds.right());
        if (p.y() < 0)
            p.setY(0);
        if (p.y() > bounds.bottom())
            p.setY(bounds.bottom());
    }

    int x;
    int y;
    if (onObject) {
        x = truncated(p.x());
        y = truncated(p.y());
    } else {
        x = truncated(float(startItemPos.x()) + float(p.x()) - float(pressScenePos.x()));
        y = truncated(float(startItemPos.y()) + float(p.y()) - float(pressScenePos.y()));
    }

    const QRectF before = sceneArea().boundingRect();
    if (dragState & KlObject::All)
        object->setPos(x, y);
    else if (dragState & KlObject::X)
        object->setX(x);
    else if (dragState & KlObject::Y)
        object->setY(y);
    object->emitDrag();
    const QRectF after = sceneArea().boundingRect();
    RenderEngine *engine = object->engine;
    if (QGraphicsView *view = engine ? engine->view() : nullptr)
        view->viewport()->repaint(view->mapFromScene(before.united(after)).boundingRect());

    if (hasOnDrag) {
        event.setProperty(QStringLiteral("x"), QScriptValue(object->x()), keepFlags);
        event.setProperty(QStringLiteral("y"), QScriptValue(object->y()), keepFlags);
        callOwner(QStringLiteral("onDrag"), event);
    }
    if (owner)
        owner->onDrag();
    return true;
}

QPolygonF KlGraphicEventObjectBase::sceneArea()
{
    if (!owner || !item)
        return QPolygonF();
    owner->UpdateSizeCache();
    return item->mapToScene(owner->fullRect);
}

void KlGraphicEventObjectBase::repaintViewOver(const QPolygonF &area)
{
    RenderEngine *engine = owner ? owner->engine.data() : nullptr;
    QGraphicsView *view = engine ? engine->view() : nullptr;
    if (!view)
        return;
    view->viewport()->repaint(QRegion(view->mapFromScene(area), Qt::OddEvenFill));
}

bool KlGraphicEventObjectBase::BeginDrag(KlObject *source, QPointF scenePos, bool moveToPointer,
                                         bool centerOnPointer, bool left, bool right, int flags)
{
    KlObject *object = owner;
    if (isGone(object) || !item)
        return false;
    const int mode = object->dragBoundingMode;

    if ((mode & KlObject::ViewArea) || mode == 0) {
        if (QGraphicsView *view = firstViewOf(item->scene())) {
            object->dragBounds =
                QRectF(view->mapToScene(QPoint(0, 0)), view->mapToScene(QPoint(view->width(), view->height())));
        }
    }

    QPointF point = scenePos;
    if (!(mode & KlObject::ApplyToObject))
        BoundPoint(point, (mode & (KlObject::KeepIn | KlObject::ViewArea)) || mode == 0, flags);

    const QPointF localStart = item->mapFromScene(point);
    object->dragStarted(localStart);
    dragSource = source;

    if (moveToPointer) {
        const QPointF inParent = item->mapToParent(localStart);
        QPointF position = centerOnPointer ? inParent - QPointF(object->cmiddleX(), object->cmiddleY()) : inParent;
        if (mode & KlObject::ApplyToObject)
            BoundObjectPos(position, mode & KlObject::KeepIn, flags);
        object->setPos(truncated(position.x()), truncated(position.y()));
    }

    hasOnDrag = ownerHasFunction(QStringLiteral("onDrag"));
    hasOnMouseMove = ownerHasFunction(QStringLiteral("onMouseMove"));

    const QString onDragStart = QStringLiteral("onDragStart");
    if (object->dragTarget && ownerHasFunction(onDragStart)) {
        QScriptValue event = object->engine->scriptEngine.newObject();
        setPoint(event, "xlbuttondown", "ylbuttondown", localStart);
        setStillPointer(event, localStart, point, left, right);
        const QScriptValue result = callOwner(onDragStart, event);
        // A veto, or an owner that the callback removed: no drag.
        if ((result.isBool() && !result.toBool()) || isGone(owner)) {
            dragState = 0;
            releaseMouseGrab(item);
            return false;
        }
    }

    RenderEngine *engine = object->engine;
    if (KlObject *container = object->parent) {
        // A top-level namesake keeps its entry: the drag then runs inside the container.
        if (container->reparentOnDrag && !isGone(container) && engine && engine->IdIsValid(object->id, nullptr)) {
            parentBeforeDrag = container;
            engine->Reparent(object, nullptr);
        } else {
            parentBeforeDrag = nullptr;
        }
    }
    if (object->toFrontOnDrag && engine)
        engine->BringToFront(object);

    if (KlObjectTransformation *running = object->transformation) {
        const int affected = running->getAffected();
        const int axes = object->dragFlags;
        if (((axes & KlObject::X) && (affected & KlObjectTransformation::X))
            || ((axes & KlObject::Y) && (affected & KlObjectTransformation::Y))
            || ((axes & KlObject::All) && (affected & (KlObjectTransformation::X | KlObjectTransformation::Y))))
            object->stopTransformation(KlObjectTransformation::AffectedProperties(KlObjectTransformation::X
                                                                                  | KlObjectTransformation::Y));
    }

    const bool armed = flags & DragArmed;
    dragState = flags & ~DragArmed;
    // An armed target holds the grab since the press.
    if (!armed && item->scene() && item->isVisible())
        item->grabMouse();

    if ((object->dragFlags & KlObject::Kinetic) && !(object->dragFlags & KlObject::All))
        dragStartTicks = GetTickCount();
    if (!armed) {
        startItemPos = item->pos();
        pressScenePos = point;
    }
    return true;
}

void KlGraphicEventObjectBase::EndDrag()
{
    releaseMouseGrab(item);
    if (dragState == 0)
        return;
    dragState = 0;

    // A dropped object hears of the drop, not of the end of its drag.
    const QString onDragEnd = QStringLiteral("onDragEnd");
    if (ownerHasFunction(onDragEnd) && item && itemDeliveringDrop() != this) {
        // Without a view there is no cursor to map: the item's origin stands in.
        QPointF itemPoint;
        QPointF scenePoint = item->mapToScene(QPointF());
        if (QGraphicsView *view = firstViewOf(item->scene())) {
            scenePoint = view->mapToScene(view->mapFromGlobal(QCursor::pos()));
            itemPoint = item->mapFromScene(scenePoint);
        }
        QScriptValue event = owner->engine->scriptEngine.newObject();
        setStillPointer(event, itemPoint, scenePoint, false, false);
        callOwner(onDragEnd, event);
    }
    putBackIntoContainer();
}

void KlGraphicEventObjectBase::putBackIntoContainer()
{
    KlObject *container = parentBeforeDrag;
    RenderEngine *engine = owner ? owner->engine.data() : nullptr;
    // An object on its way out (its removal ends the drag) is not filed again.
    if (isGone(container) || !container->reparentOnDrag || !engine || engine->RemovalBegun(owner))
        return;
    engine->Reparent(owner, container);
    engine->BringToFront(owner);
}

void KlGraphicEventObjectBase::BoundPoint(QPointF &p, bool keepIn, int axes)
{
    if (!owner)
        return;
    const QRectF &bounds = owner->dragBounds;
    const qreal l = bounds.x();
    const qreal t = bounds.y();
    const qreal r = bounds.right();
    const qreal b = bounds.bottom();
    // Not keeping in reverses the limits: the coordinate ends pinned to r (or b).
    if (draggedAlongX(axes)) {
        if (keepIn ? p.x() < l : p.x() > l)
            p.setX(l);
        if (keepIn ? p.x() > r : p.x() < r)
            p.setX(r);
    }
    if (draggedAlongY(axes)) {
        if (keepIn ? p.y() < t : p.y() > t)
            p.setY(t);
        if (keepIn ? p.y() > b : p.y() < b)
            p.setY(b);
    }
}

namespace {

// One axis of an object position: near is the bounds' near edge, far the
// sum of both edges, size the object's extent, e the allowed overshoot.
float boundedCoordinate(float p, float near, float far, float size, float e, bool keepIn)
{
    if (keepIn) {
        if (p < near - e)
            p = near - e;
        if (p + size > far + e)
            p = far - size + e;
    } else {
        if (p > near + e)
            p = near + e;
        if (p + size < far - e)
            p = far - size - e;
    }
    return p;
}

} // namespace

void KlGraphicEventObjectBase::BoundObjectPos(QPointF &p, bool keepIn, int axes)
{
    if (!owner)
        return;
    const QRectF &bounds = owner->dragBounds;
    const float e = float(owner->elasticThreshold);
    const float l = float(bounds.x());
    const float t = float(bounds.y());
    if (draggedAlongX(axes)) {
        const float far = l + float(bounds.right());
        p.setX(boundedCoordinate(float(p.x()), l, far, float(owner->width()), e, keepIn));
    }
    if (draggedAlongY(axes)) {
        const float far = t + float(bounds.bottom());
        p.setY(boundedCoordinate(float(p.y()), t, far, float(owner->height()), e, keepIn));
    }
}

bool KlGraphicEventObjectBase::SnapBack()
{
    return SnapBackAxes(dragState);
}

bool KlGraphicEventObjectBase::SnapBackAxes(int axes)
{
    KlObject *object = owner;
    if (!object || !item)
        return false;
    const int mode = object->dragBoundingMode;
    if (!(mode & KlObject::ApplyToObject) || !(mode & KlObject::Elastic))
        return false;

    const float px = float(item->pos().x());
    const float py = float(item->pos().y());
    const float w = float(object->width());
    const float h = float(object->height());
    const QRectF &bounds = object->dragBounds;
    const float l = float(bounds.x());
    const float t = float(bounds.y());
    const float r = float(bounds.right());
    const float b = float(bounds.bottom());

    bool outX = false;
    bool outY = false;
    float targetX = 0;
    float targetY = 0;
    const auto aim = [](bool &out, float &target, bool test, float value) {
        if (test) {
            out = true;
            target = value;
        }
    };
    if (mode & KlObject::KeepIn) {
        if (draggedAlongX(axes)) {
            aim(outX, targetX, px < l, l);
            aim(outX, targetX, px + w > r, r - w);
        }
        if (draggedAlongY(axes)) {
            aim(outY, targetY, py < t, t);
            aim(outY, targetY, py + h > b, b - h);
        }
    } else if (mode & KlObject::KeepOut) {
        if (draggedAlongX(axes)) {
            aim(outX, targetX, px > l, l);
            aim(outX, targetX, px + w < l + r, (l + r) - w);
        }
        if (draggedAlongY(axes)) {
            aim(outY, targetY, py > t, t);
            aim(outY, targetY, py + h < t + b, (t + b) - h);
        }
    }
    if (!outX && !outY)
        return false;

    TransformationParam param;
    param.setTranslate(true);
    param.setX(outX ? truncated(targetX) : object->x());
    param.setY(outY ? truncated(targetY) : object->y());
    object->createTransformation(&param, 500, 20, QStringLiteral("EaseOutCurve"), true);
    object->playTransformation();
    releaseMouseGrab(item);
    return true;
}
