#ifndef KELVANE_KLGRAPHICSELLIPSEITEM_H
#define KELVANE_KLGRAPHICSELLIPSEITEM_H

#include "KlGraphicEventItem.h"

#include <QGraphicsEllipseItem>

class KlShape;

// The item of an "Ellipse" shape: the ellipse fills the rectangle.
class KELVANE_EXPORT KlGraphicsEllipseItem : public KlGraphicEventItem<QGraphicsEllipseItem>
{
public:
    KlGraphicsEllipseItem(KlShape *owner, const QRectF &rect, QGraphicsItem *parent);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

#endif
