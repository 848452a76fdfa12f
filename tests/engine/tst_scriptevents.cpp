/*
 * Checks that scripts can attach a handler to an object under an event name, and that raising that
 * name calls it with the object as its this. The tests share one engine; before a test, new
 * objects a, b and c are published to script and an empty log array is created. A test registers
 * handlers from script, raises events from C++ through raise() and reads the log back through
 * log(). Errors thrown by handlers are read from the box journal, which is cleared beforehand so
 * that old boxes don't count.
 */
#include "BoxJournalReader.h"
#include "RenderEngineTestAccess.h"

#include <QtTest>

class tst_ScriptEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { engine = newTestEngine(); }
    void cleanupTestCase() { delete engine; }
    void init()
    {
        BoxJournalReader::clear();
        engine->scriptEngine.evaluate("var log = [];");
        // The order matters: tests reach the object that scripts call a through objects[0].
        for (const char *id : {"a", "b", "c"}) {
            auto *object = new RemovableObject(engine);
            object->id = QString::fromLatin1(id);
            publishObject(*engine, object, QScriptEngine::ExcludeDeleteLater);
            objects.append(object);
        }
    }
    void cleanup()
    {
        // A test may have deleted some objects itself. Their QPointers are null by now and are
        // skipped, which avoids a second delete.
        for (const QPointer<RemovableObject> &object : qAsConst(objects)) {
            if (!object)
                continue;
            engine->scriptEngine.globalObject().setProperty(object->id, QScriptValue());
            engine->scriptEngine.evaluate("unregisterEventHandler(" + object->id + ", 'Ping')");
            delete object.data();
        }
        objects.clear();
    }

    void everyRegisteredObjectRunsWithTheArguments()
    {
        engine->scriptEngine.evaluate(
            "function record(x, y) { log.push(this.id + ':' + x + ':' + y); }"
            "registerEventHandler(a, record, 'Ping'); registerEventHandler(b, record, 'Ping');"
            "registerEventHandler(c, record, 'Other');");
        raise("Ping", {QScriptValue(1), QScriptValue("two")});
        QCOMPARE(log(), QStringLiteral("a:1:two,b:1:two"));
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void namesAreCaseSensitive()
    {
        engine->scriptEngine.evaluate("registerEventHandler(a, function() { log.push('ran'); }, 'Ping');");
        raise("ping");
        // No handler ran, so the log is still empty and joins to an empty string, which compares
        // equal to a null QString.
        QCOMPARE(log(), QString());
    }

    void secondRegistrationReplacesTheFirst()
    {
        engine->scriptEngine.evaluate(
            "registerEventHandler(a, function() { log.push('first'); }, 'Ping');"
            "registerEventHandler(a, function() { log.push('second'); }, 'Ping');");
        raise("Ping");
        QCOMPARE(log(), QStringLiteral("second"));
        QCOMPARE(objects[0]->eventHandlers->size(), 1);
    }

    void unregisteringDropsExactlyThatHandler()
    {
        // The last call names an event that a has no handler for. It has to pass without
        // disturbing a's Pong or b's Ping handler.
        engine->scriptEngine.evaluate(
            "registerEventHandler(a, function() { log.push('a-ping'); }, 'Ping');"
            "registerEventHandler(a, function() { log.push('a-pong'); }, 'Pong');"
            "registerEventHandler(b, function() { log.push('b-ping'); }, 'Ping');"
            "unregisterEventHandler(a, 'Ping');"
            "unregisterEventHandler(a, 'NobodyRegistered');");
        raise("Ping");
        raise("Pong");
        QCOMPARE(log(), QStringLiteral("a-pong,b-ping"));
        QVERIFY(objects[0]->eventHandlers->contains("Pong"));
        QVERIFY(!objects[0]->eventHandlers->contains("Ping"));
        engine->scriptEngine.evaluate("unregisterEventHandler(a, 'Pong');");
    }

    void ignoresWhatIsNoWidgetObject()
    {
        engine->scriptEngine.evaluate(
            "registerEventHandler({ id: 'plain' }, function() { log.push('plain'); }, 'Ping');"
            "registerEventHandler(RenderEngine, function() { log.push('engine'); }, 'Ping');");
        raise("Ping");
        QCOMPARE(log(), QString());
        // An object without a registration has a null eventHandlers, so the pointer needs a check
        // before it is dereferenced.
        QVERIFY(!objects[0]->eventHandlers);
    }

    // Pins what a raise in progress does with changes. A handler dropped or replaced before its
    // turn is skipped, and the replacement does not run in that raise either, so just first is
    // logged. A handler added for c is not called in the same raise, while the untouched one still
    // runs: first,second.
    void handlersThatChangeTheRegistryDuringARaise_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unregister the other")
            << "unregisterEventHandler(other, 'Ping');" << "first";
        QTest::newRow("replace the other")
            << "registerEventHandler(other, function() { log.push('replacement'); }, 'Ping');" << "first";
        QTest::newRow("register a third") << "registerEventHandler(c, function() { log.push('third'); }, 'Ping');"
                                          << "first,second";
    }

    void handlersThatChangeTheRegistryDuringARaise()
    {
        // The text of change is pasted into the handler's body, where other names the object whose
        // turn is still to come.
        QFETCH(QString, change);
        QFETCH(QString, expected);
        // Whichever of a and b runs first changes the registry for the other.
        engine->scriptEngine.evaluate(
            "var first = null;"
            "function handler() {"
            "  if (first === null) { first = this; var other = (this === a) ? b : a;" + change + " log.push('first'); }"
            "  else log.push('second'); }"
            "registerEventHandler(a, handler, 'Ping'); registerEventHandler(b, handler, 'Ping');");
        raise("Ping");
        QCOMPARE(log(), expected);
        engine->scriptEngine.evaluate("unregisterEventHandler(c, 'Ping');");
    }

    void markedObjectsGetNoCallsAndNoRegistrations()
    {
        engine->scriptEngine.evaluate(
            "registerEventHandler(a, function() { log.push('a'); }, 'Ping');"
            "registerEventHandler(b, function() { log.push('b'); }, 'Ping');");
        // Marks the object, which stays alive until its DeferredDelete event is delivered. In
        // between, its Ping handler is passed over and its registration for Pong is refused.
        objects[0]->scheduleForRemoval();
        engine->scriptEngine.evaluate("registerEventHandler(a, function() { log.push('late'); }, 'Pong');");
        raise("Ping");
        raise("Pong");
        QCOMPARE(log(), QStringLiteral("b"));
        QVERIFY(!objects[0]->eventHandlers->contains("Pong"));

        // No event loop runs between these lines, so the pending deletion has to be delivered by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(objects[0].isNull());
        raise("Ping");
        QCOMPARE(log(), QStringLiteral("b,b"));
    }

    void deletedObjectTakesItsHandlersAlong()
    {
        engine->scriptEngine.evaluate(
            "registerEventHandler(a, function() { log.push('a'); }, 'Ping');"
            "registerEventHandler(a, function() { log.push('a'); }, 'Pong');"
            "registerEventHandler(b, function() { log.push('b'); }, 'Ping');");
        delete objects[0].data();
        // Three registrations were made; the two of a go with it and the one of b remains.
        QCOMPARE(RenderEngineTestAccess::handlerCount(*engine), 1);
        raise("Ping");
        raise("Pong");
        QCOMPARE(log(), QStringLiteral("b"));
    }

    void engineDeletedWithoutUnloadFreesItsHandlers()
    {
        RenderEngine *other = newTestEngine();
        KlObject *object = newScriptedObject(*other, "w");
        other->scriptEngine.globalObject().setProperty("w", object->scriptValue);
        other->scriptEngine.evaluate("registerEventHandler(w, function() {}, 'Ping');"
                                     "registerEventHandler(w, function() {}, 'Pong');");
        QCOMPARE(object->eventHandlers->size(), 2);
        delete other;
        // Instance is one static pointer for both engines, so it is set back to the shared engine
        // that later tests go on using.
        RenderEngine::Instance = engine;
        // The records went with the engine; the object reaches back into nothing.
        QVERIFY(!object->eventHandlers);
        // The object outlives its engine here, so its destructor runs with no engine to unregister
        // from.
        delete object;
    }

    void throwingHandlerGivesOneBoxAndTheOthersRun()
    {
        engine->scriptEngine.evaluate(
            "registerEventHandler(a, function() { throw new Error('handler failed'); }, 'Ping');"
            "registerEventHandler(b, function() { log.push('b'); }, 'Ping');"
            "registerEventHandler(c, function() { log.push('c'); }, 'Ping');");
        raise("Ping");
        QCOMPARE(log(), QStringLiteral("b,c"));
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Script Error"));
        QVERIFY(boxes[0].text.startsWith("Error: handler failed\n"));
    }

    void suspendAndResumeAreScriptEvents()
    {
        engine->scriptEngine.evaluate(
            "registerEventHandler(a, function() { log.push('suspended:' + arguments.length); }, 'Suspended');"
            "registerEventHandler(a, function() { log.push('resumed:' + arguments.length); }, 'Resumed');");
        engine->Suspend();
        engine->Resume();
        engine->Resume();
        // Joined without sorting, unlike in log(), because the order of the calls is the point
        // here. The second Resume() has no matching Suspend() and still raises Resumed, hence two
        // such entries.
        QCOMPARE(engine->scriptEngine.evaluate("log.join(',')").toString(),
                 QStringLiteral("suspended:0,resumed:0,resumed:0"));
        engine->scriptEngine.evaluate("unregisterEventHandler(a, 'Suspended'); unregisterEventHandler(a, 'Resumed');");
    }

private:
    void raise(const QString &name, const QList<QScriptValue> &arguments = {})
    {
        // RaiseEvent() gets a modifiable local copy, so callers of raise() can pass literals such
        // as "Ping".
        QString eventName = name;
        engine->RaiseEvent(eventName, arguments);
    }

    // The calls in a fixed order: the order among handlers of one event is not defined.
    QString log() { return engine->scriptEngine.evaluate("log.sort().join(',')").toString(); }

    RenderEngine *engine = nullptr;
    QList<QPointer<RemovableObject>> objects;
};

QTEST_MAIN(tst_ScriptEvents)
#include "tst_scriptevents.moc"
