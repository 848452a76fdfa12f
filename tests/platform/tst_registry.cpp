/*
 * Tests the registry's value calls and its change notices. Values are written and read back in
 * this process, and some tests go beneath the calls and put odd files where a value's file
 * belongs. Notices are set up here and triggered by a helper process that writes the value or by a
 * replaced file; the callback then runs on another thread, which is why recordChange and the tests
 * share the changes list under changesLock. Such a test makes a change, then polls changeCount
 * until the notice has come, and init empties the list before each test.
 */
#include <ShellLib.h>
#include <WinReg.h>

#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "HostileFiles.h"

namespace {

// One call of recordChange. The bytes are a copy, so they can be compared after the callback has
// returned.
struct Change {
    Qt::HANDLE thread;
    DWORD userData;
    QByteArray data;
};

// A standard mutex: ThreadSanitizer cannot see into Debian's Qt locks.
std::mutex changesLock;
// Grows on the watcher's thread while the test's thread reads it, so hold changesLock for any
// access.
QList<Change> changes;

void recordChange(HREGNOTIFY, DWORD userData, const BYTE *data, UINT size)
{
    std::lock_guard<std::mutex> locker(changesLock);
    changes << Change{QThread::currentThreadId(), userData, QByteArray(reinterpret_cast<const char *>(data), int(size))};
}

// Holds the lock for one look only, so that recordChange can append between two polls of
// QTRY_COMPARE.
int changeCount()
{
    std::lock_guard<std::mutex> locker(changesLock);
    return changes.size();
}

std::atomic<bool> slowCallbackDone{false};
std::atomic<bool> slowCallbackStarted{false};

// Sets one flag on entry and the other 300 ms later, which gives closeWaitsForACallbackUnderWay
// time to close the notification in between.
void slowCallback(HREGNOTIFY, DWORD, const BYTE *, UINT)
{
    slowCallbackStarted = true;
    QThread::msleep(300);
    slowCallbackDone = true;
}

std::atomic<int> selfClosingCalls{0};

// Closes by the handle passed in, so it needs no variable shared with the test's thread.
void closeOwnNotification(HREGNOTIFY notification, DWORD, const BYTE *, UINT)
{
    ++selfClosingCalls;
    RegistryCloseNotification(notification);
}

// The bytes are in the machine's own order: on a little-endian one 3 becomes 03 00 00 00.
QByteArray dwordBytes(DWORD value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// The file of a value under HKEY_LOCAL_MACHINE.
QString valueFile(const QString &key, const QString &value)
{
    // The tests create Software\Odd but pass "software/odd", as names are kept on disk in lower
    // case: the value "value" there is the file registry/HKEY_LOCAL_MACHINE/software/odd/=value
    // under the device root.
    return QString::fromLocal8Bit(qgetenv("KELVANE_DEVICE_ROOT")) + "/registry/HKEY_LOCAL_MACHINE/" + key + "/="
        + value;
}

HKEY createKey(LPCWSTR subKey)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

// Puts a file of that kind, which is no value, where a value's file goes.
bool placeNoValue(const QString &kind, const QString &path, std::unique_ptr<GuardedFifo> &fifo)
{
    // The link points to a copy of the valid value, so it can be refused only for being a link. It
    // is made beside the path and then renamed over it. QFile::copy will not overwrite, so the
    // caller must first remove an old .target file.
    if (kind == "link") {
        const QString made = path + ".link";
        QFile::remove(made);
        return QFile::copy(path, path + ".target") && QFile::link(path + ".target", made) && renameInto(made, path);
    }
    // A value's file is a DWORD of type and then the data, so the longest has 4 + 65536 = 65540
    // bytes and this one has 65541.
    if (kind == "past the limit")
        return placeHugeFile(path, qint64(sizeof(DWORD)) + 64 * 1024 + 1);
    return placeHostileFile(kind, path, fifo);
}

void addNoValueRows()
{
    // Has to come first: it adds the column that the two rows below fill.
    addHostileFileRows();
    QTest::newRow("a link to a value's file") << "link";
    QTest::newRow("one byte past 64 KiB") << "past the limit";
}

bool runHelper(const QStringList &arguments)
{
    QProcess helper;
    helper.start(QStringLiteral(PLATFORM_HELPER), arguments);
    // Returns once the helper has ended, so its write is done by then. A timeout, a crash and a
    // nonzero exit code all give false.
    return helper.waitForFinished(10000) && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

} // namespace

class tst_Registry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        std::lock_guard<std::mutex> locker(changesLock);
        changes.clear();
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<DWORD>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("dword") << DWORD(REG_DWORD) << dwordBytes(0x12345678);
        const QString path = QString(200, QChar('p'));
        // 200 characters and the terminator make 201 * 2 = 402 bytes; utf16() supplies the
        // terminator.
        QTest::newRow("long string") << DWORD(REG_SZ)
                                     << QByteArray(reinterpret_cast<const char *>(path.utf16()), 402);
        // The length is given because a plain C string would end at the first zero byte.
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
        QCOMPARE(RegSetValueExW(key, u"AppPath", 0, type, reinterpret_cast<const BYTE *>(data.constData()),
                                DWORD(data.size())),
                 LONG(ERROR_SUCCESS));
        RegCloseKey(key);

        // Names ignore letter case.
        QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\kelvanix", 0, 0, &key), LONG(ERROR_SUCCESS));
        BYTE buffer[520];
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
        // Text takes 17 * 2 = 34 bytes with its terminator, so four are too few; the call fails
        // but stores 34 in size.
        QCOMPARE(RegQueryValueExW(key, u"Text", nullptr, nullptr, small, &size), LONG(ERROR_MORE_DATA));
        QCOMPARE(size, DWORD(sizeof text));
        // Without a buffer the call is a question about the length and succeeds, even with size 0.
        size = 0;
        QCOMPARE(RegQueryValueExW(key, u"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_SUCCESS));
        QCOMPARE(size, DWORD(sizeof text));
        QCOMPARE(RegDeleteValueW(key, u"TEXT"), LONG(ERROR_SUCCESS));
        QCOMPARE(RegQueryValueExW(key, u"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));
        RegCloseKey(key);
        QCOMPARE(RegQueryValueExW(HKEY(nullptr), u"Text", nullptr, nullptr, nullptr, &size), LONG(ERROR_INVALID_HANDLE));
    }

    // A value longer than the caller's buffer is refused with its size and
    // never read: the query reads the type, not the data. The largest value
    // the registry keeps is 64 KiB.
    void longValueIsReadNoFurtherThanTheBuffer()
    {
        HKEY key = createKey(u"Software\\Long");
        QVERIFY(key);
        const QByteArray longest(64 * 1024, 'p');
        QCOMPARE(RegSetValueExW(key, u"AppPath", 0, REG_BINARY, reinterpret_cast<const BYTE *>(longest.constData()),
                                DWORD(longest.size())),
                 LONG(ERROR_SUCCESS));

        const qint64 readBefore = bytesReadByThisProcess();
        BYTE buffer[520];
        // A known filling shows whether the refused query wrote into the buffer.
        std::memset(buffer, 0x5a, sizeof buffer);
        DWORD size = sizeof buffer;
        DWORD type = REG_NONE;
        QCOMPARE(RegQueryValueExW(key, u"AppPath", nullptr, &type, buffer, &size), LONG(ERROR_MORE_DATA));
        QCOMPARE(size, DWORD(longest.size()));
        QCOMPARE(type, DWORD(REG_BINARY));
        QCOMPARE(buffer[0], BYTE(0x5a));
        size = 0;
        QCOMPARE(RegQueryValueExW(key, u"AppPath", nullptr, nullptr, nullptr, &size), LONG(ERROR_SUCCESS));
        QCOMPARE(size, DWORD(longest.size()));
        // Both queries together must stay far below the 65536 bytes of the value; the limit leaves
        // room for the type and other small reads.
        QVERIFY(bytesReadByThisProcess() - readBefore < 4096);

        QByteArray read(longest.size(), 0);
        size = DWORD(read.size());
        QCOMPARE(RegQueryValueExW(key, u"AppPath", nullptr, nullptr, reinterpret_cast<BYTE *>(read.data()), &size),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(read, longest);

        // One byte more is refused, and the value stays as it was.
        const QByteArray tooLong(longest.size() + 1, 'q');
        QCOMPARE(RegSetValueExW(key, u"AppPath", 0, REG_BINARY, reinterpret_cast<const BYTE *>(tooLong.constData()),
                                DWORD(tooLong.size())),
                 LONG(ERROR_INVALID_PARAMETER));
        // The old length of 65536 shows that the refused write of 65537 bytes did not replace the
        // value.
        size = 0;
        QCOMPARE(RegQueryValueExW(key, u"AppPath", nullptr, nullptr, nullptr, &size), LONG(ERROR_SUCCESS));
        QCOMPARE(size, DWORD(longest.size()));
        RegCloseKey(key);
    }

    // A value's file that the registry never writes is no value, and a query
    // answers at once: it waits on no FIFO and reads nothing of a huge file.
    void fileThatIsNoValueIsNotFound_data() { addNoValueRows(); }
    void fileThatIsNoValueIsNotFound()
    {
        QFETCH(QString, kind);
        HKEY key = createKey(u"Software\\Odd");
        QVERIFY(key);
        // A real value goes in first, so that the key's folder and the file to replace exist.
        const DWORD stored = 7;
        QCOMPARE(RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&stored), sizeof stored),
                 LONG(ERROR_SUCCESS));
        const QString path = valueFile("software/odd", "value");
        // A leftover file of this name would make the copy in placeNoValue fail.
        QFile::remove(path + ".target");
        std::unique_ptr<GuardedFifo> fifo;
        QVERIFY(placeNoValue(kind, path, fifo));

        const qint64 readBefore = bytesReadByThisProcess();
        DWORD value = 0;
        DWORD size = sizeof value;
        QCOMPARE(RegQueryValueExW(key, u"Value", nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size),
                 LONG(ERROR_FILE_NOT_FOUND));
        size = 0;
        QCOMPARE(RegQueryValueExW(key, u"Value", nullptr, nullptr, nullptr, &size), LONG(ERROR_FILE_NOT_FOUND));
        QVERIFY(bytesReadByThisProcess() - readBefore < 4096);
        QVERIFY(!fifo || !fifo->readerWasCaught());
        RegCloseKey(key);
    }

    // The watcher takes such a file for a change to no value, and goes on to
    // the next change.
    void watcherGoesOnPastFileThatIsNoValue_data() { addNoValueRows(); }
    void watcherGoesOnPastFileThatIsNoValue()
    {
        QFETCH(QString, kind);
        HREGNOTIFY notification = nullptr;
        QCOMPARE(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, u"Software\\Watched", u"Value", recordChange, 5, nullptr,
                                        &notification),
                 S_OK);
        QVERIFY(runHelper({"reg-set", "HKLM", "Software\\Watched", "Value", "dword", "1"}));
        // Waiting for the first notice keeps it apart from the one the replaced file causes.
        QTRY_COMPARE(changeCount(), 1);
        const QString path = valueFile("software/watched", "value");
        QFile::remove(path + ".target");
        std::unique_ptr<GuardedFifo> fifo;
        QVERIFY(placeNoValue(kind, path, fifo));
        // Just one notice may come, although the link row also creates .target and .link files in
        // the same folder.
        QTRY_COMPARE(changeCount(), 2);
        QVERIFY(runHelper({"reg-set", "HKLM", "Software\\Watched", "Value", "dword", "3"}));
        QTRY_COMPARE(changeCount(), 3);
        QCOMPARE(RegistryCloseNotification(notification), S_OK);
        QVERIFY(!fifo || !fifo->readerWasCaught());
        std::lock_guard<std::mutex> locker(changesLock);
        QCOMPARE(changes[1].data, QByteArray());
        QCOMPARE(changes[2].data, dwordBytes(3));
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
        // A late second notice, such as one for Other, would show up in this wait.
        QTest::qWait(50);
        QCOMPARE(changeCount(), 1);
        {
            // The block frees the lock before the next change; otherwise recordChange would block,
            // and changeCount would lock a mutex its thread already holds.
            std::lock_guard<std::mutex> locker(changesLock);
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
        // That nothing comes cannot be polled for, so a fixed wait stands in.
        QTest::qWait(200);
        QCOMPARE(changeCount(), 2);
        QVERIFY(RegistryCloseNotification(notification) < 0);
    }

    void closeWaitsForACallbackUnderWay()
    {
        HREGNOTIFY notification = nullptr;
        QCOMPARE(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, u"Software\\Slow", u"Value", slowCallback, 0, nullptr,
                                        &notification),
                 S_OK);
        QVERIFY(runHelper({"reg-set", "HKLM", "Software\\Slow", "Value", "dword", "5"}));
        QTRY_VERIFY(slowCallbackStarted);
        // The callback is inside its sleep now. Closing must return only after it has finished, so
        // the flag is read below without retrying.
        QCOMPARE(RegistryCloseNotification(notification), S_OK);
        QVERIFY(slowCallbackDone);
    }

    // The close runs inside the callback it belongs to; if it waited for that callback to end, as
    // in the test above, it would wait forever.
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
        QCOMPARE(selfClosingCalls.load(), 1);
    }

    void badArguments()
    {
        HREGNOTIFY notification = nullptr;
        QVERIFY(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, u"Software", u"V", nullptr, 0, nullptr, &notification) < 0);
        QVERIFY(RegistryNotifyCallback(HKEY(nullptr), u"Software", u"V", recordChange, 0, nullptr, &notification) < 0);
        QVERIFY(!notification);
        // With 0 for the window there is nowhere to send the message, so this must fail.
        QVERIFY(RegistryNotifyWindow(HKEY_LOCAL_MACHINE, u"Software", u"V", 0, 1025, 1, nullptr, &notification) < 0);
    }
};

QTEST_GUILESS_MAIN(tst_Registry)
#include "tst_registry.moc"
