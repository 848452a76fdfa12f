#include "AppDirCopy.h"
#include "BoxJournalReader.h"
#include "WaitUntil.h"

#include <DeviceShell.h>
#include <InstanceLock.h>
#include <WinUser.h>

#include <QProcess>
#include <QtTest>

namespace {

// The program of a copy of the application directory that lists no
// providers, so that no widgets load.
QString programPath;

int runProgram(const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess program;
    program.start(programPath, arguments);
    if (!program.waitForFinished(timeoutMs)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
}

} // namespace

class tst_Launcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString appDir = copyOfAppDir();
        QVERIFY(!appDir.isEmpty());
        QFile providers(appDir + "/providers/providers.xml");
        QVERIFY(providers.open(QIODevice::WriteOnly | QIODevice::Truncate));
        providers.write("<Providers/>\n");
        programPath = appDir + "/KVLX.exe";
    }

    void init() { BoxJournalReader::clear(); }

    void refusesToRunWithoutToday_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("upper case") << QStringList{"-TODAY", "1234", "5678"};
        QTest::newRow("other word") << QStringList{"today", "1234", "5678"};
    }

    void refusesToRunWithoutToday()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(runProgram(arguments), 0);
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes[0].text, QStringLiteral("This application only works as a today plugin."));
    }

    void secondStartBringsTheFirstToTheFront()
    {
        // The first instance lives embedded in an item window of the device.
        QVERIFY(DeviceShell::createScreen(480, 640));
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"Item";
        RegisterClassW(&windowClass);
        const HWND item = CreateWindowExW(0, u"Item", u"Item", WS_VISIBLE, 0, 0, 480, 400, 0, nullptr, 0, nullptr);
        QVERIFY(item);

        QProcess first;
        first.start(programPath, {"-today", QString::number(item), "0"});
        QVERIFY(first.waitForStarted());

        // The running instance records its window once its host window exists.
        // Asking before the program has embedded itself could take the lock
        // from under a slow start, so wait for its window in the item first.
        HWND running = 0;
        QVERIFY(waitUntil([&] {
            HWND window = 0;
            if (GetWindow(item, GW_CHILD) && !InstanceLock::acquire(programPath.toStdU16String(), &window))
                running = window;
            return running != 0;
        }, 20000));

        QCOMPARE(runProgram({"-today", QString::number(item), "0"}, 10000), 0);
        QCOMPARE(GetForegroundWindow(), running);
        QVERIFY(BoxJournalReader::boxes().isEmpty());

        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(tst_Launcher)
#include "tst_launcher.moc"
