/*
 * Adds its own painting to Qt's line item, while the template base offers pen, key and hover
 * events to the shared handlers first.
 */
#ifndef KELVANE_KLGRAPHICSLINEITEM_H
#define KELVANE_KLGRAPHICSLINEITEM_H

#include "KlGraphicEventItem.h"

#include <QGraphicsLineItem>

class KlShape;

// The item of a "Line" shape.
class KELVANE_EXPORT KlGraphicsLineItem : public KlGraphicEventItem<QGraphicsLineItem>
{
public:
    KlGraphicsLineItem(KlShape *owner, const QLineF &line, QGraphicsItem *parent);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

#endif
