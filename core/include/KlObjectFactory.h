#ifndef KELVANE_KLOBJECTFACTORY_H
#define KELVANE_KLOBJECTFACTORY_H

#include "KelvaneExport.h"

#include <QHash>
#include <QString>

class IObjectCreator;
class KlObject;
class RenderEngine;

// Turns an element name of an object file into a new widget object.
class KELVANE_EXPORT KlObjectFactory
{
public:
    static QHash<QString, IObjectCreator *> creators;

    static KlObject *Create(QString elementName, RenderEngine *engine);
};

#endif
