#ifndef IOBJECTCREATOR_H
#define IOBJECTCREATOR_H

#include <QString>

class KlObject;

// A provider's factory of further object kinds, registered under an element name.
class IObjectCreator
{
public:
    virtual KlObject *create(QString elementName) = 0;

protected:
    ~IObjectCreator() = default;
};

#endif
