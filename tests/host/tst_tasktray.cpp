/*
 * Checks that the host holds the task bar below the screen and puts it back, and that isVGA()
 * follows the screen width. All tests share one screen and one task bar window, made in
 * initTestCase(), so cleanup() resets the bar and the settings after each test.
 */
#include "HostFixture.h"

#include <DeviceShell.h>

#include <QSettings>
#include <QtTest>

// The task bar rule against a device screen of this test's own.
class tst_TaskTray : public QObject
{
    Q_OBJECT

    HWND taskBar = 0;

    // 0 is the bar's normal place; 640 is just below a screen 640 high.
    int taskBarTop()
    {
        RECT rect = {};
        GetWindowRect(taskBar, &rect);
        return rect.top;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(DeviceShell::createScreen(480, 640));
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"HHTaskBar";
        QVERIFY(RegisterClassW(&windowClass));
        // The task bar is the topmost child of the screen's topmost child.
        const HWND shell = CreateWindowExW(0, u"HHTaskBar", nullptr, WS_VISIBLE, 0, 0, 480, 640, 0, nullptr, 0, nullptr);
        taskBar = CreateWindowExW(0, u"HHTaskBar", nullptr, WS_VISIBLE | WS_CHILD, 0, 0, 480, 26, shell, nullptr, 0,
                                  nullptr);
        QVERIFY(shell && taskBar);
        QCOMPARE(GetWindow(GetWindow(GetDesktopWindow(), GW_CHILD), GW_CHILD), taskBar);
    }

    void cleanup()
    {
        // Without this, the hideTray value written by keptWhenSettingIsOff() would stay in force
        // for later tests.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "HLM", "Kelvanix").clear();
        SetWindowPos(taskBar, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

    void hiddenByDefaultAndPutBack()
    {
        HostFixture f;
        Application *app = f.start();
        QCOMPARE(taskBarTop(), 640);
        app->resizeApp(QSize(480, 640));
        // Moves the bar back by hand, so the next check passes only if the second resizeApp()
        // hides it again.
        SetWindowPos(taskBar, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Every accepted size holds it below the screen again.
        app->resizeApp(QSize(480, 600));
        QCOMPARE(taskBarTop(), 640);
        app->CleanUp();
        QCOMPARE(taskBarTop(), 0);
    }

    void keptWhenSettingIsOff()
    {
        // Written before f.start(), because the start itself already hides the bar.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "HLM", "Kelvanix").setValue("main/hideTray", false);
        HostFixture f;
        Application *app = f.start();
        app->resizeApp(QSize(480, 640));
        app->resizeApp(QSize(480, 600));
        QCOMPARE(taskBarTop(), 0);
        app->CleanUp();
        QCOMPARE(taskBarTop(), 0);
    }

    void vgaFollowsScreenWidth()
    {
        HostFixture f;
        Application *app = f.start();
        QVERIFY(app->isVGA());
        DeviceShell::resizeScreen(240, 320);
        QTRY_COMPARE(GetSystemMetrics(SM_CXSCREEN), 240);
        QVERIFY(!app->isVGA());
        // Gives the shared screen its first size back.
        DeviceShell::resizeScreen(480, 640);
        QTRY_COMPARE(GetSystemMetrics(SM_CXSCREEN), 480);
    }
};

QTEST_MAIN(tst_TaskTray)
#include "tst_tasktray.moc"
