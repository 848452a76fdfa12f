#ifndef KELVANE_EVENTHANDLERITEM_H
#define KELVANE_EVENTHANDLERITEM_H

#include "KlObject.h"

#include <QPointer>
#include <QScriptValue>
#include <QString>

// One script handler of a named event, registered for one widget object.
class EventHandlerItem
{
public:
    QPointer<KlObject> object;
    QScriptValue function;
    QString eventName;
    // Tells a record apart from a later one that happens to reuse its address.
    quint64 serial = 0;
};

#endif
