/*
 * Tests the Win32-style process, library and single-instance calls against real processes and
 * files. Programs are started by a plain fork or by ShellExecuteEx, and the tests then look for
 * them in a process snapshot or in a file they write. KELVANE_DEVICE_ROOT ties processes and the
 * library folder to one device, so the environment must hold it, and KELVANE_TEST_SCRATCH, before
 * the tests run.
 */
#include <InstanceLock.h>
#include <Modules.h>
#include <ShellLib.h>
#include <TlHelp32.h>
#include <WideText.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Borrows the string's own buffer, so the pointer holds only while that string lives unchanged.
const char16_t *wide(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

QString fakeProgram()
{
    return QStringLiteral(FAKE_PROGRAM);
}

// The snapshot's processes named KVLX.exe.
QList<DWORD> programsNamedKvlx()
{
    QList<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    // A failed snapshot gives INVALID_HANDLE_VALUE, not null, and ends here as an empty list.
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (QString::fromUtf16(entry.szExeFile) == "KVLX.exe")
            found << entry.th32ProcessID;
    }
    CloseToolhelp32Snapshot(snapshot);
    return found;
}

// Forks and execs the program with mode as its only argument. The device root is set in the child
// alone, so the test's own environment stays as it was.
pid_t startDirectly(const QByteArray &mode, const QByteArray &deviceRoot)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("KELVANE_DEVICE_ROOT", deviceRoot.constData(), 1);
        const QByteArray program = QFile::encodeName(fakeProgram());
        execl(program.constData(), program.constData(), mode.constData(), static_cast<char *>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and buffered output copied
        // from the parent, which exit would run a second time.
        _exit(127);
    }
    return child;
}

} // namespace

class tst_Processes : public QObject
{
    Q_OBJECT

private slots:
    // Runs three children: a live one on this device, one that ends but is not reaped, and a live
    // one under another root. Only the first may be listed.
    void snapshotListsRunningProgramsOfThisDeviceOnly()
    {
        const QByteArray root = qgetenv("KELVANE_DEVICE_ROOT");
        const pid_t running = startDirectly("wait", root);
        const pid_t zombie = startDirectly("exit", root);
        const pid_t elsewhere = startDirectly("wait", root + "-other");
        // Polled because the child has to get through execl before its process bears the program's
        // name.
        QTRY_VERIFY(programsNamedKvlx().contains(DWORD(running)));
        // The zombie stays unreaped until the end of the test.
        QTRY_VERIFY(!programsNamedKvlx().contains(DWORD(zombie)));
        QVERIFY(!programsNamedKvlx().contains(DWORD(elsewhere)));
        QCOMPARE(programsNamedKvlx().size(), 1);

        kill(running, SIGKILL);
        kill(elsewhere, SIGKILL);
        waitpid(running, nullptr, 0);
        waitpid(elsewhere, nullptr, 0);
        waitpid(zombie, nullptr, 0);
        QVERIFY(programsNamedKvlx().isEmpty());
    }

    void snapshotErrors()
    {
        QCOMPARE(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        QVERIFY(!Process32First(nullptr, &entry));
        QVERIFY(!CloseToolhelp32Snapshot(nullptr));
    }

    void shellExecuteStartsADetachedProgram()
    {
        const QString started = qEnvironmentVariable("KELVANE_TEST_SCRATCH") + "/started.txt";
        const QString parameters = "-today 12 -34";
        SHELLEXECUTEINFO info = {};
        info.cbSize = sizeof info;
        info.lpVerb = u"open";
        info.lpFile = wide(fakeProgram());
        // Named so that the buffer behind lpParameters outlives the call. The first word picks the
        // program's mode; the recorded lines hold just the three after it.
        const QString withMode = "record " + parameters;
        info.lpParameters = wide(withMode);
        QVERIFY(ShellExecuteEx(&info));
        QVERIFY(info.hInstApp > 32);
        QTRY_VERIFY(QFile::exists(started));
        QFile file(started);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.mid(1), (QList<QByteArray>{"-today", "12", "-34"}));
        QVERIFY(lines[0].toInt() != int(getpid())); // not our child
    }

