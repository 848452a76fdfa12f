/*
 * Plain data without behaviour: the defaults spell an identity transform (angle, offset and shear
 * 0, scale 1), with the rotate, translate, scale and shear flags off.
 */
#ifndef KELVANE_LINEARTRANSFORMATIONITEM_H
#define KELVANE_LINEARTRANSFORMATIONITEM_H

#include "KelvaneExport.h"

// One key frame of a linear transformation.
class KELVANE_EXPORT LinearTransformationItem
{
public:
    float angle = 0;
    float x = 0;
    float y = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float hshear = 0;
    float vshear = 0;
    bool rotate = false;
    bool translate = false;
    bool scale = false;
    bool shear = false;
    bool hasAxis = false;
    float axisX = 0;
    float axisY = 0;
    int frame = 0;
    int fixedMode = 0;
};

#endif
