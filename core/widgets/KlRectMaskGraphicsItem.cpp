#include "KlRectMaskGraphicsItem.h"

// Both corners count; across the whole int range the extent is no int.
KlRectMaskGraphicsItem::KlRectMaskGraphicsItem(KlObject *owner, QGraphicsItem *parentItem, QRect rect)
    : KlQGroupGraphicsItem(owner,
                           QRectF(rect.x(), rect.y(), qreal(rect.right()) - rect.left() + 1,
                                  qreal(rect.bottom()) - rect.top() + 1),
                           parentItem)
{
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}
