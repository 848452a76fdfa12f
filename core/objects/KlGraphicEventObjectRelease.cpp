/*
 * Turns one mouse release into its outcome. MouseRelease lets listeners go first, then sends a
 * drag under way to endOfDrag and anything else to tap. endOfDrag tries a drop, then the elastic
 * return, then a fling, and tells the owner only if neither of the first two took the release. tap
 * looks for a gesture and, failing that, for an onMouseUp handler. The paths share dragState,
 * dragSource and the mouse grab. Scripts and listeners run in between and may remove objects,
 * which is why pointers are tested again after several of these calls.
 */
#include "KlGraphicEventObjectBase.h"

#include "EventObjectHelpers.h"
#include "RenderEngine.h"

#include <WinBase.h>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QScopedValueRollback>

#include <cmath>
#include <cstdint>

// The release: drops, elastic return, kinetic fling, gestures and taps.

using namespace EventObjectHelpers;

namespace {

// A drag that lasted this long or longer does not fling.
const double kFlingTimeLimit = 600.0;
// Velocities are scene units per 50 ms, the step of the velocity transformation.
const int kVelocityScale = 50;
// The same value serves both directions; which way the item moves is passed separately, as
// growing.
const qreal kFlingDeceleration = -2.0;

// The dragged item's position passed through its own mapping to the scene.
QPointF dropPoint(QGraphicsItem *item)
{
    return item->mapToScene(item->pos());
}

} // namespace

bool KlGraphicEventObjectBase::MouseRelease(QGraphicsSceneMouseEvent *e)
{
    if (takenByListener(this, &KlGraphicEventObjectBase::onMouseReleaseEvent, e)) {
        SnapBack();
        // A listener that takes an armed release must not leave the press's
        // grab behind: every later press would go to this item.
        if (dragState & DragArmed)
            dragState = 0;
        releaseMouseGrab(item);
        return true;
    }
    e->accept();
    // Tested only after the listeners have run, because endOfDrag and tap both dereference owner
    // without a check of their own at the start.
    if (!owner) {
        dragState = 0;
        releaseMouseGrab(item);
        return false;
    }
    // An armed press has not become a drag, so it goes to tap just like a state of 0.
    if (dragState != 0 && !(dragState & DragArmed))
        return endOfDrag(e);
    return tap(e);
}

// On a true result DropAtRelease has already cleared dragState and released the grab, so nothing
// is left to do here. A kinetic drag, or an owner with an empty dropKey, skips the drop entirely.
bool KlGraphicEventObjectBase::endOfDrag(QGraphicsSceneMouseEvent *e)
{
    if (!(dragState & KlObject::Kinetic) && !owner->dropKey.isEmpty() && DropAtRelease(e))
        return true;
    // The elastic return keeps the drag's flags and tells no one.
    if (SnapBack())
        return true;
    // Has to come before dragState is cleared: fling reads the X flag from it to choose its axis.
    if (dragState & KlObject::Kinetic)
        fling();
    dragState = 0;
    releaseMouseGrab(item);

    const QString onDragEnd = QStringLiteral("onDragEnd");
    if (ownerHasFunction(onDragEnd))
        callOwner(onDragEnd, mouseEventObject(e));
    // The onDragEnd script may have removed the owner, hence the second look before the signal.
    if (owner)
        owner->emitDragged();
    return true;
}

// Derives a velocity from the distance between startItemPos and the present position and from the
// time since dragStartTicks, then hands it to a transformation that carries the item on. Movement
// along the other axis is not considered.
void KlGraphicEventObjectBase::fling()
{
    KlObject *object = owner;
    // Unsigned, so the difference holds across the wrap of the tick counter.
    const double elapsed = double(uint32_t(GetTickCount() - dragStartTicks));
    // Only a drag along x flings along x; one along both axes flings along y.
    const DragAxis &axis = dragAxes[(dragState & KlObject::X) ? 0 : 1];
    const qreal current = axis.of(item->pos());
    const qreal start = axis.of(startItemPos);
    const int distance = truncated(std::fabs(current - start));
    if (distance == 0 || elapsed >= kFlingTimeLimit)
        return;
    // 100 units in 250 ms give 100 * 50 / 250 = 20. 300 units in 200 ms give 75, which the default
    // limit of 40 cuts down. An elapsed time of 0 divides to infinity, since this is floating
    // point and distance is not 0, and so ends at the limit too.
    double velocity = double(distance * kVelocityScale) / elapsed;
    if (velocity > object->maxKineticVelocity)
        velocity = object->maxKineticVelocity;

    const bool growing = current >= start;
    const int mode = object->dragBoundingMode;
    const QRectF &bounds = object->dragBounds;
    qreal endValue = 0.0;
    bool ignoreEndValue = false;
    // KeepOut is tested before KeepIn, so a mode holding both flags gets the KeepOut end value.
    if (mode == KlObject::NoBoundingRect) {
        ignoreEndValue = true;
    } else if (mode & KlObject::KeepOut) {
        // For an object larger than its bounds: with a near edge of 0, a far edge of 200 and an
        // extent of 500, growing movement ends at 0 and the other direction at 0 + 200 - 500 =
        // -300. At both ends the object still covers the bounds.
        endValue = growing ? axis.nearEdge(bounds)
                           : axis.nearEdge(bounds) + axis.farEdge(bounds) - axis.extent(object);
    } else if (mode & KlObject::KeepIn) {
        endValue = growing ? axis.farEdge(bounds) : axis.nearEdge(bounds);
    }
    // Elastic or view-area bounds alone make no fling; whatever
    // transformation the object has plays instead.
    if (mode == KlObject::NoBoundingRect || (mode & (KlObject::KeepIn | KlObject::KeepOut))) {
        // The velocity loses its fraction here: 12.9 is passed as 12.
        object->createTransformation(axis.horizontal ? QStringLiteral("x") : QStringLiteral("y"), growing, endValue,
                                     kFlingDeceleration, 0, ignoreEndValue, true, int(velocity), 0);
    }
    object->playTransformation();
}

