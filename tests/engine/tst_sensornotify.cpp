/*
 * Runs the device shell as a separate process and checks that orientation changes from its sensor
 * service reach script handlers in an engine living in this process. One shell serves all the
 * tests, while each test gets a fresh engine with sensors enabled and an object "o" to register
 * handlers on. Handlers append to the script globals calls and selves, which the tests then read
 * back. The tests depend on declaration order, since the last one stops the shell.
 */
#include <NativeEvent.h>
#include <RenderEngine.h>
#include <WinUser.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include "HelperProcess.h"
#include "RenderEngineTestAccess.h"
#include "ScriptEval.h"
#include "SensorFolders.h"

namespace {

int runShell(const QStringList &arguments)
{
    return runToEnd(QStringLiteral(DEVICE_SHELL), arguments);
}

} // namespace

// "OrientationChanged" from the device shell's sensor service, which reads
// the test accelerometer through the stand-in library.
class tst_SensorNotify : public QObject
{
    Q_OBJECT

    RenderEngine *engine = nullptr;

    QScriptValue eval(const QString &script) { return evaluateLogged(*engine, script); }

    void publish(const QString &id)
    {
        newPublishedObject(*engine, id);
    }

private slots:
    // The library and the accelerometer are in place before the shell starts, because its service
    // takes its first reading from them: (1000, 0, 0) gives orientation 0.
    void initTestCase()
    {
        installSensorLibrary(QStringLiteral(SENSOR_LIBRARY));
        makeAccelerometer(1000, 0, 0);
        QVERIFY(shell.start(QStringLiteral(DEVICE_SHELL)));
        QVERIFY(shell.waitForLine("").startsWith("screen "));
        QTRY_COMPARE(serviceValue(), 0); // its first reading
    }
    void cleanupTestCase()
    {
        // The last test has already stopped the shell when it succeeds, so quitting is needed only
        // if the process still runs.
        if (shell.process.state() == QProcess::Running) {
            runShell({"quit"});
            QVERIFY(shell.process.waitForFinished(10000));
        }
    }
    void init()
    {
        // The host's permission comes first, then the script's own request, which must answer true
        // for the handlers to have a sensor behind them.
        engine = newTestEngine();
        engine->setSensorsEnabled(true);
        QVERIFY(eval("enableSensors(true)").toBool());
        publish("o");
        eval("calls = []; selves = [];");
        QTest::qWait(50); // nothing stray is left for the window procedure
    }
    void cleanup()
    {
        engine->Unload();
        delete engine;
    }

    // The shell is given 18 (0x12) and the handler receives 2. The script array must still be
    // empty once the message has been dispatched, and the later wait of 300 ms shows that one
    // change gives one call.
    void serviceValueReachesTheHandlerFromTheEventLoop()
    {
        eval("registerOrientationEventHandler(o, function(v) { calls.push(v); selves.push(this === o); })");
        QCOMPARE(runShell({"orientation", "18"}), 0);
        // The window procedure runs here, outside Qt's loop; the handler
        // waits for the loop.
        QElapsedTimer waited;
        waited.start();
        // Sleeping instead of spinning Qt's loop keeps the handler from running early, so the
        // check for zero calls below means something.
        while (DispatchPending() == 0 && waited.elapsed() < 10000)
            QThread::msleep(5);
        QCOMPARE(eval("calls.length").toInt32(), 0);
        QTRY_COMPARE(eval("calls.join()").toString(), QStringLiteral("2"));
        QCOMPARE(eval("selves.join()").toString(), QStringLiteral("true"));
        QTest::qWait(300);
        QCOMPARE(eval("calls.length").toInt32(), 1);
    }

    // The first handler switches the sensors off and unloads its own object while "p" has still to
    // be told. Both must get 15 (from 31, or 0x1f), and the later change to 3 must reach neither,
    // leaving two calls.
    void handlerThatReleasesTheSensorEndsCleanly()
    {
        publish("p");
        eval("registerOrientationEventHandler(o, function(v) { calls.push(v); enableSensors(false); unloadObject(this); })");
        eval("registerOrientationEventHandler(p, function(v) { calls.push(v); })");
        QCOMPARE(runShell({"orientation", "31"}), 0);
        QTRY_COMPARE(eval("calls.join()").toString(), QStringLiteral("15,15"));
        QCOMPARE(eval("getOrientation()").toInt32(), 6);
        QVERIFY(!engine->sensorsEnabled());
        QCOMPARE(runShell({"orientation", "3"}), 0);
        QTest::qWait(300);
        QCOMPARE(eval("calls.length").toInt32(), 2);
    }

    void tiltMakesTheServiceReport()
    {
        eval("registerOrientationEventHandler(o, function(v) { calls.push(v); })");
        tilt(0, 1000, 0);
        QTRY_COMPARE(serviceValue(), 2);
        // Looks at the last call and not the whole list, so that additional reports before the
        // awaited value do no harm.
        QTRY_COMPARE(eval("calls[calls.length - 1]").toInt32(), 2);
        QCOMPARE(eval("getOrientation()").toInt32(), 2);
        tilt(0, 0, -1000);
        QTRY_COMPARE(eval("calls[calls.length - 1]").toInt32(), 5);
    }

    // The sensor window takes message 1025 for a change only with lParam 1,
    // and answers 0 whatever the lParam.
    void changeMessageNeedsItsTag_data()
    {
        // Each value would slip through a looser test than equality with 1: -1 has the lowest bit
        // set, and 0x101 has 1 as its low byte.
        QTest::addColumn<qlonglong>("lParam");
        QTest::newRow("0") << 0LL;
        QTest::newRow("2") << 2LL;
        QTest::newRow("-1") << -1LL;
        QTest::newRow("0x101") << 0x101LL;
    }
    void changeMessageNeedsItsTag()
    {
        QFETCH(qlonglong, lParam);
        eval("registerOrientationEventHandler(o, function(v) { calls.push(v); })");
        const HWND window = FindWindowW(u"KL_SENSOR_WND", nullptr);
        QVERIFY(window);
        QCOMPARE(SendMessageW(window, WM_USER + 1, 0x13, LPARAM(lParam)), LRESULT(0));
        QTest::qWait(100);
        QCOMPARE(eval("calls.length").toInt32(), 0);
        // The same message with the right tag gives 3 from 0x13. A list of exactly "3" also shows
        // that the untagged message was refused and not merely late.
        QCOMPARE(SendMessageW(window, WM_USER + 1, 0x13, 1), LRESULT(0));
        QTRY_COMPARE(eval("calls.join()").toString(), QStringLiteral("3"));
    }

    // Runs last: the service goes while a sensor listens to it.
    void serviceStoppingBeforeTheRelease()
    {
        eval("registerOrientationEventHandler(o, function(v) { calls.push(v); })");
        QCOMPARE(runShell({"quit"}), 0);
        QVERIFY(shell.process.waitForFinished(10000));
        // With the service gone the command still ends with 0, but no handler may hear of it.
        // Releasing the sensor afterwards must also work without its service.
        QCOMPARE(runShell({"orientation", "1"}), 0);
        QTest::qWait(200);
        QVERIFY(!eval("enableSensors(false)").toBool());
        QCOMPARE(eval("calls.length").toInt32(), 0);
    }

private:
    HelperProcess shell;
};

QTEST_MAIN(tst_SensorNotify)
#include "tst_sensornotify.moc"
