/*
 * Checks the window layer over X between this process, a helper process that owns a window with
 * two children, and a foreign client that sends raw events. Messages to this process's own windows
 * run through the layer's loop into recordingProc(), which keeps them in two lists that the tests
 * search. initTestCase() creates the device screen first, then the window classes and the helper's
 * windows. The tests share these windows and run in the order they are declared, so each must
 * leave them usable until the one that destroys them.
 */
#include "ForeignClient.h"
#include "HelperProcess.h"
#include "MessageRounds.h"

#include <DeviceShell.h>
#include <NativeEvent.h>
#include <ShellLib.h>
#include <WinReg.h>
#include <WinUser.h>

#include <QProcess>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

// Posted last by a foreign client. X keeps the order of one client's requests, so once this number
// arrives, all that the client sent before it has been handled.
const UINT kMarker = WM_USER + 9;

QList<QByteArray> fields(const QByteArray &line)
{
    return line.split(' ');
}

QList<MSG> received;
// What the server reports of our windows: paint, size, focus and their end.
QList<MSG> reported;

// WM_DESTROY goes into both lists: tests wait for it in received and look for forged ones in
// reported. The other window messages stay out of received, so that received.last() is the message
// a test waited for.
LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER || message == WM_DESTROY || message == WM_TIMER)
        received << MSG{window, message, wParam, lParam, 0, {0, 0}, GetMessageSender()};
    if (message == WM_PAINT || message == WM_SIZE || message == WM_SETFOCUS || message == WM_KILLFOCUS
        || message == WM_DESTROY)
        reported << MSG{window, message, wParam, lParam, 0, {0, 0}, 0};
    return DefWindowProcW(window, message, wParam, lParam);
}

// The window has to match as well, since the shared window "own" can be painted or lose the focus
// during a test.
QList<MSG> reportedFor(HWND window, UINT message)
{
    QList<MSG> found;
    for (const MSG &m : reported) {
        if (m.hwnd == window && m.message == message)
            found << m;
    }
    return found;
}

// Runs the layer's loop until the condition holds.
template<typename Condition>
bool pumpUntilTrue(Condition condition, int timeoutMs = 10000)
{
    // Empties the queue before each look at the condition, so whatever has already arrived counts.
    // The short wait lets Qt's events run too and keeps the loop from spinning.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        MSG got;
        while (PeekMessageW(&got, 0, 0, 0, PM_REMOVE))
            DispatchMessageW(&got);
        if (condition())
            return true;
        QTest::qWait(5);
    }
    return false;
}

