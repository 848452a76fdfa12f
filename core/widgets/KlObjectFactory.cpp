#include "KlObjectFactory.h"

#include "IObjectCreator.h"
#include "KlAnimation.h"
#include "KlGroup.h"
#include "KlImage.h"
#include "KlLayoutGroup.h"
#include "KlMaskGroup.h"
#include "KlShape.h"
#include "KlSpinGroup.h"
#include "KlText.h"

QHash<QString, IObjectCreator *> KlObjectFactory::creators;

KlObject *KlObjectFactory::Create(QString elementName, RenderEngine *engine)
{
    if (elementName == QLatin1String("Image"))
        return new KlImage(engine);
    if (elementName == QLatin1String("Group"))
        return new KlGroup(engine);
    if (elementName == QLatin1String("Text"))
        return new KlText(engine);
    if (elementName == QLatin1String("Animation"))
        return new KlAnimation(engine);
    if (elementName == QLatin1String("Shape"))
        return new KlShape(engine);
    if (elementName == QLatin1String("Mask"))
        return new KlMaskGroup(engine);
    if (elementName == QLatin1String("LayoutGroup"))
        return new KlLayoutGroup(engine);
    if (elementName == QLatin1String("SpinGroup"))
        return new KlSpinGroup(engine);
    if (IObjectCreator *creator = creators.value(elementName))
        return creator->create(elementName);
    return nullptr;
}
