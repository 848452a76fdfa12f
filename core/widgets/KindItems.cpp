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
    // Under a parent object without an item the item stays out of the scene:
    // drawn at the scene's origin it would stand where nothing placed it.
    if (!object->parent && !item->scene())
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
