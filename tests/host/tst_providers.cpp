/*
 * Starts the host application with small test plug-ins and checks how they are found, loaded,
 * called from scripts and cleaned up. A list file names the plug-ins, each one registers functions
 * that become script stubs, and a stub's call goes through ScriptProxy to the provider, on the GUI
 * thread or on a command thread. The plug-ins append what happens to a log file, which the tests
 * read back through the fixture. Calls on the command thread finish in their own time, so a test
 * drains them with clearCommands() or polls before it reads the log.
 */
#include "HostFixture.h"
#include "RectObject.h"

#include <BoxJournalReader.h>
#include <CoreLogCapture.h>
#include <IObjectCreator.h>
#include <IProvider.h>
#include <KlObjectFactory.h>
#include <ProviderStub.h>

#include <QThread>
#include <QtTest>

#include <thread>

// The net and net2 plug-ins both register under the name "net" and differ in their tags, net1 and
// net2, so an answer or a log line tells which of them was called. The third is named "other" and
// tagged other1.
class tst_Providers : public QObject
{
    Q_OBJECT

private slots:
    // The box journal is shared by the whole process, and several tests search it for error boxes,
    // so boxes from an earlier test must be gone.
    void init() { BoxJournalReader::clear(); }

    void listLoadsDllNamesOnly()
    {
        HostFixture f;
        f.install(NET_PROVIDER, "providers/a.dll");
        QString absolute = f.install(OTHER_PROVIDER, "elsewhere/b.dll");
        // An absolute entry written with backslashes must still find its file.
        absolute.replace('/', '\\');
        f.install(NET2_PROVIDER, "providers/c.DLL");
        f.writeList({"a.dll", absolute, "c.DLL"});
        Application *app = f.start();

        QVERIFY(app->getProvider("net"));
        QVERIFY(app->getProvider("other"));
        // The entry ending in .DLL is passed over without an error box. Had it loaded, it would
        // have taken over the name "net", and the last check would answer net2.
        QCOMPARE(ApplicationTestAccess::providers(app).size(), 2);
        QCOMPARE(f.log(), QStringList({"net1 Initialize", "other1 Initialize"}));
        for (const JournalBox &box : BoxJournalReader::boxes())
            QVERIFY(box.caption != QLatin1String("Error"));
        // An answer reads tag, function index, argument count, then the arguments: get is
        // registered with index 3, so one argument x gives net1:3:1:x.
        QCOMPARE(f.eval("net.get('x')").toString(), QStringLiteral("net1:3:1:x"));
    }

