/*
 * Tests how the host and scripts share control of the orientation sensor and what scripts read
 * from it. The host gives permission with setSensorsEnabled; scripts then add and release uses
 * with enableSensors, and the last release or the host's withdrawal stops the sensor. While it
 * does not run, getOrientation gives 6. init sets up an accelerometer and a new engine for each
 * test, and tilt changes the readings during one. QtTest runs the tests in the order they are
 * declared, which the first one relies on.
 */
#include <BoxJournalReader.h>
#include <RenderEngine.h>
#include <Vector.h>

#include <QtTest>

#include <dlfcn.h>
#include <memory>

#include "HostileFiles.h"
#include "RenderEngineTestAccess.h"
#include "ScriptEval.h"
#include "SensorFolders.h"

namespace {

bool sensorLibraryLoaded()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it. Such a handle still adds a reference, which dlclose gives back.
    void *loaded = dlopen(QFile::encodeName(deviceRootFile("lib/HTCSensorSDK.dll")), RTLD_NOW | RTLD_NOLOAD);
    if (loaded)
        dlclose(loaded);
    return loaded;
}

} // namespace

// The orientation sensor as scripts see it, on the stand-in library and a
// test accelerometer (raw units of a thousandth of g).
class tst_Sensor : public QObject
{
    Q_OBJECT

    RenderEngine *engine = nullptr;