    void shellExecuteFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("verb");
        QTest::newRow("missing") << "/no/such/KVLX.exe" << "open";
        QTest::newRow("not executable") << "/etc/hostname" << "open";
        // The program itself can run, so the verb alone must cause the failure.
        QTest::newRow("other verb") << fakeProgram() << "print";
    }
    void shellExecuteFails()
    {
        QFETCH(QString, file);
        QFETCH(QString, verb);
        SHELLEXECUTEINFO info = {};
        info.cbSize = sizeof info;
        info.lpVerb = wide(verb);
        info.lpFile = wide(file);
        QVERIFY(!ShellExecuteEx(&info));
    }

    void loadsLibrariesAndEntryPoints()
    {
        // The path's letter case need not match.
        const QString path = QStringLiteral(TEST_LIBRARY).replace("TestLibrary.dll", "testlibrary.DLL");
        const HMODULE module = LoadLibraryW(wide(path));
        QVERIFY(module);
        QCOMPARE(LoadLibraryW(wide(QStringLiteral(TEST_LIBRARY))), module);
        auto answer = reinterpret_cast<int (*)()>(GetProcAddressW(module, u"TestLibraryAnswer"));
        QVERIFY(answer);
        QCOMPARE(answer(), 42);
        QVERIFY(!GetProcAddressW(module, u"NoSuchEntry"));
        QCOMPARE(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        // Two loads returned this handle, yet one free is expected to end it: the next lookup must
        // fail.
        QVERIFY(FreeLibrary(module));
        QVERIFY(!GetProcAddressW(module, u"TestLibraryAnswer"));
        QCOMPARE(LoadLibraryW(u"HTCSensorSDK-missing.dll"), HMODULE(0));
        QCOMPARE(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    }

    void bareNamesLookOnlyInTheDeviceLibraryFolder()
    {
        const QString lib = qEnvironmentVariable("KELVANE_DEVICE_ROOT") + "/lib";
        // The folder's mere presence decides where a bare name is looked up. Without it the
        // library beside the program is found; with it, even empty, that one is ignored.
        QDir(lib).removeRecursively();
        const HMODULE beside = LoadLibraryW(u"TestLibrary.dll"); // beside this program
        QVERIFY(beside);
        QVERIFY(FreeLibrary(beside));

        QVERIFY(QDir().mkpath(lib));
        QCOMPARE(LoadLibraryW(u"TestLibrary.dll"), HMODULE(0));
        QCOMPARE(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

        QVERIFY(QFile::copy(QStringLiteral(TEST_LIBRARY), lib + "/testlibrary.dll"));
        const HMODULE own = LoadLibraryW(u"TestLibrary.dll");
        QVERIFY(own);
        // RTLD_NOLOAD gives a handle only for a library already in memory, and takes a reference
        // that dlclose must give back.
        void *copy = dlopen(QFile::encodeName(lib + "/testlibrary.dll"), RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(copy); // the copy is the one loaded
        dlclose(copy);
        QVERIFY(FreeLibrary(own));
        QDir(lib).removeRecursively();
    }

    void secondInstanceFindsTheFirstWindow()
    {
        const QString program = "\\Program Files\\Kelvanix\\KVLX.exe";
        // Preset to a non-zero value, so that the 0 below must come from acquire.
        HWND running = 99;
        QVERIFY(InstanceLock::acquire(WideText::fromUtf8(program.toStdString()), &running));
        QCOMPARE(running, HWND(0));
        InstanceLock::setWindow(4711);
        QProcess second;
        second.start(QStringLiteral(PLATFORM_HELPER), {"instance", "\\program files\\KELVANIX\\kvlx.exe"});
        QVERIFY(second.waitForFinished(10000));
        // The helper prints whether it got the lock and the window it found: refused with 4711 for
        // the same path in other letter case, granted with 0 for a different folder.
        QCOMPARE(second.readAll().trimmed(), QByteArray("0 4711"));
        second.start(QStringLiteral(PLATFORM_HELPER), {"instance", "\\Other\\KVLX.exe"});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.readAll().trimmed(), QByteArray("1 0"));
    }
};

QTEST_GUILESS_MAIN(tst_Processes)
#include "tst_processes.moc"
