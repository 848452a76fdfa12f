// Saves a picture of the whole X screen, for runs without a display.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvane-screenshot FILE.png\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "kelvane-screenshot: could not save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
