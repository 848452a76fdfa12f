/*
 * Tests the Today item library the way its host uses it: load the module, pass a record and a
 * Today window to its initialize export, then watch the windows, messages, processes and message
 * boxes that follow. start() creates an item with a child window that plays the program's;
 * programProc records what that window receives, and the cases count and compare it. Posted
 * messages are dispatched in pump(), so a case has to pump before it checks. The shell windows
 * from initTestCase are shared, so the order of cases matters and a case that moves one puts it
 * back.
 */
#include "BoxJournalReader.h"
#include "ForeignClient.h"
#include "ProgramProcesses.h"
#include "WaitUntil.h"

#include <DeviceShell.h>
#include <Modules.h>
#include <ProgramMessages.h>
#include <ShellLib.h>
#include <TestClock.h>
#include <TodayItem.h>
#include <WinBase.h>
#include <WinReg.h>
#include <WinUser.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const UINT kMarker = WM_USER + 9;
const int kTaskBarHeight = 26;
const int kMenuBarHeight = 36;

// Global because a window procedure has no object to store into. init() empties it, so an index
// counts from the start of the current case.
QList<MSG> programMessages;

LRESULT programProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Leaves out system messages such as WM_CREATE and WM_SIZE, which would upset the counts.
    // Every window of class "Program" records here, the outsider included; the hwnd field tells
    // them apart.
    if (message >= WM_USER)
        programMessages << MSG{window, message, wParam, lParam, 0, {0, 0}, GetMessageSender()};
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the loop for a while; returns how many WM_SIZE reached the window.
int pump(int ms, HWND sized = 0)
{
    int sizes = 0;
    QElapsedTimer timer;
    timer.start();
    // Runs at least once, so the queue is drained even for a very short time. The wait between
    // rounds lets new events come in.
    do {
        MSG got;
        while (PeekMessageW(&got, 0, 0, 0, PM_REMOVE)) {
            if (sized && got.hwnd == sized && got.message == WM_SIZE)
                ++sizes;
            DispatchMessageW(&got);
        }
        QTest::qWait(5);
    } while (timer.elapsed() < ms);
    return sizes;
}

// Runs the loop until the program window has that many messages.
bool pumpUntilMessages(int count, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (programMessages.size() < count && timer.elapsed() < timeoutMs)
        pump(5);
    // More messages than asked for also give true, so a case that wants an exact number compares
    // the size as well.
    return programMessages.size() >= count;
}

HWND create(const char16_t *className, DWORD style, HWND parent, int x, int y, int width, int height)
{
    return CreateWindowExW(0, className, className, style | WS_VISIBLE, x, y, width, height, parent, nullptr, 0,
                           nullptr);
}

// The width is in the low word and the height in the high word: 0x024201E0 is 480 by 578.
QSize sizeOf(LPARAM lParam)
{
    return QSize(LOWORD(lParam), HIWORD(lParam));
}

void setAppPath(const QString &folder)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kelvanix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
             LONG(ERROR_SUCCESS));
    // A null string removes the value altogether, which is how the "missing" case is made; an
    // empty but non-null one would be written.
    if (folder.isNull()) {
        RegDeleteValueW(key, u"AppPath");
    } else {
        const std::u16string path = folder.toStdU16String();
        // The size is in bytes and includes the closing zero: a path of 200 characters is stored
        // as 402 bytes.
        RegSetValueExW(key, u"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                       DWORD((path.size() + 1) * sizeof(WCHAR)));
    }
    RegCloseKey(key);
}

} // namespace

