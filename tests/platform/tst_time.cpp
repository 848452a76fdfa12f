/*
 * Checks the tick count, Sleep and windowless timers of the platform layer, on a moved test clock
 * and on the real one. The first test moves the clock and compares the result with what a helper
 * process reads; cleanup() releases it after each test function, so the tests on real time start
 * from an unmoved clock. The timer test runs the message loop by hand while recordTick() notes the
 * id of each timer that fired.
 */
#include <TestClock.h>
#include <WinBase.h>
#include <WinUser.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

QList<UINT> ticks;

void recordTick(HWND, UINT message, UINT id, DWORD)
{
    if (message == WM_TIMER)
        ticks << id;
}

// Output that is no number gives 0, as toULong() does on failure.
DWORD helperTicks()
{
    QProcess helper;
    helper.start(QStringLiteral(PLATFORM_HELPER), {"ticks"});
    helper.waitForFinished(10000);
    return DWORD(helper.readAll().trimmed().toULong());
}

} // namespace

class tst_Time : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestClock::release(); }

    void movedClockIsSharedAndSleepAdvancesIt()
    {
        QVERIFY(!TestClock::isMoved());
        TestClock::advance(0);
        QVERIFY(TestClock::isMoved());
        const DWORD start = GetTickCount();
        QElapsedTimer real;
        real.start();
        Sleep(120000); // the Today item's longest wait runs in a moment
        // The unsigned difference stays right even when the tick count wraps between the two
        // readings.
        QCOMPARE(GetTickCount() - start, DWORD(120000));
        QVERIFY(real.elapsed() < 60000);
        TestClock::advance(500);
        QCOMPARE(GetTickCount() - start, DWORD(120500));
        QCOMPARE(helperTicks(), GetTickCount());
    }

    void realClockRunsAndSleeps()
    {
        const DWORD start = GetTickCount();
        QElapsedTimer real;
        real.start();
        Sleep(30);
        // One millisecond less than the sleep, as both clocks count whole milliseconds.
        QVERIFY(real.elapsed() >= 29);
        QVERIFY(GetTickCount() - start >= 29);
        QVERIFY(GetTickCount() - start < 60000);
    }

    void windowlessTimersRunInTheMessageLoop()
    {
        ticks.clear();
        const UINT first = SetTimer(0, 0, 10, recordTick);
        const UINT second = SetTimer(0, 0, 15, recordTick);
        QVERIFY(first && second && first != second);
        MSG message;
        // Both timers must fire repeatedly, so neither may starve the other.
        while (ticks.count(first) < 3 || ticks.count(second) < 2) {
            QVERIFY(GetMessageW(&message, 0, 0, 0));
            QCOMPARE(message.message, UINT(WM_TIMER));
            DispatchMessageW(&message);
        }
        QVERIFY(KillTimer(0, first));
        QVERIFY(!KillTimer(0, first));
        // Emptied after the kill: what is listed from here on fired in the next 100 ms, room for
        // about six periods of the second timer.
        ticks.clear();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 100) {
            if (PeekMessageW(&message, 0, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        }
        QVERIFY(!ticks.contains(first));
        QVERIFY(ticks.contains(second));
        KillTimer(0, second);
    }

    void quitEndsTheLoop()
    {
        PostQuitMessage(3);
        MSG message;
        QCOMPARE(GetMessageW(&message, 0, 0, 0), FALSE);
        QCOMPARE(message.wParam, WPARAM(3));
    }
};

QTEST_GUILESS_MAIN(tst_Time)
#include "tst_time.moc"