    QScriptValue eval(const QString &script) { return evaluateLogged(*engine, script); }
    int orientation() { return eval("getOrientation()").toInt32(); }
    // The answer tells whether the sensor is in use after the call, so a release also gives true
    // while another user is left.
    bool enable(bool v) { return eval(v ? "enableSensors(true)" : "enableSensors(false)").toBool(); }

private slots:
    void initTestCase() { installSensorLibrary(QStringLiteral(SENSOR_LIBRARY)); }
    void init()
    {
        BoxJournalReader::clear();
        makeAccelerometer(1000, 0, 0);
        engine = newTestEngine();
    }
    void cleanup()
    {
        engine->Unload();
        delete engine;
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    // First, while no sensor has loaded the library into this process.
    void requestBeforeThePermissionLoadsNothing()
    {
        QVERIFY(!enable(true));
        QVERIFY(!sensorLibraryLoaded());
        QCOMPARE(orientation(), 6);
        QVERIFY(!engine->sensorsEnabled());
    }

    void lastReleaseStopsAndWithdrawsThePermission()
    {
        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        QVERIFY(sensorLibraryLoaded());
        // This second request raises the count to two. The first release below therefore still
        // gives true, the second gives false, and with it the permission ends, so a new request
        // fails until the host grants it again.
        QVERIFY(enable(true));
        QVERIFY(enable(false));
        QCOMPARE(orientation(), 0); // one user is left
        QVERIFY(!enable(false));
        QCOMPARE(orientation(), 6);
        QVERIFY(!engine->sensorsEnabled());
        QVERIFY(!enable(true));
        QCOMPARE(orientation(), 6);

        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        QCOMPARE(orientation(), 0);
    }

    void hostStopsTheSensorWhateverTheCount()
    {
        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        QVERIFY(enable(true));
        engine->setSensorsEnabled(false);
        QCOMPARE(orientation(), 6);
        QVERIFY(!enable(true));

        // The count starts again: one request, one release.
        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        QCOMPARE(orientation(), 0);
        // If the two earlier requests still counted, a user would be left here and the call would
        // give true.
        QVERIFY(!enable(false));
        QCOMPARE(orientation(), 6);
    }

    void unloadDeletesTheSensor()
    {
        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        QVERIFY(enable(true));
        engine->Unload();
        QCOMPARE(orientation(), 6);
    }

    void orientationOfTheDominantAxis_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("orientation");
        QTest::newRow("x positive") << 1000 << -20 << 30 << 0;
        QTest::newRow("x negative") << -1000 << 20 << 30 << 1;
        QTest::newRow("y positive") << 100 << 990 << -100 << 2;
        QTest::newRow("y negative") << 51 << -990 << 102 << 3;
        QTest::newRow("z positive") << 0 << 0 << 1000 << 4;
        QTest::newRow("z negative") << 10 << -20 << -1000 << 5;
        // When two axes tie in size, the later one wins: y beats x here, giving 2, and in the next
        // two rows z beats x and then y.
        QTest::newRow("x and y tie above z") << 306 << 306 << 102 << 2;
        QTest::newRow("x and z tie above y") << -500 << 100 << -500 << 5;
        QTest::newRow("y and z tie above x") << 0 << -700 << 700 << 4;
        // With all axes at zero z wins the tie, and as zero does not count as positive, the result
        // is 5, the same as for negative z.
        QTest::newRow("level and still") << 0 << 0 << 0 << 5;
    }
    void orientationOfTheDominantAxis()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        QFETCH(int, orientation);
        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        tilt(x, y, z);
        QCOMPARE(this->orientation(), orientation);
    }

    // A script's reading never waits on the accelerometer's files: what is
    // no small regular file reads as no acceleration at all.
    void accelerometerFileThatIsNoValue_data() { addHostileFileRows(); }
    void accelerometerFileThatIsNoValue()
    {
        QFETCH(QString, kind);
        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        QCOMPARE(orientation(), 0);
        const QString file = deviceRootFile("iio/iio:device0/in_accel_x_raw");
        std::unique_ptr<GuardedFifo> fifo;
        QVERIFY(placeHostileFile(kind, file, fifo));
        // The count is taken around a single reading, so the limit below shows that the file was
        // not read without bound.
        const qint64 readBefore = bytesReadByThisProcess();
        // The x file counts as zero, and init left y and z at zero, so this is the level and still
        // case.
        QCOMPARE(orientation(), 5);
        QVERIFY(bytesReadByThisProcess() - readBefore < 64 * 1024);
        QVERIFY(!fifo || !fifo->readerWasCaught());
        // The file must make way before tilt writes ordinary values again, which shows that the
        // sensor recovers.
        QVERIFY(QFile::remove(file));
        tilt(0, 1000, 0);
        QCOMPARE(orientation(), 2);
    }

    void scriptFillsANativeVector()
    {
        Vector vector;
        vector.x = vector.y = vector.z = 7;
        // newQObject leaves ownership with the C++ side by default, so the script engine does not
        // delete this vector on the stack.
        engine->scriptEngine.globalObject().setProperty("v", engine->scriptEngine.newQObject(&vector));
        eval("getVector(v)");
        QCOMPARE(vector.x, 7.0); // no sensor yet

        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        // Raw thousandths of g become metres per second squared with a factor of 9.8: 1000 gives
        // 9.8 and -500 gives -4.9.
        tilt(1000, -500, 0);
        eval("getVector(v)");
        QCOMPARE(vector.x, 9.8);
        QCOMPARE(vector.y, -4.9);
        QCOMPARE(vector.z, 0.0);

        // What is no Vector is left alone.
        newPublishedObject(*engine, "o");
        const QScriptValue done = eval("getVector(o); getVector({x: 1}); getVector(3); getVector(null); 'done'");
        QCOMPARE(done.toString(), QStringLiteral("done"));
    }

    void libraryWithoutAccelerometer()
    {
        QDir(deviceRootFile("iio")).removeRecursively();
        // The device folder exists but holds no readings. Enabling still succeeds and the
        // permission stays, yet the vector keeps 1, 2, 3 and the orientation is 6.
        QVERIFY(QDir().mkpath(deviceRootFile("iio/iio:device0")));
        Vector vector;
        vector.x = 1;
        vector.y = 2;
        vector.z = 3;
        engine->scriptEngine.globalObject().setProperty("v", engine->scriptEngine.newQObject(&vector));
        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        eval("getVector(v)");
        QCOMPARE(QList<double>({vector.x, vector.y, vector.z}), QList<double>({1, 2, 3}));
        QCOMPARE(orientation(), 6);
        QVERIFY(engine->sensorsEnabled());
    }

    void orientationHandlersNeedARunningSensor()
    {
        newPublishedObject(*engine, "o");
        eval("registerOrientationEventHandler(o, function() {})");
        // Without a running sensor the registration is dropped, not kept for later, so the count
        // stays at zero.
        QCOMPARE(RenderEngineTestAccess::handlerCount(*engine), 0);

        engine->setSensorsEnabled(true);
        QVERIFY(enable(true));
        eval("registerOrientationEventHandler(o, function() {})");
        QCOMPARE(RenderEngineTestAccess::handlerCount(*engine), 1);
        eval("unregisterOrientationEventHandler(o)");
        QCOMPARE(RenderEngineTestAccess::handlerCount(*engine), 0);
    }
};

QTEST_MAIN(tst_Sensor)
#include "tst_sensor.moc"
