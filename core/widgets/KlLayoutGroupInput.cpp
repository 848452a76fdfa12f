/*
 * Handles the pen on a layout group and slides a child's middle onto a given point. A press stores
 * where it happened and where the group lay, and later moves and the release are judged against
 * these two values. A move that leaves the group sideways to its layout direction can hand the
 * pressed child over to a drag. A release goes to the script of the object under the pen, unless
 * dragging out is allowed and the group has moved too far since the press.
 */
#include "KlLayoutGroup.h"

#include "IntRange.h"
#include "KlGraphicEventObjectBase.h"
#include "KlQGroupGraphicsItem.h"
#include "RenderEngine.h"
#include "TransformationParam.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include <cmath>

// The group's pen handling (drag-out, taps passed on) and centring.

namespace {

// Moves smaller than this between press and release still count as a tap.
const double kScrollDistance = 10.0;

void setNumber(QScriptValue &event, const char *name, qreal value)
{
    event.setProperty(QLatin1String(name), QScriptValue(qsreal(float(value))));
}

} // namespace

void KlLayoutGroup::onMousePress(QGraphicsSceneMouseEvent *e)
{
    pressPos = e->pos();
    pressGroupPos = groupItem->pos();
    // Without a drag target the group keeps the press, and with it the grab.
    if (!dragTarget)
        e->accept();
}

void KlLayoutGroup::onMouseMove(QGraphicsSceneMouseEvent *e)
{
    if (!engine || engine->getDragLock() || !canDragOut)
        return;
    const QPointF at = e->pos();
    // Leaving counts only across the layout direction: in a vertical group 200 wide, x = 201 or x
    // = -1 can start the drag-out, while y is not looked at.
    const bool across = layoutMode == Vertical ? at.x() < 0 || at.x() > groupItem->rect.width()
                                               : at.y() < 0 || at.y() > groupItem->rect.height();
    if (!across)
        return;

    // The child is looked up by the press point, not the current one. Its span excludes the start
    // and includes the end, so with spans 0 to 40 and 40 to 80 a press at 40 picks the first.
    const float pressed = float(layoutMode == Vertical ? pressPos.y() : pressPos.x());
    KlObject *child = nullptr;
    for (KlObject *c : qAsConst(children)) {
        if (float(mainOf(c) + leadOf(c)) < pressed && pressed <= float(mainOf(c) + extOf(c))) {
            child = c;
            break;
        }
    }
    // At top level the child would be filed over a namesake there.
    if (!child || !child->GetItem() || !engine->IdIsValid(child->id, nullptr))
        return;

    const QPointF oldPos = child->GetItem()->pos();
    busy = true;
    engine->Reparent(child, nullptr);
    busy = false;
    Layout(pressPos, child, false);
    pressPos = oldPos;
    SetArea();
    // Qt made the child's item the implicit grabber; the group holds the grab
    // only when the press hit none of its children.
    QGraphicsScene *scene = groupItem->scene();
    if (scene && scene->mouseGrabberItem() == groupItem)
        groupItem->ungrabMouse();
    child->BeginDrag(this, e->scenePos(), true, true, true, false, KlObject::All);
    e->accept();
}

void KlLayoutGroup::onMouseRelease(QGraphicsSceneMouseEvent *e)
{
    if (canDragOut) {
        const QPointF now = groupItem->pos();
        // The group's own movement is measured, axis by axis: from y = 100 to 91 is 9 and still a
        // tap, to 90 is 10 and the release goes no further.
        if (std::fabs(pressGroupPos.y() - now.y()) >= kScrollDistance
            || std::fabs(pressGroupPos.x() - now.x()) >= kScrollDistance)
            return;
    }
    if (!engine || !groupItem->scene())
        return;

    const QPointF at = e->scenePos();
    KlObject *target = nullptr;
    QGraphicsItem *targetItem = nullptr;
    // Qt lists the topmost item first, so the first match is the one on top. An object qualifies
    // when its root's item is a direct child item of the group, and the event goes to that object,
    // not to its root.
    const QList<QGraphicsItem *> hits = groupItem->scene()->items(at);
    for (QGraphicsItem *hit : hits) {
        auto *events = dynamic_cast<KlGraphicEventObjectBase *>(hit);
        KlObject *owner = events ? events->owner.data() : nullptr;
        if (!owner || !owner->root || !owner->root->GetItem() || !owner->GetItem())
            continue;
        if (owner->root->GetItem()->parentItem() == groupItem) {
            target = owner;
            targetItem = owner->GetItem();
            break;
        }
    }
    if (!target)
        return;

    QScriptValue event = target->engine->scriptEngine.newObject();
    const QPointF inItem = targetItem->mapFromScene(at);
    const QPointF lastInItem = targetItem->mapFromScene(e->lastScenePos());
    setNumber(event, "xmouse", inItem.x());
    setNumber(event, "ymouse", inItem.y());
    setNumber(event, "xmouse_scene", at.x());
    setNumber(event, "ymouse_scene", at.y());
    setNumber(event, "oxmouse", lastInItem.x());
    setNumber(event, "oymouse", lastInItem.y());
    setNumber(event, "oxmouse_scene", e->lastScenePos().x());
    setNumber(event, "oymouse_scene", e->lastScenePos().y());
    event.setProperty(QStringLiteral("lbutton"), QScriptValue(bool(e->button() & Qt::LeftButton)));
    event.setProperty(QStringLiteral("rbutton"), QScriptValue(bool(e->button() & Qt::RightButton)));
    target->engine->CallFunction(target, QStringLiteral("onMouseUp"), {event});
}

KlObject *KlLayoutGroup::centerClosestOn(qreal x, qreal y)
{
    if (fixedItemSize == 0)
        return nullptr;
    const float at = float(layoutMode == Vertical ? y : x);
    KlObject *choice = nullptr;
    // Whole distances are compared, and on a tie the earlier child stays: after 12.7 has set best
    // to 12, 12.2 is passed over but 11.9 wins. A child 100000 or more away is never chosen.
    int best = 100000;
    for (KlObject *c : qAsConst(children)) {
        const float distance = std::fabs(float(mainOf(c) + midOf(c)) - at);
        // Too far to be chosen, or not a number.
        if (!(distance < float(best)))
            continue;
        const int d = int(distance);
        if (d < best) {
            best = d;
            choice = c;
        }
    }
    if (!choice)
        return nullptr;

    // The chosen middle comes where the point lies now.
    const int end = IntRange::truncate(float(mainOf(this)) + at - float(mainOf(choice) + midOf(choice)));
    // The group moves, not the child: with the group at 50, the point at 200 and the chosen middle
    // at 180, end is 70, which puts that middle at 250, where the point was.
    TransformationParam param;
    param.setTranslate(true);
    param.setX(layoutMode == Vertical ? this->x() : end);
    param.setY(layoutMode == Vertical ? end : this->y());
    createTransformation(&param, 600, 15, QStringLiteral("EaseOutCurve"), true);
    return choice;
}
