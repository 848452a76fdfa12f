/*
 * Checks setTimeout, setInterval and their clear functions as scripts use them, and how suspending
 * the engine or removing an object affects running timers. A test starts timers from script whose
 * callbacks write to global variables, then lets the event loop run until the expected result
 * shows or a waiting time is over. The engine is shared, while the log and the scripted object are
 * made anew for each test. Suspend() and Resume() also act on time lines that were reported to the
 * engine.
 */
#include "BoxJournalReader.h"
#include "RenderEngineTestAccess.h"

#include <QSignalSpy>
#include <QTimeLine>
#include <QtTest>

class tst_ScriptTimers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { engine = newTestEngine(); }
    void cleanupTestCase() { delete engine; }
    void init()
    {
        BoxJournalReader::clear();
        engine->scriptEngine.evaluate("var log = [];");
        object = new RemovableObject(engine);
        object->id = "widget";
        publishObject(*engine, object, QScriptEngine::ExcludeDeleteLater);
    }
    void cleanup()
    {
        // Ends a suspension that a failed test may have left behind, since the engine is reused.
        engine->Resume();
        engine->scriptEngine.globalObject().setProperty("widget", QScriptValue());
        delete object.data();
    }

    void expressionsAndContexts_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("function, global this") << "setTimeout(function() { log.push(this === Math ? 'math' : 'global'); }, 5)"
                                               << "global";
        QTest::newRow("string") << "setTimeout(\"log.push('string')\", 5)" << "string";
        QTest::newRow("explicit context") << "setTimeout(function() { log.push(this.tag); }, 5, { tag: 'given' })"
                                          << "given";
        // null is replaced by the default context, which has no tag. Reading this.tag therefore
        // gives undefined and does not throw.
        QTest::newRow("null context falls back") << "setTimeout(function() { log.push(typeof this.tag); }, 5, null)"
                                                 << "undefined";
        // setInterval takes the context as its fourth argument, after the flag for suspending;
        // setTimeout takes it as its third.
        QTest::newRow("interval with context") << "var n = setInterval(function() { log.push(this.tag); clearInterval(n); }, 5, false, { tag: 'ctx' })"
                                               << "ctx";
    }

    void expressionsAndContexts()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        engine->scriptEngine.evaluate(setup);
        // The macro runs the event loop while it polls; without that no timer would fire.
        QTRY_COMPARE_WITH_TIMEOUT(engine->scriptEngine.evaluate("log.join(',')").toString(), expected, 5000);
    }

    void callersThisIsTheDefaultContext()
    {
        // Execute() runs the script with object as its this. Neither call passes a context, so
        // both the function and the string inherit that this and log the id widget.
        RenderEngineTestAccess::Execute(*engine, object,
                                        "setTimeout(function() { log.push(this.id); }, 5);"
                                        "setTimeout('log.push(this.id)', 5);");
        QTRY_COMPARE_WITH_TIMEOUT(engine->scriptEngine.evaluate("log.join(',')").toString(),
                                  QStringLiteral("widget,widget"), 5000);
    }

    void refusedExpressionsAndDelays()
    {
        QCOMPARE(engine->scriptEngine.evaluate("setTimeout(42, 5)").toInt32(), -1);
        QCOMPARE(engine->scriptEngine.evaluate("setInterval({}, 5)").toInt32(), -1);
        QCOMPARE(engine->scriptEngine.evaluate("setTimeout(function() { log.push('never'); }, -1)").toInt32(), -1);
        QCOMPARE(engine->scriptEngine.evaluate("setInterval(function() { log.push('never'); }, -5)").toInt32(), -1);
        // Gives a timer that was accepted by mistake time to fire; checking the log at once would
        // prove nothing.
        QTest::qWait(30);
        QCOMPARE(engine->scriptEngine.evaluate("log.length").toInt32(), 0);
    }

    void clearingFromInsideTheCallback()
    {
        engine->scriptEngine.evaluate(
            "var ticks = 0;"
            "var id = setInterval(function() { ++ticks; log.push(clearInterval(id)); }, 5);"
            "var t = setTimeout(function() { log.push(clearTimeout(t)); }, 5);");
        QTRY_COMPARE_WITH_TIMEOUT(engine->scriptEngine.evaluate("log.length").toInt32(), 2, 5000);
        // Leaves room for several more 5 ms periods, so ticks staying at 1 shows that the interval
        // has stopped.
        QTest::qWait(40);
        QCOMPARE(engine->scriptEngine.evaluate("ticks").toInt32(), 1);
        // The interval found itself; the timeout's record was already gone.
        QCOMPARE(engine->scriptEngine.evaluate("log.sort().join(',')").toString(), QStringLiteral("false,true"));
    }

    void idsOfTheOtherKindAreNotFound()
    {
        engine->scriptEngine.evaluate("var t = setTimeout(function() { log.push('fired'); }, 20);"
                                      "var i = setInterval(function() { log.push('tick'); }, 1000);");
        // A call with the wrong kind of id must also leave the timer alone: t still fires below,
        // and i can still be cleared, once.
        QCOMPARE(engine->scriptEngine.evaluate("clearInterval(t)").toBool(), false);
        QCOMPARE(engine->scriptEngine.evaluate("clearTimeout(i)").toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(engine->scriptEngine.evaluate("log.join(',')").toString(), QStringLiteral("fired"), 5000);
        QCOMPARE(engine->scriptEngine.evaluate("clearInterval(i)").toBool(), true);
        QCOMPARE(engine->scriptEngine.evaluate("clearInterval(i)").toBool(), false);
    }

    void intervalErrorsAreReportedMaximizedAndItKeepsRunning()
    {
        // In the first run count is 1, the interval stays and tick 1 is thrown. In the second
        // count is 2, the interval is cleared and tick 2 is thrown. Two boxes show that the first
        // error did not end it.
        engine->scriptEngine.evaluate("var count = 0;"
                                      "var id = setInterval(function() { if (++count == 2) clearInterval(id);"
                                      " throw new Error('tick ' + count); }, 5);");
        QTRY_COMPARE_WITH_TIMEOUT(engine->scriptEngine.evaluate("count").toInt32(), 2, 5000);
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].kind, QStringLiteral("critical-maximized"));
        QVERIFY(boxes[0].text.startsWith("Error: tick 1\n"));
        QVERIFY(boxes[1].text.startsWith("Error: tick 2\n"));
    }

    void suspendStopsFlaggedIntervalsOnly()
    {
        // true as the third argument marks an interval to be ended by Suspend(). No event loop
        // runs before that call, so stopped has had no chance to log.
        engine->scriptEngine.evaluate(
            "var stopped = setInterval(function() { log.push('stopped'); }, 10, true);"
            "var going = 0; var kept = setInterval(function() { ++going; }, 10);");
        QSignalSpy suspendedSpy(engine, &RenderEngine::Suspended);
        engine->Suspend();
        QCOMPARE(suspendedSpy.count(), 1);

        // A flagged interval is refused while the engine is suspended and accepted again after
        // Resume().
        QCOMPARE(engine->scriptEngine.evaluate("setInterval('log.push(1)', 10, true)").toInt32(), -1);
        // The answer is false because Suspend() discards a flagged interval instead of pausing it.
        QCOMPARE(engine->scriptEngine.evaluate("clearInterval(stopped)").toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(engine->scriptEngine.evaluate("going").toInt32() >= 2, 5000);
        QCOMPARE(engine->scriptEngine.evaluate("log.length").toInt32(), 0);

        // A timeout is accepted while suspended and fires.
        engine->scriptEngine.evaluate("setTimeout(function() { log.push('timeout'); }, 5);");
        QTRY_COMPARE_WITH_TIMEOUT(engine->scriptEngine.evaluate("log.join(',')").toString(), QStringLiteral("timeout"),
                                  5000);

        QSignalSpy resumedSpy(engine, &RenderEngine::Resumed);
        engine->Resume();
        QCOMPARE(resumedSpy.count(), 1);
        QVERIFY(engine->scriptEngine.evaluate("setInterval('1', 10, true)").toInt32() > 0);
        engine->scriptEngine.evaluate("clearInterval(kept)");
    }

    void suspendPausesEndlessTimeLines()
    {
        // The engine deletes time lines it is told about, so they live on the heap.
        auto makeTimeLine = [this](int loops) {
            // A loop count of 0 makes a QTimeLine run without end; with 1 it finishes by itself
            // after one second.
            auto *timeLine = new QTimeLine(1000);
            timeLine->setLoopCount(loops);
            engine->TimeLineCreated(timeLine);
            timeLine->start();
            return timeLine;
        };
        QTimeLine *endless = makeTimeLine(0);
        QTimeLine *once = makeTimeLine(1);
        QTimeLine *paused = makeTimeLine(0);
        QTimeLine *dropped = makeTimeLine(0);
        // Paused before the suspension, to show that Resume() restarts the time lines Suspend()
        // paused and leaves this one as it was.
        paused->setPaused(true);

        engine->Suspend();
        QCOMPARE(endless->state(), QTimeLine::Paused);
        QCOMPARE(dropped->state(), QTimeLine::Paused);
        QCOMPARE(once->state(), QTimeLine::Running);

        QPointer<QTimeLine> guard(dropped);
        engine->TimeLineDeleted(dropped);
        // The deletion is deferred, so the event loop has to run before guard turns null.
        QTRY_VERIFY(guard.isNull());

        engine->Resume();
        QCOMPARE(endless->state(), QTimeLine::Running);
        QCOMPARE(paused->state(), QTimeLine::Paused);

        for (QTimeLine *timeLine : {endless, once, paused})
            engine->TimeLineDeleted(timeLine);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void timersOfARemovedObjectDoNotRun_data()
    {
        QTest::addColumn<bool>("deleteBeforeFiring");
        QTest::newRow("marked for removal") << false;
        QTest::newRow("deleted") << true;
    }

    void timersOfARemovedObjectDoNotRun()
    {
        QFETCH(bool, deleteBeforeFiring);
        // intervalId is assigned without var, which makes it a global that the later evaluate()
        // can read.
        RenderEngineTestAccess::Execute(*engine, object,
                                        "intervalId = setInterval(function() { log.push('interval'); }, 10);"
                                        "setTimeout(function() { log.push('timeout'); }, 10);");
        object->scheduleForRemoval();
        if (deleteBeforeFiring) {
            QCoreApplication::sendPostedEvents(object, QEvent::DeferredDelete);
            QVERIFY(object.isNull());
        } else {
            // Fire while the object is still there, only marked.
            QTest::qSleep(30);
            // The sleep let both 10 ms timers fall due without delivering events. processEvents()
            // then fires them but leaves the object's DeferredDelete event pending, so the object
            // is marked yet alive.
            QCoreApplication::sendPostedEvents(engine, QEvent::Timer);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QVERIFY(!object.isNull());
            // The interval was dropped when it fired, not run.
            QCOMPARE(engine->scriptEngine.evaluate("clearInterval(intervalId)").toBool(), false);
        }
        QTest::qWait(60);
        QCOMPARE(engine->scriptEngine.evaluate("log.length").toInt32(), 0);
    }

private:
    RenderEngine *engine = nullptr;
    QPointer<RemovableObject> object;
};

QTEST_MAIN(tst_ScriptTimers)
#include "tst_scripttimers.moc"
