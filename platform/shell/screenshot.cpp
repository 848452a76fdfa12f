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

// A view with widgets is drawn in more than one colour, and a drawn view
// holds still between two looks.
bool widgetsShow(QScreen *screen)
{
    const QRect area = programArea();
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    const QImage first = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QThread::msleep(200);
    return showsMoreThanOneColour(first)
        && screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage() == first;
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

