/*
 * Supplies loaders that ignore their arguments and return null, so calling one yields no object,
 * and an attribute parser with an empty body.
 */
#include "KlObject.h"

// Common object-file attributes and object loading.

KlObject *KlObject::Load(QString &, RenderEngine *, QString &, bool, void *)
{
    return nullptr;
}

KlObject *KlObject::Load(QString &, RenderEngine *, KlObject *, QString &, bool, void *)
{
    return nullptr;
}

KlObject *KlObject::LoadPartial(QString &, RenderEngine *, KlObject *, QString &, QString &, bool, void *)
{
    return nullptr;
}

void KlObject::ItemXMLParse(const QXmlAttributes &, KlObject *, bool, QString)
{
}
