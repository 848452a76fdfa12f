#include "ResourceManager.h"

#include "MessageBoxes.h"
#include "PlatformPath.h"
#include "RenderEngine.h"
#include "Sound.h"

#include <WinGdi.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace {

bool isAbsoluteKey(const QString &key)
{
    return key.startsWith(QLatin1Char('\\')) || key.startsWith(QLatin1Char('/'));
}

QString fileOfKey(const QString &key)
{
    return isAbsoluteKey(key) ? key : RenderEngine::getAppPath() + key;
}

// A copy of the bitmap without its alpha channel: every pixel becomes opaque.
QPixmap pixmapOfBitmap(const KplBitmap *bitmap)
{
    if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0
        || bitmap->stride < bitmap->width * 4)
        return QPixmap();
    QImage image(bitmap->width, bitmap->height, QImage::Format_RGB32);
    const auto *source = reinterpret_cast<const uchar *>(bitmap->pixels);
    for (int y = 0; y < bitmap->height; ++y) {
        const auto *from = reinterpret_cast<const uint32_t *>(source + y * bitmap->stride);
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < bitmap->width; ++x)
            to[x] = from[x] | 0xff000000u;
    }
    return QPixmap::fromImage(image);
}

// A picture this large would take gigabytes once decoded; a small file can claim it.
const qint64 kMaxImagePixels = 16000000;

// The picture in the file, or a null pixmap when it does not load or is too large.
QPixmap *readPixmap(const QString &file)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels)
        return new QPixmap();
    return new QPixmap(QPixmap::fromImageReader(&reader));
}

void reportLoadFailure(const char *title, const QString &key)
{
    MessageBoxes::information(QString::fromLatin1(title),
                              QCoreApplication::translate("KlMainProvider", "Could not load ") + key);
}

// The counting that the image and the sound cache share.
QPixmap *&resourceOf(ResourceManagerItem &entry)
{
    return entry.pixmap;
}

Sound *&resourceOf(ResourceManagerSItem &entry)
{
    return entry.sound;
}

// The entry of the key with one more reference, or null when there is none.
template <typename Entry>
Entry *referenced(const QHash<QString, Entry *> &cache, const QString &key)
{
    Entry *entry = cache.value(key);
    if (entry)
        ++entry->references;
    return entry;
}

// Files the resource, which the cache then owns, with one reference.
template <typename Entry, typename Resource>
Resource *filed(QHash<QString, Entry *> &cache, const QString &key, Resource *resource)
{
    auto *entry = new Entry;
    entry->references = 1;
    resourceOf(*entry) = resource;
    cache.insert(key, entry);
    return resource;
}

// Frees the entry and its resource with its last reference.
template <typename Entry>
void released(QHash<QString, Entry *> &cache, const QString &key)
{
    Entry *entry = cache.value(key);
    if (!entry || --entry->references > 0)
        return;
    cache.remove(key);
    delete resourceOf(*entry);
    delete entry;
}

template <typename Entry>
void freeAll(const QHash<QString, Entry *> &cache)
{
    for (Entry *entry : cache) {
        delete resourceOf(*entry);
        delete entry;
    }
}

template <typename Entry>
int referencesOf(const QHash<QString, Entry *> &cache, const QString &key)
{
    const Entry *entry = cache.value(key);
    return entry ? entry->references : 0;
}

} // namespace

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager()
{
    freeAll(images);
    freeAll(sounds);
}

QPixmap *ResourceManager::GetImage(QString &key)
{
    key = key.toLower();
    if (ResourceManagerItem *entry = referenced(images, key))
        return entry->pixmap;
    QPixmap *pixmap = filed(images, key, readPixmap(PlatformPath::resolve(fileOfKey(key))));
    if (pixmap->isNull())
        reportLoadFailure("Image Error", key);
    return pixmap;
}

void ResourceManager::AddImage(QPixmap *pixmap, QString key)
{
    key = key.toLower();
    if (!referenced(images, key))
        filed(images, key, pixmap);
}

void ResourceManager::AddImage(HBITMAP bitmap, QString key)
{
    key = key.toLower();
    // An existing key only gains a reference, so no pixmap is made for it.
    if (!referenced(images, key))
        filed(images, key, new QPixmap(pixmapOfBitmap(bitmap)));
}

void ResourceManager::RemoveImage(QString &key)
{
    key = key.toLower();
    released(images, key);
}

bool ResourceManager::HasImage(QString &key)
{
    return images.contains(key);
}

Sound *ResourceManager::GetSound(QString &key)
{
    key = key.toLower();
    if (ResourceManagerSItem *entry = referenced(sounds, key))
        return entry->sound;
    Sound *sound = filed(sounds, key, new Sound(fileOfKey(key), true));
    if (sound->isNull())
        reportLoadFailure("Sound Error", key);
    return sound;
}

void ResourceManager::AddSound(Sound *sound, QString key)
{
    key = key.toLower();
    if (!referenced(sounds, key))
        filed(sounds, key, sound);
}

void ResourceManager::RemoveSound(QString &key)
{
    key = key.toLower();
    released(sounds, key);
}

bool ResourceManager::HasSound(QString &key)
{
    key = key.toLower();
    return sounds.contains(key);
}

int ResourceManager::imageReferences(const QString &key) const
{
    return referencesOf(images, key);
}

int ResourceManager::soundReferences(const QString &key) const
{
    return referencesOf(sounds, key);
}
