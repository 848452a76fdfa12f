#ifndef KELVANE_SENSORFOLDERS_H
#define KELVANE_SENSORFOLDERS_H

#include <WinReg.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QtTest>

// The accelerometer and the library folder of the test's device root.

inline QString deviceRootFile(const QString &name)
{
    return qEnvironmentVariable("KELVANE_DEVICE_ROOT") + "/" + name;
}

// Writes one sysfs-like file whole, so a reader in another process never
// sees it half written. A link in its place goes first: the save would
// replace the link's target, /dev/zero itself for a test run as root.
inline void writeSysfsFile(const QString &path, const QByteArray &value)
{
    if (QFileInfo(path).isSymLink())
        QVERIFY(QFile::remove(path));
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(value + "\n");
    QVERIFY(file.commit());
}

// An IIO device folder in the kernel's form, with the given files
// ("in_accel_x_raw" to "1000"); the iio folder is made anew when asked.
inline void makeIioDevice(const QString &device, const QMap<QString, QByteArray> &files, bool fresh = true)
{
    const QString iio = deviceRootFile("iio");
    if (fresh)
        QDir(iio).removeRecursively();
    QVERIFY(QDir().mkpath(iio + "/" + device));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeSysfsFile(iio + "/" + device + "/" + it.key(), it.value());
}

// A fresh iio folder with one accelerometer whose units are thousandths of g.
inline void makeAccelerometer(int x, int y, int z)
{
    makeIioDevice("iio:device0", {{"in_accel_scale", "0.00980665"},
                                  {"in_accel_x_raw", QByteArray::number(x)},
                                  {"in_accel_y_raw", QByteArray::number(y)},
                                  {"in_accel_z_raw", QByteArray::number(z)}});
}

// Tilts the accelerometer of makeAccelerometer.
inline void tilt(int x, int y, int z)
{
    const QString device = deviceRootFile("iio/iio:device0/");
    writeSysfsFile(device + "in_accel_x_raw", QByteArray::number(x));
    writeSysfsFile(device + "in_accel_y_raw", QByteArray::number(y));
    writeSysfsFile(device + "in_accel_z_raw", QByteArray::number(z));
}

// The device root's library folder holding the given file as the sensor
// library, or nothing when it is empty.
inline void installSensorLibrary(const QString &library)
{
    const QString lib = deviceRootFile("lib");
    QDir(lib).removeRecursively();
    QVERIFY(QDir().mkpath(lib));
    if (!library.isEmpty())
        QVERIFY(QFile::copy(library, lib + "/HTCSensorSDK.dll"));
}

// The value the sensor service last wrote, -1 while it has written none.
inline int serviceValue()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\HTC\\HTCSensor\\GSensor", 0, 0, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExW(key, u"EventChanged", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? int(value) : -1;
}

#endif
