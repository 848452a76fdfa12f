#include "RenderEngine.h"

#include "KlObject.h"
#include "Sensor.h"
#include "Vibrator.h"

#include <QFont>
#include <QGraphicsTextItem>

#include <optional>

namespace {

bool isAbsolutePath(const QString &path)
{
    return path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'));
}

QString resolvedFile(const QString &file)
{
    return isAbsolutePath(file) ? file : RenderEngine::AppPath + file;
}

bool isObjectFile(const QString &file)
{
    return file.endsWith(QLatin1String(".xml")) || file.endsWith(QLatin1String(".klo"));
}

// Clears a flag on every way out of a scope.
class ScopedFlag
{
public:
    explicit ScopedFlag(bool &flag)
        : flag(flag)
    {
        flag = true;
    }
    ~ScopedFlag() { flag = false; }

private:
    bool &flag;
};

// Qt's tree index scans a whole leaf for every item taken out of it, so
// removing many overlapping items one by one grows with the square of their
// number; the linear index removes each in constant time. A large removal
// runs under it and the tree is rebuilt once afterwards.
const int kBulkRemoval = 512;

bool hasAtLeast(const KlObject *object, int count, int &seen)
{
    if (++seen >= count)
        return true;
    for (const KlObject *child : object->children) {
        if (hasAtLeast(child, count, seen))
            return true;
    }
    return false;
}

class BulkSceneRemoval
{
public:
    BulkSceneRemoval(QGraphicsScene &scene, const KlObject *top)
        : scene(scene)
    {
        int seen = 0;
        active = scene.itemIndexMethod() == QGraphicsScene::BspTreeIndex && hasAtLeast(top, kBulkRemoval, seen);
        if (active) {
            depth = scene.bspTreeDepth();
            scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        }
    }
    ~BulkSceneRemoval()
    {
        if (!active)
            return;
        scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
        scene.setBspTreeDepth(depth);
    }

private:
    QGraphicsScene &scene;
    bool active = false;
    int depth = 0;
};

// Takes the object out of a table only where it is filed under that key, in one lookup.
void eraseIfFiled(QHash<QString, KlObject *> &table, const QString &key, const KlObject *object)
{
    const auto entry = table.find(key);
    if (entry != table.end() && entry.value() == object)
        table.erase(entry);
}

} // namespace

KlObject *RenderEngine::Load(QString file, KlObject *parent, QString id, bool raiseOnLoad, void *userData)
{
    // Whatever joined a parent on its way out, or the top level while
    // everything is unloaded, would escape its removal.
    if (unloading || (parent && RemovalBegun(parent)))
        return nullptr;
    if (id.isEmpty())
        id = GenerateId(parent);
    else if (!IdIsValid(id, parent))
        return nullptr;

    ScopedFlag loadingFlag(isLoading);
    getAppPath();
    KlObject *result = nullptr;
    const int arrow = file.indexOf(QLatin1String("->"));
    if (arrow >= 0) {
        QString fileName = resolvedFile(file.left(arrow));
        QString part = file.mid(arrow + 2);
        result = KlObject::LoadPartial(fileName, this, parent, id, part, raiseOnLoad, userData);
    } else if (isObjectFile(file)) {
        QString fileName = resolvedFile(file);
        result = KlObject::Load(fileName, this, parent, id, raiseOnLoad, userData);
    } else {
        QString fileName = resolvedFile(file);
        result = KlObject::LoadPicture(fileName, this, parent, id);
        if (parent)
            loosePictures.append(result);
    }

    // A script of the file removed the new object: there is nothing to file or hand out.
    if (result && RemovalBegun(result))
        return nullptr;
    if (!parent && result)
        topLevelObjects.insert(result->id, result);
    return result;
}

KlObject *RenderEngine::Load(QString file, QString id, bool raiseOnLoad, void *userData)
{
    return Load(file, nullptr, id, raiseOnLoad, userData);
}

