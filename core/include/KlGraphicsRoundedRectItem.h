#ifndef KELVANE_KLGRAPHICSROUNDEDRECTITEM_H
#define KELVANE_KLGRAPHICSROUNDEDRECTITEM_H

#include "KlGraphicEventItem.h"

#include <QBrush>
#include <QPen>
#include <QRect>

class KlShape;

// The item of a "RoundedRectangle" shape. It keeps its corner radius but
// draws square corners. Its bounding rectangle takes in the outer half of
// the outline, as Qt's rectangle item does.
class KELVANE_EXPORT KlGraphicsRoundedRectItem : public KlGraphicEventItem<QGraphicsItem>
{
public:
    KlGraphicsRoundedRectItem(KlShape *owner, QRect rect, int cornerRadius, const QBrush &brush, const QPen &pen,
                              QGraphicsItem *parent);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setBrush(const QBrush &newBrush);
    // Announces the geometry change: the outline's width enters the bounding rectangle.
    void setPen(const QPen &newPen);

    QRect rect;
    int cornerRadius;
    QBrush brush;
    QPen pen;
};

#endif
