/*
 * Paints a rectangle for a KlShape with its own brush and pen, and derives its bounds from the pen
 * width.
 */
#include "KlGraphicsRoundedRectItem.h"

#include "KlShape.h"

#include <QPainter>

KlGraphicsRoundedRectItem::KlGraphicsRoundedRectItem(KlShape *owner, QRect rect, int cornerRadius,
                                                     const QBrush &brush, const QPen &pen, QGraphicsItem *parent)
    : KlGraphicEventItem<QGraphicsItem>(owner, parent)
    , rect(rect)
    , cornerRadius(cornerRadius)
    , brush(brush)
    , pen(pen)
{
}

QRectF KlGraphicsRoundedRectItem::boundingRect() const
{
    // A stroke is centred on the edge, so half of it lies outside: a pen 4 wide extends the bounds
    // by 2 on each side.
    const qreal halfPenWidth = pen.style() == Qt::NoPen ? 0 : pen.widthF() / 2;
    return QRectF(rect).adjusted(-halfPenWidth, -halfPenWidth, halfPenWidth, halfPenWidth);
}

void KlGraphicsRoundedRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(brush);
    painter->setPen(pen);
    painter->drawRect(rect);
    painter->restore();
}

void KlGraphicsRoundedRectItem::setBrush(const QBrush &newBrush)
{
    brush = newBrush;
    update();
}

void KlGraphicsRoundedRectItem::setPen(const QPen &newPen)
{
    // The pen width feeds boundingRect, so the scene is told before the pen changes. A brush needs
    // only a repaint.
    prepareGeometryChange();
    pen = newPen;
}