// Handles a release without a drag. A gesture uses up the release, so onMouseUp is called only
// when the movement since pressScenePos stayed below both thresholds.
bool KlGraphicEventObjectBase::tap(QGraphicsSceneMouseEvent *e)
{
    if (dragState & DragArmed) {
        dragState = 0;
        releaseMouseGrab(item);
    }
    KlObject *object = owner;
    const QPointF at = e->scenePos();
    const qreal dx = at.x() - pressScenePos.x();
    const qreal dy = at.y() - pressScenePos.y();

    RenderEngine *instance = RenderEngine::getInstance();
    const float sceneWidth = instance ? float(instance->scene.width()) : 0.0f;
    const float sceneHeight = instance ? float(instance->scene.height()) : 0.0f;
    // Each axis has its own threshold: the object's value when it is not 0, otherwise a share of
    // the scene. A gestureOnWidth of 80 makes a movement of 80 units or more to either side a
    // gesture.
    const float horizontal =
        object->gestureOnWidth != 0 ? float(object->gestureOnWidth) : sceneWidth * RenderEngine::gestureModifier;
    const float vertical =
        object->gestureOnHeight != 0 ? float(object->gestureOnHeight) : sceneHeight * RenderEngine::gestureModifier;

    int gesture = 0;
    // The horizontal tests come first, so with both thresholds at 100 a movement of dx 120 and dy
    // 300 is GestureRight. The test against 0 keeps a motionless release from counting when a
    // threshold is 0, as it is without an engine instance.
    if (dx > 0 && dx >= horizontal)
        gesture = RenderEngine::GestureRight;
    else if (dx < 0 && dx <= -horizontal)
        gesture = RenderEngine::GestureLeft;
    else if (dy > 0 && dy >= vertical)
        gesture = RenderEngine::GestureDown;
    else if (dy < 0 && dy <= -vertical)
        gesture = RenderEngine::GestureUp;

    if (gesture != 0) {
        const bool isHorizontal = gesture == RenderEngine::GestureRight || gesture == RenderEngine::GestureLeft;
        const bool own = isHorizontal ? object->gestureOnWidth != 0 : object->gestureOnHeight != 0;
        // An object with its own threshold on the gesture's axis gets the gesture itself, through
        // onGesture; otherwise the engine gets it.
        if (own) {
            const QString onGesture = QStringLiteral("onGesture");
            if (ownerHasFunction(onGesture))
                callOwner(onGesture, QScriptValue(gesture));
        } else if (instance) {
            instance->DoGesture(RenderEngine::Gestures(gesture));
        }
        dragSource = nullptr;
        return false;
    }

    const QString onMouseUp = QStringLiteral("onMouseUp");
    // The scene point is mapped into the candidate's own coordinates, so its rotation and scale
    // count in the hit test. A candidate without an item is never hit.
    const auto releasedOver = [at](KlObject *candidate) {
        QGraphicsItem *candidateItem = candidate->item;
        return candidateItem && candidateItem->contains(candidateItem->mapFromScene(at));
    };
    KlObject *callee = nullptr;
    if (hasFunction(object, onMouseUp) && releasedOver(object))
        callee = object;
    KlObject *source = dragSource;
    // Runs second and overwrites callee: when both objects lie under the point and have a handler,
    // dragSource gets the call and not the owner.
    if (!isGone(source) && source != object && releasedOver(source) && hasFunction(source, onMouseUp))
        callee = source;
    if (!callee) {
        dragSource = nullptr;
        return false;
    }

    const QScriptValue event = mouseEventObject(e);
    // Feedback is given at most once per press: it is skipped if the callee's own event item
    // already gave it.
    if (callee == object) {
        if (!pressFeedbackGiven)
            giveClickFeedback(callee);
    } else if (callee->eventItem && !callee->eventItem->pressFeedbackGiven) {
        giveClickFeedback(callee);
    }
    const QScriptValue result = callObject(callee, onMouseUp, {event});
    if (!result.isValid() || result.isError())
        return false;
    // A boolean from the handler becomes the return value and leaves dragSource set. Any other
    // valid result, such as the undefined of a handler without a return statement, clears
    // dragSource and gives false.
    if (result.isBool())
        return result.toBool();
    dragSource = nullptr;
    return false;
}

