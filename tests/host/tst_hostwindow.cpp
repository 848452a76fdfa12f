/*
 * Runs the container window and the application against an imitation device shell built in this
 * process and an item window owned by a helper process. It checks embedding, sizes, full screen,
 * focus, the input panel and what ends the program. The shell windows are made once, and their
 * visibility and position are restored before every data row, while each test that needs an item
 * starts a new helper. Commands go to the helper as text lines and its answers come back the same
 * way. Effects that cross the process border arrive through the event loop, which is why many
 * checks retry instead of comparing once.
 */
#include "HelperProcess.h"
#include "HostFixture.h"

#include <DeviceShell.h>
#include <ShellLib.h>

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The item window of another process, as the Today item would have it.
class ItemProcess : public HelperProcess
{
public:
    // Starts the helper with the class name for its top window and waits up to five seconds for it
    // to report its handles. If the start fails or no line comes, both handles stay 0, which a
    // test can check before going on.
    explicit ItemProcess(const QString &topClass = QStringLiteral("DesktopExplorerWindow"))
    {
        if (!start(ITEM_WINDOW, {topClass}))
            return;
        // The line reads "item", the item's handle, then the top window's handle, so they are
        // words 1 and 2; value() yields an empty word when one is missing.
        const QList<QByteArray> words = waitForLine("item ", 5000).split(' ');
        item = HWND(words.value(1).toULong());
        top = HWND(words.value(2).toULong());
    }

    // Waits for the helper to echo the line after "done", so the command has normally been carried
    // out when this returns. Tests that want the effect to come while the loop runs write to the
    // process directly.
    void send(const QByteArray &line)
    {
        HelperProcess::send(line);
        waitForLine("done " + line, 5000);
    }

    // True once a line starting with the prefix has come.
    bool waitFor(const QByteArray &prefix, int timeoutMs = 5000) { return !waitForLine(prefix, timeoutMs).isEmpty(); }

    HWND item = 0;
    HWND top = 0;
};

// Runs the application's event loop, as the program does, until something
// quits it or for a while.
bool loopQuits(int ms = 3000)
{
    // Local, so a loop that quits early takes the timer with it and a later loop is not cut short.
    QTimer timeout;
    timeout.setSingleShot(true);
    // Exit code 1 marks the timeout; quit() ends the loop with 0, and the return value tells the
    // two apart.
    QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    timeout.start(ms);
    return QCoreApplication::exec() == 0;
}

// The focus events that the item's focus hands to the container.
class FocusReasons : public QObject
{
public:
    QList<int> seen;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const int reason = static_cast<QFocusEvent *>(event)->reason();
            // Other reasons, such as window activation, are left out because they do not show the
            // direction in which focus entered.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                seen << reason;
        }
        return false;
    }
};

