#include "KlSpinGroupItem.h"

#include "IntRange.h"
#include "KlObject.h"
#include "KlSpinGroup.h"

#include <cmath>

void KlSpinGroupItem::updatePosition()
{
    KlObject *o = object;
    if (!o || !group)
        return;
    const KlSpinGroup *g = group;
    const bool vertical = g->layout == 1;
    // Sine and cosine in the single precision of the device.
    const float sine = float(std::sin(double(angle)));
    const float cosine = float(std::cos(double(angle)));
    const int dy = int(double(g->radiusY) * double(sine));
    const int dx = int(double(g->radiusX) * double(cosine));

    // A ring without depth shows every child at full size.
    const int depthDivisor = vertical ? g->ringWidth : g->ringHeight;
    float s = 1.0f;
    if (depthDivisor != 0)
        s = vertical ? g->minScale + float(dx + g->radiusX) * g->scaleStep
                     : g->minScale + float(dy + g->radiusY) * g->scaleStep;
    o->scale(s, s);

    // Radii and centre of the lowest width put the sum below the int range.
    o->setPos(IntRange::clamp(qint64(dx) + g->centerX - o->cpwidth() / 2),
              IntRange::clamp(qint64(dy) + g->centerY - o->cpheight() / 2));
    o->setZValue(vertical ? o->x() : o->y());
}
