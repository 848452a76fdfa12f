/*
 * Searches for a suitable LED, then switches it on for the requested time. Requests from other
 * threads are posted to the Vibrator's own thread, where short pulses block and longer ones end in
 * a timer callback. That callback is a plain function, so it finds its object through the static
 * instance.
 */
#include "Vibrator.h"

#include "RenderEngine.h"

#include <NLed.h>
#include <WinBase.h>

#include <QCoreApplication>
#include <QThread>

namespace {
// Kept in ledIndex when the search finds nothing: 667 is not below 666, so vibrate and the
// destructor leave the LEDs alone.
const int kNoLed = 667;
const int kFirstInvalidLed = 666;
} // namespace

Vibrator *Vibrator::instance = nullptr;

VibrateEvent::VibrateEvent(int ms)
    : QEvent(QEvent::Type(RenderEngine::VibrateEventType))
    , ms(ms)
{
}

Vibrator::Vibrator()
    : ledIndex(kNoLed)
    , timerId(0)
{
    instance = this;

    NLED_COUNT_INFO count = {0};
    if (!NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count))
        count.cLeds = 0;
    // The highest matching index wins: three LEDs are tried as 2, 1, 0.
    for (int index = int(count.cLeds) - 1; index >= 0; --index) {
        NLED_SUPPORTS_INFO supports = {};
        supports.LedNum = UINT(index);
        if (NLedGetDeviceInfo(NLED_SUPPORTS_INFO_ID, &supports) && supports.lCycleAdjust == -1) {
            ledIndex = index;
            break;
        }
    }
}

Vibrator::~Vibrator()
{
    if (timerId) {
        KillTimer(0, timerId);
        timerId = 0;
    }
    if (ledIndex < kFirstInvalidLed)
        setLed(0);
    if (instance == this)
        instance = nullptr;
}

void Vibrator::setLed(int onOff)
{
    NLED_SETTINGS_INFO settings = {};
    settings.LedNum = UINT(ledIndex);
    settings.OffOnBlink = onOff;
    NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings);
}

void Vibrator::vibrate(int ms)
{
    // A negative length (a negative default included) is no pulse, like 0:
    // it must never reach Sleep, which would block the GUI thread.
    if (ms <= 0)
        return;
    if (QThread::currentThread() != thread()) {
        // Returns through customEvent on this object's thread; Qt deletes the event after
        // delivery.
        QCoreApplication::postEvent(this, new VibrateEvent(ms));
        return;
    }
    if (ledIndex >= kFirstInvalidLed)
        return;

    QMutexLocker lock(&mutex);
    // Otherwise the timer of an earlier pulse would cut the new one short.
    if (timerId) {
        KillTimer(0, timerId);
        timerId = 0;
    }
    setLed(1);
    // 80 ms sleeps here with the mutex held; 250 ms returns at once and leaves switching off to
    // timerCallback.
    if (ms <= 100) {
        Sleep(DWORD(ms));
        setLed(0);
    } else {
        timerId = SetTimer(0, 0, UINT(ms), timerCallback);
    }
}

void Vibrator::timerCallback(unsigned int, unsigned int, unsigned int, unsigned int)
{
    Vibrator *self = instance;
    if (!self)
        return;
    QMutexLocker lock(&self->mutex);
    KillTimer(0, self->timerId);
    self->timerId = 0;
    self->setLed(0);
}

void Vibrator::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(RenderEngine::VibrateEventType))
        vibrate(static_cast<VibrateEvent *>(event)->ms);
}
