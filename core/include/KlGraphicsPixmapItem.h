#ifndef KELVANE_KLGRAPHICSPIXMAPITEM_H
#define KELVANE_KLGRAPHICSPIXMAPITEM_H

#include "KlGraphicEventItem.h"

#include <QGraphicsPixmapItem>

class KlImage;

// The item of an image: its whole rectangle takes pen input, transparent pixels included.
class KELVANE_EXPORT KlGraphicsPixmapItem : public KlGraphicEventItem<QGraphicsPixmapItem>
{
public:
    KlGraphicsPixmapItem(KlImage *owner, const QPixmap &pixmap, QGraphicsItem *parent, QGraphicsScene *scene);
    KlGraphicsPixmapItem(KlImage *owner, QGraphicsItem *parent, QGraphicsScene *scene);
};

#endif
