/*
 * Ties a widget's graphics item to the item tree and the engine's scene. An item with a parent
 * item already shares its parent's scene, so place adds one that has neither.
 */
#include "KindItems.h"

#include "KlObject.h"
#include "RenderEngine.h"

#include <QGraphicsItem>

namespace KindItems {

QGraphicsItem *parentItemFor(KlObject *object)
{
    return object->parent ? object->parent->GetItem() : nullptr;
}

void place(KlObject *object, QGraphicsItem *item)
{
    if (!item->parentItem() && !item->scene())
        object->engine->scene.addItem(item);
}

void detach(KlObject *object, QGraphicsItem *item)
{
    if (!item)
        return;
    if (item->scene() && object->engine)
        object->engine->scene.removeItem(item);
    if (item->parentItem())
        item->setParentItem(nullptr);
}

} // namespace KindItems
