/*
 * Turns a param's values into a new LinearTransformationItem that the caller owns, copying only
 * the groups switched on.
 */
#include "TransformationParam.h"

#include "LinearTransformationItem.h"

// The parent passed in is ignored, so no parent deletes the param.
TransformationParam::TransformationParam(QObject *)
    : QObject(nullptr)
{
}

LinearTransformationItem *TransformationParam::getItem()
{
    auto *frame = new LinearTransformationItem;
    if (rotate) {
        frame->rotate = true;
        frame->angle = angle;
    }
    if (scale) {
        frame->scale = true;
        frame->xscale = xscale;
        frame->yscale = yscale;
    }
    if (translate) {
        frame->translate = true;
        frame->x = float(x);
        frame->y = float(y);
    }
    if (shear) {
        frame->shear = true;
        frame->vshear = vshear;
        frame->hshear = hshear;
    }
    frame->fixedMode = fixedMode;
    // An axis at 0, 0 counts as none.
    frame->hasAxis = axisX != 0 || axisY != 0;
    frame->axisX = float(axisX);
    frame->axisY = float(axisY);
    return frame;
}
