#include "KlObjectTransformation.h"

KlObjectTransformation::KlObjectTransformation()
    : QObject(nullptr)
    , repaintEachFrame(false)
{
}

KlObjectTransformation::~KlObjectTransformation() = default;

KlObjectTransformation::AffectedProperties KlObjectTransformation::getAffected()
{
    return KlObjectTransformation::AffectedProperties(0);
}
