/*
 * Ends drags, receives dropped objects, swaps an object between its full and iconized form, and
 * keeps its images and sounds. A drop leads from ObjectDropped through Iconize or the engine's
 * Reparent to placing the object and emitting the signal. Iconize replaces the object by another
 * one loaded from iconizeObjectFile, so callers must continue with the returned pointer. Resources
 * are entries in a hash created on first use, and each entry stands for one reference in the
 * engine's resource cache.
 */
#include "KlObject.h"

#include "KlGraphicEventObjectBase.h"
#include "RenderEngine.h"
#include "Sound.h"

#include <QGraphicsItem>

// Drop targets, iconizing and object resources.

namespace {

KlGraphicEventObjectBase *eventHalfOf(QGraphicsItem *item)
{
    return dynamic_cast<KlGraphicEventObjectBase *>(item);
}

} // namespace

// With emitFailed set, a drag that was running is reported as failed both before and after the
// source's DropFailed. Nothing is reported when no drag was running.
void KlObject::stopDrag(bool emitFailed)
{
    KlGraphicEventObjectBase *events = eventHalfOf(item);
    if (!events)
        return;
    // Read before EndDrag, so that it describes the drag being ended.
    const bool running = events->dragState != 0;
    events->EndDrag();
    if (!running || !emitFailed)
        return;
    QPointF position = item->pos();
    emitDragFailed(position, nullptr);
    // Without its source there is no one to take the object back.
    KlObject *source = events->dragSource;
    if (source && !source->markedForDeletion())
        source->DropFailed(this);
    // Read again because the source's DropFailed may have moved the object.
    position = item->pos();
    emitDragFailed(position, nullptr);
}

void KlObject::stopDrag()
{
    stopDrag(false);
}

// A substring test, not a comparison of whole words: the key "card" fits the list "redcard". The
// acceptsDrop flag is not consulted here.
bool KlObject::AcceptsDrop(KlObject *o)
{
    return o && droppableItems.contains(o->dropKey);
}

void KlObject::ObjectDropped(KlObject *o, QPointF pos)
{
    if (!o || !engine)
        return;
    // Only the first matching flag acts: de-iconizing goes before iconizing, and both go before
    // plain reparenting. Iconize also moves the object to this parent when its form need not
    // change.
    if (deIconizeDrops)
        o = o->Iconize(false, this);
    else if (iconizeDrops)
        o = o->Iconize(true, this);
    else if (reparentOnDrop)
        engine->Reparent(o, this);
    // The other form did not load (or went again at once): nothing to place.
    if (!o || o->markedForDeletion())
        return;
    // Puts the middle of the content on the drop point. Dropped at x = 100.7 with content 40 wide
    // starting at 0, the object goes to 100 - 20 = 80.
    o->setPos(int(float(pos.x())) - o->cmiddleX(), int(float(pos.y())) - o->cmiddleY());
    if (dropBringToFront)
        engine->BringToFront(o);
    emit dropped(o, pos);
}

QGraphicsItem *KlObject::DropTragetItem()
{
    return GetItem();
}

// The default takes no action; stopDrag ignores the result.
bool KlObject::DropFailed(KlObject *)
{
    return true;
}

// Returns the object that now stands for this one. That is this object itself when it already has
// the wanted form or names no other file, and null when there is no engine or the other form does
// not load.
KlObject *KlObject::Iconize(bool toIcon, KlObject *newParent)
{
    if (!engine)
        return nullptr;
    if (toIcon == isIconized || iconizeObjectFile.isEmpty()) {
        if (newParent && newParent != parent)
            engine->Reparent(this, newParent);
        return this;
    }

    void *newUserData = nullptr;
    bool raise = true;
    QString newId;
    KlObject *newObject = nullptr;
    // Handlers answer through the pointers: they can supply user data, the raise flag, a new id or
    // a finished object. The answers are used right after the emit, so handlers have to run
    // directly.
    emit iconizing(toIcon, this, &newUserData, &raise, &newId, &newObject);

    // Copied up front, so that nothing after Remove depends on these fields.
    RenderEngine *host = engine;
    const QString file = iconizeObjectFile;
    const QString ownId = id;
    // Without a new id the other form takes over the old one, so this object is removed before
    // Load. With a new id both can exist, and only a running drag is ended.
    if (newId.isEmpty()) {
        const QString onIconizing = QStringLiteral("onIconizing");
        if (scriptHandle().property(onIconizing).isFunction()) {
            QScriptValue argument = host->scriptEngine.newObject();
            argument.setProperty(QStringLiteral("item"), scriptHandle(), QScriptValue::KeepExistingFlags);
            host->CallFunction(this, onIconizing, {argument});
        }
        host->Remove(this, true);
        host->scriptEngine.collectGarbage();
    } else {
        stopDrag(true);
    }

    // An object supplied by a handler is moved to the parent instead of loading the file.
    if (newObject)
        host->Reparent(newObject, newParent);
    else
        newObject = host->Load(file, newParent, newId.isEmpty() ? ownId : newId, raise, newUserData);
    // The next Iconize compares against this flag to see whether there is anything to do.
    if (newObject)
        newObject->isIconized = toIcon;
    emit iconized(toIcon, newObject);
    return newObject;
}

