/*
 * Checks the vibrator by watching the brightness files of a test LED folder. Up to 100 ms the
 * caller is blocked for the pulse, a longer pulse is ended later from the event loop, and a length
 * of zero or less does nothing. The clock and the folder are reset before each test, which then
 * builds its own engine and write counter. Blocking is measured with GetTickCount on the test
 * clock, the longer pulses with real elapsed time.
 */
#include <RenderEngine.h>
#include <TestClock.h>
#include <WinBase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <memory>

#include "LedFolder.h"

namespace {

// The folder and the write counter are given the same names, so writes to LEDs other than the
// motor show up as well.
const QStringList kLeds = {"amber", "blue", "vibrator", "white"};

} // namespace

class tst_Vibrator : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestClock::release();
        makeLeds(kLeds);
    }
    void cleanup() { TestClock::release(); }

    // Short pulses block the caller for their length, on the moved clock.
    void shortPulseSleepsWithTheMotorOn_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("slept");
        // A length of -1 asks for the engine's haptic feedback time, which is 50 ms unless it has
        // been set.
        QTest::newRow("default") << -1 << 50;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("1") << 1 << 1;
    }
    void shortPulseSleepsWithTheMotorOn()
    {
        QFETCH(int, ms);
        QFETCH(int, slept);
        RenderEngine engine;
        LedWrites writes(kLeds);
        // Puts the test clock in charge without moving it, so the tick count grows by exactly what
        // vibrate sleeps.
        TestClock::advance(0);
        const DWORD before = GetTickCount();
        engine.vibrate(ms);
        QCOMPARE(int(GetTickCount() - before), slept);
        QCOMPARE(writes.count("vibrator"), 2); // on, then off
        QCOMPARE(brightness("vibrator"), QByteArray("0"));
        for (const char *other : {"amber", "blue", "white"})
            QCOMPARE(writes.count(other), 0);
    }

    void longPulseIsSwitchedOffByTheTimer()
    {
        RenderEngine engine;
        LedWrites writes(kLeds);
        TestClock::advance(0);
        const DWORD before = GetTickCount();
        QElapsedTimer elapsed;
        elapsed.start();
        // One millisecond past the longest blocking pulse tested above, so this takes the timer
        // path.
        engine.vibrate(101);
        QCOMPARE(GetTickCount(), before); // did not sleep
        QCOMPARE(brightness("vibrator"), QByteArray("1"));
        QTRY_COMPARE(brightness("vibrator"), QByteArray("0"));
        QVERIFY(elapsed.elapsed() >= 100);
        QCOMPARE(writes.count("vibrator"), 2);
    }

    void secondPulseExtendsTheFirst()
    {
        RenderEngine engine;
        LedWrites writes(kLeds);
        engine.vibrate(500);
        QTest::qWait(100);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        engine.vibrate(500);
        QCOMPARE(brightness("vibrator"), QByteArray("1"));
        QTRY_COMPARE_WITH_TIMEOUT(brightness("vibrator"), QByteArray("0"), 5000);
        // The first pulse alone would have ended about 400 ms after the second began, so 495
        // proves that its end was moved. The missing 5 ms leave room for timer rounding.
        QVERIFY(sinceSecond.elapsed() >= 495);
        QCOMPARE(writes.count("vibrator"), 3); // on, on again, off once
    }

    void engineEndingWithoutUnloadSwitchesTheMotorOff()
    {
        {
            // The inner scope destroys the engine long before the 5 s are over and without a call
            // to Unload, so the destructor has to switch the motor off.
            RenderEngine engine;
            engine.vibrate(5000);
            QCOMPARE(brightness("vibrator"), QByteArray("1"));
        }
        QCOMPARE(brightness("vibrator"), QByteArray("0"));
    }

    void nonPositiveLengthsDoNothing_data()
    {
        QTest::addColumn<int>("defaultMs");
        QTest::addColumn<int>("ms");
        QTest::newRow("zero") << 50 << 0;
        QTest::newRow("negative") << 50 << -200;
        // With -1 the default is used, so the last two rows test a default that is itself not
        // positive. The first two pass their own length beside a usable default.
        QTest::newRow("negative default") << -30 << -1;
        QTest::newRow("zero default") << 0 << -1;
    }
    void nonPositiveLengthsDoNothing()
    {
        QFETCH(int, defaultMs);
        QFETCH(int, ms);
        RenderEngine engine;
        engine.setHapticFeedbackTime(defaultMs);
        LedWrites writes(kLeds);
        QElapsedTimer elapsed;
        elapsed.start();
        engine.vibrate(ms);
        // Lets queued work run first, so a switch posted to the loop would be counted too.
        QCoreApplication::processEvents();
        QCOMPARE(writes.count("vibrator"), 0);
        QVERIFY(elapsed.elapsed() < 60000); // a negative Sleep would hang here
    }

    void machineWithoutMotorDoesNothing()
    {
        const QStringList leds = {"amber", "blue"};
        // Replaces the folder from init before the engine is built, so the engine never sees a
        // vibrator entry.
        makeLeds(leds);
        RenderEngine engine;
        LedWrites writes(leds);
        TestClock::advance(0);
        const DWORD before = GetTickCount();
        // 100 would take the blocking path and 300 the timer path; the 400 ms wait outlasts the
        // longer one.
        engine.vibrate(100);
        engine.vibrate(300);
        QTest::qWait(400);
        QCOMPARE(GetTickCount(), before);
        QCOMPARE(writes.count("amber") + writes.count("blue"), 0);
    }

    void workerRequestRunsOnTheGuiThread()
    {
        RenderEngine engine;
        LedWrites writes(kLeds);
        std::unique_ptr<QThread> worker(QThread::create([&engine] { engine.vibrate(60); }));
        worker->start();
        // The GUI thread blocks here without running events, so the worker's call has to return
        // without waiting for the pulse.
        QVERIFY(worker->wait(10000));
        QCOMPARE(writes.count("vibrator"), 0); // nothing until the GUI thread runs its events
        QTRY_COMPARE(writes.count("vibrator"), 2);
        QCOMPARE(brightness("vibrator"), QByteArray("0"));
    }
};

QTEST_MAIN(tst_Vibrator)
#include "tst_vibrator.moc"
