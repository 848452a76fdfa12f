// Saves a picture of the whole X screen, for runs without a display. With
// --wait it first waits, up to the seconds given, until the program's
// window in the Today item shows something other than a blank view.
#include <TlHelp32.h>
#include <WinUser.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kelvane-screenshot [--wait SECONDS] FILE.png\n");
    return 2;
}

// The program's window: the child of the item window in the Today window.
HWND programWindow()
{
    const HWND today = FindWindowW(u"DesktopExplorerTodayWindow", nullptr);
    const HWND item = today ? GetWindow(today, GW_CHILD) : 0;
    return item ? GetWindow(item, GW_CHILD) : 0;
}

bool showsMoreThanOneColour(const QImage &picture)
{
    if (picture.isNull())
        return false;
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// The part of the program's window that the shell's task bar frame and
// menu bar leave in sight, inside the view's frame.
QRect programArea()
{
    const int frame = 4;
    const HWND program = programWindow();
    RECT window = {};
    if (!program || !IsWindowVisible(program) || !GetWindowRect(program, &window))
        return QRect();
    QRect area(QPoint(window.left, window.top), QPoint(window.right - 1, window.bottom - 1));
    RECT bar = {};
    const HWND taskBar = FindWindowW(u"HHTaskBarFrame", nullptr);
    if (taskBar && IsWindowVisible(taskBar) && GetWindowRect(taskBar, &bar) && bar.top <= area.top()
        && bar.bottom > area.top())
        area.setTop(bar.bottom);
    const HWND menuBar = FindWindowW(u"menu_worker", nullptr);
    if (menuBar && IsWindowVisible(menuBar) && GetWindowRect(menuBar, &bar) && bar.top > area.top()
        && bar.top <= area.bottom())
        area.setBottom(bar.top - 1);
    return area.adjusted(frame, frame, -frame, -frame);
}

// Whether the main thread of the process sleeps. Qt's event loop sleeps only
// once it has handled and drawn whatever it was given.
bool mainThreadSleeps(DWORD process)
{
    const std::string id = std::to_string(process);
    std::ifstream status("/proc/" + id + "/task/" + id + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "State:") == 0) {
            const size_t state = line.find_first_not_of(" \t", 6);
            return state != std::string::npos && line[state] == 'S';
        }
    }
    return false;
}

// Whether the program runs and rests: on a busy machine it may wait long for
// its turn to draw what it was given.
bool programRests()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    bool rests = true;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (std::u16string(entry.szExeFile) != u"KVLX.exe")
            continue;
        found = true;
        rests = rests && mainThreadSleeps(entry.th32ProcessID);
    }
    CloseToolhelp32Snapshot(snapshot);
    return found && rests;
}

// A view with widgets is drawn in more than one colour, and a drawn view
// holds still between two looks while the program rests: a picture that
// merely holds still may be one the program has yet to finish.
bool widgetsShow(QScreen *screen)
{
    const QRect area = programArea();
    if (area.width() <= 0 || area.height() <= 0 || !programRests())
        return false;
    const QImage first = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QThread::msleep(200);
    return showsMoreThanOneColour(first)
        && screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage() == first
        && programRests();
}

} // namespace

int main(int argc, char **argv)
{
    int waitSeconds = -1;
    int next = 1;
    if (argc == 4 && std::strcmp(argv[1], "--wait") == 0) {
        char *end = nullptr;
        waitSeconds = int(std::strtol(argv[2], &end, 10));
        if (end == argv[2] || *end || waitSeconds < 0)
            return usage();
        next = 3;
    } else if (argc != 2) {
        return usage();
    }
    QGuiApplication application(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (waitSeconds >= 0) {
        QElapsedTimer timer;
        timer.start();
        while (!widgetsShow(screen)) {
            if (timer.elapsed() > waitSeconds * 1000LL) {
                std::fprintf(stderr, "kelvane-screenshot: the widgets did not show within %d seconds; no picture taken\n",
                             waitSeconds);
                return 1;
            }
            QThread::msleep(100);
        }
    }
    const QPixmap picture = screen->grabWindow(0);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[next]))) {
        std::fprintf(stderr, "kelvane-screenshot: could not save %s\n", argv[next]);
        return 1;
    }
    return 0;
}