class tst_TodayItem : public QObject
{
    Q_OBJECT

private slots:
    // The order is fixed: the screen must exist before any window, because CreateWindowExW fails
    // without it, and each class must be registered before its first window. AppPath is set before
    // any case starts an item, as the item finds its program through it.
    void initTestCase()
    {
        QVERIFY(install.isValid());
        QVERIFY(QFile::copy(QStringLiteral(FAKE_KVLX), install.filePath("KVLX.exe")));
        setAppPath(install.path());

        screen = DeviceShell::createScreen(480, 640);
        QVERIFY(screen);
        for (const char16_t *name : {u"DesktopExplorerWindow", u"DesktopExplorerTodayWindow", u"HHTaskBar",
                                     u"menu_worker", u"Program"}) {
            WNDCLASSW windowClass = {};
            // The comparison goes through std::u16string because name is a pointer, and comparing
            // two pointers would compare addresses rather than text.
            windowClass.lpfnWndProc = name == std::u16string(u"Program") ? programProc : plainProc;
            windowClass.lpszClassName = name;
            QVERIFY(RegisterClassW(&windowClass));
        }
        desktop = create(u"DesktopExplorerWindow", 0, 0, 0, 0, 480, 640);
        today = create(u"DesktopExplorerTodayWindow", WS_CHILD, desktop, 0, 0, 480, 640);
        // The task bar takes rows 0 to 25 and the menu bar rows 604 to 639, which leaves 640 - 26
        // - 36 = 578 rows between them.
        taskBar = create(u"HHTaskBar", 0, 0, 0, 0, 480, kTaskBarHeight);
        menuBar = create(u"menu_worker", 0, 0, 0, 640 - kMenuBarHeight, 480, kMenuBarHeight);
        DeviceShell::setMenuBar(desktop, menuBar);
        outsider = create(u"Program", 0, 0, 0, 0, 10, 10);
        QVERIFY(desktop && today && taskBar && menuBar && outsider);

        library = LoadLibraryW(QString(TODAY_ITEM_LIBRARY).toStdU16String().c_str());
        QVERIFY(library);
        initialize = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(GetProcAddressW(library, TODAY_INITIALIZE_EXPORT));
        options = reinterpret_cast<PFNCUSTOMOPTIONSDLGPROC>(GetProcAddressW(library, TODAY_OPTIONS_EXPORT));
        QVERIFY(initialize && options);

        // The item's poll sleeps; on the moved clock that costs no time.
        TestClock::advance(0);
    }

    void init()
    {
        // A program started by the previous case may still be writing.
        QTRY_VERIFY_WITH_TIMEOUT(!programRuns(), 10000);
        BoxJournalReader::clear();
        programMessages.clear();
        // startedWith() waits for this file to exist, so one left by an earlier case would pass
        // for a start by the current one.
        QFile::remove(argsFile());
    }

    void disabledItemCreatesNothing()
    {
        TODAYLISTITEM record = {};
        record.fEnabled = FALSE;
        record.hinstDLL = library;
        QCOMPARE(initialize(&record, today), HWND(0));
        // Expects no child at all below the Today window, so this case has to run before those
        // that leave an item there.
        QCOMPARE(GetWindow(today, GW_CHILD), HWND(0));
    }

