/*
 * A group item that shows its child items only inside its own shape.
 */
#include "KlRectMaskGraphicsItem.h"

KlRectMaskGraphicsItem::KlRectMaskGraphicsItem(KlObject *owner, QGraphicsItem *parentItem, QRect rect)
    : KlQGroupGraphicsItem(owner, QRectF(rect.x(), rect.y(), rect.width(), rect.height()), parentItem)
{
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}
