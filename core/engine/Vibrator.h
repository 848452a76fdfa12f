#ifndef KELVANE_VIBRATOR_H
#define KELVANE_VIBRATOR_H

#include <QEvent>
#include <QMutex>
#include <QObject>

// A vibration request handed over from another thread.
class VibrateEvent : public QEvent
{
public:
    explicit VibrateEvent(int ms);

    int ms;
};

// Drives the vibration motor, which the LED driver exposes as one of its LEDs.
class Vibrator : public QObject
{
public:
    Vibrator();
    ~Vibrator() override;

    void vibrate(int ms);

    static void timerCallback(unsigned int hwnd, unsigned int message, unsigned int id, unsigned int time);

protected:
    void customEvent(QEvent *event) override;

private:
    void setLed(int onOff);

    int ledIndex;
    unsigned int timerId;
    QMutex mutex;

    static Vibrator *instance;
};

#endif
