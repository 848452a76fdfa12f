/*
 * Joins Qt's rectangle geometry to the shared input handling, so that events reach Qt's own
 * handlers only when unhandled; painting is overridden here.
 */
#ifndef KELVANE_KLGRAPHICSRECTITEM_H
#define KELVANE_KLGRAPHICSRECTITEM_H

#include "KlGraphicEventItem.h"

#include <QGraphicsRectItem>

class KlShape;

// The item of a "Rectangle" shape.
class KELVANE_EXPORT KlGraphicsRectItem : public KlGraphicEventItem<QGraphicsRectItem>
{
public:
    KlGraphicsRectItem(KlShape *owner, const QRectF &rect, QGraphicsItem *parent);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

#endif
