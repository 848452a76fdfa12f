/*
 * An item with a settable rectangle that draws nothing itself.
 */
#include "KlQGroupGraphicsItem.h"

KlQGroupGraphicsItem::KlQGroupGraphicsItem(KlObject *owner, const QRectF &rect, QGraphicsItem *parentItem)
    : KlGraphicEventItem<QGraphicsItem>(owner, parentItem)
    , rect(rect)
{
}

QRectF KlQGroupGraphicsItem::boundingRect() const
{
    return rect;
}

void KlQGroupGraphicsItem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *)
{
}

void KlQGroupGraphicsItem::setRect(const QRectF &newRect)
{
    // Must come before the change: the scene's index still relies on the old bounds.
    prepareGeometryChange();
    rect = newRect;
}
