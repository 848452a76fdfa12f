#include <TimerBackend.h>

#include <QCoreApplication>
#include <QHash>
#include <QTimer>

// Runs the layer's window-less timers (SetTimer) as precise Qt timers on the
// thread that starts them, since a Qt thread runs no message loop of the layer.

namespace {

QHash<UINT, QTimer *> &threadTimers()
{
    thread_local QHash<UINT, QTimer *> timers;
    return timers;
}

void startTimer(UINT id, UINT ms)
{
    auto *timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(int(ms));
    QObject::connect(timer, &QTimer::timeout, [id] { TimerBackend::fire(id); });
    threadTimers().insert(id, timer);
    timer->start();
}

void stopTimer(UINT id)
{
    // The timer may be stopped from its own timeout.
    if (QTimer *timer = threadTimers().take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

void installQtTimers()
{
    static const TimerBackend::Operations operations = {startTimer, stopTimer};
    TimerBackend::install(&operations);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installQtTimers)
