#ifndef KELVANE_RECTOBJECT_H
#define KELVANE_RECTOBJECT_H

#include "RenderEngineTestAccess.h"

#include <QGraphicsRectItem>
#include <QPen>

// A minimal widget kind for tests: its item is a borderless rectangle, built
// under the parent's item or, without parent, in the engine's scene. The
// scene owns the items, so the object leaves its item alone when deleted.
class RectObject : public KlObject
{
public:
    RectObject(RenderEngine *engine, const QString &objectId, const QRectF &rect, KlObject *parentObject = nullptr)
        : KlObject(engine)
    {
        id = objectId;
        parent = parentObject;
        auto *rectItem = new QGraphicsRectItem(rect, parentObject ? parentObject->GetItem() : nullptr);
        rectItem->setPen(Qt::NoPen);
        if (!parentObject || !parentObject->GetItem())
            engine->scene.addItem(rectItem);
        item = rectItem;
    }

    QGraphicsItem *GetItem() override { return item; }

    using KlObject::newResourceHandle;
    using KlObject::scheduleForRemoval;
};

// Builds a rectangle object the way loading leaves it: path, root and main
// set, bound into script and, at top level, filed by id.
inline RectObject *newBoundRect(RenderEngine &engine, const QString &id, const QRectF &rect,
                                KlObject *parent = nullptr)
{
    auto *object = new RectObject(&engine, id, rect, parent);
    object->path = parent ? parent->path + QLatin1Char('.') + id : id;
    object->root = parent ? parent->root : object;
    object->main = parent ? parent->main : object;
    RenderEngineTestAccess::InitalizeScripting(engine, object);
    if (!parent)
        RenderEngineTestAccess::topLevelObjects(engine).insert(id, object);
    return object;
}

#endif
