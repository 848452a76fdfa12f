#include <RenderEngine.h>
#include <TestClock.h>
#include <WinBase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

QString ledFolder()
{
    return qEnvironmentVariable("KELVANE_DEVICE_ROOT") + "/leds";
}

void makeLeds(const QStringList &names)
{
    QDir(ledFolder()).removeRecursively();
    for (const QString &name : names) {
        QVERIFY(QDir().mkpath(ledFolder() + "/" + name));
        QFile brightness(ledFolder() + "/" + name + "/brightness");
        QVERIFY(brightness.open(QIODevice::WriteOnly));
        brightness.write("0\n");
    }
}

QByteArray brightness(const QString &led)
{
    QFile file(ledFolder() + "/" + led + "/brightness");
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("missing");
}

// Counts the writes to every LED's brightness file. Opens are watched too:
// they keep two writes from coalescing into one event.
class LedWrites
{
public:
    explicit LedWrites(const QStringList &names)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &name : names)
            watches.insert(inotify_add_watch(fd, QFile::encodeName(ledFolder() + "/" + name + "/brightness"),
                                             IN_OPEN | IN_CLOSE_WRITE),
                           name);
    }
    ~LedWrites() { close(fd); }

    int count(const QString &name)
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + got;) {
                auto *event = reinterpret_cast<inotify_event *>(at);
                if (event->mask & IN_CLOSE_WRITE)
                    ++counts[watches.value(event->wd)];
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counts.value(name);
    }

private:
    int fd;
    QHash<int, QString> watches;
    QHash<QString, int> counts;
};

const QStringList kLeds = {"amber", "blue", "vibrator", "white"};

} // namespace

class tst_Vibrator : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestClock::release();
        makeLeds(kLeds);
    }
    void cleanup() { TestClock::release(); }

    // Short pulses block the caller for their length, on the moved clock.
    void shortPulseSleepsWithTheMotorOn_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("slept");
        QTest::newRow("default") << -1 << 50;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("1") << 1 << 1;
    }
    void shortPulseSleepsWithTheMotorOn()
    {
        QFETCH(int, ms);
        QFETCH(int, slept);
        RenderEngine engine;
        LedWrites writes(kLeds);
        TestClock::advance(0);
        const DWORD before = GetTickCount();
        engine.vibrate(ms);
        QCOMPARE(int(GetTickCount() - before), slept);
        QCOMPARE(writes.count("vibrator"), 2); // on, then off
        QCOMPARE(brightness("vibrator"), QByteArray("0"));
        for (const char *other : {"amber", "blue", "white"})
            QCOMPARE(writes.count(other), 0);
    }

    void longPulseIsSwitchedOffByTheTimer()
    {
        RenderEngine engine;
        LedWrites writes(kLeds);
        TestClock::advance(0);
        const DWORD before = GetTickCount();
        QElapsedTimer elapsed;
        elapsed.start();
        engine.vibrate(101);
        QCOMPARE(GetTickCount(), before); // did not sleep
        QCOMPARE(brightness("vibrator"), QByteArray("1"));
        QTRY_COMPARE(brightness("vibrator"), QByteArray("0"));
        QVERIFY(elapsed.elapsed() >= 100);
        QCOMPARE(writes.count("vibrator"), 2);
    }

    void secondPulseExtendsTheFirst()
    {
        RenderEngine engine;
        LedWrites writes(kLeds);
        engine.vibrate(500);
        QTest::qWait(100);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        engine.vibrate(500);
        QCOMPARE(brightness("vibrator"), QByteArray("1"));
        QTRY_COMPARE_WITH_TIMEOUT(brightness("vibrator"), QByteArray("0"), 5000);
        QVERIFY(sinceSecond.elapsed() >= 495);
        QCOMPARE(writes.count("vibrator"), 3); // on, on again, off once
    }

    void nonPositiveLengthsDoNothing_data()
    {
        QTest::addColumn<int>("defaultMs");
        QTest::addColumn<int>("ms");
        QTest::newRow("zero") << 50 << 0;
        QTest::newRow("negative") << 50 << -200;
        QTest::newRow("negative default") << -30 << -1;
        QTest::newRow("zero default") << 0 << -1;
    }
    void nonPositiveLengthsDoNothing()
    {
        QFETCH(int, defaultMs);
        QFETCH(int, ms);
        RenderEngine engine;
        engine.setHapticFeedbackTime(defaultMs);
        LedWrites writes(kLeds);
        QElapsedTimer elapsed;
        elapsed.start();
        engine.vibrate(ms);
        QCoreApplication::processEvents();
        QCOMPARE(writes.count("vibrator"), 0);
        QVERIFY(elapsed.elapsed() < 60000); // a negative Sleep would hang here
    }

    void machineWithoutMotorDoesNothing()
    {
        const QStringList leds = {"amber", "blue"};
        makeLeds(leds);
        RenderEngine engine;
        LedWrites writes(leds);
        TestClock::advance(0);
        const DWORD before = GetTickCount();
        engine.vibrate(100);
        engine.vibrate(300);
        QTest::qWait(400);
        QCOMPARE(GetTickCount(), before);
        QCOMPARE(writes.count("amber") + writes.count("blue"), 0);
    }

    void workerRequestRunsOnTheGuiThread()
    {
        RenderEngine engine;
        LedWrites writes(kLeds);
        std::unique_ptr<QThread> worker(QThread::create([&engine] { engine.vibrate(60); }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QCOMPARE(writes.count("vibrator"), 0); // nothing until the GUI thread runs its events
        QTRY_COMPARE(writes.count("vibrator"), 2);
        QCOMPARE(brightness("vibrator"), QByteArray("0"));
    }
};

QTEST_MAIN(tst_Vibrator)
#include "tst_vibrator.moc"
