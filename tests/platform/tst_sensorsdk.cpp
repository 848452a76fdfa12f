/*
 * Builds accelerometer folders out of plain files, has the sensor library read them and checks the
 * numbers, the failure result and the life of a handle. The library is loaded at run time, and
 * initTestCase() fills the three function pointers that the tests call. A typical test lays out
 * the device files first, since opening looks for them, then goes through readOnce(), which opens,
 * reads and closes in one go. Records are filled with a pattern before most readings, so a test
 * can tell a byte the library wrote from one it left alone.
 */
#include <HTCSensorSDK.h>
#include <Modules.h>
#include <WinBase.h>

#include <QtTest>

#include <cstring>
#include <memory>

#include "HostileFiles.h"
#include "SensorFolders.h"

namespace {
// QFETCH is a macro and would split the map type at its comma, so the type needs a name without
// one.
typedef QMap<QString, QByteArray> Files;
} // namespace

// The stand-in sensor library, loaded as the system loads it: by name, from
// the device root's library folder.
class tst_SensorSdk : public QObject
{
    Q_OBJECT

    HTCSensorOpenProc open = nullptr;
    HTCSensorCloseProc close = nullptr;
    HTCSensorGetDataOutputProc read = nullptr;

    // A record filled with a pattern, so that every byte left alone shows.
    static HTCSensorRecord patterned()
    {
        HTCSensorRecord record;
        // 0x55 is neither zero nor a value the tests expect, so a byte the library skips fails
        // both allZero() and the check of the unused bytes.
        std::memset(&record, 0x55, sizeof record);
        return record;
    }

    static bool allZero(const HTCSensorRecord &record)
    {
        // Compared byte by byte over the whole record, so a leftover in the unused bytes counts as
        // much as one in an axis.
        static const HTCSensorRecord zero = HTCSensorRecord();
        return std::memcmp(&record, &zero, sizeof record) == 0;
    }

    // Reads once from the first accelerometer.
    DWORD readOnce(HTCSensorRecord &record)
    {
        HANDLE sensor = open(HTC_SENSOR_TILT);
        // 99 is neither TRUE nor FALSE, so a failed open fails the caller's comparison whichever
        // result it expects.
        if (!sensor)
            return 99;
        record = patterned();
        const DWORD result = read(sensor, &record);
        close(sensor);
        return result;
    }

private slots:
    void initTestCase()
    {
        // The library has to be in place before the load below, which gives a bare name and no
        // path.
        installSensorLibrary(QStringLiteral(SENSOR_LIBRARY));
        const HMODULE module = LoadLibraryW(u"HTCSensorSDK.dll");
        QVERIFY(module);
        open = reinterpret_cast<HTCSensorOpenProc>(GetProcAddressW(module, u"HTCSensorOpen"));
        close = reinterpret_cast<HTCSensorCloseProc>(GetProcAddressW(module, u"HTCSensorClose"));
        read = reinterpret_cast<HTCSensorGetDataOutputProc>(GetProcAddressW(module, u"HTCSensorGetDataOutput"));
        // A failure here keeps the test functions from running, so they call the pointers without
        // checking them.
        QVERIFY(open && close && read);
    }

