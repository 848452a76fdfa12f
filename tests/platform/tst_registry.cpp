/*
 * Exercises the registry calls from both sides: this process writes, reads and deletes values
 * itself, and PLATFORM_HELPER changes values from a second process so that notifications have
 * something to report. Callbacks run outside the test's thread, so they leave their results in the
 * locked list of changes or in atomic variables, which the tests poll. The registry is kept on
 * disk under KELVANE_DEVICE_ROOT, and one test reaches into its files directly.
 */
#include <ShellLib.h>
#include <WinReg.h>

#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>

namespace {

struct Change {
    Qt::HANDLE thread;
    DWORD userData;
    QByteArray data;
};

QMutex changesLock;
QList<Change> changes;

void recordChange(HREGNOTIFY, DWORD userData, const BYTE *data, UINT size)
{
    QMutexLocker locker(&changesLock);
    // This QByteArray constructor copies the bytes, so the record does not depend on the caller's
    // buffer after the callback returns.
    changes << Change{QThread::currentThreadId(), userData, QByteArray(reinterpret_cast<const char *>(data), int(size))};
}

int changeCount()
{
    QMutexLocker locker(&changesLock);
    return changes.size();
}

std::atomic<bool> slowCallbackDone{false};
std::atomic<bool> slowCallbackStarted{false};

void slowCallback(HREGNOTIFY, DWORD, const BYTE *, UINT)
{
    slowCallbackStarted = true;
    // Long enough for the test to call close while the callback still runs; the done flag is set
    // only afterwards.
    QThread::msleep(300);
    slowCallbackDone = true;
}

std::atomic<int> selfClosingCalls{0};

// Closes from inside the callback, where a close that simply waited for running callbacks would
// wait for itself.
void closeOwnNotification(HREGNOTIFY notification, DWORD, const BYTE *, UINT)
{
    ++selfClosingCalls;
    RegistryCloseNotification(notification);
}

QByteArray dwordBytes(DWORD value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// What the kernel counts as read by this process, from any file.
qint64 bytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // rchar counts bytes handed over by read calls, cached or not. The label takes six
        // characters, so mid(6) leaves the number.
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// True only if the helper started, ended within ten seconds, did not crash and returned 0. Its
// write is then finished, and a test has only the callback left to wait for.
bool runHelper(const QStringList &arguments)
{
    QProcess helper;
    helper.start(QStringLiteral(PLATFORM_HELPER), arguments);
    return helper.waitForFinished(10000) && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

} // namespace

class tst_Registry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QMutexLocker locker(&changesLock);
        changes.clear();
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<DWORD>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("dword") << DWORD(REG_DWORD) << dwordBytes(0x12345678);
        const QString path = QString(200, QChar('p'));
        // 200 characters and the closing zero make 201 UTF-16 units, or 402 bytes.
        QTest::newRow("long string") << DWORD(REG_SZ)
                                     << QByteArray(reinterpret_cast<const char *>(path.utf16()), 402);
        // The length is given because the plain constructor would stop at the first zero and keep
        // one byte of the six.
        QTest::newRow("binary with zeros") << DWORD(REG_BINARY) << QByteArray("a\0b\0\0c", 6);
        QTest::newRow("empty") << DWORD(REG_BINARY) << QByteArray();
    }
    void valuesRoundTrip()
    {
        QFETCH(DWORD, type);
        QFETCH(QByteArray, data);
        HKEY key = nullptr;
        DWORD disposition = 0;
        QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kelvanix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, &disposition),
                 LONG(ERROR_SUCCESS));
        // Each row overwrites the same value, so its type must be replaced along with its data.
        QCOMPARE(RegSetValueExW(key, u"AppPath", 0, type, reinterpret_cast<const BYTE *>(data.constData()),
                                DWORD(data.size())),
                 LONG(ERROR_SUCCESS));
        RegCloseKey(key);

        // Names ignore letter case.
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\kelvanix", 0, 0, &key), LONG(ERROR_SUCCESS));
        BYTE buffer[520];
        // Goes in as the buffer's capacity and comes back as the value's length; 520 leaves room
        // for the longest row, 402.
        DWORD size = sizeof buffer;
        DWORD readType = 0;
        QCOMPARE(RegQueryValueExW(key, u"apppath", nullptr, &readType, buffer, &size), LONG(ERROR_SUCCESS));
        QCOMPARE(readType, type);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), int(size)), data);
        RegCloseKey(key);
    }

    void queryErrors()
    {
        HKEY key = nullptr;
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, 0, &key), LONG(ERROR_FILE_NOT_FOUND));
        QVERIFY(!key);
        QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Errors", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                 LONG(ERROR_SUCCESS));
        DWORD size = 4;
        BYTE small[4];
        QCOMPARE(RegQueryValueExW(key, u"None", nullptr, nullptr, small, &size), LONG(ERROR_FILE_NOT_FOUND));
        const char16_t text[] = u"longer than four";
        QCOMPARE(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text),
                 LONG(ERROR_SUCCESS));
        // The text takes 17 units with its closing zero, 34 bytes in all. A buffer of 4 is
        // refused, but size then tells the caller what to allocate.
        QCOMPARE(RegQueryValueExW(key, u"Text", nullptr, nullptr, small, &size), LONG(ERROR_MORE_DATA));
        QCOMPARE(size, DWORD(sizeof text));
        size = 0;
        // A null buffer asks for the length alone, so it succeeds even with a size of 0.
        QCOMPARE(RegQueryValueExW(key, u"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_SUCCESS));
        QCOMPARE(size, DWORD(sizeof text));
        QCOMPARE(RegDeleteValueW(key, u"TEXT"), LONG(ERROR_SUCCESS));
        QCOMPARE(RegQueryValueExW(key, u"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));
        RegCloseKey(key);
        QCOMPARE(RegQueryValueExW(HKEY(nullptr), u"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_INVALID_HANDLE));
    }

    // A value far longer than the caller's buffer is refused with its size
    // and never read: the query reads the type, not the data.
    void longValueIsReadNoFurtherThanTheBuffer()
    {
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Long", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr),
                 LONG(ERROR_SUCCESS));
        const char16_t start[] = u"\\Program Files";
        QCOMPARE(RegSetValueExW(key, u"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(start), sizeof start),
                 LONG(ERROR_SUCCESS));
        const qint64 length = 64 * 1024 * 1024;
        QFile file(QString::fromLocal8Bit(qgetenv("KELVANE_DEVICE_ROOT"))
                   + "/registry/HKEY_LOCAL_MACHINE/software/long/=apppath");
        QVERIFY(file.exists());
        // A value's file holds a four-byte type and then the data. Growing it here gives a 64 MiB
        // value without the test writing that much.
        QVERIFY(file.resize(qint64(sizeof(DWORD)) + length));

        // Taken after the set-up, so that only the two queries and the counter's own reads fall in
        // between.
        const qint64 readBefore = bytesReadByThisProcess();
        BYTE buffer[520];
        std::memset(buffer, 0x5a, sizeof buffer);
        DWORD size = sizeof buffer;
        DWORD type = REG_NONE;
        QCOMPARE(RegQueryValueExW(key, u"AppPath", nullptr, &type, buffer, &size), LONG(ERROR_MORE_DATA));
        QCOMPARE(size, DWORD(length));
        QCOMPARE(type, DWORD(REG_SZ));
        QCOMPARE(buffer[0], BYTE(0x5a));
        size = 0;
        QCOMPARE(RegQueryValueExW(key, u"AppPath", nullptr, nullptr, nullptr, &size), LONG(ERROR_SUCCESS));
        QCOMPARE(size, DWORD(length));
        // 64 KiB is 1/1024 of the value: ample for small reads, far exceeded if a query read all
        // the data.
        QVERIFY(bytesReadByThisProcess() - readBefore < 64 * 1024);
        RegCloseKey(key);
    }

    void changeFromAnotherProcessReachesTheCallback()
    {
        HREGNOTIFY notification = nullptr;
        QCOMPARE(RegistryNotifyCallback(HKEY_CURRENT_USER, u"System\\State\\Shell", u"Active Application",
                                        recordChange, 77, nullptr, &notification),
                 S_OK);
        QVERIFY(notification);
        // Another value of the same key is no change of this one.
        QVERIFY(runHelper({"reg-set", "HKCU", "System\\State\\Shell", "Other", "dword", "1"}));
        QVERIFY(runHelper({"reg-set", "HKCU", "SYSTEM\\State\\Shell", "active application", "sz", "Calendar"}));
        QTRY_COMPARE(changeCount(), 1);
        // Gives a wrong second call time to arrive; the polled check above passes as soon as the
        // first one is counted.
        QTest::qWait(50);
        QCOMPARE(changeCount(), 1);
        {
            // Held for this block only: changeCount takes the same non-recursive mutex, so keeping
            // it longer would hang the test.
            QMutexLocker locker(&changesLock);
            QVERIFY(changes[0].thread != QThread::currentThreadId());
            QCOMPARE(changes[0].userData, DWORD(77));
            const QString text = "Calendar";
            QCOMPARE(changes[0].data,
                     QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2));
        }
        QVERIFY(runHelper({"reg-set", "HKCU", "System\\State\\Shell", "Active Application", "sz", "Home"}));
        QTRY_COMPARE(changeCount(), 2);

        QCOMPARE(RegistryCloseNotification(notification), S_OK);
        QVERIFY(runHelper({"reg-set", "HKCU", "System\\State\\Shell", "Active Application", "sz", "Later"}));
        QTest::qWait(200);
        QCOMPARE(changeCount(), 2);
        // The handle is spent after the first close, and a second one must report failure.
        QVERIFY(RegistryCloseNotification(notification) < 0);
    }

    void closeWaitsForACallbackUnderWay()
    {
        HREGNOTIFY notification = nullptr;
        QCOMPARE(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, u"Software\\Slow", u"Value", slowCallback, 0, nullptr,
                                        &notification),
                 S_OK);
        QVERIFY(runHelper({"reg-set", "HKLM", "Software\\Slow", "Value", "dword", "5"}));
        // Waits until the callback is under way, so the close below overlaps its sleep.
        QTRY_VERIFY(slowCallbackStarted);
        QCOMPARE(RegistryCloseNotification(notification), S_OK);
        // Checked at once, without polling: it holds only if the close returned after the callback
        // had set its flag.
        QVERIFY(slowCallbackDone);
    }

    void callbackMayCloseItsOwnNotification()
    {
        HREGNOTIFY notification = nullptr;
        QCOMPARE(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, u"Software\\Once", u"Value", closeOwnNotification, 0,
                                        nullptr, &notification),
                 S_OK);
        QVERIFY(runHelper({"reg-set", "HKLM", "Software\\Once", "Value", "dword", "1"}));
        QTRY_COMPARE(selfClosingCalls.load(), 1);
        QVERIFY(runHelper({"reg-set", "HKLM", "Software\\Once", "Value", "dword", "2"}));
        QTest::qWait(100);
        // A count of 2 would mean the close from inside the callback had not taken effect.
        QCOMPARE(selfClosingCalls.load(), 1);
    }

    void badArguments()
    {
        HREGNOTIFY notification = nullptr;
        QVERIFY(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, u"Software", u"V", nullptr, 0, nullptr, &notification) < 0);
        QVERIFY(RegistryNotifyCallback(HKEY(nullptr), u"Software", u"V", recordChange, 0, nullptr, &notification) < 0);
        QVERIFY(!notification);
        QVERIFY(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"Software", u"V", 0, 1025, 1, nullptr, &notification) < 0);
    }
};

QTEST_GUILESS_MAIN(tst_Registry)
#include "tst_registry.moc"
