#ifndef KELVANE_KLSPINGROUPITEM_H
#define KELVANE_KLSPINGROUPITEM_H

#include "KelvaneExport.h"

#include <QPointer>

class KlObject;
class KlSpinGroup;

// One child on the ring of a spin group, created and deleted by the group.
// The child is guarded: a script may remove it while the group holds the record.
class KELVANE_EXPORT KlSpinGroupItem
{
public:
    // Places the child on the ellipse at `angle`, scaled by its depth and
    // stacked by it, nearer children above farther ones.
    void updatePosition();

    QPointer<KlObject> object;
    float angle = 0;
    KlSpinGroup *group = nullptr;
};

#endif
