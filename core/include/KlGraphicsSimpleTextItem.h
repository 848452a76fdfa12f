#ifndef KELVANE_KLGRAPHICSSIMPLETEXTITEM_H
#define KELVANE_KLGRAPHICSSIMPLETEXTITEM_H

#include "KlGraphicEventItem.h"

#include <QFont>
#include <QGraphicsItem>
#include <QPen>

class KlText;

// Measures and draws one string with one font and one colour.
class KELVANE_EXPORT KlGraphicsSimpleTextItem : public KlGraphicEventItem<QGraphicsItem>
{
public:
    KlGraphicsSimpleTextItem(KlText *owner, const QString &text, QGraphicsItem *parent, QGraphicsScene *scene);

    void setText(QString text);
    QString text() const;
    void setFont(QFont font);
    QFont font() const;
    void setPen(QPen pen);
    // Hides QGraphicsItem::setFlags, as flags() below hides Qt's getter: to change Qt's item
    // flags, use setFlag or a qualified call.
    void setFlags(int flags);
    int flags() const;
    void setFixedSize(QSizeF size);
    int width() const;
    int height() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QRectF measureLineBox() const;
    QRectF grownFixedBox() const;

    QFont itemFont;
    QPen pen;
    // A box measured from the text is measured when it is first read after a
    // change of text or font; until then `lineBoxPending` is set.
    mutable QRectF bounds;
    QString itemText;
    int drawingFlags = 0;
    bool fixedSize = false;
    mutable bool lineBoxPending = true;
};

#endif
