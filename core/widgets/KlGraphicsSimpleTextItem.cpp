#include "KlGraphicsSimpleTextItem.h"

#include "KlText.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmap>

KlGraphicsSimpleTextItem::KlGraphicsSimpleTextItem(KlText *owner, const QString &text, QGraphicsItem *parent,
                                                   QGraphicsScene *scene)
    : KlGraphicEventItem<QGraphicsItem>(owner, parent)
    , itemText(text)
{
    if (!parent && scene)
        scene->addItem(this);
}

// One line of the font, whatever line breaks the text holds.
QRectF KlGraphicsSimpleTextItem::measureLineBox() const
{
    const QFontMetrics metrics(itemFont);
    bounds = QRectF(0, 0, metrics.horizontalAdvance(itemText), metrics.height());
    lineBoxPending = false;
    return bounds;
}

// A fixed box that may spill grows to what the painter would draw, when
// that is taller; its growth depends on the box it had, so it is measured at
// every change of text or font.
QRectF KlGraphicsSimpleTextItem::grownFixedBox() const
{
    if (!(drawingFlags & Qt::TextDontClip))
        return bounds;
    QPixmap canvas(1, 1);
    QPainter painter(&canvas);
    painter.setFont(itemFont);
    painter.setPen(pen);
    const QRectF needed = painter.boundingRect(bounds, drawingFlags, itemText);
    return needed.height() > bounds.height() ? needed : bounds;
}

void KlGraphicsSimpleTextItem::setText(QString text)
{
    prepareGeometryChange();
    itemText = text;
    if (fixedSize)
        bounds = grownFixedBox();
    else
        lineBoxPending = true;
    update();
}

QString KlGraphicsSimpleTextItem::text() const
{
    return itemText;
}

void KlGraphicsSimpleTextItem::setFont(QFont font)
{
    if (fixedSize) {
        itemFont = font;
        const QRectF grown = grownFixedBox();
        if (grown != bounds) {
            prepareGeometryChange();
            bounds = grown;
        }
    } else if (font != itemFont) {
        // Announced while the old box can still be read.
        prepareGeometryChange();
        itemFont = font;
        lineBoxPending = true;
    }
    update();
}

QFont KlGraphicsSimpleTextItem::font() const
{
    return itemFont;
}

void KlGraphicsSimpleTextItem::setPen(QPen pen)
{
    this->pen = pen;
    update();
}

void KlGraphicsSimpleTextItem::setFlags(int flags)
{
    drawingFlags = flags;
    update();
}

int KlGraphicsSimpleTextItem::flags() const
{
    return drawingFlags;
}

void KlGraphicsSimpleTextItem::setFixedSize(QSizeF size)
{
    prepareGeometryChange();
    fixedSize = true;
    lineBoxPending = false;
    bounds = QRectF(QPointF(0, 0), size);
    update();
}

int KlGraphicsSimpleTextItem::width() const
{
    return int(KlGraphicsSimpleTextItem::boundingRect().width());
}

int KlGraphicsSimpleTextItem::height() const
{
    return int(KlGraphicsSimpleTextItem::boundingRect().height());
}

// Qt reads the box many times a paint: the test for a pending measure
// stays cheap.
QRectF KlGraphicsSimpleTextItem::boundingRect() const
{
    if (Q_UNLIKELY(lineBoxPending))
        return measureLineBox();
    return bounds;
}

void KlGraphicsSimpleTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(itemFont);
    painter->setPen(pen);
    painter->drawText(KlGraphicsSimpleTextItem::boundingRect(), drawingFlags, itemText);
    painter->restore();
}
