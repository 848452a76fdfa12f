#include "RenderEngine.h"

#include "KlObject.h"
#include "WidgetScriptClass.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

// Object registry and script binding.

namespace {

// Siblings may share an id, so a name is only taken away from the object
// that it still holds. True when it held it.
bool removeNameOf(QScriptValue holder, KlObject *object)
{
    const QScriptValue value = holder.property(object->id);
    if (!value.isObject() || !value.strictlyEquals(object->scriptHandle()))
        return false;
    holder.setProperty(object->id, QScriptValue());
    return true;
}

void removeEntryOf(QHash<QString, KlObject *> &table, const QString &key, KlObject *object)
{
    const auto it = table.constFind(key);
    if (it != table.constEnd() && it.value() == object)
        table.remove(key);
}

bool isInSubtreeOf(KlObject *candidate, KlObject *top)
{
    for (KlObject *o = candidate; o; o = o->parent) {
        if (o == top)
            return true;
    }
    return false;
}

// "parent", "root" and "main" on the object's script value, for each link set.
void setLinkNames(const WidgetScriptClass &names, KlObject *object)
{
    QScriptValue handle = object->scriptHandle();
    if (object->parent)
        handle.setProperty(names.parentName(), object->parent->scriptHandle());
    if (object->root)
        handle.setProperty(names.rootName(), object->root->scriptHandle());
    if (object->main)
        handle.setProperty(names.mainName(), object->main->scriptHandle());
}

QString childPath(KlObject *parent, const QString &id)
{
    return parent ? parent->path + QLatin1Char('.') + id : id;
}

// Qt clips the updates of a clipping item's children to that item, also the
// one that clears the place a child comes from: an item moving under such a
// parent has the scene clear its present area itself.
void clearPlaceBeforeClippedMove(QGraphicsItem *item, QGraphicsItem *newParentItem)
{
    QGraphicsScene *scene = item->scene();
    if (!scene || !newParentItem
        || !((newParentItem->flags() & QGraphicsItem::ItemClipsChildrenToShape) || newParentItem->isClipped()))
        return;
    const QRectF area = item->sceneBoundingRect() | item->mapToScene(item->childrenBoundingRect()).boundingRect();
    // A null rectangle would update the whole scene.
    if (!area.isEmpty())
        scene->update(area);
}

} // namespace

void RenderEngine::InitalizeScripting(KlObject *object)
{
    if (!object)
        return;
    KlObject *parent = object->parent;
    QScriptValue holder = parent ? parent->scriptHandle() : scriptEngine.globalObject();

    // deleteLater stays hidden: a script must not delete an object behind
    // the registry's back.
    object->scriptObject = widgetClass->newObject(object, &object->scriptValue);
    holder.setProperty(object->id, object->scriptHandle());

    setLinkNames(*widgetClass, object);

    if (parent) {
        parent->children.prepend(object);
        parent->ChildInserted(object);
        // The parent may have replaced the object by its icon form, which
        // now holds the path.
        if (object->markedForDeletion())
            return;
        // The parent itself gained content, not only its own parent.
        parent->InvalidateSizeCache();
        parent->InvalidateParentSizeCache();
    }
    FileByPath(object);
}

void RenderEngine::UnInitalizeScripting(KlObject *object)
{
    if (!object)
        return;
    QScriptValue handle = object->scriptHandle();
    handle.setProperty(widgetClass->parentName(), QScriptValue());
    handle.setProperty(widgetClass->rootName(), QScriptValue());
    handle.setProperty(widgetClass->mainName(), QScriptValue());
    const QScriptValue holder = object->parent ? object->parent->scriptHandle() : scriptEngine.globalObject();
    if (removeNameOf(holder, object))
        NameSameIdSibling(holder, object->parent, object, object->path);
}

void RenderEngine::FileByPath(KlObject *object)
{
    auto entry = objectsByPath.find(object->path);
    if (entry == objectsByPath.end()) {
        objectsByPath.insert(object->path, object);
    } else if (entry.value() != object) {
        shadowedByPath.insert(object->path, entry.value());
        entry.value() = object;
    }
}