// Does nothing for an item without an event half.
void KlObject::BeginDrag(KlObject *source, QPointF scenePos, bool moveToPointer, bool centerOnPointer, bool left,
                         bool right, TargetDragType type)
{
    if (KlGraphicEventObjectBase *events = eventHalfOf(item))
        events->BeginDrag(source, scenePos, moveToPointer, centerOnPointer, left, right, type);
}

float KlObject::getElasticThreshold()
{
    return float(elasticThreshold);
}

// The fraction is cut off: 7.9 is stored as 7.
void KlObject::setElasticThreshold(float t)
{
    elasticThreshold = int(t);
}

void KlObject::setDragBounds(QRect &r, BoundingRectMode mode)
{
    dragBounds = QRectF(r);
    dragBoundingMode = mode;
}

void KlObject::setDragBounds(QRect &r)
{
    dragBounds = QRectF(r);
}

bool KlObject::getIconized()
{
    return isIconized;
}

// The file names the other form, while the flag tells which form this object has now.
void KlObject::setIconizeObjectFile(QString fileName, bool iconized)
{
    iconizeObjectFile = fileName;
    isIconized = iconized;
}

void KlObject::createImageResource(QString path)
{
    if (!engine)
        return;
    // The cache lower-cases the key it is given; the entry keeps the path as the script gave it.
    QString key = path;
    engine->resourceManager.GetImage(key);
    if (!resources)
        resources = new QHash<int, KlObjectResource *>;
    // A repeated path gets its own entry and reference, so each creation needs its own removal.
    auto *resource = new KlObjectResource;
    resource->path = path;
    resource->kind = KlObjectResource::Image;
    resources->insert(newResourceHandle(), resource);
}

void KlObject::removeImageResource(QString path)
{
    if (!resources || !engine)
        return;
    // Removes one entry even if several share the path. The path is compared exactly, upper and
    // lower case included.
    for (auto it = resources->begin(); it != resources->end(); ++it) {
        KlObjectResource *resource = it.value();
        if (resource->kind != KlObjectResource::Image || resource->path != path)
            continue;
        resources->erase(it);
        engine->resourceManager.RemoveImage(path);
        delete resource;
        return;
    }
}

// Returns the handle for playSound and removeSoundResource, or 0 when there is no engine or the
// sound does not load.
int KlObject::createSoundResource(QString path)
{
    if (!engine)
        return 0;
    QString key = path;
    Sound *sound = engine->resourceManager.GetSound(key);
    // A file that does not load still leaves a null sound and a reference in the cache.
    if (!sound || sound->isNull()) {
        engine->resourceManager.RemoveSound(key);
        return 0;
    }
    if (!resources)
        resources = new QHash<int, KlObjectResource *>;
    auto *resource = new KlObjectResource;
    resource->path = path;
    resource->kind = KlObjectResource::SoundResource;
    resource->sound = sound;
    const int handle = newResourceHandle();
    resources->insert(handle, resource);
    return handle;
}

// The entry of a sound handle of this object; null for any other handle.
static KlObjectResource *soundEntry(QHash<int, KlObjectResource *> *resources, int resId)
{
    // Images and sounds share the hash, so the handle of an image must be turned away here.
    KlObjectResource *resource = resources ? resources->value(resId) : nullptr;
    return resource && resource->kind == KlObjectResource::SoundResource ? resource : nullptr;
}

void KlObject::playSound(int resId)
{
    KlObjectResource *resource = soundEntry(resources, resId);
    if (resource && resource->sound)
        resource->sound->playAsync();
}

void KlObject::removeSoundResource(int resId)
{
    KlObjectResource *resource = soundEntry(resources, resId);
    if (!resource || !engine)
        return;
    QString key = resource->path;
    engine->resourceManager.RemoveSound(key);
    resources->remove(resId);
    delete resource;
}
