/*
 * Maps an element name to a new object and, for the built-in kinds, to the attribute names that
 * kind reads. One table serves both lookups, so a new kind needs a single row. Names are compared
 * exactly, case included.
 */
#include "KlObjectFactory.h"

#include "IObjectCreator.h"
#include "KindAttributeNames.h"
#include "KlAnimation.h"
#include "KlGroup.h"
#include "KlImage.h"
#include "KlLayoutGroup.h"
#include "KlMaskGroup.h"
#include "KlShape.h"
#include "KlSpinGroup.h"
#include "KlText.h"

namespace {

template <typename Kind>
KlObject *make(RenderEngine *engine)
{
    return new Kind(engine);
}

// A row holds only a literal and two function addresses, so the table is ready before any start-up
// code runs; the name sets are built at their first use.
struct BuiltInKind {
    const char *element;
    KlObject *(*create)(RenderEngine *);
    const QSet<QString> &(*attributeNames)();
};

// In the order the names are tested; no creator can take one of them.
const BuiltInKind kBuiltInKinds[] = {
    {"Image", &make<KlImage>, &KindAttributeNames::image},
    {"Group", &make<KlGroup>, &KindAttributeNames::group},
    {"Text", &make<KlText>, &KindAttributeNames::text},
    {"Animation", &make<KlAnimation>, &KindAttributeNames::animation},
    {"Shape", &make<KlShape>, &KindAttributeNames::shape},
    {"Mask", &make<KlMaskGroup>, &KindAttributeNames::mask},
    {"LayoutGroup", &make<KlLayoutGroup>, &KindAttributeNames::layoutGroup},
    {"SpinGroup", &make<KlSpinGroup>, &KindAttributeNames::spinGroup},
};

const BuiltInKind *builtInKind(const QString &elementName)
{
    for (const BuiltInKind &kind : kBuiltInKinds) {
        if (elementName == QLatin1String(kind.element))
            return &kind;
    }
    return nullptr;
}

} // namespace

QHash<QString, IObjectCreator *> KlObjectFactory::creators;

KlObject *KlObjectFactory::Create(QString elementName, RenderEngine *engine)
{
    if (const BuiltInKind *kind = builtInKind(elementName))
        return kind->create(engine);
    // value() gives null for a name nobody registered, and the caller then gets null for an
    // unknown element.
    if (IObjectCreator *creator = creators.value(elementName))
        return creator->create(elementName);
    return nullptr;
}

const QSet<QString> *KindAttributeNames::ofElement(const QString &elementName)
{
    const BuiltInKind *kind = builtInKind(elementName);
    // Null means the name is not built in, so the names its kind reads cannot be told.
    return kind ? &kind->attributeNames() : nullptr;
}
