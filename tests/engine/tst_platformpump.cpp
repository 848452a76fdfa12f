/*
 * Posts a window message and starts a timer, then lets the QTRY_ macros spin Qt's event loop until
 * the callbacks have run. The callbacks are plain functions, so they leave their results in the
 * file-level received and ticks.
 */
#include <DeviceShell.h>
#include <RenderEngine.h>
#include <WinBase.h>
#include <WinUser.h>

#include <QtTest>

namespace {

QList<MSG> received;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages below WM_USER, such as those sent on creation, are left out so that the count of 1
    // below holds.
    if (message >= WM_USER)
        received << MSG{window, message, wParam, lParam, 0, {0, 0}, GetMessageSender()};
    return DefWindowProcW(window, message, wParam, lParam);
}

int ticks = 0;

void countTick(HWND, UINT, UINT, DWORD)
{
    ++ticks;
}

} // namespace

// The layer's windows and timers run from Qt's event loop in a Qt process.
class tst_PlatformPump : public QObject
{
    Q_OBJECT

private slots:
    void windowProcedureRunsFromTheQtLoop()
    {
        RenderEngine engine; // the core library installs the pump
        QVERIFY(DeviceShell::createScreen(480, 640));
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.lpszClassName = u"KL_SENSOR_WND";
        QVERIFY(RegisterClassW(&windowClass));
        const HWND window = CreateWindowExW(0, u"KL_SENSOR_WND", nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr);
        QVERIFY(window);
        QVERIFY(PostMessageW(window, WM_USER + 1, 0x12, 1));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0].wParam, WPARAM(0x12));
        QCOMPARE(received[0].lParam, LPARAM(1));
        DestroyWindow(window);
    }

    void windowlessTimerRunsOnQtTimers()
    {
        ticks = 0;
        const UINT id = SetTimer(0, 0, 20, countTick);
        QVERIFY(id);
        QTRY_VERIFY(ticks >= 3);
        QVERIFY(KillTimer(0, id));
        const int stopped = ticks;
        // 100 ms covers five periods of 20 ms, so a timer still running would change the count.
        QTest::qWait(100);
        QCOMPARE(ticks, stopped);
        // A second kill reports failure because the id is gone.
        QVERIFY(!KillTimer(0, id));
    }
};

QTEST_MAIN(tst_PlatformPump)
#include "tst_platformpump.moc"
