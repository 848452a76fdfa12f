#ifndef KELVANE_SCRIPTTIMERITEM_H
#define KELVANE_SCRIPTTIMERITEM_H

#include <QScriptValue>

// One live script interval or timeout, filed under its Qt timer id.
class ScriptTimerItem
{
public:
    int timerId = 0;
    int delay = 0;
    QScriptValue expression;
    QScriptValue context;
    bool stopOnSuspend = false;
};

#endif
