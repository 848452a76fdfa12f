/*
 * Keeps script callbacks per event name and object, and runs them when the event is raised. Each
 * record is filed twice: eventRegistry leads from event name and object to the record and carries
 * its ownership, while the object's own eventHandlers table lists the same pointers by name so
 * that they can be found when the object goes away. Registering and dropping must therefore change
 * both tables together. Raising works from a snapshot, because callbacks may change the tables
 * while it runs.
 */
#include "RenderEngine.h"

#include "EventHandlerItem.h"
#include "KlObject.h"

namespace {

quint64 nextHandlerSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

} // namespace

void RenderEngine::registerEventHandler(QScriptValue klObject, QScriptValue function, QString evtName)
{
    if (!klObject.isValid() || !function.isValid())
        return;
    KlObject *object = KlObject::fromScriptValue(klObject);
    if (!object || object->markedForDeletion())
        return;

    auto *handler = new EventHandlerItem;
    handler->object = object;
    handler->function = function;
    handler->eventName = evtName;
    handler->serial = nextHandlerSerial();

    QHash<KlObject *, EventHandlerItem *> *handlers = eventRegistry.value(evtName);
    if (!handlers) {
        handlers = new QHash<KlObject *, EventHandlerItem *>();
        eventRegistry.insert(evtName, handlers);
    }
    // An object has one record per event, so registering again replaces the old one. The old
    // record is freed here, and until the inserts below the tables still hold its dangling
    // pointer. For a new object value() gives null, and deleting that does nothing.
    delete handlers->value(object);
    handlers->insert(object, handler);

    if (!object->eventHandlers)
        object->eventHandlers = new QHash<QString, EventHandlerItem *>();
    object->eventHandlers->insert(evtName, handler);
}

void RenderEngine::unregisterEventHandler(QScriptValue klObject, QString evtName)
{
    KlObject *object = KlObject::fromScriptValue(klObject);
    if (!object)
        return;
    QHash<KlObject *, EventHandlerItem *> *handlers = eventRegistry.value(evtName);
    if (!handlers)
        return;
    if (EventHandlerItem *handler = handlers->take(object)) {
        delete handler;
        // An event name without records keeps no inner table, which lets RaiseEvent stop at its
        // first lookup.
        if (handlers->isEmpty()) {
            eventRegistry.remove(evtName);
            delete handlers;
        }
    }
    if (object->eventHandlers)
        object->eventHandlers->remove(evtName);
}

void RenderEngine::RaiseEvent(QString &eventName, QList<QScriptValue> arguments)
{
    const QHash<KlObject *, EventHandlerItem *> *handlers = eventRegistry.value(eventName);
    if (!handlers)
        return;

    struct Entry {
        KlObject *key;
        EventHandlerItem *handler;
        // Copied because the record may be freed before its turn and must not be read through the
        // snapshot.
        quint64 serial;
    };
    QVector<Entry> snapshot;
    snapshot.reserve(handlers->size());
    for (auto it = handlers->cbegin(); it != handlers->cend(); ++it)
        snapshot.append({it.key(), it.value(), it.value()->serial});

    for (const Entry &entry : qAsConst(snapshot)) {
        // Handlers may unregister, replace or remove others: run only records
        // that are still filed, and never a newer one at a reused address.
        handlers = eventRegistry.value(eventName);
        EventHandlerItem *handler = handlers ? handlers->value(entry.key) : nullptr;
        // If a callback drops record 6 and registers the same object again, the new record may get
        // the old address but carries serial 7, so it waits for the next raise.
        if (!handler || handler != entry.handler || handler->serial != entry.serial)
            continue;
        KlObject *object = handler->object;
        if (!object || object->markedForDeletion())
            continue;
        // The object is alive and filed: only the function is left to check.
        const QScriptValue function = handler->function;
        // The callback may unregister itself and free its record, so the call uses the copied
        // function.
        CallFunctionOfLive(object->scriptHandle(), function, arguments);
    }
}

void RenderEngine::DropEventHandlers(KlObject *object)
{
    if (!object || !object->eventHandlers)
        return;
    for (auto it = object->eventHandlers->cbegin(); it != object->eventHandlers->cend(); ++it) {
        QHash<KlObject *, EventHandlerItem *> *handlers = eventRegistry.value(it.key());
        if (!handlers || handlers->value(object) != it.value())
            continue;
        handlers->remove(object);
        delete it.value();
        if (handlers->isEmpty()) {
            eventRegistry.remove(it.key());
            delete handlers;
        }
    }
    delete object->eventHandlers;
    object->eventHandlers = nullptr;
}

void RenderEngine::DropAllEventHandlers()
{
    for (QHash<KlObject *, EventHandlerItem *> *handlers : qAsConst(eventRegistry)) {
        for (EventHandlerItem *handler : qAsConst(*handlers)) {
            KlObject *object = handler->object;
            if (object && object->eventHandlers) {
                object->eventHandlers->remove(handler->eventName);
                // An object that outlives the engine must find nothing to give back.
                if (object->eventHandlers->isEmpty()) {
                    delete object->eventHandlers;
                    object->eventHandlers = nullptr;
                }
            }
            delete handler;
        }
        delete handlers;
    }
    // The inner tables are freed by now, so their pointers must leave the registry before the next
    // lookup.
    eventRegistry.clear();
}