void RenderEngine::UnfileByPath(KlObject *object)
{
    const auto entry = objectsByPath.find(object->path);
    if (entry == objectsByPath.end())
        return;
    if (entry.value() != object) {
        if (!shadowedByPath.isEmpty())
            shadowedByPath.remove(object->path, object);
        return;
    }
    if (shadowedByPath.contains(object->path))
        entry.value() = shadowedByPath.take(object->path);
    else
        objectsByPath.erase(entry);
}

// The name an object left on its parent (or the global object) goes to the
// newest sibling still bound with the same id, if there is one.
void RenderEngine::NameSameIdSibling(QScriptValue holder, KlObject *parent, KlObject *leaving, const QString &path)
{
    const auto entry = objectsByPath.constFind(path);
    if (entry == objectsByPath.constEnd())
        return;
    QList<KlObject *> candidates{entry.value()};
    candidates += shadowedByPath.values(path);
    for (KlObject *candidate : qAsConst(candidates)) {
        if (candidate != leaving && candidate->parent == parent && candidate->id == leaving->id) {
            holder.setProperty(leaving->id, candidate->scriptHandle());
            return;
        }
    }
}

bool RenderEngine::IdIsValid(QString &id, KlObject *parent)
{
    // Only top-level ids must be unique, because topLevelObjects is keyed by id alone.
    return parent || !topLevelObjects.contains(id);
}

QString RenderEngine::GenerateId(KlObject *parent)
{
    QString prefix = QStringLiteral("KLO");
    for (;;) {
        for (int n = 0; n < 100; ++n) {
            const QString candidate = prefix + QString::number(n);
            const bool taken =
                parent ? FindChildIndex(parent, candidate) != -1 : topLevelObjects.contains(candidate);
            if (!taken)
                return candidate;
        }
        // When KLO0 to KLO99 are taken, the prefix grows to KLO0 and the next round tries KLO00 to
        // KLO099. The longer prefix keeps the rounds from repeating each other's candidates.
        prefix += QLatin1Char('0');
    }
}

KlObject *RenderEngine::FindObject(QString &path)
{
    return objectsByPath.value(path, nullptr);
}

KlObject *RenderEngine::FindObject(KlObject *from, QString &relativePath)
{
    if (!from)
        return nullptr;
    QString path = from->path + QLatin1Char('.') + relativePath;
    return FindObject(path);
}

int RenderEngine::FindChildIndex(KlObject *object, QString id)
{
    if (!object)
        return -1;
    // Children are prepended, so among siblings with the same id the one added last is found.
    for (int i = 0; i < object->children.size(); ++i) {
        if (object->children.at(i)->id == id)
            return i;
    }
    return -1;
}

KlObject *RenderEngine::FindChild(KlObject *object, QString id)
{
    const int index = FindChildIndex(object, id);
    return index < 0 ? nullptr : object->children.at(index);
}

