#ifndef KELVANE_CROSSTHREADWAIT_H
#define KELVANE_CROSSTHREADWAIT_H

#include <QScriptValue>

#include <functional>

// The hand-over between a thread waiting for a posted request and the GUI
// thread answering it. The result is stored before pending is cleared; both
// happen under one lock, so a caller that gives up can detach its frame from
// the event safely.
namespace CrossThreadWait {

void answer(QScriptValue *&result, bool *&pending, const QScriptValue &value);
void release(QScriptValue *&result, bool *&pending);

// Blocks until pending is cleared or giveUp() turns true; on giving up the
// event's pointers are cleared, so a late answer writes nowhere.
void wait(bool &pending, QScriptValue **eventResult, bool **eventPending, const std::function<bool()> &giveUp);

// Makes every waiter look at its give-up condition again.
void wakeAll();
}

#endif
