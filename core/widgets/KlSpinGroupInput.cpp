#include "KlSpinGroup.h"

#include "KlQGroupGraphicsItem.h"
#include "KlSpinGroupItem.h"
#include "RenderEngine.h"

#include <WinBase.h>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QTimerEvent>

#include <cmath>
#include <cstdint>

// The spin group's pen handling: press, turning, drag-out, click, fling and snap.

namespace {

const double kPi = 3.14159265;
const double kFullTurn = 6.28318531;
// A finger this far off the front line pulls the pressed child out.
const double kDragOutDistance = 15.0;
// Turns smaller than this since the press still count as a tap.
const float kTapTurn = 0.5f;
// Velocities are radians per timer tick; 0.4 every 50 ms is 8 radians a second.
const float kMaxVelocity = 0.4f;
const float kFlingThreshold = 0.05f;
const double kSnapTolerance = 0.01;
const double kSnapTopSpeed = 0.4;
const int kTickMs = 50;

} // namespace

qreal KlSpinGroup::along(const QPointF &p) const
{
    return layout == 1 ? p.y() : p.x();
}

void KlSpinGroup::restartTimer()
{
    stopTimer();
    timerId = startTimer(kTickMs, Qt::PreciseTimer);
}

void KlSpinGroup::stopTimer()
{
    if (timerId != 0)
        killTimer(timerId);
    timerId = 0;
}

void KlSpinGroup::onMousePress(QGraphicsSceneMouseEvent *e)
{
    settle();
    qreal best = -10000.0;
    KlSpinGroupItem *hit = nullptr;
    for (KlSpinGroupItem *record : qAsConst(items)) {
        QGraphicsItem *childItem = record->object->GetItem();
        if (!childItem)
            continue;
        if (childItem->contains(childItem->mapFromParent(e->pos())) && record->object->zValue() > best) {
            hit = record;
            best = record->object->zValue();
        }
    }
    samePressed = pressedItem == hit;
    pressedItem = hit;
    if (hit) {
        // The handler may take the child, and with it its record, away.
        pressAngle = hit->angle;
        emit itemSelected(hit->object);
    }

    // The fling is measured from here, after the handler.
    busy = false;
    flingStartTicks = GetTickCount();
    stopTimer();
    flingStartPos = e->scenePos();
    turningForward = true;
    e->accept();
}

bool KlSpinGroup::dragOut(QGraphicsSceneMouseEvent *e)
{
    KlSpinGroupItem *record = pressedItem;
    if (!record || !record->object || !engine)
        return false;
    const double frontLine = layout == 1 ? double(centerX) + radiusX : double(centerY) + radiusY;
    const double finger = layout == 1 ? e->pos().x() : e->pos().y();
    if (std::fabs(frontLine - finger) <= kDragOutDistance || std::fabs(pressAngle - record->angle) >= kTapTurn)
        return false;
    // At top level the child would be filed over a namesake there.
    if (!engine->IdIsValid(record->object->id, nullptr))
        return false;

    QPointer<KlObject> child = record->object;
    draggedOutIndex = items.indexOf(record);
    removeRecord(record);
    busy = true;
    engine->Reparent(child, nullptr);
    busy = false;
    Layout();
    QGraphicsScene *scene = groupItem->scene();
    if (scene && scene->mouseGrabberItem() == groupItem)
        groupItem->ungrabMouse();
    if (child && !child->markedForDeletion() && !child->parent)
        child->BeginDrag(this, e->scenePos(), true, true, true, false, KlObject::All);
    e->accept();
    return true;
}