// Runs the layer's loop until a message of that number arrived.
bool pumpUntil(UINT message, int timeoutMs = 10000)
{
    // Searches everything received since the list was last cleared and does not compare the
    // window. An older message of the same number satisfies it at once, so clear the list before
    // waiting for a second one.
    return pumpUntilTrue(
        [message] {
            for (const MSG &m : received) {
                if (m.message == message)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

class NativeWidget : public QWidget
{
public:
    QList<MSG> messages;

protected:
    // The event is passed on to QWidget whether it was decoded or not, so the widget goes on
    // working as usual. The decoded message is looked at only after XcbEventToMsg() has succeeded.
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override
    {
        MSG decoded;
        if (eventType == "xcb_generic_event_t" && XcbEventToMsg(message, &decoded) && decoded.message >= WM_USER)
            messages << decoded;
        return QWidget::nativeEvent(eventType, message, result);
    }
};

} // namespace

class tst_Windows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(GetDesktopWindow(), HWND(0));
        QCOMPARE(GetSystemMetrics(SM_CXSCREEN), 480); // no device shell yet
        screen = DeviceShell::createScreen(320, 240);
        QVERIFY(screen);
        QCOMPARE(GetDesktopWindow(), screen);
        QCOMPARE(GetSystemMetrics(SM_CXSCREEN), 320);
        QCOMPARE(GetSystemMetrics(SM_CYSCREEN), 240);
        QCOMPARE(GetSystemMetrics(SM_CXDLGFRAME), 4);

        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.lpszClassName = u"TestWindow";
        QVERIFY(RegisterClassW(&windowClass));
        // A class name can be registered once; the second try must fail.
        QVERIFY(!RegisterClassW(&windowClass));
        windowClass.lpfnWndProc = MessageRounds::windowProc;
        windowClass.lpszClassName = u"RoundWindow";
        QVERIFY(RegisterClassW(&windowClass));
        own = CreateWindowExW(0, u"TestWindow", u"Own", WS_VISIBLE, 0, 0, 100, 100, 0, nullptr, 0, nullptr);
        QVERIFY(own);

        QVERIFY(helper.start(QStringLiteral(PLATFORM_HELPER), {"windows"}));
        // The helper prints one line, the word "windows" and three window numbers, hence four
        // fields. Waiting for it also makes sure that the windows exist before a test uses them.
        const QList<QByteArray> ids = fields(helper.waitForLine("windows"));
        QCOMPARE(ids.size(), 4);
        top = HWND(ids[1].toUInt());
        first = HWND(ids[2].toUInt());
        second = HWND(ids[3].toUInt());
    }
    void cleanupTestCase()
    {
        // The helper ends by itself once its windows are destroyed; this covers a run that did not
        // get that far.
        helper.process.kill();
        helper.process.waitForFinished();
    }
    void init()
    {
        // Runs before each test and each data row, so that pumpUntil() cannot find a message from
        // an earlier one.
        received.clear();
        reported.clear();
    }

    void postedMessageReachesTheOtherProcess()
    {
        QVERIFY(PostMessageW(first, WM_USER + 1, 1234, -5));
        // 1025 is WM_USER + 1, as WM_USER is 1024. The -5 shows that the sign of lParam survives
        // the way to the other process.
        QCOMPARE(helper.waitForLine("msg"), QByteArray("msg " + QByteArray::number(first) + " 1025 1234 -5"));
    }

    void messageFromTheOtherProcessReachesOurProcedure()
    {
        // execute() returns when the helper has ended, so the message has been sent before the
        // loop below starts to wait.
        QCOMPARE(QProcess::execute(QStringLiteral(PLATFORM_HELPER),
                                   {"post", QString::number(own), QString::number(WM_USER + 2), "1", "0"}),
                 0);
        QVERIFY(pumpUntil(WM_USER + 2));
        QCOMPARE(received.last().hwnd, own);
        QCOMPARE(received.last().wParam, WPARAM(1));
    }

    void messageReachesTheNativeEventOfAQtWindow()
    {
        NativeWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const HWND window = HWND(widget.winId());
        // MAKELONG(240, 268) is 268 * 65536 + 240 = 17563888, so both halves of lParam must come
        // through for the checks below.
        QCOMPARE(QProcess::execute(QStringLiteral(PLATFORM_HELPER),
                                   {"post", QString::number(window), QString::number(WM_USER + 1), "7",
                                    QString::number(MAKELONG(240, 268))}),
                 0);
        // Qt's own event loop runs here, not the layer's, so the message can reach the widget only
        // as a native event.
        QTRY_COMPARE(widget.messages.size(), 1);
        QCOMPARE(widget.messages[0].message, UINT(WM_USER + 1));
        QCOMPARE(widget.messages[0].wParam, WPARAM(7));
        QCOMPARE(LOWORD(widget.messages[0].lParam), WORD(240));
        QCOMPARE(HIWORD(widget.messages[0].lParam), WORD(268));
    }

    void findsAndWalksWindowsOfTheOtherProcess()
    {
        QCOMPARE(FindWindowW(u"HelperTop", nullptr), top);
        QCOMPARE(FindWindowW(u"HelperChild", nullptr), second); // topmost first
        QCOMPARE(FindWindowW(nullptr, u"Helper"), top);
        QCOMPARE(FindWindowW(u"NoSuchClass", nullptr), HWND(0));
        QCOMPARE(GetParent(first), top);
        QCOMPARE(GetParent(top), HWND(0)); // a child of the device screen
        // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the walk goes from
        // second to first.
        QCOMPARE(GetWindow(top, GW_CHILD), second);
        QCOMPARE(GetWindow(second, GW_HWNDNEXT), first);
        QVERIFY(GetWindowLongW(first, GWL_STYLE) & WS_CHILD);
    }

    void movesAndShowsWindowsOfTheOtherProcess()
    {
        RECT rect;
        QVERIFY(GetWindowRect(top, &rect));
        QCOMPARE(rect.left, 10);
        QCOMPARE(rect.top, 20);
        QVERIFY(GetWindowRect(second, &rect));
        QCOMPARE(rect.left, 70);
        // SWP_NOSIZE makes the two zero sizes count for nothing: the width stays 200. In the next
        // call SWP_NOMOVE does the same for the position, and the top stays at 240.
        QVERIFY(SetWindowPos(top, 0, 0, 240, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        QVERIFY(GetWindowRect(top, &rect));
        QCOMPARE(rect.top, 240);
        QCOMPARE(rect.right - rect.left, 200);
        QVERIFY(SetWindowPos(top, 0, 0, 0, 150, 60, SWP_NOMOVE | SWP_NOZORDER));
        QVERIFY(GetWindowRect(top, &rect));
        QCOMPARE(rect.top, 240);
        QCOMPARE(rect.bottom - rect.top, 60);

        QVERIFY(GetWindowLongW(top, GWL_STYLE) & WS_VISIBLE);
        // ShowWindow() returns whether the window was visible before: true when hiding a shown
        // one, false when showing a hidden one.
        QVERIFY(ShowWindow(top, SW_HIDE));
        QVERIFY(!(GetWindowLongW(top, GWL_STYLE) & WS_VISIBLE));
        // The child itself was not hidden; it counts as invisible because its parent is.
        QVERIFY(!IsWindowVisible(first));
        QVERIFY(!ShowWindow(top, SW_SHOW));
        QVERIFY(GetWindowLongW(top, GWL_STYLE) & WS_VISIBLE);

        QVERIFY(IsWindowEnabled(top));
        // EnableWindow() returns whether the window was disabled before, so false here.
        QVERIFY(!EnableWindow(top, FALSE));
        QVERIFY(!IsWindowEnabled(top));
        QVERIFY(GetWindowLongW(top, GWL_STYLE) & WS_DISABLED);
        // Later tests use the same window, so it is enabled again.
        EnableWindow(top, TRUE);
    }

    void reparentsAndRestacks()
    {
        // Parent 0 stands for the device screen. SetParent() returns the old parent, and for a
        // window on the screen that is the desktop window, where GetParent() gives 0.
        QCOMPARE(SetParent(second, 0), top);
        QCOMPARE(GetParent(second), HWND(0));
        // With second gone, first is the topmost child that is left.
        QCOMPARE(GetWindow(top, GW_CHILD), first);
        QCOMPARE(SetParent(second, top), GetDesktopWindow());
        QCOMPARE(GetParent(second), top);
        QVERIFY(SetForegroundWindow(top));
        QCOMPARE(GetForegroundWindow(), top);
        QCOMPARE(GetWindow(GetDesktopWindow(), GW_CHILD), top);
        BYTE buffer[512];
        DWORD size = sizeof buffer;
        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyExW(HKEY_CURRENT_USER, u"System\\State\\Shell", 0, 0, &key), LONG(ERROR_SUCCESS));
        // Shows that the value exists once a window has come to the foreground and that it fits
        // the buffer; its content is not compared.
        QCOMPARE(RegQueryValueExW(key, u"Active Application", nullptr, nullptr, buffer, &size), LONG(ERROR_SUCCESS));
        RegCloseKey(key);
    }

    void focusIsTheXInputFocus()
    {
        const HWND before = GetFocus();
        // SetFocus() returns the window that had the focus before, so each call also checks the
        // result of the one before it.
        QCOMPARE(SetFocus(own), before);
        QCOMPARE(GetFocus(), own);
        QCOMPARE(SetFocus(first), own); // another process's window
        QCOMPARE(GetFocus(), first);
        // The high bit of the state is set while a key is down, which makes the number negative;
        // zero or more means that Shift is up.
        QVERIFY(GetKeyState(VK_SHIFT) >= 0);
        SetFocus(own);
    }

    void registryChangeBecomesAWindowMessage()
    {
        HREGNOTIFY notification = nullptr;
        QCOMPARE(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", u"EventChanged", own,
                                      WM_USER + 1, 1, nullptr, &notification),
                 S_OK);
        // The new value arrives as wParam, 18 being 0x12, and the 1 given at registration comes
        // back as lParam.
        QCOMPARE(QProcess::execute(QStringLiteral(PLATFORM_HELPER),
                                   {"reg-set", "HKLM", "Software\\HTC\\HTCSensor\\GSensor", "EventChanged", "dword",
                                    "18"}),
                 0);
        QVERIFY(pumpUntil(WM_USER + 1));
        QCOMPARE(received.last().wParam, WPARAM(0x12));
        QCOMPARE(received.last().lParam, LPARAM(1));
        QCOMPARE(RegistryCloseNotification(notification), S_OK);
        // Without this the wait below would find the first notification and take it for a second
        // one.
        received.clear();
        QCOMPARE(QProcess::execute(QStringLiteral(PLATFORM_HELPER),
                                   {"reg-set", "HKLM", "Software\\HTC\\HTCSensor\\GSensor", "EventChanged", "dword",
                                    "3"}),
                 0);
        // Success here is silence, so the test waits the full 300 ms and no longer.
        QVERIFY(!pumpUntil(WM_USER + 1, 300));
    }

    // A message another thread of the process posts wakes a GetMessageW
    // loop that has nothing else to do. Another client ends the loop, as no
    // thread of the process reads for it.
    void messageFromAnotherThreadWakesGetMessage()
    {
        const UINT roundsDone = MessageRounds::kMessage + 1;
        const HWND window = CreateWindowExW(0, u"RoundWindow", nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr);
        QVERIFY(window);
        MessageRounds &rounds = MessageRounds::instance();
        rounds.start(
            40, [window](DWORD round) { PostMessageW(window, MessageRounds::kMessage, round, 0); },
            [window, roundsDone] { ForeignClient().post(window, roundsDone); });
        MSG message;
        // The foreign client's message ends the loop and is not dispatched; the rounds before it
        // go to MessageRounds::windowProc().
        while (GetMessageW(&message, 0, 0, 0) && message.message != roundsDone)
            DispatchMessageW(&message);
        QCOMPARE(rounds.finish(), 0);
        DestroyWindow(window);
    }

    // Must stay behind the tests that use top, first and second, as the three windows are gone
    // afterwards.
    void destroyingTheParentDestroysTheChildrenInTheOtherProcess()
    {
        QVERIFY(DestroyWindow(top));
        // A set, because the order in which the three windows report their end does not matter.
        // The 2 in each line is WM_DESTROY.
        QSet<QByteArray> destroyed;
        for (int i = 0; i < 3; ++i)
            destroyed << helper.waitForLine("msg");
        QCOMPARE(destroyed,
                 (QSet<QByteArray>{"msg " + QByteArray::number(top) + " 2 0 0",
                                   "msg " + QByteArray::number(first) + " 2 0 0",
                                   "msg " + QByteArray::number(second) + " 2 0 0"}));
        QVERIFY(helper.process.waitForFinished(10000));
        QCOMPARE(helper.process.exitCode(), 0);
        QVERIFY(!IsWindow(first));
        // Posting to a window that has gone fails; it does not end the process.
        QVERIFY(!PostMessageW(first, WM_USER + 1, 0, 0));
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
        QCOMPARE(GetParent(first), HWND(0));
        QVERIFY(!DestroyWindow(first));
    }

    void ownWindowGetsItsDestroy()
    {
        const HWND window = CreateWindowExW(0, u"TestWindow", nullptr, 0, 0, 0, 10, 10, 0, nullptr, 0, nullptr);
        QVERIFY(window);
        QVERIFY(!(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE));
        QVERIFY(DestroyWindow(window));
        QVERIFY(pumpUntil(WM_DESTROY));
        QCOMPARE(received.last().hwnd, window);
    }

    // Any client can send a window events that look like the server's, or
    // post WM_DESTROY: none of them reaches the window's procedure, and the
    // window goes on working.
    void eventsAnotherClientSendsAreNoMessages_data()
    {
        // Each row pairs a forged event with the message it would become if the layer took it for
        // the server's.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<UINT>("message");
        QTest::newRow("DestroyNotify") << "destroy" << UINT(WM_DESTROY);
        QTest::newRow("posted WM_DESTROY") << "post destroy" << UINT(WM_DESTROY);
        QTest::newRow("ConfigureNotify") << "configure" << UINT(WM_SIZE);
        QTest::newRow("FocusIn") << "focus in" << UINT(WM_SETFOCUS);
        QTest::newRow("FocusOut") << "focus out" << UINT(WM_KILLFOCUS);
        QTest::newRow("Expose") << "expose" << UINT(WM_PAINT);
    }

    void eventsAnotherClientSendsAreNoMessages()
    {
        QFETCH(QString, kind);
        QFETCH(UINT, message);
        const HWND window = CreateWindowExW(0, u"TestWindow", nullptr, WS_VISIBLE, 0, 0, 50, 50, 0, nullptr, 0, nullptr);
        QVERIFY(window);
        // The server's own paint of the new window comes first.
        QVERIFY(pumpUntilTrue([window] { return !reportedFor(window, WM_PAINT).isEmpty(); }));
        // The genuine paint must not be counted against the "expose" row.
        reported.clear();

        ForeignClient other;
        if (kind == "destroy")
            other.destroyNotify(window);
        else if (kind == "post destroy")
            other.post(window, WM_DESTROY);
        else if (kind == "configure")
            other.configureNotify(window, 20, 30);
        else if (kind == "expose")
            other.expose(window);
        else
            other.focus(window, kind == "focus in");
        // Sent over the same connection as the forged event, so its arrival proves that the event
        // was already dealt with and an empty list is no matter of timing.
        other.post(window, kMarker);
        QVERIFY(pumpUntil(kMarker));
        QCOMPARE(received.last().hwnd, window);
        QVERIFY(reportedFor(window, message).isEmpty());
        // A real destroy still has to bring WM_DESTROY, which shows that the forged one neither
        // ended the window nor blocked the message.
        QVERIFY(DestroyWindow(window));
        QVERIFY(pumpUntil(WM_DESTROY));
    }

    // A timer procedure is an address in the process that set the timer: the
    // one in a posted WM_TIMER is never called, the window gets the message.
    void postedTimerCallsNoProcedure()
    {
        ForeignClient other;
        // The last argument stands where a timer procedure's address would be. It must arrive as
        // 0, and the message itself must still come.
        other.post(own, WM_TIMER, 7, 0x1000);
        QVERIFY(pumpUntil(WM_TIMER));
        QCOMPARE(received.last().hwnd, own);
        QCOMPARE(received.last().wParam, WPARAM(7));
        QCOMPARE(received.last().lParam, LPARAM(0));
    }

    // X reports a move as it reports a resize; only a new size is WM_SIZE,
    // and a sizing call that keeps the size still sends one, as the phone does.
    void onlyANewSizeOrASizingCallIsAWmSize()
    {
        // "to" holds the x, y, width and height passed to SetWindowPos(), of which the flags may
        // cancel a pair; "sizes" lists the WM_SIZE messages expected, in order.
        struct Step {
            const char *what;
            QRect to;
            UINT flags;
            QList<QSize> sizes;
        };
        // The steps build on each other, starting from a window of 50 by 50. The second asks for
        // the size the window already has and still gets one WM_SIZE, while the first and last
        // pass SWP_NOSIZE and get none.
        const QList<Step> steps = {
            {"first move", QRect(5, 5, 0, 0), SWP_NOSIZE, {}},
            {"move keeping the size", QRect(9, 9, 50, 50), 0, {QSize(50, 50)}},
            {"resize", QRect(9, 9, 70, 30), SWP_NOMOVE, {QSize(70, 30)}},
            {"move after the resize", QRect(0, 0, 0, 0), SWP_NOSIZE, {}},
        };
        const HWND window = CreateWindowExW(0, u"TestWindow", nullptr, WS_VISIBLE, 0, 0, 50, 50, 0, nullptr, 0, nullptr);
        QVERIFY(window);
        ForeignClient other;
        for (const Step &step : steps) {
            // Both lists are cleared for each step: an old marker in received would end the wait
            // before the new messages came.
            reported.clear();
            received.clear();
            QVERIFY(SetWindowPos(window, 0, step.to.x(), step.to.y(), step.to.width(), step.to.height(),
                                 step.flags | SWP_NOZORDER));
            other.post(window, kMarker);
            QVERIFY2(pumpUntil(kMarker), step.what);
            QList<QSize> sizes;
            for (const MSG &m : reportedFor(window, WM_SIZE))
                sizes << QSize(LOWORD(m.lParam), HIWORD(m.lParam));
            QVERIFY2(sizes == step.sizes, step.what);
        }
        DestroyWindow(window);
        QVERIFY(pumpUntil(WM_DESTROY));
    }

    void messageBoxIsARealXBoxWithoutAJournal()
    {
        QProcess box;
        // The variable is removed from the child's copy of the environment, so the test does not
        // depend on how it was started itself.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("KELVANE_BOX_JOURNAL");
        box.setProcessEnvironment(environment);
        box.start(QStringLiteral(PLATFORM_HELPER), {"box", "Oops", "Oops 2\nsecond line"});
        QVERIFY(box.waitForStarted(10000));
        xcb_window_t window = 0;
        // The search is repeated until the box is on the screen, and the assignment keeps the
        // window found for the key press.
        QTRY_VERIFY((window = topLevelNamed("Oops")) != 0);
        QVERIFY(!box.waitForFinished(200)); // the box waits for its button
        pressAKey(window);
        QVERIFY(box.waitForFinished(10000));
        QCOMPARE(box.readAll().trimmed(), QByteArray::number(IDOK));
    }

private:
    // A connection of the test's own, opened at first use and shared by the two functions below,
    // apart from the one Qt holds.
    static xcb_connection_t *x()
    {
        static xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        return connection;
    }
    // Looks at the direct children of the root window and compares the whole name, so "Oops 2"
    // does not match "Oops". Returns 0 when nothing matches, which lets the caller try again. At
    // most 64 units of four bytes, 256 bytes, of a name are read.
    static xcb_window_t topLevelNamed(const QByteArray &name)
    {
        xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(x())).data;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x(), xcb_query_tree(x(), root->root), nullptr);
        xcb_window_t found = 0;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t child = xcb_query_tree_children(tree)[i];
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                x(), xcb_get_property(x(), 0, child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
            // The reply can be null if a window goes away between the two requests.
            if (property
                && QByteArray(static_cast<const char *>(xcb_get_property_value(property)),
                              xcb_get_property_value_length(property))
                    == name)
                found = child;
            // xcb hands its replies over to the caller, who releases them with free().
            free(property);
        }
        free(tree);
        return found;
    }
    static void pressAKey(xcb_window_t window)
    {
        xcb_key_press_event_t event = {};
        event.response_type = XCB_KEY_PRESS;
        event.event = window;
        event.detail = 36;
        xcb_send_event(x(), 0, window, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char *>(&event));
        // xcb buffers requests; without the flush the key press could stay in this process while
        // the test waits for the box to close.
        xcb_flush(x());
    }

    // Window numbers of the X server, 0 until initTestCase() sets them. The first two belong to
    // this process, the other three to the helper.
    HWND screen = 0;
    HWND own = 0;
    HWND top = 0;
    HWND first = 0;
    HWND second = 0;
    HelperProcess helper;
};

// Not the guiless main of the sensor tests, as a QWidget needs a QApplication.
QTEST_MAIN(tst_Windows)
#include "tst_windows.moc"
