#include "KlObjectTransformation.h"

KlObjectTransformation::KlObjectTransformation()
    : QObject(nullptr)
    , repaintEachFrame(false)
{
    // Script handlers of `finished` and `transformFinished` receive
    // undefined unless the pointer type is known; registered once.
    static const int metaType = qRegisterMetaType<KlObjectTransformation *>("KlObjectTransformation*");
    Q_UNUSED(metaType);
}

KlObjectTransformation::~KlObjectTransformation() = default;

KlObjectTransformation::AffectedProperties KlObjectTransformation::getAffected()
{
    return KlObjectTransformation::AffectedProperties(0);
}
