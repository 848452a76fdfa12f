#ifndef KELVANE_KLQGROUPGRAPHICSITEM_H
#define KELVANE_KLQGROUPGRAPHICSITEM_H

#include "KlGraphicEventItem.h"

#include <QGraphicsItem>

// The invisible rectangle of a group: it holds the items of its children.
class KELVANE_EXPORT KlQGroupGraphicsItem : public KlGraphicEventItem<QGraphicsItem>
{
public:
    KlQGroupGraphicsItem(KlObject *owner, const QRectF &rect, QGraphicsItem *parentItem);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Announces the geometry change, then takes the new rectangle.
    void setRect(const QRectF &newRect);

    QRectF rect;
};

#endif
