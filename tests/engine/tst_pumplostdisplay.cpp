#include <DeviceShell.h>
#include <NativeEvent.h>
#include <RenderEngine.h>
#include <WinUser.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include "PrivateXServer.h"

// The Qt loop of a process whose X server goes away. Qt runs offscreen, so
// only the platform layer talks to that server, and the process lives on.
class tst_PumpLostDisplay : public QObject
{
    Q_OBJECT

public:
    explicit tst_PumpLostDisplay(PrivateXServer &server)
        : server(server)
    {
    }

private slots:
    void loopStopsWatchingTheLostConnection()
    {
        RenderEngine engine; // the core library installs the pump
        QVERIFY(DeviceShell::createScreen(480, 640));
        QVERIFY(PlatformConnectionDescriptor() >= 0);
        server.stop();
        int wakes = 0;
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [&wakes] { ++wakes; });
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        // A loop that watched the dead descriptor on would wake without end.
        QVERIFY2(wakes < 50, qPrintable(QStringLiteral("%1 wakes").arg(wakes)));
        QCOMPARE(PlatformConnectionDescriptor(), -1);
        QCOMPARE(GetDesktopWindow(), HWND(0));
    }

private:
    PrivateXServer &server;
};

int main(int argc, char **argv)
{
    PrivateXServer server;
    const std::string display = server.start();
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tst_PumpLostDisplay test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pumplostdisplay.moc"
