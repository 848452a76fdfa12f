#ifndef KELVANE_KLIMAGE_H
#define KELVANE_KLIMAGE_H

#include "KlObject.h"

class QPixmap;
class KlGraphicsPixmapItem;

// A widget object that shows one picture, normally shared through the image cache.
class KELVANE_EXPORT KlImage : public KlObject
{
    Q_OBJECT

public:
    explicit KlImage(RenderEngine *engine);
    // A picture the object owns, or, with a cache key, one reference of the cache.
    KlImage(QPixmap *pixmap, QString &id, RenderEngine *engine, const QString &cacheKey = QString());
    KlImage(QString &path, QString &id, RenderEngine *engine);
    ~KlImage() override;

    QGraphicsItem *GetItem() override;
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;

public slots:
    void setImage(QString fileName);

protected:
    void scheduleForRemoval() override;

private:
    void buildItem(QGraphicsItem *parentItem);
    void releasePixmap();

    KlGraphicsPixmapItem *pixmapItem;
    QPixmap *pixmap;
    QString imagePath;
};

#endif