// The device shell's input panel: it keeps the flags it is given.
LRESULT sipPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == KPL_SIP_SETFLAGS) {
        // Kept where sipFlags reads them back, so a test sees exactly what the application sent.
        DeviceShell::storeSipFlags(DWORD(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD sipFlags()
{
    SIPINFO info = {};
    // Has to be set before the call, which uses the size to recognise the structure.
    info.cbSize = sizeof info;
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    return info.fdwFlags;
}

HWND own(QWidget *widget)
{
    // winId creates the native window if there is none yet, so the handle is valid even before
    // show().
    return HWND(widget->winId());
}

} // namespace

class tst_HostWindow : public QObject
{
    Q_OBJECT

    HWND shell = 0;
    HWND taskBar = 0;
    HWND sipButton = 0;
    // Created on first use by menuBarOf and then shared by later tests.
    HWND menuBar = 0;
    // Belongs to neither shell nor item, so giving it the focus means that the user has gone
    // elsewhere.
    HWND otherApp = 0;

    HWND window(LPCWSTR className, DWORD style, int y, int height, HWND parent)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = className;
        // Registering a name a second time, as happens for HHTaskBar, fails without harm: the
        // class from the first call is used.
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, className, nullptr, style, 0, y, 480, height, parent, nullptr, 0, nullptr);
    }

    // In screen coordinates: 0 is the normal place and 640 lies just below the 640-pixel screen,
    // out of sight.
    int taskBarTop()
    {
        RECT rect = {};
        GetWindowRect(taskBar, &rect);
        return rect.top;
    }

    // The task bar is found as the topmost child of the screen's topmost child.
    void raiseTaskBar()
    {
        // Called after the helper has made its windows, since those may have come to the top, and
        // before the application starts and looks for the bar.
        BringWindowToTop(shell);
        QCOMPARE(GetWindow(GetWindow(GetDesktopWindow(), GW_CHILD), GW_CHILD), taskBar);
    }

    bool shellVisible(const ItemProcess &item)
    {
        return IsWindowVisible(taskBar) && IsWindowVisible(sipButton) && IsWindowVisible(menuBar)
            && IsWindowVisible(item.top);
    }

    // Not the negation of shellVisible: all four windows must be hidden, so a half-hidden shell
    // fails both checks.
    bool shellHidden(const ItemProcess &item)
    {
        return !IsWindowVisible(taskBar) && !IsWindowVisible(sipButton) && !IsWindowVisible(menuBar)
            && !IsWindowVisible(item.top);
    }

    // The desktop's menu bar belongs to the desktop of the item's process.
    void menuBarOf(const ItemProcess &item)
    {
        if (!menuBar)
            menuBar = window(u"MenuBar", WS_VISIBLE, 600, 40, 0);
        DeviceShell::setMenuBar(item.top, menuBar);
        // An earlier full-screen test may have left the shared bar hidden, and init() does not
        // touch it.
        ShowWindow(menuBar, SW_SHOW);
    }

private slots:
    void initTestCase()
    {
        // The screen comes first because the windows are placed on it; its 480x640 is the size the
        // full-screen tests expect.
        QVERIFY(DeviceShell::createScreen(480, 640));
        otherApp = window(u"OtherApp", WS_VISIBLE, 0, 640, 0);
        shell = window(u"HHTaskBar", WS_VISIBLE, 0, 26, 0);
        // The bar and its parent share a class name, so the class alone does not tell them apart;
        // the child is the one that gets moved.
        taskBar = window(u"HHTaskBar", WS_VISIBLE | WS_CHILD, 0, 26, shell);
        sipButton = window(u"MS_SIPBUTTON", WS_VISIBLE | WS_CHILD, 0, 20, taskBar);
        WNDCLASSW panelClass = {};
        panelClass.lpfnWndProc = sipPanelProc;
        panelClass.lpszClassName = u"SipWndClass";
        RegisterClassW(&panelClass);
        const HWND panel = CreateWindowExW(0, u"SipWndClass", nullptr, 0, 0, 400, 480, 240, 0, nullptr, 0, nullptr);
        QVERIFY(otherApp && shell && taskBar && sipButton && panel);
    }

    // Undoes what full screen and tray hiding leave behind: hidden windows and a task bar pushed
    // down to 640.
    void init()
    {
        ShowWindow(shell, SW_SHOW);
        ShowWindow(taskBar, SW_SHOW);
        ShowWindow(sipButton, SW_SHOW);
        SetWindowPos(taskBar, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

    void cleanup() { QSettings(QSettings::IniFormat, QSettings::UserScope, "HLM", "Kelvanix").clear(); }

    void embedsInTheItemWindow()
    {
        ItemProcess item;
        QVERIFY(item.item);
        AppContainer container(item.item, 0);
        container.show();
        QCOMPARE(GetParent(own(&container)), item.item);
        QTRY_VERIFY(IsWindowVisible(own(&container)));
        // The visible bit depends on timing and is masked out; what remains must be exactly
        // WS_CHILD, without caption or popup bits.
        QCOMPARE(DWORD(GetWindowLongW(own(&container), GWL_STYLE)) & ~WS_VISIBLE, WS_CHILD);
    }

    void sizeMessageEmitsTheSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("item") << 240 << 268;
        QTest::newRow("screen") << 480 << 640;
    }

    void sizeMessageEmitsTheSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        ItemProcess item;
        AppContainer container(item.item, 0);
        container.show();
        QSignalSpy resized(&container, &AppContainer::wresized);
        item.send(QByteArray("size ") + QByteArray::number(qulonglong(own(&container))) + ' '
                  + QByteArray::number(width) + ' ' + QByteArray::number(height));
        QTRY_COMPARE(resized.count(), 1);
        QCOMPARE(resized.at(0).at(0).toSize(), QSize(width, height));
    }

    // The forged size goes first. Once the genuine one has arrived, a single signal carrying
    // 240x268 proves that the other was dropped and not merely delayed.
    void sizeFromAnotherSenderIsIgnored()
    {
        ItemProcess item;
        AppContainer container(item.item, 0);
        container.show();
        QSignalSpy resized(&container, &AppContainer::wresized);
        const QByteArray window = QByteArray::number(qulonglong(own(&container)));
        item.send("forged-size " + window + " 100 100");
        item.send("size " + window + " 240 268");
        QTRY_COMPARE(resized.count(), 1);
        QCOMPARE(resized.at(0).at(0).toSize(), QSize(240, 268));
    }

    void embeddedWindowDestroyedQuits_data()
    {
        QTest::addColumn<bool>("itemWindow");
        QTest::newRow("item window") << true;
        QTest::newRow("own window") << false;
    }

    // The item's window takes its child with it; the container's own window
    // alone is enough as well.
    void embeddedWindowDestroyedQuits()
    {
        QFETCH(bool, itemWindow);
        ItemProcess item;
        AppContainer container(item.item, 0);
        container.show();
        QTRY_VERIFY(IsWindowVisible(own(&container)));
        // Written without waiting for an answer, so that the loop started below meets the
        // destruction.
        item.process.write(itemWindow ? QByteArray("destroy\n")
                                      : "destroy " + QByteArray::number(qulonglong(own(&container))) + '\n');
        QVERIFY(loopQuits());
    }

    void fullScreenAndBack()
    {
        ItemProcess item;
        menuBarOf(item);
        AppContainer container(item.item, 0);
        container.resize(480, 300);
        container.show();
        QTRY_VERIFY(IsWindowVisible(own(&container)));
        QSignalSpy resized(&container, &AppContainer::wresized);

        container.setFullscreen(true);
        // Compared without retrying: the size is emitted inside setFullscreen itself.
        QCOMPARE(resized.count(), 1);
        QCOMPARE(resized.at(0).at(0).toSize(), QSize(480, 640));
        QCOMPARE(GetParent(own(&container)), HWND(0));
        QCOMPARE(GetForegroundWindow(), own(&container));
        QVERIFY(shellHidden(item));
        // The item is told of the switch, with 1 on entering and 0 on leaving.
        QVERIFY(item.waitFor("msg 1026 1 0"));

        container.setFullscreen(false);
        QVERIFY(item.waitFor("msg 1026 0 0"));
        // Leaving full screen emits no size of its own, so the count stays at one.
        QCOMPARE(resized.count(), 1);
        QCOMPARE(GetParent(own(&container)), item.item);
        QCOMPARE(DWORD(GetWindowLongW(own(&container), GWL_STYLE)) & ~WS_VISIBLE, WS_CHILD);
        QCOMPARE(GetForegroundWindow(), item.item);
        QVERIFY(shellVisible(item));
    }

    // Under load the window system takes the full-screen geometry late: the
    // size handed on is the device screen's, not the one the widget has yet.
    void fullScreenSizeIsTheScreensWhileTheGeometryIsHeldBack()
    {
        ItemProcess item;
        AppContainer container(item.item, 0);
        container.resize(480, 300);
        // The maximum keeps the widget at 480x300 whatever is asked of it, which reproduces the
        // held-back geometry on every run.
        container.setMaximumSize(480, 300);
        container.show();
        QTRY_VERIFY(IsWindowVisible(own(&container)));
        QSignalSpy resized(&container, &AppContainer::wresized);
        container.setFullscreen(true);
        QCOMPARE(container.size(), QSize(480, 300));
        QCOMPARE(resized.count(), 1);
        QCOMPARE(resized.at(0).at(0).toSize(), QSize(480, 640));
    }

    // In full screen the container's own end quits nothing; the item's does.
    void fullScreenEndsWithTheItem()
    {
        ItemProcess item;
        AppContainer container(item.item, 0);
        container.show();
        container.setFullscreen(true);
        QTRY_VERIFY(IsWindowVisible(own(&container)));
        item.process.write("destroy " + QByteArray::number(qulonglong(own(&container))) + '\n');
        // The loop has to last the full second and end through the timeout.
        QVERIFY(!loopQuits(1000));
        item.process.write("destroy\n");
        QVERIFY(loopQuits());
    }

    void focusFromTheItem_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("reason");
        QTest::newRow("tab") << false << int(Qt::TabFocusReason);
        QTest::newRow("shift held") << true << int(Qt::BacktabFocusReason);
    }

    void focusFromTheItem()
    {
        QFETCH(bool, shift);
        QFETCH(int, reason);
        ItemProcess item;
        AppContainer container(item.item, 0);
        container.show();
        QTRY_VERIFY(IsWindowVisible(own(&container)));
        FocusReasons reasons;
        container.installEventFilter(&reasons);
        // The key has to be down before the focus moves, because its state at that moment decides
        // between Tab and Backtab.
        if (shift)
            item.send("shift down");
        SetFocus(own(&container));
        QTRY_VERIFY(!reasons.seen.isEmpty());
        // Released before the comparison, so that a mismatch does not leave the key held down.
        if (shift)
            item.send("shift up");
        QCOMPARE(reasons.seen, QList<int>() << reason);
    }

    // Without a modal box the shell stays hidden while the program has the focus.
    void focusInFullScreen()
    {
        ItemProcess item;
        menuBarOf(item);
        AppContainer container(item.item, 0);
        container.show();
        container.setFullscreen(true);
        QTRY_VERIFY(IsWindowVisible(own(&container)));
        FocusReasons reasons;
        container.installEventFilter(&reasons);
        SetFocus(own(&container));
        QTRY_COMPARE(GetFocus(), own(&container));
        // Losing the focus brings the whole shell back, and regaining it hides the shell again.
        SetFocus(otherApp);
        QTRY_VERIFY(shellVisible(item));
        SetFocus(own(&container));
        QTRY_VERIFY(shellHidden(item));
        // Unlike in the embedded case, focus gained in full screen is not passed on as a Tab or
        // Backtab step.
        QVERIFY(reasons.seen.isEmpty());
    }

    void fullScreenOnlyOnToday_data()
    {
        QTest::addColumn<QString>("topClass");
        QTest::addColumn<bool>("switches");
        QTest::newRow("today") << "DesktopExplorerWindow" << true;
        QTest::newRow("elsewhere") << "OtherDesktop" << false;
    }

    // The class of the item's top window decides. On another desktop the request is refused, so
    // state, parent and size stay as they were.
    void fullScreenOnlyOnToday()
    {
        QFETCH(QString, topClass);
        QFETCH(bool, switches);
        ItemProcess item(topClass);
        HostFixture f;
        Application *app = f.start(item.item);
        // The test makes this link itself; through it the size emitted by the switch reaches the
        // application and becomes 480x640.
        connect(f.container, &AppContainer::wresized, app, &Application::resizeApp);
        app->resizeApp(QSize(480, 300));
        QSignalSpy resized(f.container, &AppContainer::wresized);
        QSignalSpy changed(app, &IApplication::fullscreenChanged);
        app->setFullscreen(true);
        QCOMPARE(app->fullscreen(), switches);
        QCOMPARE(resized.count(), switches ? 1 : 0);
        // The view takes the whole screen from the size the switch emits.
        QCOMPARE(changed.count(), switches ? 1 : 0);
        QCOMPARE(app->size(), switches ? QSize(480, 640) : QSize(480, 300));
        QCOMPARE(GetParent(own(f.container)), switches ? HWND(0) : item.item);
        // Where no message is expected the wait always runs its full length, so it is kept to half
        // a second.
        QCOMPARE(item.waitFor("msg 1026", switches ? 5000 : 500), switches);
        // A request that changes nothing goes no further.
        app->setFullscreen(switches);
        QCOMPARE(resized.count(), switches ? 1 : 0);
    }

    void focusChangeSuspendsAndResumes()
    {
        ItemProcess item;
        raiseTaskBar();
        HostFixture f;
        Application *app = f.start(item.item);
        QSignalSpy suspended(&f.engine(), &RenderEngine::Suspended);
        QSignalSpy resumed(&f.engine(), &RenderEngine::Resumed);
        // Starting the application has already pushed the bar off the screen.
        QCOMPARE(taskBarTop(), 640);

        SetForegroundWindow(otherApp);
        QTRY_COMPARE(suspended.count(), 1);
        QCOMPARE(resumed.count(), 0);

        // Put back by hand, so that finding it at 640 again below proves that resuming moves it
        // and not just that it stayed there.
        SetWindowPos(taskBar, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetForegroundWindow(item.top);
        QTRY_COMPARE(resumed.count(), 1);
        QCOMPARE(suspended.count(), 1);
        QCOMPARE(taskBarTop(), 640);
        (void)app;
    }

    void inputPanelFlags_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<uint>("before");
        QTest::addColumn<uint>("after");
        QTest::newRow("hide clears all") << false << 0xf3u << 0u;
        // The old flags are replaced, not combined: 0xf2 becomes 1, where adding a bit would have
        // given 0xf3.
        QTest::newRow("show sets one bit") << true << 0xf2u << 1u;
    }

    void inputPanelFlags()
    {
        QFETCH(bool, show);
        QFETCH(uint, before);
        QFETCH(uint, after);
        DeviceShell::storeSipFlags(before);
        HostFixture f;
        Application *app = f.start();
        app->showHideSIP(show);
        // Retried, as the panel may handle the flags message only after showHideSIP has returned.
        QTRY_COMPARE(uint(sipFlags()), after);
    }

    void traySettingChanges_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<int>("top");
        QTest::newRow("embedded: put back") << false << 0;
        QTest::newRow("full screen: stays below") << true << 640;
    }

    void traySettingChanges()
    {
        QFETCH(bool, fullScreen);
        QFETCH(int, top);
        ItemProcess item;
        raiseTaskBar();
        HostFixture f;
        Application *app = f.start(item.item);
        QCOMPARE(taskBarTop(), 640);
        app->setFullscreen(fullScreen);
        // Comes after start(), which sets the names and format that a default QSettings relies on.
        // The temporary object is destroyed at the end of the statement, so the value is stored
        // before configChanged runs.
        QSettings().setValue("main/hideTray", false);
        app->configChanged();
        // Embedded, the bar returns to 0 at once; in full screen it stays at 640 although the
        // setting no longer hides it.
        QCOMPARE(taskBarTop(), top);
        QVERIFY(!ApplicationTestAccess::hideTray(app));
    }
};

QTEST_MAIN(tst_HostWindow)
#include "tst_hostwindow.moc"
