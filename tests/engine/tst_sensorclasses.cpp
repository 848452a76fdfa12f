#include "Sensor.h"

#include <Vector.h>

#include <QtTest>

#include "SensorFolders.h"

// The engine's sensor classes themselves, built from the engine's sources
// into this test: what only native code reaches.
class tst_SensorClasses : public QObject
{
    Q_OBJECT

private slots:
    void withoutLibraryEveryOperationFallsBack()
    {
        installSensorLibrary(QString());
        makeAccelerometer(1000, 0, 0);
        Sensor sensor;
        QVERIFY(!sensor.isValid());
        QCOMPARE(sensor.getSecondaryValue(), -1.0);
        QCOMPARE(sensor.getOrientation(), 6);
        Vector vector;
        vector.x = 5;
        sensor.getVector(&vector);
        QCOMPARE(vector.x, 5.0);
    }

    void secondaryValueWithoutItsSensor()
    {
        installSensorLibrary(QStringLiteral(SENSOR_LIBRARY));
        // Byte 4 of a reading, the low byte of z, is not 0: it is never read.
        makeAccelerometer(1000, 0, 0x123);
        Sensor sensor;
        QVERIFY(sensor.isValid());
        QCOMPARE(sensor.getOrientation(), 0);
        QCOMPARE(sensor.getSecondaryValue(), -1.0);
        sensor.getVector(nullptr);
    }
};

QTEST_MAIN(tst_SensorClasses)
#include "tst_sensorclasses.moc"
