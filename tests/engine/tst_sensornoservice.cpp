/*
 * Takes one engine through two rounds of switching the sensor on and off, on a device screen that
 * no sensor service accompanies. The library, the accelerometer reading and the screen are set up
 * once; each round then reads the vector, registers a handler, writes the registry value itself
 * and expects no handler call. The helpers in the unnamed namespace reach the system beside the
 * engine: one writes the registry value, the other asks whether the named event exists.
 */
#include <DeviceShell.h>
#include <RenderEngine.h>
#include <Vector.h>
#include <WinBase.h>
#include <WinReg.h>

#include <QtTest>

#include <memory>

#include "RenderEngineTestAccess.h"
#include "ScriptEval.h"
#include "SensorFolders.h"

namespace {

void writeServiceValue(DWORD value)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
             LONG(ERROR_SUCCESS));
    QCOMPARE(RegSetValueExW(key, u"EventChanged", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value),
             LONG(ERROR_SUCCESS));
    RegCloseKey(key);
}

bool serviceEventExists()
{
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"HTC_GSENSOR_SERVICESTART");
    // OpenEventW opens an existing event and never creates one, so asking leaves nothing behind.
    // The handle is closed at once because an open handle would itself keep the event alive and
    // spoil the next check.
    if (event)
        CloseHandle(event);
    return event;
}

} // namespace

// A device screen without the sensor service: the vector reads, no change
// is ever raised, and a sensor never leaves the service's event behind.
class tst_SensorNoService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installSensorLibrary(QStringLiteral(SENSOR_LIBRARY));
        makeAccelerometer(1000, 0, 0);
        QVERIFY(DeviceShell::createScreen(480, 640));
    }

    void vectorReadsAndNoChangeArrives()
    {
        std::unique_ptr<RenderEngine> engine(newTestEngine());
        newPublishedObject(*engine, "o");
        Vector vector;
        engine->scriptEngine.globalObject().setProperty("v", engine->scriptEngine.newQObject(&vector));
        evaluateLogged(*engine, "calls = []");

        // A second sensor must not take the first one's event for the service.
        for (int round = 0; round < 2; ++round) {
            engine->setSensorsEnabled(true);
            QVERIFY(evaluateLogged(*engine, "enableSensors(true)").toBool());
            QVERIFY(FindWindowW(u"KL_SENSOR_WND", nullptr));
            QVERIFY(!serviceEventExists());
            evaluateLogged(*engine, "getVector(v)");
            // The accelerometer's 1000 on the first axis comes out as 9.8 in the vector.
            QCOMPARE(vector.x, 9.8);
            QCOMPARE(evaluateLogged(*engine, "getOrientation()").toInt32(), 0);
            evaluateLogged(*engine, "registerOrientationEventHandler(o, function(v) { calls.push(v); })");
            writeServiceValue(18);
            // Nothing signals that a change did not come, so the test gives one 300 ms to arrive.
            QTest::qWait(300);
            QCOMPARE(evaluateLogged(*engine, "calls.length").toInt32(), 0);
            QVERIFY(!evaluateLogged(*engine, "enableSensors(false)").toBool());
            QVERIFY(!serviceEventExists());
            QVERIFY(!FindWindowW(u"KL_SENSOR_WND", nullptr));
        }
        engine->Unload();
    }
};

QTEST_MAIN(tst_SensorNoService)
#include "tst_sensornoservice.moc"
