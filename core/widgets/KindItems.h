#ifndef KELVANE_KINDITEMS_H
#define KELVANE_KINDITEMS_H

#include "KlGraphicEventObjectBase.h"
#include "KlQGroupGraphicsItem.h"

class KlObject;
class QGraphicsItem;

// The steps every widget kind takes with its own graphics item.
namespace KindItems {

// The item under which a kind builds its own: its parent object's item.
QGraphicsItem *parentItemFor(KlObject *object);
// Puts a new item into the engine's scene when its object has no parent.
void place(KlObject *object, QGraphicsItem *item);
// Takes the item out of the scene and off its parent item at removal.
void detach(KlObject *object, QGraphicsItem *item);

// The item of a container that takes the mouse events of its children's
// items and hands press, move and release to its own slots; the container
// becomes a drop target.
template <typename Kind>
KlQGroupGraphicsItem *containerItem(Kind *kind, const QRectF &rect, void (Kind::*press)(QGraphicsSceneMouseEvent *),
                                    void (Kind::*move)(QGraphicsSceneMouseEvent *),
                                    void (Kind::*release)(QGraphicsSceneMouseEvent *))
{
    auto *groupItem = new KlQGroupGraphicsItem(kind, rect, parentItemFor(kind));
    groupItem->setHandlesChildEvents(true);
    place(kind, groupItem);
    QObject::connect(groupItem, &KlGraphicEventObjectBase::onMousePressEvent, kind, press);
    QObject::connect(groupItem, &KlGraphicEventObjectBase::onMouseMoveEvent, kind, move);
    QObject::connect(groupItem, &KlGraphicEventObjectBase::onMouseReleaseEvent, kind, release);
    kind->acceptsDrop = true;
    kind->item = groupItem;
    return groupItem;
}
}

#endif