    // The expected value is (raw + offset) * scale / 9.80665 * 1000, rounded and held within 16
    // bits. Without a scale file, raw 1 is 1 m/s2: 1 / 9.80665 * 1000 = 101.97, so 102.
    void convertsToThousandthsOfG_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<int>("x");
        QTest::newRow("scaled") << Files{{"in_accel_scale", "0.00980665"},
                                                             {"in_accel_x_raw", "1000"}}
                                << 1000;
        QTest::newRow("no scale is 1 m/s2 a unit, rounded") << Files{{"in_accel_x_raw", "1"}}
                                                            << 102;
        QTest::newRow("negative rounds away from zero") << Files{{"in_accel_x_raw", "-1"}}
                                                        << -102;
        // 14 * 0.000980665 / 9.80665 * 1000 = 1.4, which rounds to 1.
        QTest::newRow("fraction rounds down") << Files{{"in_accel_scale", "0.000980665"},
                                                                           {"in_accel_x_raw", "14"}}
                                              << 1;
        // The offset is added to the raw value before scaling: (400 + 600) * 0.00980665 is 1 g.
        // Added after scaling, it would give a far larger number.
        QTest::newRow("shared offset before scale")
            << Files{{"in_accel_scale", "0.00980665"}, {"in_accel_offset", "600"},
                                         {"in_accel_x_raw", "400"}}
            << 1000;
        // 500 * 0.0196133 is 1 g; with the shared scale the result would be 500.
        QTest::newRow("axis scale before the shared one")
            << Files{{"in_accel_scale", "0.00980665"}, {"in_accel_x_scale", "0.0196133"},
                                         {"in_accel_x_raw", "500"}}
            << 1000;
        // 1100.5 - 100.5 = 1000, so the axis offset replaces the shared 7 and is not added to it.
        // Raw values and offsets may have fractions.
        QTest::newRow("axis offset before the shared one")
            << Files{{"in_accel_scale", "0.00980665"}, {"in_accel_offset", "7"},
                                         {"in_accel_x_offset", "-100.5"}, {"in_accel_x_raw", "1100.5"}}
            << 1000;
        // 1000 m/s2 is about 101972 thousandths of g, more than int16_t holds. The result must
        // stop at the limit and not wrap round.
        QTest::newRow("clamped above") << Files{{"in_accel_x_raw", "1000"}} << 32767;
        QTest::newRow("clamped below") << Files{{"in_accel_x_raw", "-1000"}} << -32768;
        QTest::newRow("white space around the value")
            << Files{{"in_accel_scale", " 0.00980665 "}, {"in_accel_x_raw", "\t250"}} << 250;
    }
    void convertsToThousandthsOfG()
    {
        QFETCH(Files, files);
        QFETCH(int, x);
        // The rows give x alone, but a device needs all three axes to count as an accelerometer.
        files.insert("in_accel_y_raw", "0");
        files.insert("in_accel_z_raw", "0");
        makeIioDevice("iio:device0", files);
        HTCSensorRecord record;
        QCOMPARE(readOnce(record), DWORD(TRUE));
        QCOMPARE(int(record.tiltX), x);
        // The record held the pattern before the reading, so zeros here show that the library
        // wrote these bytes too.
        for (uint8_t byte : record.unused)
            QCOMPARE(int(byte), 0);
    }

    void failedReadGivesZeros_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("raw not a number") << QByteArray("in_accel_y_raw") << QByteArray("abc");
        QTest::newRow("raw with trailing text") << QByteArray("in_accel_y_raw") << QByteArray("12 mg");
        QTest::newRow("empty scale") << QByteArray("in_accel_scale") << QByteArray("");
        QTest::newRow("scale not finite") << QByteArray("in_accel_z_scale") << QByteArray("nan");
        QTest::newRow("offset not a number") << QByteArray("in_accel_offset") << QByteArray("0,5");
    }
    void failedReadGivesZeros()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, value);
        // All three axes start out sound and one file is then replaced or added. One bad file must
        // therefore clear the whole record: with y unreadable, the 100 of x may not show either.
        makeAccelerometer(100, 200, 300);
        writeSysfsFile(deviceRootFile("iio/iio:device0/") + file, value);
        HTCSensorRecord record;
        QCOMPARE(readOnce(record), DWORD(FALSE));
        QVERIFY(allZero(record));
    }

    // What is no small regular file fails the reading at once: nothing waits
    // on a FIFO, and no more than a page is read of an endless or huge file.
    void fileThatIsNoValueFailsAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::newRow("raw a FIFO") << "in_accel_y_raw" << "fifo";
        QTest::newRow("scale a FIFO") << "in_accel_scale" << "fifo";
        QTest::newRow("raw a link to /dev/zero") << "in_accel_x_raw" << "endless";
        QTest::newRow("raw of 100 MB") << "in_accel_z_raw" << "huge";
        QTest::newRow("offset of 100 MB") << "in_accel_offset" << "huge";
    }
    void fileThatIsNoValueFailsAtOnce()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        makeAccelerometer(100, 200, 300);
        // Stays null for the kinds that need no FIFO, hence the test for null at the end.
        std::unique_ptr<GuardedFifo> fifo;
        QVERIFY(placeHostileFile(kind, deviceRootFile("iio/iio:device0/") + file, fifo));
        // The library runs inside this process, so its reading shows in the process's own count.
        // The limit of 64 KB leaves room for other reading while staying far below the 100 MB of
        // the huge file.
        const qint64 readBefore = bytesReadByThisProcess();
        HTCSensorRecord record;
        QCOMPARE(readOnce(record), DWORD(FALSE));
        QVERIFY(allZero(record));
        QVERIFY(bytesReadByThisProcess() - readBefore < 64 * 1024);
        QVERIFY(!fifo || !fifo->readerWasCaught());
    }

    void readsAnewAndStopsAtClose()
    {
        makeAccelerometer(100, 200, 300);
        HANDLE sensor = open(HTC_SENSOR_TILT);
        QVERIFY(sensor);
        HTCSensorRecord record = patterned();
        QVERIFY(read(sensor, &record));
        QCOMPARE(record.tiltY, int16_t(200));
        // The handle stays open while the files change; values kept from the opening would still
        // give 200 for y.
        tilt(-5, 6, -7);
        QVERIFY(read(sensor, &record));
        QCOMPARE(QList<int>({record.tiltX, record.tiltY, record.tiltZ}), QList<int>({-5, 6, -7}));

        // A vanished accelerometer reads as zeros, and reads again once back.
        QVERIFY(QFile::remove(deviceRootFile("iio/iio:device0/in_accel_z_raw")));
        record = patterned();
        QVERIFY(!read(sensor, &record));
        QVERIFY(allZero(record));
        // Puts the missing z file back. The handle must recover by itself, without being opened
        // again.
        tilt(1, 2, 3);
        QVERIFY(read(sensor, &record));
        QCOMPARE(record.tiltZ, int16_t(3));

        QCOMPARE(close(sensor), DWORD(TRUE));
        // A closed handle must fail like a vanished device, with the record cleared and not left
        // as it was.
        record = patterned();
        QVERIFY(!read(sensor, &record));
        QVERIFY(allZero(record));
        QCOMPARE(close(sensor), DWORD(FALSE));
        QVERIFY(!read(reinterpret_cast<HANDLE>(uintptr_t(4711)), &record));
        QVERIFY(!read(sensor, nullptr));
    }

    void opensTheFirstAccelerometerOnly()
    {
        // Sorted by name; a device without all three axes is no accelerometer.
        makeIioDevice("iio:device0", {{"in_accel_x_raw", "1"}, {"in_accel_y_raw", "1"}, {"in_temp_raw", "1"}});
        // Made in the order 2, 1 and with opposite signs, so the result tells which one was
        // opened: raw 2 without a scale is 203.9, so 204, while device2 would give -204.
        makeIioDevice("iio:device2", {{"in_accel_x_raw", "-2"}, {"in_accel_y_raw", "0"}, {"in_accel_z_raw", "0"}},
                      false);
        makeIioDevice("iio:device1", {{"in_accel_x_raw", "2"}, {"in_accel_y_raw", "0"}, {"in_accel_z_raw", "0"}},
                      false);
        HTCSensorRecord record;
        QCOMPARE(readOnce(record), DWORD(TRUE));
        QCOMPARE(record.tiltX, int16_t(204));

        // A good accelerometer is still there, so it is the sensor number that is refused.
        QVERIFY(!open(0));
        QVERIFY(!open(2));
        // This leaves device0, which has no z axis, so there is nothing to open.
        QVERIFY(QDir(deviceRootFile("iio/iio:device1")).removeRecursively());
        QVERIFY(QDir(deviceRootFile("iio/iio:device2")).removeRecursively());
        QVERIFY(!open(HTC_SENSOR_TILT));
    }
};

QTEST_GUILESS_MAIN(tst_SensorSdk)
#include "tst_sensorsdk.moc"
