/*
 * Draws text inside a stored box that also serves as the item's bounds. Until a fixed size is set,
 * the box follows the text and font on a single line. After that it keeps the given size, unless
 * the TextDontClip flag lets taller text enlarge it. Setting text or font measures again, and the
 * scene is told before the bounds change.
 */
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
    bounds = measure(text);
    if (!parent && scene)
        scene->addItem(this);
}

// The box the text needs: one line of the font, or, for a fixed box that may
// spill, what the painter would draw, when that is taller.
QRectF KlGraphicsSimpleTextItem::measure(const QString &text) const
{
    if (!fixedSize) {
        const QFontMetrics metrics(itemFont);
        return QRectF(0, 0, metrics.horizontalAdvance(text), metrics.height());
    }
    if (!(drawingFlags & Qt::TextDontClip))
        return bounds;
    // A painter needs a device before it can measure; nothing is drawn on this one-pixel canvas.
    QPixmap canvas(1, 1);
    QPainter painter(&canvas);
    painter.setFont(itemFont);
    painter.setPen(pen);
    // With a box 20 high, text that needs 45 returns the larger rectangle, while text that needs
    // 15 leaves the box as it is.
    const QRectF needed = painter.boundingRect(bounds, drawingFlags, text);
    return needed.height() > bounds.height() ? needed : bounds;
}

void KlGraphicsSimpleTextItem::setText(QString text)
{
    prepareGeometryChange();
    bounds = measure(text);
    itemText = text;
    update(bounds);
}

QString KlGraphicsSimpleTextItem::text() const
{
    return itemText;
}

void KlGraphicsSimpleTextItem::setFont(QFont font)
{
    // The font must be stored first, because measure reads itemFont. The geometry change is
    // announced only if the box really differs.
    itemFont = font;
    const QRectF measured = measure(itemText);
    if (measured != bounds) {
        prepareGeometryChange();
        bounds = measured;
    }
    update(bounds);
}

QFont KlGraphicsSimpleTextItem::font() const
{
    return itemFont;
}

void KlGraphicsSimpleTextItem::setPen(QPen pen)
{
    this->pen = pen;
    update(bounds);
}

void KlGraphicsSimpleTextItem::setFlags(int flags)
{
    drawingFlags = flags;
    update(bounds);
}

int KlGraphicsSimpleTextItem::flags() const
{
    return drawingFlags;
}

void KlGraphicsSimpleTextItem::setFixedSize(QSizeF size)
{
    prepareGeometryChange();
    // From here on measure no longer derives the width from the font.
    fixedSize = true;
    bounds = QRectF(QPointF(0, 0), size);
    update(bounds);
}

int KlGraphicsSimpleTextItem::width() const
{
    // The fraction is cut off, not rounded: 41.7 gives 41.
    return int(bounds.width());
}

int KlGraphicsSimpleTextItem::height() const
{
    return int(bounds.height());
}

QRectF KlGraphicsSimpleTextItem::boundingRect() const
{
    return bounds;
}

void KlGraphicsSimpleTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(itemFont);
    painter->setPen(pen);
    painter->drawText(bounds, drawingFlags, itemText);
    painter->restore();
}