    // The shown name is what follows the last forward slash: /nowhere/y.dll becomes y.dll, while a
    // path with backslashes is shown whole.
    void unloadablePlugin_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("relative") << "missing.dll" << "missing.dll";
        QTest::newRow("absolute with backslashes") << "\\nowhere\\x.dll" << "\\nowhere\\x.dll";
        QTest::newRow("absolute with slashes") << "/nowhere/y.dll" << "y.dll";
        QTest::newRow("not a provider") << "bad.dll" << "bad.dll";
    }

    void unloadablePlugin()
    {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        HostFixture f;
        f.install(NOT_A_PROVIDER, "providers/bad.dll");
        f.install(NET_PROVIDER, "providers/good.dll");
        f.writeList({file, "good.dll"});
        Application *app = f.start();

        QList<JournalBox> boxes;
        for (const JournalBox &box : BoxJournalReader::boxes())
            if (box.caption == QLatin1String("Error"))
                boxes << box;
        // A failed comparison leaves the test function, so the size is checked before the first
        // box is read.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QStringLiteral("information"));
        QCOMPARE(boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes[0].text, "Could not load " + shown);
        // The bad one registers nothing; the next one still loads.
        QCOMPARE(ApplicationTestAccess::providers(app).keys(), QStringList({"net"}));
    }

    void skippedPluginIsLoggedWhenAsked_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("category off by default") << false << "missing.dll" << "" << "";
        QTest::newRow("missing") << true << "missing.dll" << "Provider not loaded:" << "";
        QTest::newRow("not a provider") << true << "bad.dll" << "Provider not loaded:"
                                        << "its root object is no IProvider\"";
        // This plug-in exists and is no provider either, yet the reason logged is its suffix: the
        // name is checked before the root object.
        QTest::newRow("no .dll suffix") << true << "bad.so"
                                        << "Provider skipped, its file name does not end in .dll:" << "\"bad.so\"";
    }
    void skippedPluginIsLoggedWhenAsked()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, file);
        QFETCH(QString, start);
        QFETCH(QString, end);
        HostFixture f;
        f.install(NOT_A_PROVIDER, "providers/bad.dll");
        f.install(NOT_A_PROVIDER, "providers/bad.so");
        f.install(NET_PROVIDER, "providers/good.dll");
        f.writeList({file, "good.dll"});
        // The capture has to be set up before the application starts, since the plug-ins are
        // loaded during the start.
        CoreLogCapture log(enabled);
        Application *app = f.start();

        const QStringList lines = CoreLogCapture::lines();
        if (!enabled) {
            QCOMPARE(lines, QStringList());
        } else {
            QCOMPARE(lines.size(), 1);
            // An empty end matches any line, so the row for the missing file leaves the rest of
            // the message open.
            QVERIFY2(lines[0].startsWith(start) && lines[0].contains(file) && lines[0].endsWith(end),
                     qPrintable(lines[0]));
        }
        QCOMPARE(ApplicationTestAccess::providers(app).keys(), QStringList({"net"}));
    }

    void deepListIsRefused_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("netAnswer");
        // The reader stops at the refused level, as at an error; what loaded before stays.
        QTest::newRow("5000 levels") << 5000 << QStringList{"net"} << "net1:3:1:x";
        QTest::newRow("1000 levels") << 1000 << QStringList{"net", "other"} << "net2:3:1:x";
    }

    void deepListIsRefused()
    {
        QFETCH(int, levels);
        QFETCH(QStringList, loaded);
        QFETCH(QString, netAnswer);
        HostFixture f;
        f.install(NET_PROVIDER, "providers/a.dll");
        f.install(OTHER_PROVIDER, "providers/b.dll");
        f.install(NET2_PROVIDER, "providers/c.dll");
        QFile list(f.appDir + "providers/providers.xml");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("<Providers><Provider File=\"a.dll\"/>");
        // The root element and the innermost Provider are the two levels taken off: with 5000,
        // there are 4998 Deep elements and b.dll sits at level 5000. The entries for a.dll and
        // c.dll stay at level 2, before and after the nest.
        list.write(QByteArray("<Deep>").repeated(levels - 2));
        list.write("<Provider File=\"b.dll\"/>");
        list.write(QByteArray("</Deep>").repeated(levels - 2));
        list.write("<Provider File=\"c.dll\"/></Providers>");
        list.close();
        Application *app = f.start();

        QStringList names = ApplicationTestAccess::providers(app).keys();
        names.sort();
        QCOMPARE(names, loaded);
        for (const JournalBox &box : BoxJournalReader::boxes())
            QVERIFY(box.caption != QLatin1String("Error"));
        // Tells whether reading went on past the nest: c.dll replaces the first "net" when it is
        // reached, so 1000 levels answer net2 and 5000 still answer net1.
        QCOMPARE(f.eval("net.get('x')").toString(), netAnswer);
    }

    void laterProviderOfSameNameWins()
    {
        HostFixture f;
        f.install(NET_PROVIDER, "providers/a.dll");
        f.install(NET2_PROVIDER, "providers/b.dll");
        f.writeList({"a.dll", "b.dll"});
        Application *app = f.start();

        QCOMPARE(ApplicationTestAccess::providers(app).size(), 1);
        QCOMPARE(f.eval("net.get(1, 2)").toString(), QStringLiteral("net2:3:2:1:2"));
    }

    // A function that returns a value gets the same InvokeRet stub whether or not it uses objects.
    // Without a result, the object flag is passed on as the last argument of Invoke.
    void stubText_data()
    {
        QTest::addColumn<bool>("usesKlObjects");
        QTest::addColumn<bool>("returnsValue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("returns value") << false << true << "net.get= function(){ return ScriptProxy.InvokeRet('net',3); }";
        QTest::newRow("result decides alone") << true << true << "net.get= function(){ return ScriptProxy.InvokeRet('net',3); }";
        QTest::newRow("uses objects") << true << false << "net.get= function(){ ScriptProxy.Invoke('net',3,true); }";
        QTest::newRow("plain") << false << false << "net.get= function(){ ScriptProxy.Invoke('net',3,false); }";
    }

    void stubText()
    {
        QFETCH(bool, usesKlObjects);
        QFETCH(bool, returnsValue);
        QFETCH(QString, expected);
        QCOMPARE(providerStub("net", "get", usesKlObjects, returnsValue, 3), expected);
    }

    // A call goes to the command thread when three things hold: the application has started,
    // threading is on, and the function was not registered as using widget objects. Each row that
    // expects "gui" breaks one of them.
    void whereFunctionsRun_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("threaded");
        QTest::addColumn<QString>("expected");
        QTest::newRow("before start") << "net.put('a')" << false << true << "net1 Invoke 1 gui a";
        QTest::newRow("after start") << "net.put('a', 2)" << true << true << "net1 Invoke 1 worker a 2";
        QTest::newRow("uses objects") << "net.touch('b')" << true << true << "net1 Invoke 2 gui b";
        QTest::newRow("threaded off") << "net.put('c')" << true << false << "net1 Invoke 1 gui c";
    }

    void whereFunctionsRun()
    {
        QFETCH(QString, call);
        QFETCH(bool, started);
        QFETCH(bool, threaded);
        QFETCH(QString, expected);
        HostFixture f;
        Application *app = f.startWithNet();
        // The first resize is what counts as the start here; until then, calls run on the GUI
        // thread even with threading on.
        if (started)
            app->resizeApp(QSize(480, 640));
        app->setThreadedCommands(threaded);
        QCOMPARE(app->getThreadedCommands(), threaded);
        f.eval(call);
        // Waits for queued calls, without which the worker's line might not be in the log yet.
        app->clearCommands();
        QCOMPARE(f.log().filter("Invoke"), QStringList({expected}));
    }

    // A provider may switch the command thread on and off from any thread;
    // the next script call follows. The switch is all that passes between
    // the threads before the join. A std::thread, since QThread::create
    // runs its function inside pthread_once, where ThreadSanitizer sees
    // nothing.
    void threadingSwitchedFromAnotherThread()
    {
        HostFixture f;
        Application *app = f.startWithNet();
        app->resizeApp(QSize(480, 640));
        // Threading is on by default, so beginning with false makes both rounds a real change.
        for (const bool threaded : {false, true}) {
            std::thread setter([app, threaded] { app->setThreadedCommands(threaded); });
            // Polls for the new value instead of joining first, because a join would itself
            // synchronise the threads and hide a missing guard on the switch.
            QTRY_COMPARE(app->getThreadedCommands(), threaded);
            f.eval(threaded ? "net.put('on')" : "net.put('off')");
            setter.join();
        }
        app->clearCommands();
        QCOMPARE(f.log().filter("Invoke"), QStringList({"net1 Invoke 1 gui off", "net1 Invoke 1 worker on"}));
    }

    void widgetObjectArgumentsAreTheirObjects()
    {
        HostFixture f;
        Application *app = f.startWithNet();
        KlObject *pad = newBoundRect(ApplicationTestAccess::engine(app), "pad", QRectF(0, 0, 10, 10));
        newBoundRect(ApplicationTestAccess::engine(app), "knob", QRectF(0, 0, 5, 5), pad);
        f.eval("net.touch(pad, pad.knob, 'x')");
        app->clearCommands();
        // The provider logs an object by its path, so the child appears as pad.knob, and the plain
        // string stays as it is.
        QCOMPARE(f.log().filter("Invoke"), QStringList({"net1 Invoke 2 gui object:pad object:pad.knob x"}));
    }

    // A provider and scripts see one object: the provider reads what the
    // script set, the script reads what the provider set, and the object
    // comes back as the very one the script holds, in either form.
    void providerAndScriptsShareTheObject()
    {
        HostFixture f;
        Application *app = f.startWithNet();
        newBoundRect(ApplicationTestAccess::engine(app), "pad", QRectF(0, 0, 10, 10));
        // The two functions return the object differently: inspect gives back its scriptThis(),
        // while same returns the argument untouched. Strict equality with pad must hold for both.
        const QString result = f.eval("pad.note = 'hi'; pad.onDrop = function() {};"
                                      "var back = net.inspect(pad);"
                                      "[back === pad, pad.fromProvider, net.same(pad) === pad].join()")
                                   .toString();
        QCOMPARE(result, QStringLiteral("true,set,true"));
        // The fields are: the argument wraps the very object, its note, whether its onDrop is a
        // function, and the note read again through scriptThis().
        QCOMPARE(f.log().filter("inspect"), QStringList({"net1 inspect 1 hi 1 hi"}));
    }

    void callsDuringDrainRunOnGuiThread()
    {
        HostFixture f;
        Application *app = f.startWithNet();
        app->resizeApp(QSize(480, 640));

        // Hold the command thread while another thread drains it.
        f.eval("net.hold()");
        // clearCommands() blocks until hold returns, which waits for the file "release", so it
        // needs a thread of its own while the GUI thread goes on making calls.
        QThread *drainer = QThread::create([app] { app->clearCommands(); });
        drainer->start();
        QTRY_VERIFY(ApplicationTestAccess::draining(app));
        // A call made during a drain runs at once on the GUI thread instead of joining the queue,
        // so its log line is there without any waiting.
        f.eval("net.put('during')");
        QVERIFY(f.log().contains("net1 Invoke 1 gui during"));
        // Opening the file for writing creates it, which lets hold return, and with it the drain.
        QFile(f.appDir + "release").open(QIODevice::WriteOnly);
        QVERIFY(drainer->wait(10000));
        QVERIFY(f.log().contains("net1 Invoke 5 worker"));
        delete drainer;
        QCOMPARE(ApplicationTestAccess::queued(app), 0);
    }

    void waitingCallFromCommandThread()
    {
        HostFixture f;
        Application *app = f.startWithNet();
        app->resizeApp(QSize(480, 640));
        f.eval("answer = 42");

        // Answered while the GUI thread runs its loop ...
        f.eval("net.ask()");
        // Polling keeps the event loop running, and that is what lets the GUI thread answer the
        // worker's GetVariable.
        QTRY_VERIFY(f.log().contains("net1 Invoke 4 worker answer=42"));

        // ... and refused at once while the GUI thread waits for the thread.
        f.eval("net.ask()");
        // The GUI thread now waits for the worker, so a worker waiting for the GUI thread would
        // hang both. GetVariable returns an invalid value instead, and the call completes.
        app->clearCommands();
        QVERIFY(f.log().contains("net1 Invoke 4 worker invalid"));
    }

    void scriptProxyWithUnknownProvider()
    {
        HostFixture f;
        Application *app = f.startWithNet();
        app->resizeApp(QSize(480, 640));

        QVERIFY(f.eval("ScriptProxy.InvokeRet('nobody', 3)").isUndefined());
        f.eval("ScriptProxy.Invoke('nobody', 1, false); ScriptProxy.Invoke('nobody', 2, true)");
        // The application has started, so a call without objects would normally be queued; one for
        // an unknown provider must be dropped before it gets that far.
        QCOMPARE(ApplicationTestAccess::queued(app), 0);
        QVERIFY(f.log().filter("Invoke").isEmpty());
    }

    void scriptProxyGlobals()
    {
        HostFixture f;
        f.start();
        // The global's name includes the parentheses, so a script reaches it by subscript and then
        // calls it. The plain name isVGA stays undefined.
        QCOMPARE(f.eval("this['isVGA()']()").toBool(), true);
        QCOMPARE(f.eval("ScriptProxy.isVGA()").toBool(), true);
        QVERIFY(f.eval("typeof isVGA").toString() == QStringLiteral("undefined"));
        // A script cannot delete the proxy that clean-up deletes.
        QVERIFY(f.eval("ScriptProxy.deleteLater").isUndefined());
    }

    void objectCreatorReplacesEntry()
    {
        struct Creator : IObjectCreator {
            KlObject *create(QString) override { return nullptr; }
        };
        Creator first;
        Creator second;
        HostFixture f;
        Application *app = f.start();
        app->AddObjectCreator(&first, "Gauge");
        app->AddObjectCreator(&second, "Gauge");
        QCOMPARE(KlObjectFactory::creators.value("Gauge"), static_cast<IObjectCreator *>(&second));
        // The factory's table is static and holds pointers to creators on this function's stack,
        // so the entry has to go before they do.
        KlObjectFactory::creators.remove("Gauge");
    }

    void cleanUpCallsEveryProvider()
    {
        HostFixture f;
        f.install(NET_PROVIDER, "providers/a.dll");
        f.install(OTHER_PROVIDER, "providers/b.dll");
        f.writeList({"a.dll", "b.dll"});
        Application *app = f.start();
        // Each provider must be told to clean up before it is deleted; the plug-in's destructor
        // writes the "deleted" line.
        app->CleanUp();
        QVERIFY(app->getProvider("net") == nullptr);
        const QStringList log = f.log();
        // indexOf gives -1 for a missing line. The test for >= 0 catches a missing CleanUp, and
        // the comparison then fails if "deleted" is missing, so both lines are required as well as
        // their order.
        for (const QString tag : {"net1", "other1"})
            QVERIFY(log.indexOf(tag + " CleanUp") >= 0 && log.indexOf(tag + " CleanUp") < log.indexOf(tag + " deleted"));
    }
};

QTEST_MAIN(tst_Providers)
#include "tst_providers.moc"