QScriptValue RenderEngine::loadObject(QString fileName, QScriptValue parent, QString Id)
{
    KlObject *result = nullptr;
    KlObject *parentObject = KlObject::fromScriptValue(parent);
    if (parent.isNull())
        result = Load(fileName, Id, true, nullptr);
    else if (parentObject || parent.isQObject())
        result = Load(fileName, parentObject, Id, true, nullptr);
    else
        return QScriptValue(QScriptValue::NullValue);
    return result ? result->scriptHandle() : QScriptValue(QScriptValue::NullValue);
}

bool RenderEngine::RemovalBegun(KlObject *object) const
{
    return object->deletionMarked || beingRemoved.contains(object);
}

void RenderEngine::Remove(KlObject *object, bool callOnUnload)
{
    // An "onUnload" that removes its own object, or an ancestor that is
    // already on its way out, must not start the removal again.
    if (!object || RemovalBegun(object))
        return;
    // Only the outermost removal decides; nested ones run inside it.
    std::optional<BulkSceneRemoval> bulk;
    if (beingRemoved.isEmpty())
        bulk.emplace(scene, object);
    beingRemoved.insert(object);

    if (callOnUnload)
        CallHandler(object, onUnloadName, QList<QScriptValue>());
    object->stopDrag(false);
    object->stopTransformation();
    DropEventHandlers(object);

    const QList<KlObject *> children = object->children;
    for (KlObject *child : children)
        Remove(child, callOnUnload);
    if (!loosePictures.isEmpty())
        RemoveLoosePictures(object);

    if (KlObject *parent = object->parent) {
        if (parent->children.removeOne(object)) {
            parent->InvalidateParentSizeCache();
            parent->ChildRemoved(object);
        }
    } else {
        eraseIfFiled(topLevelObjects, object->id, object);
    }
    UnfileByPath(object);
    UnInitalizeScripting(object);

    beingRemoved.remove(object);
    object->scheduleForRemoval();
}

// What no table's top holds: the objects of a file without a Root (bound,
// but without parent) and pictures loaded under a parent.
void RenderEngine::RemoveUnfiledTops()
{
    for (;;) {
        QList<KlObject *> tops;
        for (KlObject *object : objectsByPath.values() + shadowedByPath.values()) {
            if (!object->parent && !RemovalBegun(object))
                tops.append(object);
        }
        if (tops.isEmpty())
            break;
        // Removing one may file a shadowed one with the same path.
        for (KlObject *object : qAsConst(tops))
            Remove(object, true);
    }
    RemoveLoosePictures(nullptr);
}

// Pictures loaded under a parent belong to it, though no child list holds
// them: they go with it (a null parent: all of them).
void RenderEngine::RemoveLoosePictures(KlObject *parent)
{
    const QList<QPointer<KlObject>> pictures = loosePictures;
    loosePictures.clear();
    for (KlObject *picture : pictures) {
        if (!picture || RemovalBegun(picture))
            continue;
        if (parent && picture->parent != parent)
            loosePictures.append(picture);
        else
            Remove(picture, false);
    }
}

void RenderEngine::ShowLoadError(const QString &fileName, const QString &message)
{
    // A file that fails again replaces its text, so repeated loads do not pile them up.
    delete loadErrors.take(fileName);
    loadErrors.insert(fileName, scene.addText(message, QFont()));
}

void RenderEngine::DropLoadErrors()
{
    qDeleteAll(loadErrors);
    loadErrors.clear();
}

void RenderEngine::unloadObject(QScriptValue obj)
{
    KlObject *object = KlObject::fromScriptValue(obj);
    if (!object && !obj.isQObject())
        return;
    Remove(object, true);
    scriptEngine.collectGarbage();
}

void RenderEngine::Unload()
{
    {
        ScopedFlag unloadingFlag(unloading);
        const QList<KlObject *> objects = topLevelObjects.values();
        for (KlObject *object : objects)
            Remove(object, true);
        RemoveUnfiledTops();
    }

    DropAllTimers();
    DropAllEventHandlers();
    DropLoadErrors();
    compiledScripts.clear();

    delete vibrator;
    vibrator = nullptr;
    delete sensor;
    sensor = nullptr;
    sensorUsers = 0;
    // With sounds off the preloaded references were given back already.
    if (soundsOn) {
        for (QString key : qAsConst(preloadedSounds))
            resourceManager.RemoveSound(key);
    }
}
