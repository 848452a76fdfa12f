/*
 * Shows a KlShape as an ellipse; paint passes QGraphicsEllipseItem to the paintAntialiased
 * template as the base class to work with.
 */
#include "KlGraphicsEllipseItem.h"

#include "AntialiasedPainting.h"
#include "KlShape.h"

KlGraphicsEllipseItem::KlGraphicsEllipseItem(KlShape *owner, const QRectF &rect, QGraphicsItem *parent)
    : KlGraphicEventItem<QGraphicsEllipseItem>(owner, rect, parent)
{
}

void KlGraphicsEllipseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    paintAntialiased<QGraphicsEllipseItem>(this, painter, option, widget);
}
