// Saves a picture of the whole X screen, for runs without a display. With
// --wait it first waits, up to the seconds given, until the program's
// window in the Today item shows something other than a blank view.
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
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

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

// Whether some thread of the process runs or waits to run. Qt's event
// reader thread holds events for the main thread, and the main thread
// sleeps only once it has handled and drawn whatever it was given.
bool busy(const std::string &process)
{
    const std::string tasks = "/proc/" + process + "/task";
    DIR *folder = opendir(tasks.c_str());
    if (!folder)
        return false;
    bool any = false;
    while (const dirent *task = readdir(folder)) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + '/' + task->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.compare(0, 6, "State:") == 0) {
                const size_t state = line.find_first_not_of(" \t", 6);
                any = any || (state != std::string::npos && (line[state] == 'R' || line[state] == 'D'));
                break;
            }
        }
    }
    closedir(folder);
    return any;
}

// Whether the process was started on this display, as the device shell and
// the program it starts were.
bool onThisDisplay(const std::string &process, const std::string &display)
{
    std::ifstream environment("/proc/" + process + "/environ");
    for (std::string entry; std::getline(environment, entry, '\0');) {
        if (entry == display)
            return true;
    }
    return false;
}

// Whether the device rests: its shell lays the program out in steps, and the
// program draws after each, and on a busy machine either may wait long for
// its turn.
bool deviceRests()
{
    const char *own = std::getenv("DISPLAY");
    const std::string display = std::string("DISPLAY=") + (own ? own : "");
    const std::string self = std::to_string(getpid());
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    bool rests = true;
    while (const dirent *entry = readdir(proc)) {
        const std::string process = entry->d_name;
        if (process.find_first_not_of("0123456789") != std::string::npos || process == self
            || !onThisDisplay(process, display))
            continue;
        found = true;
        rests = rests && !busy(process);
    }
    closedir(proc);
    return found && rests;
}

// A view with widgets is drawn in more than one colour, and a drawn view
// holds still between two looks while the device rests: a picture that
// merely holds still may be one the device has yet to finish.
bool widgetsShow(QScreen *screen)
{
    // Before the item lays it out, the program's window may reach past the
    // screen, where a look sees black.
    const QRect area = programArea() & screen->geometry();
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    // The server passes its events on to all clients before it answers a
    // round trip: a device that rests after one has nothing left to draw.
    const QImage first = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QGuiApplication::sync();
    if (!deviceRests())
        return false;
    QThread::msleep(200);
    if (!showsMoreThanOneColour(first)
        || screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage() != first)
        return false;
    QGuiApplication::sync();
    return deviceRests();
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

