#ifndef KELVANE_WAITUNTIL_H
#define KELVANE_WAITUNTIL_H

#include <QElapsedTimer>
#include <QTest>

// Runs the event loop until the condition holds; false when it does not in time.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 30000, int stepMs = 50)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(stepMs);
    }
    return true;
}

#endif
