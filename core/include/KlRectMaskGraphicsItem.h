#ifndef KELVANE_KLRECTMASKGRAPHICSITEM_H
#define KELVANE_KLRECTMASKGRAPHICSITEM_H

#include "KlQGroupGraphicsItem.h"

#include <QRect>

// A group rectangle that always clips its children to itself.
class KELVANE_EXPORT KlRectMaskGraphicsItem : public KlQGroupGraphicsItem
{
public:
    KlRectMaskGraphicsItem(KlObject *owner, QGraphicsItem *parentItem, QRect rect);
};

#endif
