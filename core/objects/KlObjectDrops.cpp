#include "KlObject.h"

// Drop targets, iconizing and object resources.

void KlObject::stopDrag(bool)
{
}

void KlObject::stopDrag()
{
    stopDrag(false);
}

bool KlObject::AcceptsDrop(KlObject *)
{
    return false;
}

void KlObject::ObjectDropped(KlObject *, QPointF)
{
}

QGraphicsItem *KlObject::DropTragetItem()
{
    return GetItem();
}

bool KlObject::DropFailed(KlObject *)
{
    return true;
}

KlObject *KlObject::Iconize(bool, KlObject *)
{
    return nullptr;
}

void KlObject::BeginDrag(KlObject *, QPointF, bool, bool, bool, bool, TargetDragType)
{
}

float KlObject::getElasticThreshold()
{
    return float(elasticThreshold);
}

void KlObject::setElasticThreshold(float t)
{
    elasticThreshold = int(t);
}

void KlObject::setDragBounds(QRect &r, BoundingRectMode mode)
{
    dragBounds = QRectF(r);
    dragBoundingMode = mode;
}

void KlObject::setDragBounds(QRect &r)
{
    dragBounds = QRectF(r);
}

bool KlObject::getIconized()
{
    return isIconized;
}

void KlObject::setIconizeObjectFile(QString fileName, bool iconized)
{
    iconizeObjectFile = fileName;
    isIconized = iconized;
}

void KlObject::createImageResource(QString)
{
}

void KlObject::removeImageResource(QString)
{
}

int KlObject::createSoundResource(QString)
{
    return 0;
}

void KlObject::playSound(int)
{
}

void KlObject::removeSoundResource(int)
{
}
