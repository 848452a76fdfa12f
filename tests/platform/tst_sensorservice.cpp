/*
 * Runs the device shell as a separate process on a bad accelerometer file, then repairs the file
 * and waits for the sensor service to report. Commands go to the running shell through further
 * short runs of the same program, and the service's result is read through serviceValue(). Each
 * data row starts and quits its own shell.
 */
#include <WinReg.h>
#include <WinUser.h>

#include <QtTest>

#include <memory>

#include "HelperProcess.h"
#include "HostileFiles.h"
#include "SensorFolders.h"

namespace {

int runShell(const QStringList &arguments)
{
    return runToEnd(QStringLiteral(DEVICE_SHELL), arguments);
}

} // namespace

// The device shell's stand-in sensor service with an accelerometer file that
// is no value: the shell starts and answers, the service writes nothing of
// it and reports again once the file is sound.
class tst_SensorService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installSensorLibrary(QStringLiteral(SENSOR_LIBRARY)); }
    void init()
    {
        // Runs before each data row. A value left by the row before would break the check for -1
        // and could pass for the new report.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", 0, 0, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, u"EventChanged");
            RegCloseKey(key);
        }
    }

    void shellGoesOnPastAccelerometerFileThatIsNoValue_data() { addHostileFileRows(); }
    void shellGoesOnPastAccelerometerFileThatIsNoValue()
    {
        QFETCH(QString, kind);
        makeAccelerometer(0, 1000, 0);
        const QString file = deviceRootFile("iio/iio:device0/in_accel_x_raw");
        std::unique_ptr<GuardedFifo> fifo;
        QVERIFY(placeHostileFile(kind, file, fifo));

        HelperProcess shell;
        QVERIFY(shell.start(QStringLiteral(DEVICE_SHELL)));
        QVERIFY(shell.waitForLine("").startsWith("screen "));
        // The turn shows that the shell still takes commands, and waiting for the new width gives
        // the service time to go wrong before its value is checked.
        QCOMPARE(runShell({"turn"}), 0);
        QTRY_COMPARE(GetSystemMetrics(SM_CXSCREEN), 640);
        QCOMPARE(serviceValue(), -1);

        // The bad file goes first, so that tilt() puts a fresh one in its place.
        QVERIFY(QFile::remove(file));
        tilt(0, 1000, 0);
        QTRY_COMPARE(serviceValue(), 2);
        QVERIFY(!fifo || !fifo->readerWasCaught());
        QCOMPARE(runShell({"quit"}), 0);
        QVERIFY(shell.process.waitForFinished(10000));
        QCOMPARE(shell.process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_SensorService)
#include "tst_sensorservice.moc"
