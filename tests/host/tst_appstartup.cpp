/*
 * Drives an Application from start-up through its first size, later resizes and notifications to
 * clean-up, and checks the order in which a logging provider, scripts and the event loop see each
 * step. Each test builds its own HostFixture and starts the application through it; where a test
 * needs start-up finished, it then calls resizeApp, because the first size completes it. Results
 * are read from the fixture's log, signal spies, script variables and event filters. Settings sit
 * in a user-scope INI file that is cleared after every data row, so no row sees values written by
 * another.
 */
#include "HostFixture.h"

#include <ApplicationEvents.h>

#include <MsgQueue.h>
#include <Pm.h>
#include <WinBase.h>
#include <WinReg.h>

#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {

// Counts the focus notifications the application receives.
class FocusWatch : public QObject
{
public:
    QAtomicInt seen;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The number lies above QEvent::User, so it is an application-defined type and has to be
        // compared as an int.
        if (int(event->type()) == 1011)
            seen.ref();
        // Returning false lets the event travel on, so watching does not change what the
        // application does.
        return false;
    }
};

void setActiveApplication(DWORD value)
{
    HKEY key = nullptr;
    // Opens the key if it exists and creates it otherwise, so the first call needs no preparation.
    RegCreateKeyExW(HKEY_CURRENT_USER, u"System\\State\\Shell", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegSetValueExW(key, u"Active Application", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    RegCloseKey(key);
}

// Records the full-screen requests the application receives.
class FullscreenWatch : public QObject
{
public:
    QList<bool> seen;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type has to be tested first: the cast below is unchecked and holds only for this
        // event.
        if (int(event->type()) == 1009)
            seen << static_cast<FullscreenEvent *>(event)->on;
        return false;
    }
};

void writeSetting(const QString &key, bool value)
{
    // The object is local, so its destructor stores the value before the caller goes on to start
    // the application.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "HLM", "Kelvanix");
    settings.setValue(key, value);
}

} // namespace

