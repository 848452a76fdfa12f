#include "AppDirCopy.h"
#include "BoxJournalReader.h"
#include "ForeignClient.h"
#include "HelperProcess.h"
#include "ProgramProcesses.h"
#include "WaitUntil.h"

#include <TlHelp32.h>
#include <WinUser.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <functional>

namespace {

// The test's board (fixtures/board.xml): the picture, and the caption it rewrites.
const QPoint kTarget(20 + 120 + 48, 40 + 48);
const QRect kCaption(20, 160, 440, 30);
const int kTaskBarHeight = 26;

// The phone's other Today layout: the Today window starts below the task
// bar, which the program then leaves on the screen.
bool todayBelowTaskBar()
{
    return qEnvironmentVariableIsSet("KELVANE_TEST_TODAY_BELOW_TASK_BAR");
}

QRect rectOf(HWND window)
{
    RECT r = {};
    GetWindowRect(window, &r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The shell lays the item out in steps, one X event after another, and a step
// may move the item for a moment (below the task bar: down by the task bar's
// height, then back). The layout is done once the item has held still for a
// second with everything in place; how long a slow machine takes to get
// there only lengthens the wait.
bool layoutSettles(HWND item, const std::function<bool()> &inPlace)
{
    ForeignClient watcher;
    watcher.watch(item);
    QElapsedTimer still;
    still.start();
    return waitUntil([&] {
        if (watcher.configureNotifies() > 0 || !inPlace())
            still.restart();
        return still.elapsed() >= 1000;
    });
}

// A pen tap at a point of the device screen, as the X server's test extension
// delivers it to whichever window is there.
void tap(HWND screen, const QPoint &at)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t *onRoot = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, screen, root, int16_t(at.x()), int16_t(at.y())), nullptr);
    const int16_t x = onRoot ? onRoot->dst_x : int16_t(at.x());
    const int16_t y = onRoot ? onRoot->dst_y : int16_t(at.y());
    free(onRoot);
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, x, y, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, x, y, 0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

} // namespace

class tst_System : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The sample provider loads "widgets/sample.xml": here the test's board.
        const QString appDir = copyOfAppDir();
        QVERIFY(!appDir.isEmpty());
        QVERIFY(putFile(appDir, "widgets/sample.xml", QStringLiteral(FIXTURES "/board.xml")));
        QVERIFY(putFile(appDir, "images/target.png", QStringLiteral(FIXTURES "/images/target.png")));
        QStringList arguments = {"--app-path", appDir, "--today-item", QStringLiteral(TODAY_ITEM_LIBRARY)};
        if (todayBelowTaskBar()) {
            arguments << "--today-below-task-bar";
            QSettings(QSettings::IniFormat, QSettings::UserScope, "HLM", "Kelvanix").setValue("main/hideTray", false);
        }
        shell.process.setWorkingDirectory(QStringLiteral(KELVANE_APP_DIR));
        shell.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QVERIFY(shell.start(QStringLiteral(DEVICE_SHELL), arguments));
        const QByteArray line = shell.waitForLine("", 30000);
        QVERIFY2(line.startsWith("screen "), line.constData());
        screen = HWND(line.mid(7).toUInt());
    }

    void cleanupTestCase()
    {
        if (shell.process.state() != QProcess::NotRunning) {
            shell.process.kill();
            shell.process.waitForFinished();
        }
    }

    void theItemStartsTheProgramWhichEmbedsItself()
    {
        today = FindWindowW(u"DesktopExplorerTodayWindow", nullptr);
        QVERIFY(today);
        QVERIFY(waitUntil([this] { return (item = GetWindow(today, GW_CHILD)) != 0; }));
        QVERIFY(waitUntil(programRuns));
        QVERIFY(waitUntil([this] { return (program = GetWindow(item, GW_CHILD)) != 0; }));
        QCOMPARE(GetParent(program), item);
        // Holding the task bar below the screen ("main/hideTray"), the
        // program gets the whole screen's size; else the Today window's.
        const int top = todayBelowTaskBar() ? kTaskBarHeight : 0;
        QCOMPARE(rectOf(today).top(), top);
        programRect = QRect(0, top, 480, 640 - top);
        const bool settled = layoutSettles(item, [this] { return rectOf(program) == programRect; });
        QCOMPARE(rectOf(program), programRect);
        QVERIFY2(settled, "the item kept moving");
    }

    // The item's relayout moves its window; moves are no sizes, so it ends:
    // once the layout is done, nothing moves the item again.
    void theLayoutSettles()
    {
        ForeignClient watcher;
        watcher.watch(item);
        QTest::qWait(300);
        watcher.configureNotifies();
        QTest::qWait(500);
        QCOMPARE(watcher.configureNotifies(), 0);
    }

    // Any client can send what looks like the end of the item window or the
    // program's window: neither process takes it for one.
    void forgedEndsEndNothing()
    {
        ForeignClient other;
        for (HWND window : {program, item}) {
            other.destroyNotify(window);
            other.post(window, WM_DESTROY);
        }
        // The item still lays the program out when the screen turns.
        QCOMPARE(QProcess::execute(QStringLiteral(DEVICE_SHELL), {"turn"}), 0);
        QVERIFY(waitUntil([this] { return rectOf(program).width() == 640; }));
        QCOMPARE(QProcess::execute(QStringLiteral(DEVICE_SHELL), {"turn"}), 0);
        QVERIFY(layoutSettles(item, [this] { return rectOf(program) == programRect; }));
        QVERIFY(programRuns());
        QVERIFY(IsWindow(program));
    }

    void theWidgetsShowAndAnswerATap()
    {
        QScreen *display = QGuiApplication::primaryScreen();
        const QPoint origin = rectOf(program).topLeft();
        const QRect caption = kCaption.translated(origin);
        QImage before;
        QVERIFY(waitUntil([&] {
            before = display->grabWindow(screen).toImage().copy(caption);
            // The caption is drawn in dark grey on the view's white.
            for (int y = 0; y < before.height(); ++y) {
                for (int x = 0; x < before.width(); ++x) {
                    if (qGray(before.pixel(x, y)) < 80)
                        return true;
                }
            }
            return false;
        }));

        tap(screen, kTarget + origin);
        QVERIFY(waitUntil([&] { return display->grabWindow(screen).toImage().copy(caption) != before; }));
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void closingTheTodayScreenEndsTheProgram()
    {
        QCOMPARE(QProcess::execute(QStringLiteral(DEVICE_SHELL), {"quit"}), 0);
        QVERIFY(shell.process.waitForFinished(30000));
        QVERIFY(waitUntil([] { return !programRuns(); }));
    }

private:
    HelperProcess shell;
    HWND screen = 0;
    HWND today = 0;
    HWND item = 0;
    HWND program = 0;
    QRect programRect;
};

QTEST_MAIN(tst_System)
#include "tst_system.moc"
