/*
 * Checks what a new engine offers to scripts and to the host: its global functions and properties,
 * its defaults, and its drag lock, alerts, dates, application path, gestures and view. Many tests
 * evaluate a line of script and compare the result, or a signal, with the state on the C++ side.
 * One engine serves the whole class, so init() resets the box journal and the drag lock, and a
 * test that changes other lasting state, such as the static path, has to put it back.
 */
#include "BoxJournalReader.h"
#include "RenderEngineTestAccess.h"

#include <QGraphicsView>
#include <QScriptValueIterator>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Lists the global object's own properties in the iterator's order; names inherited from its
// prototype are left out.
QStringList globalNames(QScriptEngine &engine)
{
    QStringList names;
    QScriptValueIterator it(engine.globalObject());
    while (it.hasNext()) {
        it.next();
        names << it.name();
    }
    return names;
}

} // namespace

class tst_ScriptHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { engine = newTestEngine(); }
    void cleanupTestCase() { delete engine; }
    void init()
    {
        BoxJournalReader::clear();
        engine->setDragLock(false);
    }

    void installsExactlyTheGlobalApiInOrder()
    {
        // A plain engine with the translator functions supplies the names that come from Qt
        // itself. What remains after removing them was added to the tested engine, so a global
        // leaked by an earlier script would fail this test as well.
        QScriptEngine fresh;
        fresh.installTranslatorFunctions();
        const QStringList baseline = globalNames(fresh);

        QStringList added;
        for (const QString &name : globalNames(engine->scriptEngine)) {
            if (!baseline.contains(name))
                added << name;
        }
        const QStringList expected = {
            "TransformationParam", "RenderEngine", "setInterval", "clearInterval", "setTimeout", "clearTimeout",
            "loadObject", "bringToFront", "nextHighestDepth", "formatDate", "unloadObject",
            "registerEventHandler", "unregisterEventHandler", "alert", "appPath", "enableSensors", "getVector",
            "getOrientation", "registerOrientationEventHandler", "unregisterOrientationEventHandler",
            "screenWidth", "screenHeight", "dragLocked"};
        QCOMPARE(added, expected);
    }

    void preloadsOnlyTheClickSound()
    {
        QCOMPARE(engine->resourceManager.soundKeys(), QList<QString>{"sounds/click.wav"});
        QCOMPARE(engine->resourceManager.soundReferences("sounds/click.wav"), 1);
        QCOMPARE(RenderEngineTestAccess::preloadedSounds(*engine), QStringList{"sounds/click.wav"});
        QVERIFY(engine->resourceManager.imageKeys().isEmpty());
    }

    void instanceAndDefaults()
    {
        QCOMPARE(RenderEngine::getInstance(), engine);
        QCOMPARE(engine->hapticFeedbackTime(), 50);
        QVERIFY(engine->getHapticOnClick());
        QVERIFY(engine->playSounds());
        QVERIFY(!engine->loading());
        QVERIFY(!engine->sensorsEnabled());
        QCOMPARE(RenderEngine::gestureModifier, 0.6f);
    }

    void scriptCannotDeleteTheEngine()
    {
        // deleteLater is a slot of QObject and would be callable from script unless the wrapper
        // excludes it. typeof gives a string even for a missing member.
        const QScriptValue result = engine->scriptEngine.evaluate("typeof RenderEngine.deleteLater");
        QCOMPARE(result.toString(), QStringLiteral("undefined"));
    }

    void dragLockEmitsBeforeItChanges()
    {
        QList<bool> seenDuringEmission;
        QList<bool> emitted;
        // The lambda reads the lock during the emission: it receives true as the announced value
        // but still finds false as the current one. The second call with true changes nothing and
        // emits nothing, hence one entry per list.
        auto connection = connect(engine, &RenderEngine::dragLockChanging, this, [&](bool v) {
            emitted << v;
            seenDuringEmission << engine->getDragLock();
        });
        engine->setDragLock(true);
        engine->setDragLock(true);
        // The lambda holds references to local lists, so the connection must not outlive this
        // method.
        disconnect(connection);
        QCOMPARE(emitted, QList<bool>{true});
        QCOMPARE(seenDuringEmission, QList<bool>{false});
        QVERIFY(engine->getDragLock());
    }

    void dragLockedScriptProperty()
    {
        QList<bool> seenDuringEmission;
        auto connection = connect(engine, &RenderEngine::dragLockChanging, this,
                                  [&](bool) { seenDuringEmission << engine->getDragLock(); });
        engine->scriptEngine.evaluate("dragLocked = true; dragLocked = true;");
        disconnect(connection);
        QCOMPARE(seenDuringEmission, QList<bool>{false});
        QCOMPARE(engine->scriptEngine.evaluate("dragLocked").toBool(), true);
        engine->scriptEngine.evaluate("dragLocked = false");
        QVERIFY(!engine->getDragLock());
    }

    void formatDate_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // JavaScript counts months from zero, so 8 is September and prints as 09.
        QTest::newRow("date") << "formatDate(new Date(2009, 8, 10), 'yyyy-MM-dd')" << "2009-09-10";
        QTest::newRow("time") << "formatDate(new Date(2009, 8, 10, 14, 5), 'hh:mm')" << "14:05";
        QTest::newRow("string date") << "formatDate('2009-09-10', 'yyyy-MM-dd')" << "null";
        QTest::newRow("numeric format") << "formatDate(new Date(2009, 8, 10), 12)" << "null";
        QTest::newRow("missing format") << "formatDate(new Date(2009, 8, 10))" << "error";
    }

    void formatDate()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        const QScriptValue result = engine->scriptEngine.evaluate(script);
        // The words null and error in the expected column are markers for the kind of result, not
        // text to compare with.
        if (expected == QLatin1String("null"))
            QVERIFY(result.isNull());
        else if (expected == QLatin1String("error"))
            QVERIFY(result.isError() || result.isNull());
        else
            QCOMPARE(result.toString(), expected);
        // An exception from the row without a format could otherwise stay behind in the shared
        // engine.
        engine->scriptEngine.clearExceptions();
    }

    void alertCaption_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("text only") << "alert('Hello')" << "" << "Hello";
        QTest::newRow("with title") << "alert('Hello', 'Greeting')" << "Greeting" << "Hello";
        // An empty title ends up as the same empty caption as no title at all.
        QTest::newRow("empty title") << "alert('Hi', '')" << "" << "Hi";
    }

    void alertCaption()
    {
        QFETCH(QString, script);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        engine->scriptEngine.evaluate(script);
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QStringLiteral("platform"));
        QCOMPARE(boxes[0].caption, caption);
        QCOMPARE(boxes[0].text, text);
    }

    void appPath()
    {
        const QString saved = RenderEngine::AppPath;
        QString bare = QStringLiteral("/opt/kelvane");
        RenderEngine::setAppPath(bare);
        // The order of these calls matters. Script first sees the path as it was set; getAppPath()
        // then adds the missing slash and also stores it, so the next script call returns it too.
        QCOMPARE(engine->scriptEngine.evaluate("appPath()").toString(), QStringLiteral("/opt/kelvane"));
        QCOMPARE(RenderEngine::getAppPath(), QStringLiteral("/opt/kelvane/"));
        QCOMPARE(engine->scriptEngine.evaluate("appPath()").toString(), QStringLiteral("/opt/kelvane/"));
        RenderEngine::AppPath = saved;
    }

    void laterSlotsAnswerTheirFailureValues()
    {
        // 6 is the answer while no sensor is running; 0 to 5 stand for real orientations.
        QCOMPARE(engine->scriptEngine.evaluate("getOrientation()").toInt32(), 6);
        QCOMPARE(engine->scriptEngine.evaluate("enableSensors(true)").toBool(), false);
        QVERIFY(engine->scriptEngine.evaluate("loadObject('a.xml', null, 'a')").isNull());
    }

    void gestureSignal()
    {
        QSignalSpy spy(engine, &RenderEngine::Gesture);
        engine->DoGesture(RenderEngine::GestureLeft);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 4);
    }

    // Runs last: it gives the scene its views.
    void screenSizeAndViewFollowTheFirstView()
    {
        QCOMPARE(engine->scriptEngine.evaluate("screenWidth").toNumber(), 0.0);
        QCOMPARE(engine->scriptEngine.evaluate("screenHeight").toNumber(), 0.0);
        QCOMPARE(engine->view(), static_cast<QGraphicsView *>(nullptr));

        QGraphicsView first(&engine->scene);
        // Without a frame the viewport fills the whole 240 by 320 widget, and the scene rect of
        // the same size leaves nothing to scroll.
        first.setFrameShape(QFrame::NoFrame);
        first.resize(240, 320);
        first.setSceneRect(0, 0, 240, 320);
        QCOMPARE(engine->view(), &first);

        QGraphicsView second(&engine->scene);
        QCOMPARE(engine->view(), &first);

        // The script sizes are compared with the viewport's lower right corner in scene
        // coordinates, not with widget pixels.
        const QPointF corner = first.mapToScene(QPoint(240, 320));
        QCOMPARE(engine->scriptEngine.evaluate("screenWidth").toNumber(), corner.x());
        QCOMPARE(engine->scriptEngine.evaluate("screenHeight").toNumber(), corner.y());
    }

    void viewFollowsWhenTheFirstViewCloses()
    {
        // Lives on the heap so that it can be deleted while second is still attached to the scene.
        auto *first = new QGraphicsView(&engine->scene);
        QGraphicsView second(&engine->scene);
        QCOMPARE(engine->view(), first);
        delete first;
        QCOMPARE(engine->view(), &second);
    }

private:
    RenderEngine *engine = nullptr;
};

QTEST_MAIN(tst_ScriptHost)
#include "tst_scripthost.moc"