// Walks the items under the release point, topmost first, and delivers to the first candidate that
// accepts. True means the release is finished, by a delivery or by a reported failure; false lets
// endOfDrag go on with the elastic return.
bool KlGraphicEventObjectBase::DropAtRelease(QGraphicsSceneMouseEvent *e)
{
    KlObject *dragged = owner;
    RenderEngine *engine = dragged ? dragged->engine.data() : nullptr;
    if (!engine)
        return false;

    bool refused = false;
    KlObject *bestCandidate = nullptr;
    const QList<QGraphicsItem *> items = engine->scene.items(e->scenePos());
    for (QGraphicsItem *candidateItem : items) {
        // ItemXMLParse sets data(0) on the drop item of objects that accept drops; items without
        // that mark are passed over cheaply, before the cast.
        if (candidateItem->data(0).isNull())
            continue;
        auto *events = dynamic_cast<KlGraphicEventObjectBase *>(candidateItem);
        KlObject *candidate = events ? events->owner.data() : nullptr;
        // An object is never dropped on itself: a self-dragged layout group
        // would take every one of its scrolls as a drop.
        if (!candidate || candidate == dragged || !candidateItem->isVisible() || !candidate->acceptsDrop
            || candidate == dragged->parent || candidate == parentBeforeDrag.data())
            continue;
        // A refusal does not end the search, as an item further down may still accept. Each
        // refusal overwrites bestCandidate, so the failure signal names the lowest one that
        // refused.
        if (!candidate->AcceptsDrop(dragged)) {
            refused = true;
            bestCandidate = candidate;
            continue;
        }
        deliverDrop(candidate, candidateItem, e);
        return true;
    }

    KlObject *source = dragSource;
    // Failure is reported only if some candidate refused. A release over nothing suitable goes to
    // putBackIntoContainer instead.
    if (dragged->invokeDropFailed && !isGone(source) && refused) {
        // Taken before the object moves back, so that the repaint covers both the area it left and
        // the one it returns to.
        const QPolygonF before = sceneArea();
        QPointF scenePos = e->scenePos();
        dragged->emitDragFailed(scenePos, bestCandidate);
        dragState = 0;
        // A listener may have removed either object; a removed one is not put back.
        if (!isGone(dragSource) && !isGone(owner))
            dragSource->DropFailed(dragged);
        repaintViewOver(before.united(sceneArea()));
        dragSource = nullptr;
        releaseMouseGrab(item);
        return true;
    }

    putBackIntoContainer();
    return false;
}

// Calls onDropped on the dragged object, files it with the target, then calls onDrop on the
// target. dragState keeps its flags until all three are done.
void KlGraphicEventObjectBase::deliverDrop(KlObject *target, QGraphicsItem *targetItem, QGraphicsSceneMouseEvent *e)
{
    KlObject *dragged = owner;
    QScriptEngine &scripts = dragged->engine->scriptEngine;
    // The onDropped script may delete the target; the guarded pointer then becomes null where the
    // plain one would dangle.
    QPointer<KlObject> guardedTarget = target;
    // The previous value comes back when this method returns, so a nested delivery does not erase
    // the outer one.
    const QScopedValueRollback<KlGraphicEventObjectBase *> delivering(itemDeliveringDrop(), this);

    const QString onDropped = QStringLiteral("onDropped");
    if (ownerHasFunction(onDropped)) {
        QScriptValue event = scripts.newObject();
        event.setProperty(QStringLiteral("item"), target->scriptHandle(), keepFlags);
        setPoint(event, "x", "y", dropPoint(item));
        callOwner(onDropped, event);
    }

    const QPolygonF before = sceneArea();
    // Neither a removed object nor a removed target is filed again.
    if (!isGone(dragged) && !isGone(guardedTarget))
        target->ObjectDropped(dragged, targetItem->mapFromScene(e->scenePos()));

    const QString onDrop = QStringLiteral("onDrop");
    // An object removed through scheduleForRemoval is marked now and deleted later from the event
    // loop, so its path and dropKey can still be read below. The target's script then gets the
    // path in place of a handle.
    const bool draggedRemoved = dragged->markedForDeletion();
    if (draggedRemoved)
        repaintViewOver(before.united(sceneArea()));
    if (hasFunction(guardedTarget, onDrop)) {
        QScriptValue event = scripts.newObject();
        if (draggedRemoved)
            event.setProperty(QStringLiteral("path"), QScriptValue(dragged->path), keepFlags);
        else
            event.setProperty(QStringLiteral("item"), dragged->scriptHandle(), keepFlags);
        event.setProperty(QStringLiteral("dropKey"), QScriptValue(dragged->dropKey), keepFlags);
        setPoint(event, "x", "y", dropPoint(item));
        callObject(guardedTarget, onDrop, {event});
    }
    dragState = 0;
    releaseMouseGrab(item);
}