    void startsTheProgramAfterOnePoll()
    {
        const DWORD before = GetTickCount();
        HWND item = start();
        QVERIFY(item);
        // An exact value is possible because the moved clock advances by the length of the sleep,
        // not by the time the machine takes.
        QCOMPARE(GetTickCount() - before, DWORD(500));
        QCOMPARE(GetParent(item), today);
        QCOMPARE(record.cyp, DWORD(640));
        RECT rect;
        GetWindowRect(item, &rect);
        QCOMPARE(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), QRect(0, 0, 480, 640));
        // The program gets the item's window and the library's module handle as decimal numbers.
        QCOMPARE(startedWith(), QString("-today %1 %2").arg(int(item)).arg(int(library)));
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void programWindowOutsideTheItemIsIgnored()
    {
        HWND item = start();
        // The outsider is a top-level window, while start() makes the program's window a child of
        // the item.
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(outsider), 0));
        // Nothing can be awaited when no message is expected, so a fixed time gives a wrong one
        // the chance to arrive.
        pump(100);
        QVERIFY(programMessages.isEmpty());
    }

    // Without a scroll bar to remove, the program is sized at once, less the
    // task bar and the menu bar at the bottom of the screen.
    void programWindowIsSizedAtOnce()
    {
        HWND item = start();
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(program), 0));
        QVERIFY(pumpUntilMessages(1));
        QCOMPARE(programMessages[0].message, ProgramSizeMessage);
        QCOMPARE(sizeOf(programMessages[0].lParam), QSize(480, 640 - kTaskBarHeight - kMenuBarHeight));
        RECT rect;
        GetWindowRect(program, &rect);
        // start() created this window 10 rows high, so a height of 578 shows that the item resized
        // it and did not merely send the message.
        QCOMPARE(rect.bottom - rect.top, LONG(640 - kTaskBarHeight - kMenuBarHeight));

        // The same height again is not sent again.
        SendMessageW(item, WM_SIZE, 0, 0);
        SendMessageW(item, WM_SIZE, 0, 0);
        pump(50);
        QCOMPARE(programMessages.size(), 1);
    }

    void fullscreenSendsTheScreenOnEverySize()
    {
        HWND item = start();
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(program), 0));
        QVERIFY(pumpUntilMessages(1));
        // Only the program itself switches the item to full screen.
        QVERIFY(PostMessageFromW(outsider, item, FullscreenStateMessage, 1, 0));
        pump(50);
        // Had the outsider's message switched the state, this size would bring a full-screen
        // message to the program, as it does below.
        SendMessageW(item, WM_SIZE, 0, 0);
        pump(50);
        QCOMPARE(programMessages.size(), 1);

        QVERIFY(PostMessageFromW(program, item, FullscreenStateMessage, 1, 0));
        pump(50);
        QCOMPARE(GetForegroundWindow(), program);
        // Two equal sizes must bring two messages: in full screen a repeated size is sent again,
        // unlike the repeated height in programWindowIsSizedAtOnce.
        SendMessageW(item, WM_SIZE, 0, 0);
        SendMessageW(item, WM_SIZE, 0, 0);
        QVERIFY(pumpUntilMessages(3));
        QCOMPARE(sizeOf(programMessages[1].lParam), QSize(480, 640));
        QCOMPARE(sizeOf(programMessages[2].lParam), QSize(480, 640));

        QVERIFY(PostMessageFromW(program, item, FullscreenStateMessage, 0, 0));
        pump(50);
        // Leaving full screen sends no size by itself; the count stays at the three from before.
        QCOMPARE(programMessages.size(), 3);
    }

    void taskBarBelowTheScreenGivesTheFullScreen()
    {
        HWND item = start();
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(program), 0));
        QVERIFY(pumpUntilMessages(1));
        // Row 640 is the first one below the screen, so the task bar covers nothing. The expected
        // height of 640 is the screen's, not the 600 of the Today window, and the menu bar is not
        // subtracted either.
        SetWindowPos(taskBar, 0, 0, 640, 480, kTaskBarHeight, SWP_NOZORDER);
        SetWindowPos(today, 0, 0, 0, 480, 600, SWP_NOZORDER);
        SendMessageW(item, WM_SIZE, 0, 0);
        QVERIFY(pumpUntilMessages(2));
        QCOMPARE(sizeOf(programMessages[1].lParam), QSize(480, 640));
        // Back to the layout of initTestCase. A failed check above returns early and skips this,
        // so later cases can then fail merely because the windows are still moved.
        SetWindowPos(taskBar, 0, 0, 0, 480, kTaskBarHeight, SWP_NOZORDER);
        SetWindowPos(today, 0, 0, 0, 480, 640, SWP_NOZORDER);
    }

    void refreshQuestion()
    {
        HWND item = start();
        TODAYLISTITEM asked = {};
        asked.cyp = 100;
        // The first question corrects the height from 100 to 640 and answers TRUE; the second
        // finds 640 already there and answers FALSE.
        QCOMPARE(SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, 0, LPARAM(&asked)), LRESULT(TRUE));
        QCOMPARE(asked.cyp, DWORD(640));
        QCOMPARE(SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, 0, LPARAM(&asked)), LRESULT(FALSE));
        QCOMPARE(SendMessageW(item, WM_TODAYCUSTOM_CLEARCACHE, 0, 0), LRESULT(0));
    }

    void optionsDialog()
    {
        QCOMPARE(options(0, WM_COMMAND, 7, 0), BOOL(TRUE));
        QCOMPARE(options(0, WM_CLOSE, 0, 0), BOOL(FALSE));
    }

    void unusableInstallDirectoryShowsOopsAndStartsNothing_data()
    {
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<int>("error");
        // The null string makes setAppPath delete the value, so the read fails with "not found"
        // rather than with a length error.
        QTest::newRow("missing") << QString() << int(ERROR_FILE_NOT_FOUND);
        QTest::newRow("longer than the buffer") << QString(300, 'd') << int(ERROR_MORE_DATA);
        QTest::newRow("no room for the program") << QString(255, 'd') << int(ERROR_MORE_DATA);
    }

    void unusableInstallDirectoryShowsOopsAndStartsNothing()
    {
        QFETCH(QString, appPath);
        QFETCH(int, error);
        setAppPath(appPath);
        // The item window is expected even though its program cannot start; the failure shows only
        // in the message box.
        QVERIFY(start());
        // Restored before the checks, because a failing check returns at once and would leave the
        // bad path to the cases that follow.
        setAppPath(install.path());
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Oops %1").arg(error));
        QCOMPARE(boxes[0].caption, QString());
        QTest::qWait(100);
        QVERIFY(!QFile::exists(argsFile()));
    }

    void longInstallDirectoryIsReadWhole()
    {
        QTemporaryDir deep;
        QString folder = deep.path();
        // Each round adds 21 characters, and the cut afterwards makes the length exactly 200.
        // Example: from 30 characters, nine rounds give 219, cut to 200.
        while (folder.size() < 200)
            folder += "/" + QString(20, 'x');
        folder = folder.left(200);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(FAKE_KVLX), folder + "/KVLX.exe"));
        setAppPath(folder);
        HWND item = start();
        setAppPath(install.path());
        QCOMPARE(startedWith(), QString("-today %1 %2").arg(int(item)).arg(int(library)));
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void itemHeightIsTheLargerScreenSide()
    {
        // The screen now lies on its side, so the larger side is the width: 320, not 240.
        DeviceShell::resizeScreen(320, 240);
        // The new size may take a moment to show in the metrics, and the item must not start
        // before it does.
        QTRY_COMPARE(GetSystemMetrics(SM_CXSCREEN), 320);
        start();
        // The screen goes back before record is checked, so a wrong height does not leave later
        // cases with the small screen.
        DeviceShell::resizeScreen(480, 640);
        QTRY_COMPARE(GetSystemMetrics(SM_CXSCREEN), 480);
        QCOMPARE(record.cyp, DWORD(320));
    }

    void waitsForAnOldProgramThenGivesUp()
    {
        QProcess old;
        old.start(install.filePath("KVLX.exe"), {"wait"});
        QVERIFY(old.waitForStarted());
        const DWORD before = GetTickCount();
        TODAYLISTITEM waiting = {};
        waiting.fEnabled = TRUE;
        waiting.hinstDLL = library;
        QCOMPARE(initialize(&waiting, today), HWND(0));
        // Measured on the moved clock, so these two minutes do not pass in real time. The second
        // check leaves one second for the wait to overshoot the limit.
        QVERIFY(GetTickCount() - before > 120000);
        QVERIFY(GetTickCount() - before <= 121000);
        QVERIFY(!QFile::exists(argsFile()));
        // The process has to be gone before the next case, as init() waits for no program to be
        // running.
        old.kill();
        old.waitForFinished();
    }

    // The program window comes once per start; another window inside the
    // item (a foreign client's) is not taken while the program's lives.
    void secondProgramWindowIsIgnoredWhileTheFirstLives()
    {
        HWND item = start();
        // Also a child of the item, so it cannot be turned away for lying outside like the
        // outsider; only the living first window stands against it.
        const HWND second = create(u"Program", WS_CHILD, item, 0, 0, 10, 10);
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(program), 0));
        QVERIFY(pumpUntilMessages(1));
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(second), 0));
        pump(100);
        QCOMPARE(programMessages.size(), 1);

        // The next size still goes to the program.
        SetWindowPos(taskBar, 0, 0, 640, 480, kTaskBarHeight, SWP_NOZORDER);
        // With the task bar off the screen the height for the program changes from 578 to 640. An
        // unchanged height would not be sent again, and there would be nothing to show which
        // window gets it.
        SetWindowPos(today, 0, 0, 0, 480, 600, SWP_NOZORDER);
        SendMessageW(item, WM_SIZE, 0, 0);
        QVERIFY(pumpUntilMessages(2));
        QCOMPARE(programMessages[1].hwnd, program);
        SetWindowPos(taskBar, 0, 0, 0, 480, kTaskBarHeight, SWP_NOZORDER);
        SetWindowPos(today, 0, 0, 0, 480, 640, SWP_NOZORDER);

        // Once the program window is gone, the next one is taken.
        QVERIFY(DestroyWindow(program));
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(second), 0));
        // The third message overall: two went to the first window, and this one goes to its
        // successor.
        QVERIFY(pumpUntilMessages(3));
        QCOMPARE(programMessages[2].hwnd, second);
        QCOMPARE(programMessages[2].message, ProgramSizeMessage);
    }

    void forgedEndsLeaveTheItemAndTheProgram_data()
    {
        QTest::addColumn<bool>("destroyNotify");
        // XConnection::decode has a separate rule for each: a sent DestroyNotify fails the
        // send-event check, and a client message that carries WM_DESTROY is dropped by its message
        // number.
        QTest::newRow("DestroyNotify from another client") << true;
        QTest::newRow("posted WM_DESTROY") << false;
    }

    // In full screen the item's real end takes the program with it; an end
    // that another client forges takes nothing, and the item goes on.
    void forgedEndsLeaveTheItemAndTheProgram()
    {
        QFETCH(bool, destroyNotify);
        HWND item = start();
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(program), 0));
        QVERIFY(pumpUntilMessages(1));
        QVERIFY(PostMessageFromW(program, item, FullscreenStateMessage, 1, 0));
        pump(50);

        ForeignClient other;
        if (destroyNotify)
            other.destroyNotify(item);
        else
            other.post(item, WM_DESTROY);
        // Posted after the forged end by the same client, so once the marker arrives, the forged
        // end has had its turn as well. That makes the check for the living window below
        // meaningful without a fixed wait.
        other.post(program, kMarker);
        QVERIFY(pumpUntilMessages(2));
        QCOMPARE(programMessages[1].message, kMarker);
        QVERIFY(IsWindow(program));

        // A new full-screen size shows that the item still works and still knows both its program
        // and its state.
        SendMessageW(item, WM_SIZE, 0, 0);
        QVERIFY(pumpUntilMessages(3));
        QCOMPARE(sizeOf(programMessages[2].lParam), QSize(480, 640));
        QVERIFY(PostMessageFromW(program, item, FullscreenStateMessage, 0, 0));
        pump(50);
    }

    // Once the Today window's scroll bar is gone it stays gone.
    void removesTheScrollBarAndSizesFromTheRelayout()
    {
        // Reads the style and writes it back with one bit added, so the window's visible and
        // disabled state are not touched.
        SetWindowLongW(today, GWL_STYLE, GetWindowLongW(today, GWL_STYLE) | LONG(WS_VSCROLL));
        HWND item = start();
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(program), 0));
        pump(50);
        QVERIFY(!(DWORD(GetWindowLongW(today, GWL_STYLE)) & WS_VSCROLL));
        // The size follows from the item's own relayout; the menu bar no
        // longer counts once the scroll bar is gone.
        SendMessageW(item, WM_SIZE, 0, 0);
        QVERIFY(pumpUntilMessages(1));
        // The same layout gives 578 rows in programWindowIsSizedAtOnce, where there was no scroll
        // bar to remove.
        QCOMPARE(sizeOf(programMessages.last().lParam), QSize(480, 640));
    }

    // Runs last: an item below the task bar stays so for the process. Its
    // relayout moves the item window; a move is no new size, so the layout
    // settles after one size for the program.
    void relayoutBelowTheTaskBarSettlesAfterOneSize()
    {
        // The Today window now starts at row 26 and is 614 rows high, so it still ends at the
        // bottom of the screen.
        SetWindowPos(today, 0, 0, kTaskBarHeight, 480, 640 - kTaskBarHeight, SWP_NOZORDER);
        SetWindowLongW(today, GWL_STYLE, GetWindowLongW(today, GWL_STYLE) | LONG(WS_VSCROLL));
        HWND item = start();
        QVERIFY(PostMessageW(item, ProgramWindowMessage, WPARAM(program), 0));
        QVERIFY(pumpUntilMessages(1));
        pump(200);
        // After 200 ms to settle, the item must see no WM_SIZE for another 300 ms. If a move
        // counted as a resize, each relayout could set off the next, and the count here would not
        // be 0.
        QCOMPARE(pump(300, item), 0);
        QCOMPARE(programMessages.size(), 1);
        QCOMPARE(sizeOf(programMessages[0].lParam), QSize(480, 640 - kTaskBarHeight));
        RECT rect;
        // The item fills the Today window below the task bar: at row 26, 614 rows high, in screen
        // coordinates.
        GetWindowRect(item, &rect);
        QCOMPARE(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                 QRect(0, kTaskBarHeight, 480, 640 - kTaskBarHeight));
    }

