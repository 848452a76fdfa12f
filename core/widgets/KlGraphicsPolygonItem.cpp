/*
 * Shows a KlShape as a polygon; paint passes QGraphicsPolygonItem to the paintAntialiased template
 * as the base class to work with.
 */
#include "KlGraphicsPolygonItem.h"

#include "AntialiasedPainting.h"
#include "KlShape.h"

KlGraphicsPolygonItem::KlGraphicsPolygonItem(KlShape *owner, const QPolygonF &polygon, QGraphicsItem *parent)
    : KlGraphicEventItem<QGraphicsPolygonItem>(owner, polygon, parent)
{
}

void KlGraphicsPolygonItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    paintAntialiased<QGraphicsPolygonItem>(this, painter, option, widget);
}
