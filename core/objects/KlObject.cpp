/*
 * Holds the behaviour common to the objects of the tree: default state, release of what an object
 * owns, empty hooks for the concrete kinds, lookup by id, script access and signal emitters. An
 * object starts detached, gets its id, path and eventItem from ItemXMLParse, and leaves through
 * scheduleForRemoval, which marks it at once and deletes it later. Sounds and images are
 * references held by the engine's resource manager, so the destructor hands them back while the
 * engine still exists.
 */
#include "KlObject.h"

#include "RenderEngine.h"
#include "Sound.h"
#include "WidgetScriptClass.h"

#include <QCoreApplication>
#include <QTranslator>

#include <climits>

// The QObject parent is null even though an engine is passed in, so the engine does not delete the
// object through QObject ownership. The drag and gesture values set here are the ones that stay in
// force when the XML has no matching attribute.
KlObject::KlObject(RenderEngine *engine)
    : QObject(nullptr)
    , id(QStringLiteral("No Id"))
    , dragTarget(nullptr)
    , dragFlags(0)
    , root(nullptr)
    , main(nullptr)
    , parent(nullptr)
    , engine(engine)
    , userData(nullptr)
    , acceptsDrop(false)
    , toFrontOnDrag(true)
    , invokeDropFailed(true)
    , sizeCacheValid(false)
    , contentRect(0, 0, 1, 1)
    , iconizeDrops(false)
    , deIconizeDrops(false)
    , isIconized(false)
    , reparentOnDrag(false)
    , item(nullptr)
    , eventItem(nullptr)
    , ignoresDragLock(false)
    , clipsContent(false)
    , gestureOnWidth(0)
    , gestureOnHeight(0)
    , deletionMarked(false)
    , rotationAngle(0)
    , xScaleFactor(1.0f)
    , yScaleFactor(1.0f)
    , hShearFactor(0)
    , vShearFactor(0)
    , elasticThreshold(0)
    , dragBoundingMode(0)
    , maxKineticVelocity(40)
    , reparentOnDrop(false)
    , checksGestures(false)
    , dropBringToFront(true)
    , eventHandlers(nullptr)
    , translators(nullptr)
    , resources(nullptr)
    , lastResourceHandle(0)
{
    // Script handlers of signals that carry objects receive undefined
    // unless the pointer type is known; registered once, not per object.
    static const int metaType = qRegisterMetaType<KlObject *>("KlObject*");
    Q_UNUSED(metaType);
}

KlObject::~KlObject()
{
    WidgetScriptClass::forget(scriptObject, this);
    if (translators) {
        // Each translator is uninstalled before its deletion, so that the application is not left
        // with a pointer to it.
        for (QTranslator *translator : qAsConst(*translators)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        delete translators;
        translators = nullptr;
    }
    if (resources) {
        for (KlObjectResource *resource : qAsConst(*resources)) {
            // The references can be returned only while the engine exists; the records are this
            // object's own and are deleted either way.
            if (engine) {
                if (resource->kind == KlObjectResource::Image)
                    engine->resourceManager.RemoveImage(resource->path);
                else
                    engine->resourceManager.RemoveSound(resource->path);
            }
            delete resource;
        }
        delete resources;
        resources = nullptr;
    }
    // Gives back the reference taken when the "ClickSound" attribute was read.
    if (!clickSound.isEmpty() && engine)
        engine->resourceManager.RemoveSound(clickSound);
    // Deleted without a Remove: its handler records are still filed with the engine.
    if (eventHandlers && engine)
        engine->DropEventHandlers(this);
}

QGraphicsItem *KlObject::GetItem()
{
    return nullptr;
}

void KlObject::ChildRemoved(KlObject *)
{
}

void KlObject::ChildInserted(KlObject *)
{
}

// ItemXMLParse calls this once id, path and drag flags are final but before it applies position,
// scale and opacity. A kind that creates its item here therefore has the placement applied to it
// afterwards.
void KlObject::BeginLoadFromXML(const QXmlAttributes &)
{
}

bool KlObject::endElement(const QString &)
{
    return false;
}

bool KlObject::startElement(const QString &, const QXmlAttributes &)
{
    return false;
}

// Deletion waits for the event loop, so code further up the call stack can still use the object.
// During that time markedForDeletion is what tells it apart from a live one.
void KlObject::scheduleForRemoval()
{
    // A callback during the removal may have started one anew.
    dropTransformation();
    deletionMarked = true;
    deleteLater();
}

void KlObject::dragStarted(QPointF)
{
}

void KlObject::onDrag()
{
}

QString KlObject::getId()
{
    return id;
}

QString KlObject::getPath()
{
    return path;
}

bool KlObject::markedForDeletion()
{
    return deletionMarked;
}

bool KlObject::ignoreDragLock()
{
    return ignoresDragLock;
}

// Looks at direct children only and returns the first match, or null. The id is not modified
// although it is taken by non-const reference.
KlObject *KlObject::getChild(QString &childId)
{
    for (KlObject *child : qAsConst(children)) {
        if (child->id == childId)
            return child;
    }
    return nullptr;
}

QScriptValue KlObject::scriptThis()
{
    return scriptHandle();
}

void KlObject::SetProperty(QString &name, QScriptValue &value)
{
    // A property that already exists keeps its flags; only its value changes.
    scriptHandle().setProperty(name, value, QScriptValue::KeepExistingFlags);
}

// Gives null both for a value that wraps no QObject and for one that wraps a QObject of another
// class.
KlObject *KlObject::fromScriptValue(const QScriptValue &value)
{
    const QScriptValue wrapper = WidgetScriptClass::toPluginForm(value);
    return wrapper.isQObject() ? qobject_cast<KlObject *>(wrapper.toQObject()) : nullptr;
}

void KlObject::emitParentChanged()
{
    emit parentChanged(this);
}

// Accepts null. The result is also null until ItemXMLParse has reached its end, where eventItem is
// set.
KlGraphicEventObjectBase *KlObject::getKlITM(KlObject *o)
{
    return o ? o->eventItem : nullptr;
}

void KlObject::emitDragged()
{
    emit dragged(this);
}

void KlObject::emitDrag()
{
    emit dragging(this);
}

void KlObject::emitDragFailed(QPointF &pos, KlObject *best)
{
    emit dragFailed(this, pos, best);
}

// Handles are plain ints that scripts keep; an entry's address would not fit
// on a 64-bit machine, so they come from a counter that skips live handles.
int KlObject::newResourceHandle()
{
    do {
        // The limit is tested before the increment because a signed overflow would be undefined.
        // After INT_MAX the counter goes on at 1, so 0 is never handed out; if 1 is still in use,
        // the loop moves on to 2.
        lastResourceHandle = lastResourceHandle == INT_MAX ? 1 : lastResourceHandle + 1;
    } while (resources && resources->contains(lastResourceHandle));
    return lastResourceHandle;
}
