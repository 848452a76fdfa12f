/*
 * Checks the device shell from outside: one copy runs for the whole test case, while the tests
 * look at its windows, events and registry values through the platform's calls. Commands such as
 * "turn" or "power" run the same program again with arguments. initTestCase starts the long-lived
 * copy and waits for its "screen" line, and cleanupTestCase makes it quit. The tests share that
 * copy, so turnsTheScreen and showsAndHidesTheInputPanel undo what they change. The loss of the X
 * server is tried on a second copy with its own display and device folder.
 */
#include "HelperProcess.h"
#include "PrivateXServer.h"

#include <MsgQueue.h>
#include <Pm.h>
#include <ShellLib.h>
#include <WinReg.h>

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// DEVICE_SHELL must be a string literal given by the build, since QStringLiteral takes nothing
// else.
QString shellProgram()
{
    return QStringLiteral(DEVICE_SHELL);
}

// Runs a second copy of the program to its end; callers expect 0 for a command that worked and 2
// for arguments it refuses.
int runShell(const QStringList &arguments, QByteArray *output = nullptr)
{
    return runToEnd(shellProgram(), arguments, output);
}

// Right and bottom lie one past the last pixel, so a window that fills the 480 by 640 screen gives
// right 480 and bottom 640.
RECT rectOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

} // namespace

