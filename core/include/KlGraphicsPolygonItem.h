/*
 * Qt's polygon item keeps the points, pen and brush; the template base passes input to the shared
 * handlers, and only the painting is replaced here.
 */
#ifndef KELVANE_KLGRAPHICSPOLYGONITEM_H
#define KELVANE_KLGRAPHICSPOLYGONITEM_H

#include "KlGraphicEventItem.h"

#include <QGraphicsPolygonItem>

class KlShape;

// The item of a "Polygon" shape.
class KELVANE_EXPORT KlGraphicsPolygonItem : public KlGraphicEventItem<QGraphicsPolygonItem>
{
public:
    KlGraphicsPolygonItem(KlShape *owner, const QPolygonF &polygon, QGraphicsItem *parent);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

#endif
