#include "KlQGroupGraphicsItem.h"

KlQGroupGraphicsItem::KlQGroupGraphicsItem(KlObject *owner, const QRectF &rect, QGraphicsItem *parentItem)
    : QGraphicsItem(parentItem)
    , rect(rect)
{
    this->owner = owner;
    item = this;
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
    prepareGeometryChange();
    rect = newRect;
}