class tst_AppStartup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QSettings(QSettings::IniFormat, QSettings::UserScope, "HLM", "Kelvanix").clear(); }

    void startUpOrder_data()
    {
        QTest::addColumn<bool>("fullscreen");
        QTest::newRow("embedded") << false;
        QTest::newRow("full screen setting") << true;
    }

    void startUpOrder()
    {
        QFETCH(bool, fullscreen);
        writeSetting("main/fullscreen", fullscreen);
        HostFixture f;
        Application *app = f.startWithNet();
        // Before a size arrives only Initialize has run, and the window is still hidden.
        QCOMPARE(f.log(), QStringList({"net1 Initialize"}));
        QVERIFY(!ApplicationTestAccess::initialized(app));
        QVERIFY(!app->isVisible());

        FullscreenWatch watch;
        // Installed before the first size, so a request delivered too early would be caught as
        // well.
        app->installEventFilter(&watch);
        // The first size finishes start-up within the call: the provider hears OnEndInitialize
        // while the window is hidden and OnStarted once it is visible.
        app->resizeApp(QSize(480, 640));
        QCOMPARE(f.log(), QStringList({"net1 Initialize", "net1 OnEndInitialize visible=0", "net1 OnStarted visible=1"}));
        QVERIFY(ApplicationTestAccess::initialized(app));
        QVERIFY(ApplicationTestAccess::commandThread(app)->isRunning());
        // The switch comes afterwards, from the event loop.
        QVERIFY(watch.seen.isEmpty());
        // Delivers what is posted to the application without running a loop, so the outcome does
        // not depend on timing.
        QCoreApplication::sendPostedEvents(app);
        QCOMPARE(watch.seen, fullscreen ? QList<bool>{true} : QList<bool>{});
    }

    // Only the height is limited: 480x5000 becomes 480x640, while 2000x700 keeps its width and
    // becomes 2000x640.
    void firstSize_data()
    {
        QTest::addColumn<QSize>("given");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("fits") << QSize(240, 268) << QSize(240, 268);
        QTest::newRow("taller than the screen") << QSize(480, 5000) << QSize(480, 640);
        QTest::newRow("width not capped") << QSize(2000, 700) << QSize(2000, 640);
    }

    void firstSize()
    {
        QFETCH(QSize, given);
        QFETCH(QSize, expected);
        HostFixture f;
        Application *app = f.start();
        app->resizeApp(given);
        QCOMPARE(app->size(), expected);
        // The scene follows the size after the cap, not the size that was given.
        QCOMPARE(f.engine().scene.sceneRect(), QRectF(QPointF(0, 0), QSizeF(expected)));
    }

    // After a first size of 480x640 there are four pixels of slack. A width of 484 is kept, but
    // 485 falls back to the full 480x640, which is portrait and so signals nothing. A height of
    // 644 is accepted and cut to 640, while 645 falls back too.
    void laterSizes_data()
    {
        QTest::addColumn<QSize>("given");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<int>("landscapeSignals");
        QTest::newRow("portrait") << QSize(400, 600) << QSize(400, 600) << 0;
        QTest::newRow("square is portrait") << QSize(300, 300) << QSize(300, 300) << 0;
        QTest::newRow("landscape") << QSize(484, 300) << QSize(484, 300) << 1;
        QTest::newRow("too wide") << QSize(485, 300) << QSize(480, 640) << 0;
        QTest::newRow("too tall") << QSize(300, 645) << QSize(480, 640) << 0;
        QTest::newRow("tall within frame") << QSize(300, 644) << QSize(300, 640) << 0;
    }

    void laterSizes()
    {
        QFETCH(QSize, given);
        QFETCH(QSize, expected);
        QFETCH(int, landscapeSignals);
        HostFixture f;
        Application *app = f.start();
        // Given before the handler and the spy exist, so start-up is not counted and the next call
        // is judged as a later size.
        app->resizeApp(QSize(480, 640));
        f.widget("w");
        f.eval("turns = []; RenderEngine.registerEventHandler(w, function(l) { turns.push(l); }, 'LandscapeChanged');");
        QSignalSpy spy(app, &IApplication::landscapeChanged);
        app->resizeApp(given);
        QCOMPARE(app->size(), expected);
        QCOMPARE(spy.count(), landscapeSignals);
        QCOMPARE(f.eval("turns.length").toInt32(), landscapeSignals);
        if (landscapeSignals) {
            QCOMPARE(spy[0][0].toBool(), true);
            QCOMPARE(f.eval("turns[0]").toBool(), true);
            // A further landscape size raises nothing.
            app->resizeApp(QSize(470, 200));
            QCOMPARE(spy.count(), 1);
            QCOMPARE(f.eval("turns.length").toInt32(), 1);
        }
    }

    // The unload script calls into the provider, which works only if scripts are unloaded before
    // providers are cleaned up.
    void cleanUpOrder()
    {
        HostFixture f;
        f.install(NET_PROVIDER, "providers/a.dll");
        f.writeList({"a.dll"});
        QDir().mkpath(f.appDir + "widgets");
        QFile widget(f.appDir + "widgets/w.xml");
        QVERIFY(widget.open(QIODevice::WriteOnly));
        widget.write("<Root><Group Id=\"g\"><Script Function=\"onUnload()\">net.touch('unload')</Script></Group></Root>");
        // Closing flushes the text, so Load finds the complete file.
        widget.close();
        Application *app = f.start();
        app->resizeApp(QSize(480, 640));
        QVERIFY(app->Load("widgets/w.xml", "w", true, nullptr));
        f.eval("net.put('queued')");
        app->CleanUp();
        const QStringList log = f.log();
        const int unload = log.indexOf("net1 Invoke 2 gui unload");
        // indexOf gives -1 for a missing entry, so this also proves that the script ran. The two
        // comparisons below fail in the same way if "net1 CleanUp" or "net1 deleted" is absent.
        QVERIFY(unload > 0);
        QVERIFY(unload < log.indexOf("net1 CleanUp"));
        QVERIFY(log.indexOf("net1 CleanUp") < log.indexOf("net1 deleted"));
        QVERIFY(!ApplicationTestAccess::commandThread(app));
        QVERIFY(app->getProvider("net") == nullptr);
    }

    void quitBeforeFirstSize()
    {
        HostFixture f;
        f.startWithNet();
        // A quit before exec would have no effect, so a zero timer issues it once the loop runs.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        // Without a size the provider never hears OnEndInitialize or OnStarted, yet it is still
        // cleaned up and deleted.
        QCOMPARE(f.log(), QStringList({"net1 Initialize", "net1 CleanUp", "net1 deleted"}));
    }

    void quitAfterStart()
    {
        HostFixture f;
        f.startWithNet();
        f.app->resizeApp(QSize(480, 640));
        f.eval("net.put('x')");
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        QVERIFY(f.log().contains("net1 deleted"));
        QVERIFY(!ApplicationTestAccess::commandThread(f.app));
    }

    void startsOnceApiIsReady()
    {
        // A device shell sets the event; start-up waits for it and goes on.
        HANDLE ready = CreateEventW(nullptr, TRUE, TRUE, u"system/events/notify/APIReady");
        // The event is manual-reset and already set, so a wait on it ends at once.
        QVERIFY(ready);
        HostFixture f;
        f.startWithNet();
        QCOMPARE(f.log(), QStringList({"net1 Initialize"}));
        // Held open until now because a named event disappears with its last handle.
        CloseHandle(ready);
    }

    void activeApplicationChangeNotifies()
    {
        // Gives the value a known start, so that writing 2 later is a real change.
        setActiveApplication(1);
        HostFixture f;
        Application *app = f.start();
        FocusWatch watch;
        app->installEventFilter(&watch);
        setActiveApplication(2);
        // At least one, as a single write may be reported more than once.
        QTRY_VERIFY(watch.seen.loadAcquire() >= 1);

        app->CleanUp();
        // Delivers notifications still queued from before the clean-up, so that they count towards
        // the baseline and not against it.
        QCoreApplication::processEvents();
        const int before = watch.seen.loadAcquire();
        setActiveApplication(3);
        QTest::qWait(300);
        QCoreApplication::processEvents();
        QCOMPARE(watch.seen.loadAcquire(), before);
    }

    void settingsAreIniUnderHlm()
    {
        HostFixture f;
        // A default-built QSettings takes its names and format from application-wide values, so
        // the checks below show that start-up set them.
        f.start();
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("HLM"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kelvanix"));
        QCOMPARE(QSettings().format(), QSettings::IniFormat);
        QVERIFY(QSettings().fileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
        QVERIFY(QSettings().fileName().endsWith("HLM/Kelvanix.ini"));
    }

    void translators()
    {
        HostFixture f;
        Application *app = f.start();
        QVERIFY(!app->loadTranslator("nosuchprefix"));
        // Unloading something that was never loaded counts as success, whereas loading an unknown
        // prefix fails.
        QVERIFY(app->unloadTranslator("neverloaded"));
    }

    void powerTransitionsReachScripts_data()
    {
        QTest::addColumn<int>("shortMessages");
        QTest::newRow("transitions") << 0;
        // More than the read failures that end the power thread.
        QTest::newRow("after short messages") << 5;
    }

    void powerTransitionsReachScripts()
    {
        QFETCH(int, shortMessages);
        HostFixture f;
        Application *app = f.start();
        app->resizeApp(QSize(480, 640));
        f.widget("w");
        f.eval("power = []; RenderEngine.registerEventHandler(w, function() { power.push('on'); }, 'PowerOn');"
               "RenderEngine.registerEventHandler(w, function() { power.push('off'); }, 'PowerOff');");
        if (shortMessages) {
            MSGQUEUEOPTIONS options = {sizeof(MSGQUEUEOPTIONS), 0, 20, 1024, FALSE};
            HANDLE writer = CreateMsgQueue(u"PowerEventWaitQueue", &options);
            QVERIFY(writer);
            // Four bytes hold the message type alone, less than a full power message with its
            // header and state.
            DWORD message = PBT_TRANSITION;
            for (int i = 0; i < shortMessages; ++i)
                QVERIFY(WriteMsgQueue(writer, &message, sizeof message, 1000, 0));
            CloseMsgQueue(writer);
        }
        // Zero means that the broadcast reached no queue, so there is nothing to test.
        if (PowerManager::broadcast(PBT_TRANSITION, POWER_STATE_ON, u"on") == 0)
            QSKIP("no power queue on this machine");
        QTRY_COMPARE(f.eval("power.join()").toString(), QStringLiteral("on"));
        // A resume adds no entry: the list ends as "on,off", and the "off" sent after it shows
        // that the resume was passed over and not just late.
        PowerManager::broadcast(PBT_RESUME, POWER_STATE_ON, u"on");
        PowerManager::broadcast(PBT_TRANSITION, POWER_STATE_SUSPEND, u"suspend");
        QTRY_COMPARE(f.eval("power.join()").toString(), QStringLiteral("on,off"));
    }
};

QTEST_MAIN(tst_AppStartup)
#include "tst_appstartup.moc"
