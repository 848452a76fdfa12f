#include "KlGraphicEventObjectBase.h"

#include "EventObjectHelpers.h"
#include "RenderEngine.h"
#include "TransformationParam.h"
#include "ViewRepaint.h"

#include <WinBase.h>

#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

// The drag engine: start, moves, bounds, the end without a release and the
// elastic return.

using namespace EventObjectHelpers;

namespace {

// A drag that has gone farther than this on an allowed axis starts.
const double kStartDistance = 5.0;

// What Qt's views add round an item's area for antialiased edges.
const int kEdgeMargin = 2;

QGraphicsView *firstViewOf(QGraphicsScene *scene)
{
    const QList<QGraphicsView *> views = scene ? scene->views() : QList<QGraphicsView *>();
    return views.isEmpty() ? nullptr : views.first();
}

// Single precision, as the device computes it.
bool fartherThanStart(qreal from, qreal to)
{
    // The comparison is strict and ignores direction: from 10 to 15 the distance is 5.0 and the
    // drag stays armed, while 15.5 or 4.5 starts it.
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
        const bool start = std::any_of(std::begin(dragAxes), std::end(dragAxes), [&](const DragAxis &axis) {
            return axis.dragged(dragState) && fartherThanStart(axis.of(pressScenePos), axis.of(at));
        });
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
        for (const DragAxis &axis : dragAxes) {
            qreal &v = axis.of(p);
            if (v < 0)
                v = 0;
            if (v > axis.farEdge(object->dragBounds))
                v = axis.farEdge(object->dragBounds);
        }
    }

    // An object position as it is; a pointer keeps the object's offset to it.
    const auto newCoordinate = [&](const DragAxis &axis) {
        if (onObject)
            return truncated(axis.of(p));
        return truncated(float(axis.of(startItemPos)) + float(axis.of(p)) - float(axis.of(pressScenePos)));
    };
    const int x = newCoordinate(dragAxes[0]);
    const int y = newCoordinate(dragAxes[1]);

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
    if (QGraphicsView *view = engine ? engine->view() : nullptr) {
        // Whole pixels outward and the scene's own margin for antialiased
        // edges: the areas the scene updates for the moved item and its
        // children then lie inside this one rectangle.
        const QRectF inView = view->viewportTransform().mapRect(before.united(after));
        repaintViewAtOnce(view, inView.toAlignedRect().adjusted(-kEdgeMargin, -kEdgeMargin, kEdgeMargin, kEdgeMargin));
    }

    if (hasOnDrag) {
        event.setProperty(QStringLiteral("x"), QScriptValue(object->x()), keepFlags);
        event.setProperty(QStringLiteral("y"), QScriptValue(object->y()), keepFlags);
        callOwner(QStringLiteral("onDrag"), event);
    }
    if (owner)
        owner->onDrag();
    return true;
}

// The size cache is refreshed first because fullRect is read right after it. The result is a
// polygon since a rotated item does not map to an upright rectangle; it is empty without an owner
// or item.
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
    repaintViewAtOnce(view, QRegion(view->mapFromScene(area), Qt::OddEvenFill));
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
        const bool movesADraggedAxis =
            std::any_of(std::begin(dragAxes), std::end(dragAxes), [&](const DragAxis &axis) {
                return axis.dragged(object->dragFlags) && (affected & axis.transformed());
            });
        if (movesADraggedAxis)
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
    for (const DragAxis &axis : dragAxes) {
        if (!axis.dragged(axes))
            continue;
        qreal &v = axis.of(p);
        const qreal nearEdge = axis.nearEdge(owner->dragBounds);
        const qreal farEdge = axis.farEdge(owner->dragBounds);
        // Not keeping in reverses the limits: the coordinate ends pinned to the far edge.
        if (keepIn ? v < nearEdge : v > nearEdge)
            v = nearEdge;
        if (keepIn ? v > farEdge : v < farEdge)
            v = farEdge;
    }
}

namespace {

// One axis of an object position: near is the bounds' near edge, far the
// sum of both edges, size the object's extent, e the allowed overshoot.
float boundedCoordinate(float p, float near, float far, float size, float e, bool keepIn)
{
    // With near 0, far 400, size 100 and e 20, a p of -50 becomes -20 and 350 becomes 400 - 100 +
    // 20 = 320. The far edge is tested last and wins when the object is larger than the range.
    if (keepIn) {
        if (p < near - e)
            p = near - e;
        if (p + size > far + e)
            p = far - size + e;
    } else {
        // An object larger than the range keeps covering it except for the overshoot: with near 0,
        // far 400, size 600 and e 20, a p of 50 becomes 20 and -300 becomes 400 - 600 - 20 = -220.
        if (p > near + e)
            p = near + e;
        if (p + size < far - e)
            p = far - size - e;
    }
    return p;
}

// Where the elastic return takes an object on one axis: p is its position,
// size its extent; none when it lies within the bounds there.
std::optional<float> returnTarget(int mode, float p, float size, float nearEdge, float farEdge)
{
    std::optional<float> target;
    const auto aim = [&target](bool test, float value) {
        if (test)
            target = value;
    };
    if (mode & KlObject::KeepIn) {
        aim(p < nearEdge, nearEdge);
        aim(p + size > farEdge, farEdge - size);
    } else if (mode & KlObject::KeepOut) {
        aim(p > nearEdge, nearEdge);
        aim(p + size < nearEdge + farEdge, (nearEdge + farEdge) - size);
    }
    return target;
}

} // namespace

void KlGraphicEventObjectBase::BoundObjectPos(QPointF &p, bool keepIn, int axes)
{
    if (!owner)
        return;
    const float e = float(owner->elasticThreshold);
    for (const DragAxis &axis : dragAxes) {
        if (!axis.dragged(axes))
            continue;
        const float near = float(axis.nearEdge(owner->dragBounds));
        const float far = near + float(axis.farEdge(owner->dragBounds));
        qreal &v = axis.of(p);
        v = boundedCoordinate(float(v), near, far, float(axis.extent(owner)), e, keepIn);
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

    std::optional<float> target[2];
    for (int i = 0; i < 2; ++i) {
        const DragAxis &axis = dragAxes[i];
        if (axis.dragged(axes))
            target[i] = returnTarget(mode, float(axis.of(item->pos())), float(axis.extent(object)),
                                     float(axis.nearEdge(object->dragBounds)),
                                     float(axis.farEdge(object->dragBounds)));
    }
    if (!target[0] && !target[1])
        return false;

    TransformationParam param;
    param.setTranslate(true);
    param.setX(target[0] ? truncated(*target[0]) : object->x());
    param.setY(target[1] ? truncated(*target[1]) : object->y());
    object->createTransformation(&param, 500, 20, QStringLiteral("EaseOutCurve"), true);
    object->playTransformation();
    releaseMouseGrab(item);
    return true;
}
