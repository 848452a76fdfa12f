#ifndef KELVANE_ANTIALIASEDPAINTING_H
#define KELVANE_ANTIALIASEDPAINTING_H

#include <QPainter>

// Paints as the Qt item class does, antialiased, leaving the painter as it was.
template <typename QtItem>
void paintAntialiased(QtItem *item, QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    item->QtItem::paint(painter, option, widget);
    painter->restore();
}

#endif