private:
    // Starts an item; the program's window, as it embeds itself, is a child of it.
    HWND start()
    {
        // Reset for each start, so a height found in it afterwards was written by this item and
        // not by an earlier one.
        record = {};
        record.fEnabled = TRUE;
        record.hinstDLL = library;
        const HWND item = initialize(&record, today);
        // Creating the window tells the item nothing yet; each case posts ProgramWindowMessage
        // itself when it wants the window to be taken. Without an item there is no parent, and
        // program becomes 0.
        program = item ? create(u"Program", WS_CHILD, item, 0, 0, 10, 10) : 0;
        return item;
    }

    QString argsFile() const { return qEnvironmentVariable("KELVANE_TEST_SCRATCH") + "/kvlx-args.txt"; }

    QString startedWith()
    {
        waitUntil([this] { return QFile::exists(argsFile()); }, 10000, 10);
        QFile file(argsFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir install;
    HWND screen = 0;
    HWND desktop = 0;
    HWND today = 0;
    HWND taskBar = 0;
    HWND menuBar = 0;
    HWND program = 0;
    HWND outsider = 0;
    HMODULE library = 0;
    PFNCUSTOMINITIALIZEITEM initialize = nullptr;
    PFNCUSTOMOPTIONSDLGPROC options = nullptr;
    TODAYLISTITEM record = {};
};

QTEST_MAIN(tst_TodayItem)
#include "tst_todayitem.moc"
