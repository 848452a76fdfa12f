/*
 * Shows a KlImage's pixmap and uses its bounding rectangle as the shape, so transparent pixels can
 * be hit too. Only an item without a parent is added to the scene passed in.
 */
#include "KlGraphicsPixmapItem.h"

#include "KlImage.h"

#include <QGraphicsScene>

KlGraphicsPixmapItem::KlGraphicsPixmapItem(KlImage *owner, const QPixmap &pixmap, QGraphicsItem *parent,
                                           QGraphicsScene *scene)
    : KlGraphicEventItem<QGraphicsPixmapItem>(owner, pixmap, parent)
{
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    if (!parent && scene)
        scene->addItem(this);
}

KlGraphicsPixmapItem::KlGraphicsPixmapItem(KlImage *owner, QGraphicsItem *parent, QGraphicsScene *scene)
    : KlGraphicsPixmapItem(owner, QPixmap(), parent, scene)
{
}
