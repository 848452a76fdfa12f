/*
 * Shows a picture that comes either from the engine's resource cache or from a pixmap handed in by
 * the caller. The path doubles as the ownership mark: with a path the picture is given back to the
 * cache under that key, without one it is deleted here. Each change of picture therefore releases
 * the old one before the path is overwritten. The graphics item gets its own QPixmap copy, so it
 * does not depend on the pointer kept here.
 */
#include "KlImage.h"

#include "AttributeValues.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlGraphicsPixmapItem.h"
#include "RenderEngine.h"

#include <QPixmap>
#include <QXmlAttributes>

KlImage::KlImage(RenderEngine *engine)
    : KlObject(engine)
    , pixmapItem(nullptr)
    , pixmap(nullptr)
{
}

// Passing an empty cacheKey hands ownership of the pixmap to this object; with a key, the cache
// stays the owner.
KlImage::KlImage(QPixmap *pixmap, QString &id, RenderEngine *engine, const QString &cacheKey)
    : KlObject(engine)
    , pixmapItem(nullptr)
    , pixmap(pixmap)
    , imagePath(cacheKey)
{
    this->id = id;
    buildItem(KindItems::parentItemFor(this));
}

KlImage::KlImage(QString &path, QString &id, RenderEngine *engine)
    : KlObject(engine)
    , pixmapItem(nullptr)
    , pixmap(nullptr)
{
    this->id = id;
    // The lookup works on a copy, so the caller's path stays out of it, and the same key later
    // serves to release the picture.
    QString key = path;
    pixmap = engine->resourceManager.GetImage(key);
    // If the lookup fails, no item is built and GetItem returns null.
    if (pixmap) {
        imagePath = key;
        buildItem(KindItems::parentItemFor(this));
    }
}

KlImage::~KlImage()
{
    delete pixmapItem;
    pixmapItem = nullptr;
    // Giving a picture back needs the engine's resource manager.
    if (engine)
        releasePixmap();
}

QGraphicsItem *KlImage::GetItem()
{
    return pixmapItem;
}

void KlImage::buildItem(QGraphicsItem *parentItem)
{
    QGraphicsScene *scene = engine ? &engine->scene : nullptr;
    if (pixmap)
        pixmapItem = new KlGraphicsPixmapItem(this, *pixmap, parentItem, scene);
    else
        pixmapItem = new KlGraphicsPixmapItem(this, parentItem, scene);
    item = pixmapItem;
}

// A cached picture goes back to the cache; one of our own is deleted.
void KlImage::releasePixmap()
{
    if (!pixmap)
        return;
    if (imagePath.isEmpty())
        delete pixmap;
    else
        engine->resourceManager.RemoveImage(imagePath);
    pixmap = nullptr;
    imagePath.clear();
}

const QSet<QString> &KindAttributeNames::image()
{
    static const QSet<QString> names{QStringLiteral("Image"), QStringLiteral("Clip")};
    return names;
}

void KlImage::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    bool clipChildren = false;
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        if (name == QLatin1String("Image")) {
            // A second "Image" attribute gives back the picture of the first.
            releasePixmap();
            imagePath = attributes.value(i);
            if (!imagePath.isEmpty())
                pixmap = engine->resourceManager.GetImage(imagePath);
        } else if (name == QLatin1String("Clip")) {
            clipsContent = true;
            clipChildren = AttributeValues::toBool(attributes.value(i));
        }
    }
    // The item is built even without a picture, so a later setImage has something to fill.
    buildItem(KindItems::parentItemFor(this));
    if (clipChildren)
        pixmapItem->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}

void KlImage::setImage(QString fileName)
{
    if (fileName == imagePath)
        return;
    // This must come before imagePath changes, since the old path decides how the old picture is
    // released.
    releasePixmap();
    if (!fileName.isEmpty()) {
        imagePath = fileName;
        pixmap = engine->resourceManager.GetImage(imagePath);
    }
    if (pixmapItem) {
        // With no picture, an empty pixmap clears what the item showed before.
        pixmapItem->setPixmap(pixmap ? *pixmap : QPixmap());
        InvalidateSizeCache();
    }
}

void KlImage::scheduleForRemoval()
{
    KindItems::detach(this, pixmapItem);
    KlObject::scheduleForRemoval();
}
