/*
 * Shows a KlShape as a rectangle; paint passes QGraphicsRectItem to the paintAntialiased template
 * as the base class to work with.
 */
#include "KlGraphicsRectItem.h"

#include "AntialiasedPainting.h"
#include "KlShape.h"

KlGraphicsRectItem::KlGraphicsRectItem(KlShape *owner, const QRectF &rect, QGraphicsItem *parent)
    : KlGraphicEventItem<QGraphicsRectItem>(owner, rect, parent)
{
}

void KlGraphicsRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    paintAntialiased<QGraphicsRectItem>(this, painter, option, widget);
}
