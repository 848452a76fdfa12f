/*
 * Calls the application through the interface that plug-ins use, from the GUI thread and from
 * worker threads. Each test that needs an application builds its own fixture, makes the calls and
 * then checks the returned values or what scripts can see. A waiting call from a worker is
 * answered by the GUI thread's event handling, so such tests keep the loop running. Others block
 * the GUI thread on purpose, to show which calls return without it.
 */
#include "HostFixture.h"

#include <ApplicationEvents.h>
#include <BoxJournalReader.h>
#include <KlObject.h>


#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

#include "RectObject.h"
#include "SensorFolders.h"

class tst_AppInterface : public QObject
{
    Q_OBJECT

    // Runs work on a thread of its own while the GUI thread runs its loop.
    static void onWorker(const std::function<void()> &work)
    {
        // The work may wait for the GUI thread, so blocking in QThread::wait here would lock both
        // threads. The retrying check runs the event loop until the thread has finished, which
        // also makes it fine for the caller to read what the work wrote through its references.
        QThread *thread = QThread::create(work);
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 10000);
        delete thread;
    }

private slots:
    void init() { BoxJournalReader::clear(); }

    void waitingCallsFromWorker()
    {
        HostFixture f;
        Application *app = f.start();
        f.eval("v = 7; function twice(x) { return 2 * x; }");
        QScriptValue variable, call, executed, withThis;
        QScriptValue fn = f.eval("(function(a) { return this.k + a; })");
        // This object is passed as "this" for the function above, so the result is its k of 10
        // plus the argument 5.
        QScriptValue self = f.eval("({k: 10})");
        onWorker([&] {
            variable = app->GetVariable("v");
            call = app->CallFunction("twice", {QScriptValue(21)}, false);
            executed = app->Execute("1 + 2", false);
            withThis = app->CallFunction(self, fn, {QScriptValue(5)}, false);
        });
        QCOMPARE(variable.toInt32(), 7);
        QCOMPARE(call.toInt32(), 42);
        QCOMPARE(executed.toInt32(), 3);
        QCOMPARE(withThis.toInt32(), 15);
    }

    void objectCallFromWorker()
    {
        HostFixture f;
        Application *app = f.start();
        KlObject *object = newScriptedObject(f.engine(), "o");
        // The function is attached to the object itself and not to the global object, so the call
        // has to look it up there.
        RenderEngineTestAccess::Execute(f.engine(), object, "this.add = function(a, b) { return a + b; }");
        QScriptValue result;
        onWorker([&] { result = app->CallFunction(object, "add", {QScriptValue(2), QScriptValue(3)}, false); });
        QCOMPARE(result.toInt32(), 5);
        // Removed while the fixture and its engine still exist.
        delete object;
    }

    void asynchronousCallsReturnAtOnce()
    {
        HostFixture f;
        Application *app = f.start();
        f.eval("calls = []; function note(x) { calls.push(x); return 1; }");
        QList<QScriptValue> results;
        QThread *thread = QThread::create([&] {
            results << app->CallFunction("note", {QScriptValue("a")}, true);
            results << app->Execute("calls.push('b')", true);
        });
        thread->start();
        // The GUI thread runs no events while it waits, so both calls must come back with their
        // work still queued. That is why the results are invalid and the script's list is empty at
        // first.
        QVERIFY(thread->wait(10000));
        delete thread;
        QCOMPARE(results.size(), 2);
        QVERIFY(!results[0].isValid() && !results[1].isValid());
        QCOMPARE(f.eval("calls.join()").toString(), QString());
        // Once the loop runs, the queued calls are carried out in the order they were made.
        QTRY_COMPARE(f.eval("calls.join()").toString(), QStringLiteral("a,b"));
    }

    void fireAndForgetFromWorker()
    {
        HostFixture f;
        Application *app = f.start();
        f.eval("got = []; handler = { on: function(a, b) { got.push(a + '/' + b); } };");
        QScriptValue handler = f.widget("w");
        QScriptValue function = f.eval("handler.on");
        // None of these calls gives an answer back, so the checks below retry until the GUI thread
        // has worked through them. Their order counts: the first event falls between registering
        // and unregistering and is seen as "1/x", the second comes after and must be lost.
        onWorker([&] {
            app->SetVariable("fromWorker", QScriptValue(9));
            app->registerEventHandler(handler, function, "Ping");
            QString name = "Ping";
            app->RaiseEvent(name, {QScriptValue(1), QScriptValue("x")});
            app->unregisterEventHandler(handler, "Ping");
            app->RaiseEvent(name, {QScriptValue(2), QScriptValue("y")});
        });
        QTRY_COMPARE(f.eval("typeof fromWorker").toString(), QStringLiteral("number"));
        QTRY_COMPARE(f.eval("got.join()").toString(), QStringLiteral("1/x"));
        // The first event may show up before the second has been handled, so this leaves time for
        // a wrong "2/y" to appear.
        QTest::qWait(50);
        QCOMPARE(f.eval("got.join()").toString(), QStringLiteral("1/x"));
    }

    void guiThreadCallsGoDirect()
    {
        HostFixture f;
        Application *app = f.start();
        BoxJournalReader::clear();
        // No events are run between these calls and their checks, so on the GUI thread each must
        // take effect before it returns.
        app->SetVariable("direct", QScriptValue(3));
        QCOMPARE(app->GetVariable("direct").toInt32(), 3);
        // Execute shows no box and gives the error back.
        const QScriptValue error = app->Execute("throw new Error('boom')", false);
        QVERIFY(error.isError());
        QVERIFY(BoxJournalReader::boxes().isEmpty());
        // A variable declared by the executed text belongs to the global scope, so a later script
        // still finds it.
        QCOMPARE(app->Execute("var atGlobal = 5; atGlobal", false).toInt32(), 5);
        QCOMPARE(f.eval("atGlobal").toInt32(), 5);
    }

    // Plug-ins hold widget objects as their wrappers; scripts see the very
    // objects they hold, whichever way a value crosses.
    void widgetObjectsCrossAsTheirWrappers()
    {
        HostFixture f;
        Application *app = f.start();
        KlObject *pad = newBoundRect(f.engine(), "pad", QRectF(0, 0, 10, 10));
        // Both functions compare by identity with the global "pad". A new wrapper around the same
        // widget would make echo return null and record false.
        f.eval("var seen = []; function echo(o) { return o === pad ? o : null; }"
               "registerEventHandler(pad, function(o) { seen.push(o === pad); }, 'Shown');");
        QScriptValue fromWorker;
        onWorker([&] { fromWorker = app->GetVariable("pad"); });
        QCOMPARE(fromWorker.toQObject(), pad);
        QCOMPARE(app->GetVariable("pad").toQObject(), pad);
        QCOMPARE(app->Execute("pad", false).toQObject(), pad);
        QCOMPARE(app->CallFunction("echo", {pad->scriptValue}, false).toQObject(), pad);
        app->SetVariable("copy", pad->scriptValue);
        QVERIFY(f.eval("copy === pad").toBool());
        QString shown = QStringLiteral("Shown");
        // Raised on the GUI thread, so the handler has run by the time the next line reads its
        // list.
        app->RaiseEvent(shown, {pad->scriptValue});
        QCOMPARE(f.eval("seen.join()").toString(), QStringLiteral("true"));
    }

    void callOnRemovedObjectReleasesCaller()
    {
        HostFixture f;
        Application *app = f.start();
        KlObject *object = newScriptedObject(f.engine(), "gone");
        // Starts out valid, so that finding it invalid later proves the call's outcome was
        // written.
        QScriptValue result(1);
        bool pending = true;
        // Posts by hand what a waiting call from a worker would post. The object is deleted before
        // the event is delivered, and the flag must still be cleared, since a real caller would
        // wait on it.
        QCoreApplication::postEvent(
            app, new CallFunctionEvent(QEvent::Type(CallObjectFunctionEventType), object, "f", {}, &result, &pending));
        QCoreApplication::postEvent(app, new UnLoadEvent(object, true));
        delete object;
        QCoreApplication::sendPostedEvents(app);
        QVERIFY(!pending);
        QVERIFY(!result.isValid());
    }

    void waitingCallsRefusedOnceQuitting()
    {
        HostFixture f;
        Application *app = f.start();
        f.eval("v = 1");
        // The fixture calls CleanUp again when it is destroyed, so the application has to accept
        // it twice.
        app->CleanUp();
        QScriptValue result(5);
        QThread *thread = QThread::create([&] { result = app->GetVariable("v"); });
        thread->start();
        // No event loop runs here: only the refusal lets the thread end.
        QVERIFY(thread->wait(10000));
        delete thread;
        QVERIFY(!result.isValid());
    }

    // A provider's own thread goes on calling through the interface while the
    // application cleans up: clean-up goes through, and the calls end.
    void workerCallsDuringCleanUp()
    {
        HostFixture f;
        Application *app = f.start();
        app->resizeApp(QSize(480, 640));
        f.eval("v = 3");
        std::atomic<bool> stop{false};
        std::atomic<int> calls{0};
        std::atomic<int> answered{0};
        std::atomic<bool> lastAnswered{false};
        // Alternates between a call that waits for an answer and one that goes by way of the
        // command thread, so clean-up can meet the worker in either. The counters are atomic
        // because the GUI thread reads them while the loop runs.
        QThread *thread = QThread::create([&] {
            while (!stop) {
                lastAnswered = app->GetVariable("v").toInt32() == 3;
                if (lastAnswered)
                    ++answered;
                // Drains the command thread first.
                app->UnLoad(nullptr, false);
                ++calls;
            }
        });
        thread->start();
        // Runs the event loop until three calls have been answered, which shows that the worker
        // was being served before clean-up starts.
        QTRY_VERIFY(answered > 2);
        app->CleanUp();
        QVERIFY(!ApplicationTestAccess::commandThread(app));
        const int callsBefore = calls;
        // More than ten further rounds must finish after clean-up, so no call may stay blocked.
        // The test then stops the worker and checks that its last read got no answer.
        QTRY_VERIFY(calls > callsBefore + 10);
        stop = true;
        QVERIFY(thread->wait(10000));
        delete thread;
        // Nothing answers once the application is about to quit.
        QVERIFY(!lastAnswered);
    }

    void unansweredEventReleasesCaller()
    {
        QScriptValue result;
        bool pending = true;
        // Deletes the event without delivering it. Its destructor must clear the flag, so that a
        // caller is let go when its event is dropped from the queue.
        delete new GetVariableEvent("v", &result, &pending);
        QVERIFY(!pending);
    }

    void powerEventsRaiseScriptEvents()
    {
        HostFixture f;
        Application *app = f.start();
        f.widget("w");
        f.eval("power = []; RenderEngine.registerEventHandler(w, function() { power.push('on'); }, 'PowerOn');"
               "RenderEngine.registerEventHandler(w, function() { power.push('off'); }, 'PowerOff');");
        QCoreApplication::postEvent(app, new PowerEvent(true));
        QCoreApplication::postEvent(app, new PowerEvent(false));
        // Delivers both events at once in the order posted: true raises PowerOn and false
        // PowerOff.
        QCoreApplication::sendPostedEvents(app);
        QCOMPARE(f.eval("power.join()").toString(), QStringLiteral("on,off"));
    }

    // Hosts may withdraw the sensor permission from any thread; the sensor
    // and its window go on the GUI thread.
    void workerStopsTheSensorOnTheGuiThread()
    {
        installSensorLibrary(QStringLiteral(SENSOR_LIBRARY));
        makeAccelerometer(0, -1000, 0);
        HostFixture f;
        Application *app = f.start();
        app->setSensorsEnabled(true);
        // Asking a second time while the sensor is on must also give true.
        QVERIFY(f.eval("enableSensors(true) && enableSensors(true)").toBool());
        std::unique_ptr<QThread> worker(QThread::create([app] { app->setSensorsEnabled(false); }));
        worker->start();
        // The worker finishes while the GUI thread is blocked, so withdrawing the permission does
        // not wait for the sensor to go. Until events run, the orientation is still the 3 that
        // belongs to the reading of -1000 on the second axis; afterwards it is 6, the value
        // without a sensor.
        QVERIFY(worker->wait(10000));
        QCOMPARE(f.eval("getOrientation()").toInt32(), 3); // not before the GUI thread runs its events
        QTRY_COMPARE(f.eval("getOrientation()").toInt32(), 6);
        QVERIFY(!app->sensorsEnabled());
        // With the permission gone, a script cannot switch the sensor back on.
        QVERIFY(!f.eval("enableSensors(true)").toBool());
    }

    void smallOperations()
    {
        HostFixture f;
        Application *app = f.start();
        QCOMPARE(app->userCustomEvent(), 1013);
        // Each call hands out the next number, so two callers do not share one.
        QCOMPARE(app->userCustomEvent(), 1014);
        QVERIFY(app->isVGA()); // 480 wide without a device shell
        QCOMPARE(app->appPath(), f.appDir);
        QSignalSpy lock(app, &IApplication::dragLockChanging);
        app->setDragLock(true);
        // Setting the same value again must not emit the signal, so the count stays at 1.
        app->setDragLock(true);
        QCOMPARE(lock.count(), 1);
        QVERIFY(app->getDragLock());
        QVERIFY(app->networkManager());
        // Asking again gives the same manager and not a new one.
        QCOMPARE(app->networkManager(), app->networkManager());
        QList<int> seen;
        // Copies the number out while the signal is being handled, so the parameter object is not
        // needed afterwards.
        connect(app, &IApplication::gesture, this, [&seen](GestureParam *p) { seen << p->gesture; });
        f.engine().DoGesture(RenderEngine::GestureLeft);
        QCOMPARE(seen, QList<int>({int(RenderEngine::GestureLeft)}));
    }
};

QTEST_MAIN(tst_AppInterface)
#include "tst_appinterface.moc"
