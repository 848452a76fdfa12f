/*
 * Checks that window messages and timer callbacks arrive while nothing but Qt's event loop runs.
 * initTestCase creates the screen and registers both window classes once, and the two tests with
 * windows depend on that. One test posts a message and waits until recordingProc has stored it in
 * a shared list. The next drives MessageRounds through posted messages or registry writes, and the
 * last counts timer callbacks in a shared counter.
 */
#include <DeviceShell.h>
#include <RenderEngine.h>
#include <ShellLib.h>
#include <WinBase.h>
#include <WinReg.h>
#include <WinUser.h>

#include <QEventLoop>
#include <QtTest>

#include "MessageRounds.h"

namespace {

QList<MSG> received;

LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages below WM_USER, such as those sent while a window is created or destroyed, are not
    // stored, so one post of WM_USER + 1 leaves exactly one entry.
    if (message >= WM_USER)
        received << MSG{window, message, wParam, lParam, 0, {0, 0}, GetMessageSender()};
    return DefWindowProcW(window, message, wParam, lParam);
}

int ticks = 0;

void countTick(HWND, UINT, UINT, DWORD)
{
    ++ticks;
}

bool setRound(DWORD round)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\PumpTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr)
        != ERROR_SUCCESS)
        return false;
    // The result is kept rather than returned at once, so that the key is closed whether or not
    // the write succeeded.
    const LONG result =
        RegSetValueExW(key, u"Round", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&round), sizeof round);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

} // namespace

// The layer's windows and timers run from Qt's event loop in a Qt process.
class tst_PlatformPump : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(DeviceShell::createScreen(480, 640));
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.lpszClassName = u"KL_SENSOR_WND";
        QVERIFY(RegisterClassW(&windowClass));
        windowClass.lpfnWndProc = MessageRounds::windowProc;
        windowClass.lpszClassName = u"RoundWindow";
        QVERIFY(RegisterClassW(&windowClass));
    }

    void windowProcedureRunsFromTheQtLoop()
    {
        RenderEngine engine; // the core library installs the pump
        const HWND window = CreateWindowExW(0, u"KL_SENSOR_WND", nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr);
        QVERIFY(window);
        QVERIFY(PostMessageW(window, WM_USER + 1, 0x12, 1));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0].wParam, WPARAM(0x12));
        QCOMPARE(received[0].lParam, LPARAM(1));
        DestroyWindow(window);
    }

    // A message from another thread of the process (the registry watcher's,
    // for one) wakes a Qt loop that has nothing else to do.
    void messageFromAnotherThreadWakesTheSleepingLoop_data()
    {
        QTest::addColumn<bool>("throughRegistry");
        QTest::newRow("posted") << false;
        QTest::newRow("registry change") << true;
    }
    void messageFromAnotherThreadWakesTheSleepingLoop()
    {
        QFETCH(bool, throughRegistry);
        const HWND window = CreateWindowExW(0, u"RoundWindow", nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr);
        QVERIFY(window);
        HREGNOTIFY notification = nullptr;
        if (throughRegistry) {
            QCOMPARE(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"Software\\PumpTest", u"Round", window,
                                          MessageRounds::kMessage, 1, nullptr, &notification),
                     S_OK);
        }
        QEventLoop loop;
        MessageRounds &rounds = MessageRounds::instance();
        // Each round number goes out as wParam or as the watched registry value. The last callback
        // queues quit instead of calling it: a direct quit before exec() has started would be
        // lost, while a queued one waits until the loop runs.
        rounds.start(
            40,
            [window, throughRegistry](DWORD round) {
                if (throughRegistry)
                    setRound(round);
                else
                    PostMessageW(window, MessageRounds::kMessage, round, 0);
            },
            [&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
        loop.exec();
        QCOMPARE(rounds.finish(), 0);
        if (notification)
            QCOMPARE(RegistryCloseNotification(notification), S_OK);
        DestroyWindow(window);
    }

    void windowlessTimerRunsOnQtTimers()
    {
        ticks = 0;
        const UINT id = SetTimer(0, 0, 20, countTick);
        QVERIFY(id);
        QTRY_VERIFY(ticks >= 3);
        QVERIFY(KillTimer(0, id));
        // A 20 ms timer that survived KillTimer would tick about five times in the 100 ms wait, so
        // an unchanged count shows that it has stopped.
        const int stopped = ticks;
        QTest::qWait(100);
        QCOMPARE(ticks, stopped);
        // The id is gone after the first kill, so a second one must report failure.
        QVERIFY(!KillTimer(0, id));
    }
};

QTEST_MAIN(tst_PlatformPump)
#include "tst_platformpump.moc"
