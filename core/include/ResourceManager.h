#ifndef KELVANE_RESOURCEMANAGER_H
#define KELVANE_RESOURCEMANAGER_H

#include "KelvaneExport.h"

#include <WinDefs.h>

#include <QHash>
#include <QString>

class QPixmap;
class Sound;

class KELVANE_EXPORT ResourceManagerItem
{
public:
    QPixmap *pixmap = nullptr;
    int references = 0;
};

class KELVANE_EXPORT ResourceManagerSItem
{
public:
    Sound *sound = nullptr;
    int references = 0;
};

// Reference-counted caches of images and sounds, keyed by lower-cased path.
class KELVANE_EXPORT ResourceManager
{
public:
    ResourceManager();
    ~ResourceManager();

    // The tables hold raw pointers to their entries, so a copied manager would share entries and
    // counts with the first.
    ResourceManager(const ResourceManager &) = delete;
    ResourceManager &operator=(const ResourceManager &) = delete;

    QPixmap *GetImage(QString &key);
    void AddImage(QPixmap *pixmap, QString key);
    void AddImage(HBITMAP bitmap, QString key);
    void RemoveImage(QString &key);
    bool HasImage(QString &key);

    Sound *GetSound(QString &key);
    void AddSound(Sound *sound, QString key);
    void RemoveSound(QString &key);
    bool HasSound(QString &key);

    // Read-only views for the engine's owners and tests.
    QList<QString> imageKeys() const { return images.keys(); }
    // QHash returns keys in no fixed order, so callers must not rely on one.
    QList<QString> soundKeys() const { return sounds.keys(); }
    int imageReferences(const QString &key) const;
    int soundReferences(const QString &key) const;

private:
    QHash<QString, ResourceManagerItem *> images;
    QHash<QString, ResourceManagerSItem *> sounds;
};

#endif
