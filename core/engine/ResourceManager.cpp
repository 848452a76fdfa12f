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

} // namespace

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager()
{
    for (ResourceManagerItem *entry : qAsConst(images)) {
        delete entry->pixmap;
        delete entry;
    }
    for (ResourceManagerSItem *entry : qAsConst(sounds)) {
        delete entry->sound;
        delete entry;
    }
}

QPixmap *ResourceManager::GetImage(QString &key)
{
    key = key.toLower();
    if (ResourceManagerItem *entry = images.value(key)) {
        ++entry->references;
        return entry->pixmap;
    }
    auto *entry = new ResourceManagerItem;
    entry->references = 1;
    entry->pixmap = readPixmap(PlatformPath::resolve(fileOfKey(key)));
    if (entry->pixmap->isNull())
        reportLoadFailure("Image Error", key);
    images.insert(key, entry);
    return entry->pixmap;
}

void ResourceManager::AddImage(QPixmap *pixmap, QString key)
{
    key = key.toLower();
    if (ResourceManagerItem *entry = images.value(key)) {
        ++entry->references;
        return;
    }
    auto *entry = new ResourceManagerItem;
    entry->references = 1;
    entry->pixmap = pixmap;
    images.insert(key, entry);
}

void ResourceManager::AddImage(HBITMAP bitmap, QString key)
{
    key = key.toLower();
    // An existing key only gains a reference, so no pixmap is made for it.
    if (ResourceManagerItem *entry = images.value(key)) {
        ++entry->references;
        return;
    }
    AddImage(new QPixmap(pixmapOfBitmap(bitmap)), key);
}

void ResourceManager::RemoveImage(QString &key)
{
    key = key.toLower();
    ResourceManagerItem *entry = images.value(key);
    if (!entry || --entry->references > 0)
        return;
    images.remove(key);
    delete entry->pixmap;
    delete entry;
}

bool ResourceManager::HasImage(QString &key)
{
    return images.contains(key);
}

Sound *ResourceManager::GetSound(QString &key)
{
    key = key.toLower();
    if (ResourceManagerSItem *entry = sounds.value(key)) {
        ++entry->references;
        return entry->sound;
    }
    auto *entry = new ResourceManagerSItem;
    entry->references = 1;
    entry->sound = new Sound(fileOfKey(key), true);
    if (entry->sound->isNull())
        reportLoadFailure("Sound Error", key);
    sounds.insert(key, entry);
    return entry->sound;
}

void ResourceManager::AddSound(Sound *sound, QString key)
{
    key = key.toLower();
    if (ResourceManagerSItem *entry = sounds.value(key)) {
        ++entry->references;
        return;
    }
    auto *entry = new ResourceManagerSItem;
    entry->references = 1;
    entry->sound = sound;
    sounds.insert(key, entry);
}

void ResourceManager::RemoveSound(QString &key)
{
    key = key.toLower();
    ResourceManagerSItem *entry = sounds.value(key);
    if (!entry || --entry->references > 0)
        return;
    sounds.remove(key);
    delete entry->sound;
    delete entry;
}

bool ResourceManager::HasSound(QString &key)
{
    key = key.toLower();
    return sounds.contains(key);
}

int ResourceManager::imageReferences(const QString &key) const
{
    const ResourceManagerItem *entry = images.value(key);
    return entry ? entry->references : 0;
}

int ResourceManager::soundReferences(const QString &key) const
{
    const ResourceManagerSItem *entry = sounds.value(key);
    return entry ? entry->references : 0;
}
