#ifndef KINDITEMS_H
#define KINDITEMS_H

class KlObject;
class QGraphicsItem;

// The steps every widget kind takes with its own graphics item.
namespace KindItems {

// The item under which a kind builds its own: its parent object's item.
QGraphicsItem *parentItemFor(KlObject *object);
// Puts a new item of a top-level object into the engine's scene.
void place(KlObject *object, QGraphicsItem *item);
// Takes the item out of the scene and off its parent item at removal.
void detach(KlObject *object, QGraphicsItem *item);
}

#endif
