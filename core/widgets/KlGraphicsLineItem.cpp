/*
 * Shows a KlShape as a line; paint passes QGraphicsLineItem to the paintAntialiased template as
 * the base class to work with.
 */
#include "KlGraphicsLineItem.h"

#include "AntialiasedPainting.h"
#include "KlShape.h"

KlGraphicsLineItem::KlGraphicsLineItem(KlShape *owner, const QLineF &line, QGraphicsItem *parent)
    : KlGraphicEventItem<QGraphicsLineItem>(owner, line, parent)
{
}

void KlGraphicsLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    paintAntialiased<QGraphicsLineItem>(this, painter, option, widget);
}