void KlSpinGroup::turn(float delta, bool forward, bool wrapAtUpper)
{
    for (KlSpinGroupItem *record : qAsConst(items)) {
        if (forward) {
            record->angle += delta;
            // In the horizontal layout the upper angle is about 7.854, so 7.9 becomes 1.617. The
            // timer also wraps at exact equality, because a forward snap ends with the last child
            // on the upper angle and that child must become the first.
            if (record->angle > upperAngle || (wrapAtUpper && record->angle == upperAngle))
                record->angle = float(double(record->angle) - kFullTurn);
        } else {
            record->angle -= delta;
            if (record->angle < lowerAngle)
                record->angle = float(double(record->angle) + kFullTurn);
        }
        record->updatePosition();
    }
    // Back into ring order after a wrap; a full rotation of the list always ends it.
    for (int guard = items.size(); guard > 0 && items.size() > 1; --guard) {
        if (forward && items.last()->angle < items.first()->angle)
            items.move(items.size() - 1, 0);
        else if (!forward && items.first()->angle > items.last()->angle)
            items.move(0, items.size() - 1);
        else
            break;
    }
}

void KlSpinGroup::MouseMove(QGraphicsSceneMouseEvent *e)
{
    settle();
    if (items.isEmpty())
        return;
    if (dragOut(e))
        return;
    e->accept();
    // A ring of no width has nothing to turn by.
    if (ringWidth == 0)
        return;

    const float moved = float(along(e->lastScenePos())) - float(along(e->scenePos()));
    const float delta = float(double(moved) * kPi / ringWidth);
    if ((delta < 0 && turningForward) || (delta >= 0 && !turningForward)) {
        flingStartPos = e->scenePos();
        flingStartTicks = GetTickCount();
    }
    turningForward = delta >= 0;

    // Turning by the finger wraps only past the upper angle, not at it.
    const bool forward = delta >= 0;
    turn(forward ? delta : -delta, forward, false);
}

void KlSpinGroup::onMouseRelease(QGraphicsSceneMouseEvent *e)
{
    settle();
    if (items.isEmpty())
        return;

    if (samePressed && pressedItem && std::fabs(pressAngle - pressedItem->angle) < kTapTurn) {
        // "onClick" may unload the child, and with it its record.
        QPointer<KlObject> child = pressedItem->object;
        if (engine)
            engine->CallFunction(child, QStringLiteral("onClick"), {});
        if (child && !child->markedForDeletion())
            emit clicked(child);
        return;
    }

    double elapsed = double(uint32_t(GetTickCount() - flingStartTicks));
    if (elapsed == 0)
        elapsed = 1.0;
    velocity = float(std::fabs(along(flingStartPos) - along(e->scenePos())) * kPi / elapsed);
    if (velocity < kFlingThreshold) {
        velocity = 0;
        snapping = false;
        restartTimer();
        e->accept();
        return;
    }
    if (velocity > kMaxVelocity)
        velocity = kMaxVelocity;
    flingForward = along(e->scenePos()) < along(flingStartPos);
    snapping = false;
    restartTimer();
    e->accept();
}

void KlSpinGroup::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId || timerId == 0) {
        KlObject::timerEvent(event);
        return;
    }
    settle();
    if (items.isEmpty()) {
        stopTimer();
        return;
    }

    if (snapping) {
        // The last step brings the ring exactly to its end, no farther.
        if (flingForward && items.last()->angle + velocity >= upperAngle)
            velocity = upperAngle - items.last()->angle;
        else if (!flingForward && items.first()->angle - velocity < lowerAngle)
            velocity = items.first()->angle - lowerAngle;
    }
    turn(velocity, flingForward, true);

    if (!snapping) {
        velocity -= velocityStep;
        if (velocity < velocityStep && snapAfterFling) {
            velocity = velocityStep;
            snapping = true;
            flingForward = (items.first()->angle - lowerAngle) > (upperAngle - items.last()->angle);
        } else if (!snapAfterFling && velocity <= 0) {
            stopTimer();
        }
        return;
    }

    // A snap speeds up by one step a tick.
    if (double(velocity) < kSnapTopSpeed)
        velocity += velocityStep;
    const double first = items.first()->angle;
    if (first - kSnapTolerance <= lowerAngle && first + kSnapTolerance >= lowerAngle) {
        stopTimer();
        Layout();
    }
}