void RenderEngine::Reparent(KlObject *object, KlObject *newParent)
{
    if (!object)
        return;
    // Moving an object into its own subtree would make the tree a cycle.
    if (isInSubtreeOf(newParent, object))
        return;

    KlObject *oldParent = object->parent;
    QScriptValue global = scriptEngine.globalObject();
    if (oldParent == newParent && oldParent)
        return;
    const QScriptValue oldHolder = oldParent ? oldParent->scriptHandle() : global;
    const bool heldName = removeNameOf(oldHolder, object);
    if (oldParent)
        object->scriptHandle().setProperty(widgetClass->parentName(), QScriptValue());
    if (object->root && object->root != object)
        object->scriptHandle().setProperty(widgetClass->rootName(), QScriptValue());
    if (object->main)
        object->scriptHandle().setProperty(widgetClass->mainName(), QScriptValue());

    if (!oldParent) {
        removeEntryOf(topLevelObjects, object->id, object);
    } else {
        // By pointer: a sibling with the same id must stay where it is.
        const int index = oldParent->children.indexOf(object);
        if (index >= 0) {
            oldParent->children.removeAt(index);
            oldParent->ChildRemoved(object);
            oldParent->InvalidateSizeCache();
        }
    }

    if (!newParent) {
        topLevelObjects.insert(object->id, object);
    } else {
        newParent->children.prepend(object);
        newParent->ChildInserted(object);
        // Replaced by its icon form, the object belongs nowhere any more.
        if (object->markedForDeletion()) {
            newParent->children.removeOne(object);
            return;
        }
        newParent->InvalidateSizeCache();
        newParent->InvalidateParentSizeCache();
    }

    object->parent = newParent;
    object->main = newParent ? newParent->main : object;
    KlObject *formerRoot = object->root;
    if (object->root != object)
        object->root = newParent ? newParent->root : object;

    const QString oldPath = object->path;
    UnfileByPath(object);
    if (heldName)
        NameSameIdSibling(oldHolder, oldParent, object, oldPath);
    object->path = childPath(newParent, object->id);
    FileByPath(object);

    if (QGraphicsItem *item = object->GetItem()) {
        QGraphicsItem *newParentItem = newParent ? newParent->GetItem() : nullptr;
        clearPlaceBeforeClippedMove(item, newParentItem);
        item->setParentItem(newParentItem);
        // An item that was under no item and in no scene (its parent had
        // none) would stay out of sight at the top level.
        if (!newParent && !item->scene())
            scene.addItem(item);
    }

    (newParent ? newParent->scriptHandle() : global).setProperty(object->id, object->scriptHandle());
    // An object that became its own root at top level points to itself, as
    // a bound file root does.
    setLinkNames(*widgetClass, object);

    const QList<KlObject *> children = object->children;
    for (KlObject *child : children)
        UpdateParents(child, object->root, object->main, formerRoot);

    object->emitParentChanged();
}

void RenderEngine::UpdateParents(KlObject *object, KlObject *root, KlObject *main, KlObject *formerRoot)
{
    if (object->root == formerRoot) {
        object->root = root;
        object->scriptHandle().setProperty(widgetClass->rootName(), root ? root->scriptHandle() : QScriptValue());
    }
    object->main = main;
    object->scriptHandle().setProperty(widgetClass->mainName(), main ? main->scriptHandle() : QScriptValue());

    UnfileByPath(object);
    object->path = childPath(object->parent, object->id);
    FileByPath(object);

    const QList<KlObject *> children = object->children;
    for (KlObject *child : children)
        UpdateParents(child, root, main, formerRoot);

    object->emitParentChanged();
}

void RenderEngine::BringToFront(KlObject *object)
{
    if (object)
        object->setZValue(NextHighestDepth(object));
}

float RenderEngine::NextHighestDepth(KlObject *object)
{
    if (!object)
        return -1.0f;
    float best = 0.0f;
    const QList<KlObject *> siblings = object->parent ? object->parent->children : topLevelObjects.values();
    for (KlObject *sibling : siblings) {
        // Leaving the object out keeps repeated calls from pushing it ever higher: with siblings
        // at 1.0 and 2.5 it gets 2.6 each time. Siblings at or below zero give 0.1.
        if (sibling == object)
            continue;
        const QGraphicsItem *item = sibling->GetItem();
        if (!item)
            continue;
        const float z = float(item->zValue());
        if (z > best)
            best = z;
    }
    return float(double(best) + 0.1);
}

void RenderEngine::raiseOnLoad(KlObject *object)
{
    if (!object)
        return;
    CallHandler(object, onLoadName, {});
    // The list is copied after the handler has run, so the loop includes children it added and
    // stays valid if later handlers change the list.
    const QList<KlObject *> children = object->children;
    for (KlObject *child : children)
        raiseOnLoad(child);
}

void RenderEngine::bringToFront(QScriptValue o)
{
    BringToFront(KlObject::fromScriptValue(o));
}

qreal RenderEngine::nextHighestDepth(QScriptValue o)
{
    KlObject *object = KlObject::fromScriptValue(o);
    // -1.0 tells a script that the value is no object of the engine; a real result is positive.
    return object ? NextHighestDepth(object) : -1.0;
}
