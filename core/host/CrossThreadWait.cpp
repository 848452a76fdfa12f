/*
 * Lets one thread sleep until another has answered its request or until it gives up. A single
 * mutex and condition serve all requests, so a wake-up reaches every waiter, and each one tests
 * its own pending flag to see whether it was meant.
 */
#include "CrossThreadWait.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

QWaitCondition &answered()
{
    static QWaitCondition condition;
    return condition;
}

} // namespace

namespace CrossThreadWait {

void answer(QScriptValue *&result, bool *&pending, const QScriptValue &value)
{
    QMutexLocker locker(&lock());
    if (!pending)
        return;
    if (result)
        *result = value;
    *pending = false;
    // With the event's pointers cleared, a second answer or a release for the same request returns
    // at the first test.
    result = nullptr;
    pending = nullptr;
    answered().wakeAll();
}

void release(QScriptValue *&result, bool *&pending)
{
    QMutexLocker locker(&lock());
    if (!pending)
        return;
    *pending = false;
    result = nullptr;
    pending = nullptr;
    answered().wakeAll();
}

void wait(bool &pending, QScriptValue **eventResult, bool **eventPending, const std::function<bool()> &giveUp)
{
    QMutexLocker locker(&lock());
    while (pending) {
        if (giveUp()) {
            *eventResult = nullptr;
            *eventPending = nullptr;
            return;
        }
        answered().wait(&lock());
    }
}

void wakeAll()
{
    QMutexLocker locker(&lock());
    answered().wakeAll();
}
}
