#ifndef KELVANE_IOBJECTCREATOR_H
#define KELVANE_IOBJECTCREATOR_H

#include <QString>

class KlObject;

// A provider's factory of further object kinds, registered under an element
// name with IApplication::AddObjectCreator. The reader calls it on the GUI
// thread for each such element; it returns a new KlObject subclass (or null
// to skip the element), which the engine then owns and deletes. The creator
// itself stays the provider's and must outlive its registration.
class IObjectCreator
{
public:
    virtual KlObject *create(QString elementName) = 0;

protected:
    ~IObjectCreator() = default;
};

#endif
