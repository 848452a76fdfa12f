#include <BoxJournalReader.h>
#include <RenderEngine.h>
#include <Vector.h>

#include <QtTest>

#include <dlfcn.h>
#include <memory>

#include "RenderEngineTestAccess.h"
#include "ScriptEval.h"
#include "SensorFolders.h"

// A machine without the sensor library, or with one that lacks an entry
// point: no sensor, and no word about it. The stand-in library is never
// loaded in this process, so every case sees only its own library.
class tst_SensorMissing : public QObject
{
    Q_OBJECT

private slots:
    void init() { BoxJournalReader::clear(); }

    void missingPiecesGiveNoSensor_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("no library") << QString();
        QTest::newRow("library lacking an entry point") << QStringLiteral(PARTIAL_SENSOR_LIBRARY);
    }
    void missingPiecesGiveNoSensor()
    {
        QFETCH(QString, library);
        installSensorLibrary(library);
        makeAccelerometer(1000, 0, 0);
        std::unique_ptr<RenderEngine> engine(newTestEngine());
        Vector vector;
        vector.x = 5;
        engine->scriptEngine.globalObject().setProperty("v", engine->scriptEngine.newQObject(&vector));
        engine->setSensorsEnabled(true);
        QVERIFY(!evaluateLogged(*engine, "enableSensors(true)").toBool());
        QVERIFY(!engine->sensorsEnabled());
        QCOMPARE(evaluateLogged(*engine, "getOrientation()").toInt32(), 6);
        evaluateLogged(*engine, "getVector(v)");
        QCOMPARE(vector.x, 5.0);
        QVERIFY(!evaluateLogged(*engine, "enableSensors(true)").toBool());
        engine->Unload();
        QVERIFY(BoxJournalReader::boxes().isEmpty());

        // The library that lacked an entry point was given back.
        void *loaded = dlopen(QFile::encodeName(deviceRootFile("lib/HTCSensorSDK.dll")), RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(!loaded);
    }
};

QTEST_MAIN(tst_SensorMissing)
#include "tst_sensormissing.moc"