class tst_DeviceShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A device without an accelerometer.
        QVERIFY(QDir().mkpath(qEnvironmentVariable("KELVANE_DEVICE_ROOT") + "/iio"));
        // The folder given here is read back from the registry in
        // signalsReadyAndRecordsTheInstallFolder, and the item's library puts up the FakeItem
        // window that later tests look for.
        QVERIFY(shell.start(shellProgram(), {"--app-path", "/opt/kelvanix", "--today-item", QStringLiteral(TODAY_ITEM)}));
        // Later tests look up the shell's windows without retrying, so none may start before this
        // line has come.
        QVERIFY(shell.waitForLine("").startsWith("screen "));
    }
    void cleanupTestCase()
    {
        // Two processes are checked here: the command that asks, and then the shell, which must
        // end by itself within ten seconds with code 0.
        QCOMPARE(runShell({"quit"}), 0);
        QVERIFY(shell.process.waitForFinished(10000));
        QCOMPARE(shell.process.exitCode(), 0);
    }

    void windowsAreInPlace()
    {
        QVERIFY(GetDesktopWindow());
        QCOMPARE(GetSystemMetrics(SM_CXSCREEN), 480);
        QCOMPARE(GetSystemMetrics(SM_CYSCREEN), 640);
        const HWND desktop = FindWindowW(u"DesktopExplorerWindow", nullptr);
        const HWND taskBar = FindWindowW(u"HHTaskBar", nullptr);
        const HWND sip = FindWindowW(u"SipWndClass", nullptr);
        const HWND sipButton = FindWindowW(u"MS_SIPBUTTON", nullptr);
        QVERIFY(desktop && taskBar && sip && sipButton);
        QCOMPARE(GetParent(desktop), HWND(0));
        // GW_CHILD gives the child highest in the stacking order. The topmost window on the screen
        // must therefore hold the task bar as its own first child, rather than be the task bar.
        QCOMPARE(GetWindow(GetWindow(GetDesktopWindow(), GW_CHILD), GW_CHILD), taskBar);
        QCOMPARE(rectOf(taskBar).top, 0);

        const HWND menuBar = SHFindMenuBar(desktop);
        QVERIFY(menuBar);
        QCOMPARE(SHFindMenuBar(taskBar), HWND(0));
        const RECT bar = rectOf(menuBar);
        QCOMPARE(bar.bottom, 640);
        QVERIFY(GetWindowLongW(menuBar, GWL_STYLE) & WS_VISIBLE);
        QVERIFY(IsWindowEnabled(menuBar));

        // The Today window lives under the desktop and scrolls.
        const HWND today = GetWindow(desktop, GW_CHILD);
        QVERIFY(today);
        QVERIFY(GetWindowLongW(today, GWL_STYLE) & WS_VSCROLL);
        QCOMPARE(GetForegroundWindow(), desktop);
    }

    void todayWindowShowsTheItemAndItsOptions()
    {
        const HWND desktop = FindWindowW(u"DesktopExplorerWindow", nullptr);
        const HWND today = GetWindow(desktop, GW_CHILD);
        const HWND item = FindWindowW(u"FakeItem", nullptr);
        QVERIFY(item);
        QCOMPARE(GetParent(item), today);
        // An equal top edge means the item comes first in the Today window and nothing is scrolled
        // away; its height is the 100 pixels the item asked for.
        QCOMPARE(rectOf(item).top, rectOf(today).top);
        QCOMPARE(rectOf(item).bottom - rectOf(item).top, 100);

        QCOMPARE(runShell({"options"}), 0);
        HWND dialog = 0;
        // The command may return before the dialog exists, so each retry searches again and leaves
        // the handle found in dialog.
        QTRY_VERIFY((dialog = FindWindowW(u"Dialog", nullptr)) != 0);
        // The dialog set-up sized it to the screen and gave it a Done button.
        QTRY_COMPARE(rectOf(dialog).right, 480);
        QCOMPARE(rectOf(dialog).bottom, 640);
        QCOMPARE(rectOf(dialog).top, 0);
        HWND done = 0;
        QTRY_VERIFY((done = GetWindow(dialog, GW_CHILD)) != 0);
        // Only the release of the button is posted, with no press before it. It must lead to the
        // IDOK command on which the item's dialog procedure calls EndDialog.
        QVERIFY(PostMessageW(done, WM_LBUTTONUP, 0, 0));
        QTRY_VERIFY(!IsWindow(dialog));
        QVERIFY(IsWindow(item));
    }

    void signalsReadyAndRecordsTheInstallFolder()
    {
        HANDLE ready = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"system/events/notify/APIReady");
        QVERIFY(ready);
        QCOMPARE(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
        QCOMPARE(WaitForSingleObject(ready, 0), WAIT_OBJECT_0); // stays set for every program
        CloseHandle(ready);

        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kelvanix", 0, 0, &key), LONG(ERROR_SUCCESS));
        // The size is in bytes: 260 characters of two bytes make 520. The zeros give fromUtf16 an
        // end to stop at for a stored text without its terminator.
        WCHAR path[260] = {};
        DWORD size = sizeof path;
        QCOMPARE(RegQueryValueExW(key, u"AppPath", nullptr, nullptr, reinterpret_cast<BYTE *>(path), &size),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(QString::fromUtf16(path), QString("/opt/kelvanix"));
        RegCloseKey(key);

        // The program a Today item starts finds the event to wait on.
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\FakeItem", 0, 0, &key), LONG(ERROR_SUCCESS));
        DWORD found = 0;
        // The query above left the length of the path in size, so it has to be set again for a
        // DWORD.
        size = sizeof found;
        QCOMPARE(RegQueryValueExW(key, u"ReadyEvent", nullptr, nullptr, reinterpret_cast<BYTE *>(&found), &size),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(found, DWORD(1));
        RegCloseKey(key);
    }

    void powerTransitionsReachRegisteredQueues_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<DWORD>("message");
        QTest::addColumn<DWORD>("flags");
        QTest::newRow("off") << "off" << DWORD(PBT_TRANSITION) << DWORD(POWER_STATE_SUSPEND);
        QTest::newRow("on") << "on" << DWORD(PBT_TRANSITION) << DWORD(POWER_STATE_ON);
        QTest::newRow("resume") << "resume" << DWORD(PBT_RESUME) << DWORD(0);
    }
    void powerTransitionsReachRegisteredQueues()
    {
        QFETCH(QString, state);
        QFETCH(DWORD, message);
        QFETCH(DWORD, flags);
        // Up to 20 messages of at most 1024 bytes each, opened for reading; the read buffer below
        // has the same 1024 bytes.
        MSGQUEUEOPTIONS options = {sizeof(MSGQUEUEOPTIONS), 0, 20, 1024, TRUE};
        HANDLE queue = CreateMsgQueue(u"PowerEventWaitQueue", &options);
        QVERIFY(queue);
        // The queue has to be registered before the command runs, or the broadcast would find no
        // queue to go to.
        HANDLE notification = RequestPowerNotifications(queue, PBT_TRANSITION | PBT_RESUME);
        QByteArray output;
        QCOMPARE(runShell({"power", state}, &output), 0);
        QCOMPARE(output, QByteArray("1"));
        alignas(POWER_BROADCAST) char buffer[1024];
        DWORD read = 0, readFlags = 0;
        QVERIFY(ReadMsgQueue(queue, buffer, sizeof buffer, &read, 10000, &readFlags));
        const auto *power = reinterpret_cast<const POWER_BROADCAST *>(buffer);
        QCOMPARE(power->Message, message);
        QCOMPARE(power->Flags, flags);
        // Registration ends before the queue is closed, and the next row opens a queue of the same
        // name afresh.
        StopPowerNotifications(notification);
        CloseMsgQueue(queue);
    }

    void showsAndHidesTheInputPanel()
    {
        const HWND sip = FindWindowW(u"SipWndClass", nullptr);
        QVERIFY(!IsWindowVisible(sip));
        QCOMPARE(runShell({"sip", "show"}), 0);
        QTRY_VERIFY(IsWindowVisible(sip));
        SIPINFO info = {};
        info.cbSize = sizeof info;
        QVERIFY(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
        QCOMPARE(info.fdwFlags, DWORD(SIPF_ON));
        // The area left to programs ends where the panel begins.
        QCOMPARE(info.rcVisibleDesktop.bottom, rectOf(sip).top);

        // Leaving out SIPF_ON asks for the panel to be hidden, which also puts the shared shell
        // back as it was.
        info.fdwFlags = 0;
        QVERIFY(SHSipInfo(SPI_SETSIPINFO, 0, &info, 0));
        QTRY_VERIFY(!IsWindowVisible(sip));
        QVERIFY(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
        QCOMPARE(info.fdwFlags, DWORD(0));
        // cbSize must match the structure; 40 is not its size, so the call has to fail.
        info.cbSize = 40;
        QVERIFY(!SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    }

    void turnsTheScreen()
    {
        QCOMPARE(runShell({"turn"}), 0);
        QTRY_COMPARE(GetSystemMetrics(SM_CXSCREEN), 640);
        QCOMPARE(GetSystemMetrics(SM_CYSCREEN), 480);
        const HWND menuBar = SHFindMenuBar(FindWindowW(u"DesktopExplorerWindow", nullptr));
        QTRY_COMPARE(rectOf(menuBar).bottom, 480);
        QCOMPARE(rectOf(menuBar).right, 640);
        // The second turn brings back 480 by 640 for the tests that follow.
        QCOMPARE(runShell({"turn"}), 0);
        QTRY_COMPARE(GetSystemMetrics(SM_CXSCREEN), 480);
        QTRY_COMPARE(rectOf(menuBar).bottom, 640);
    }

    void handsTheScreensFocusToTheForegroundWindow()
    {
        const HWND desktop = FindWindowW(u"DesktopExplorerWindow", nullptr);
        SetFocus(GetDesktopWindow());
        QTRY_COMPARE(GetFocus(), desktop);
    }

    void standsInForTheSensorService()
    {
        // For an event that exists, CreateEventW ignores the initial state of FALSE and opens it,
        // so the wait below sees what the shell set.
        HANDLE service = CreateEventW(nullptr, TRUE, FALSE, u"HTC_GSENSOR_SERVICESTART");
        QCOMPARE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
        QCOMPARE(WaitForSingleObject(service, 0), WAIT_OBJECT_0);
        CloseHandle(service);
        HKEY key = nullptr;
        // Without an accelerometer the service writes nothing of its own.
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", 0, 0, &key),
                 LONG(ERROR_FILE_NOT_FOUND));
        QCOMPARE(runShell({"orientation", "18"}), 0);
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", 0, 0, &key),
                 LONG(ERROR_SUCCESS));
        DWORD value = 0, size = sizeof value;
        QCOMPARE(RegQueryValueExW(key, u"EventChanged", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(value, DWORD(18));
        RegCloseKey(key);
    }

    // A shell whose X server goes away ends instead of waiting on a dead
    // connection for good.
    void endsWhenItsXServerGoes()
    {
        PrivateXServer server;
        const std::string display = server.start();
        QVERIFY(!display.empty());
        const QString root = qEnvironmentVariable("KELVANE_TEST_SCRATCH") + "/lost-device";
        QVERIFY(QDir().mkpath(root + "/iio"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display));
        environment.insert("KELVANE_DEVICE_ROOT", root);
        HelperProcess lost;
        lost.process.setProcessEnvironment(environment);
        QVERIFY(lost.start(shellProgram(), {"--today-item", QStringLiteral(TODAY_ITEM)}));
        QVERIFY(lost.waitForLine("").startsWith("screen "));
        // The shell has announced itself by now, so this is a lost connection and not a failed
        // start.
        server.stop();
        QVERIFY(lost.process.waitForFinished(10000));
        // A death by signal would be a CrashExit; the shell has to notice the loss and leave with
        // code 1 of its own accord.
        QCOMPARE(lost.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lost.process.exitCode(), 1);
        QCOMPARE(lost.process.readAllStandardError().trimmed(), QByteArray("kelvane-device: lost the X display"));
    }

    void commandLineErrors()
    {
        // Code 2 stands apart from the 1 of a lost display.
        QCOMPARE(runShell({"orientation", "up"}), 2);
        QCOMPARE(runShell({"power", "sideways"}), 2);
        QCOMPARE(runShell({"--size", "wide"}), 2);
    }

private:
    HelperProcess shell;
};

QTEST_GUILESS_MAIN(tst_DeviceShell)
#include "tst_deviceshell.moc"
