/*
 * Checks how C++ runs script code on an object, calls script functions by name, path or value, and
 * reads or writes script variables. One engine serves all the tests, while init makes a new
 * object, published to scripts as widget, and cleanup takes it away again. Failures are judged by
 * the recorded message boxes: running code directly reports in a normal box, calling a function
 * reports in a maximized one, and missing files or functions open none. Because the engine is
 * shared, globals defined by one test stay visible to later ones unless they are removed.
 */
#include "BoxJournalReader.h"
#include "CoreLogCapture.h"
#include "RenderEngineTestAccess.h"

#include <QtTest>

class tst_ScriptCalls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        engine = newTestEngine();
        QString fixtures = QStringLiteral(KELVANE_FIXTURES_DIR "/app");
        // Relative script paths such as scripts/main.js are looked up under this directory when a
        // test runs or builds something from a file.
        RenderEngine::setAppPath(fixtures);
    }
    void cleanupTestCase() { delete engine; }
    void init()
    {
        BoxJournalReader::clear();
        object = newPublishedObject(*engine, QStringLiteral("widget"));
    }
    void cleanup()
    {
        // Setting an invalid value deletes the global name. This comes before the object is
        // destroyed, so scripts run later cannot reach it as widget.
        engine->scriptEngine.globalObject().setProperty("widget", QScriptValue());
        delete object;
        object = nullptr;
    }

    void executeKeepsDeclarationsLocal()
    {
        // The code runs with the object as this and inside a scope of its own: f, assigned through
        // this, remains on the object, while the var and the function declaration end with the
        // run.
        RenderEngineTestAccess::Execute(*engine, object,
                                        "var hidden = 1; function alsoHidden() {} this.f = function() { return 42; };");
        QVERIFY(!engine->scriptEngine.globalObject().property("hidden").isValid());
        QVERIFY(!engine->scriptEngine.globalObject().property("alsoHidden").isValid());
        QCOMPARE(engine->CallFunction(object, "f", {}).toInt32(), 42);
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    // With a null object all four entry points return quietly. Two of the texts would throw if
    // they were executed, so the empty journal also shows that nothing ran.
    void executeWithNullObjectDoesNothing()
    {
        RenderEngineTestAccess::Execute(*engine, nullptr, "throw new Error('never')");
        RenderEngineTestAccess::ExecuteFromFile(*engine, nullptr, "scripts/main.js");
        RenderEngineTestAccess::CreateFunction(*engine, nullptr, "f", "throw 1");
        RenderEngineTestAccess::CreateFunctionFromFile(*engine, nullptr, "f", "scripts/body.js");
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void executeReportsAtNormalSize()
    {
        RenderEngineTestAccess::Execute(*engine, object, "throw new Error('inline failure')");
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        // Directly executed code reports with the plain kind; the tests of CallFunction expect
        // critical-maximized for the same sort of error.
        QCOMPARE(boxes[0].kind, QStringLiteral("critical"));
        QCOMPARE(boxes[0].caption, QStringLiteral("Script Error"));
        // The error text stands alone on the first line and more follows after the line break, so
        // only the beginning is compared.
        QVERIFY2(boxes[0].text.startsWith("Error: inline failure\n"), qPrintable(boxes[0].text));
    }

    void syntaxErrorIsReportedOnce()
    {
        // The text cannot be parsed, so nothing runs. Even then there must be exactly one box, not
        // one for parsing and another for running.
        RenderEngineTestAccess::Execute(*engine, object, "this.f = function( {");
        QCOMPARE(BoxJournalReader::boxes().size(), 1);
        QVERIFY(BoxJournalReader::boxes()[0].text.startsWith("SyntaxError"));
    }

    void executeFromFileUsesTheAppPathAndTheKey()
    {
        RenderEngineTestAccess::ExecuteFromFile(*engine, object, "scripts/main.js");
        QVERIFY(BoxJournalReader::boxes().isEmpty());
        // The result ends in widget, the key of the object the file was run for.
        QCOMPARE(engine->CallFunction(object, "fromFile", {}).toString(), QStringLiteral("file:widget"));
        QVERIFY(!engine->scriptEngine.globalObject().property("localToScript").isValid());
        // scriptFileName holds the file name without its directory. The expression is evaluated
        // with the object as this, which is how the property is reached.
        QCOMPARE(engine->GetVariable(object, "this.scriptFileName").toString(), QStringLiteral("main.js"));
    }

    void missingScriptFileIsSilent()
    {
        RenderEngineTestAccess::ExecuteFromFile(*engine, object, "scripts/none.js");
        RenderEngineTestAccess::CreateFunctionFromFile(*engine, object, "g", "scripts/none.js");
        QVERIFY(BoxJournalReader::boxes().isEmpty());
        // A function whose file cannot be read is not created at all, not even with an empty body.
        QVERIFY(!object->scriptValue.property("g").isValid());
    }

    void missingScriptFileIsLoggedWhenAsked_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("logged");
        QTest::newRow("category off by default") << false << 0;
        // Two lines, because the test asks for the missing file once to run it and once to build a
        // function from it.
        QTest::newRow("category on") << true << 2;
    }
    void missingScriptFileIsLoggedWhenAsked()
    {
        QFETCH(bool, enabled);
        QFETCH(int, logged);
        CoreLogCapture log(enabled);
        RenderEngineTestAccess::ExecuteFromFile(*engine, object, "scripts/none.js");
        RenderEngineTestAccess::CreateFunctionFromFile(*engine, object, "g", "scripts/none.js");
        // The message quotes the path as the caller gave it, then the full path that was tried,
        // which shows which application directory was in use.
        const QString line = QStringLiteral("Script file not read: \"scripts/none.js\" at \"" KELVANE_FIXTURES_DIR
                                            "/app/scripts/none.js\"");
        // Builds a list of either no lines or two equal ones, so a single comparison checks both
        // the number and the wording.
        QCOMPARE(CoreLogCapture::lines(), QVector<QString>(logged, line).toList());
        // Users see what they saw before: no box, no function.
        QVERIFY(BoxJournalReader::boxes().isEmpty());
        QVERIFY(!object->scriptValue.property("g").isValid());
        // A file that reads says nothing.
        RenderEngineTestAccess::ExecuteFromFile(*engine, object, "scripts/main.js");
        QCOMPARE(CoreLogCapture::lines().size(), logged);
    }

    void createFunctionBuildsTheParameterList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("parameters");
        // The text before the bracket becomes the property name and the names inside become
        // parameters: onTap(x, y) is stored as onTap with two. A name without brackets gives a
        // function with none.
        QTest::newRow("with parameters") << "onTap(x, y)" << "onTap" << 2;
        QTest::newRow("without") << "init" << "init" << 0;
        QTest::newRow("empty list") << "reset()" << "reset" << 0;
    }

    void createFunctionBuildsTheParameterList()
    {
        QFETCH(QString, name);
        QFETCH(QString, function);
        QFETCH(int, parameters);
        RenderEngineTestAccess::CreateFunction(*engine, object, name, "return arguments.length;");
        const QScriptValue f = object->scriptValue.property(function);
        QVERIFY(f.isFunction());
        // A function's length is the number of parameters it declares, so this checks the parsed
        // list without calling the function.
        QCOMPARE(f.property("length").toInt32(), parameters);
    }

    void createFunctionFromFile()
    {
        RenderEngineTestAccess::CreateFunctionFromFile(*engine, object, "join(a, b)", "scripts/body.js");
        // The arguments arrive in the order declared: the expected text has 1 followed by 2, not
        // their sum.
        QCOMPARE(engine->CallFunction(object, "join", {QScriptValue(1), QScriptValue(2)}).toString(),
                 QStringLiteral("body:12"));
    }

    void eachCallFormReportsOneMaximizedBox_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("global name") << 0;
        QTest::newRow("global dotted") << 1;
        QTest::newRow("object name") << 2;
        QTest::newRow("object dotted") << 3;
        QTest::newRow("function value") << 4;
    }

    void eachCallFormReportsOneMaximizedBox()
    {
        QFETCH(int, form);
        // The same throwing function is placed in four spots, two global and two on the object, so
        // the five call forms differ only in how they find it.
        engine->scriptEngine.evaluate("function failing(what) { throw new Error('failed ' + what); }"
                                      "var holder = { failing: failing };");
        RenderEngineTestAccess::Execute(*engine, object,
                                        "this.failing = failing; this.child = { failing: failing };");
        const QList<QScriptValue> args{QScriptValue("here")};
        QScriptValue result;
        // Forms 0 and 1 search from the global object, 2 and 3 from the widget, and 4 receives the
        // function value directly with an explicit this.
        switch (form) {
        case 0:
            result = engine->CallFunction("failing", args);
            break;
        case 1:
            result = engine->CallFunction("holder.failing", args);
            break;
        case 2:
            result = engine->CallFunction(object, "failing", args);
            break;
        case 3:
            result = engine->CallFunction(object, "child.failing", args);
            break;
        case 4:
            result = engine->CallFunction(object->scriptValue, engine->scriptEngine.globalObject().property("failing"),
                                          args);
            break;
        }
        // The caller gets the error back as the result in addition to the box the user sees.
        QVERIFY(result.isError());
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QStringLiteral("critical-maximized"));
        QCOMPARE(boxes[0].caption, QStringLiteral("Script Error"));
        QVERIFY2(boxes[0].text.startsWith("Error: failed here\n"), qPrintable(boxes[0].text));
    }

    void noStaleErrorAfterAReportedOne()
    {
        engine->scriptEngine.evaluate("function ok() { return 'fine'; }");
        // Evaluating this directly leaves an uncaught exception behind in the script engine. The
        // calls that follow must not mistake it for a failure of their own and open a box.
        engine->scriptEngine.evaluate("throw new Error('unreported')");
        QCOMPARE(engine->CallFunction("ok", {}).toString(), QStringLiteral("fine"));
        RenderEngineTestAccess::Execute(*engine, object, "this.x1 = 1;");
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void missingFunctionsYieldInvalidWithoutBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onObject");
        QTest::newRow("global") << "nothingHere" << false;
        // a does not exist, so following the path has to stop there instead of raising an error on
        // undefined.
        QTest::newRow("global path under undefined") << "a.b.f" << false;
        // Math.PI exists but is a number, which covers a name that is found and yet cannot be
        // called.
        QTest::newRow("global not a function") << "Math.PI" << false;
        QTest::newRow("object callback") << "onLoad" << true;
        QTest::newRow("object path") << "missingChild.onTap" << true;
    }

    void missingFunctionsYieldInvalidWithoutBox()
    {
        QFETCH(QString, name);
        QFETCH(bool, onObject);
        const QScriptValue result = onObject ? engine->CallFunction(object, name, {}) : engine->CallFunction(name, {});
        // The exact form of the empty result is left open between invalid, undefined and error;
        // what is fixed is that no box appears, since optional callbacks such as onLoad are often
        // absent.
        QVERIFY(!result.isValid() || result.isUndefined() || result.isError());
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void objectPathCallsTheChildAsThis()
    {
        KlObject *child = newScriptedObject(*engine, "child");
        // The child is reachable only as a property of the widget, so the call has to follow the
        // path from there.
        object->scriptValue.setProperty("child", child->scriptValue);
        RenderEngineTestAccess::Execute(*engine, child, "this.onTap = function(x) { return this.id + ':' + x; };");
        // this must be the object that holds the function, not the one where the path began: the
        // answer is child:7 and not widget:7.
        QCOMPARE(engine->CallFunction(object, "child.onTap", {QScriptValue(7)}).toString(), QStringLiteral("child:7"));
        delete child;
    }

    void markedObjectGetsNoCalls()
    {
        RenderEngineTestAccess::Execute(*engine, object, "this.f = function() { return 1; };");
        // The function is still there, but an object marked for deletion must not run scripts any
        // more, so the call gives an invalid value.
        object->deletionMarked = true;
        QVERIFY(!engine->CallFunction(object, "f", {}).isValid());
    }

    void valueFormRefusesBadArguments()
    {
        // The brackets make the function an expression, so evaluate returns the function itself
        // without defining a global name.
        const QScriptValue f = engine->scriptEngine.evaluate("(function() { return 'ran'; })");
        QVERIFY(!engine->CallFunction(QScriptValue(), f, {}).isValid());
        QVERIFY(!engine->CallFunction(object->scriptValue, QScriptValue(3), {}).isValid());

        auto *gone = new QObject();
        // The wrapper outlives its C++ object, which is deleted on the next line. It still looks
        // like an object to the script engine, so the call has to notice that nothing is behind
        // it.
        const QScriptValue wrapper = engine->scriptEngine.newQObject(gone);
        delete gone;
        QVERIFY(!engine->CallFunction(wrapper, f, {}).isValid());
        // Calling the same function on a living object shows that the refusals came from the other
        // arguments and not from the function.
        QCOMPARE(engine->CallFunction(object->scriptValue, f, {}).toString(), QStringLiteral("ran"));
    }

    void variables()
    {
        engine->SetVariable("counter", QScriptValue(5));
        QCOMPARE(engine->GetVariable("counter").toInt32(), 5);
        engine->SetVariable("nowhere.value", QScriptValue(1));
        // Setting a value under a missing parent does nothing and must not create the parent on
        // the way.
        QVERIFY(!engine->scriptEngine.globalObject().property("nowhere").isValid());

        engine->scriptEngine.evaluate("var settings = { inner: {} };");
        // Each step except the last must already exist; only level is new here.
        engine->SetVariable("settings.inner.level", QScriptValue(3));
        QCOMPARE(engine->GetVariable("settings.inner.level").toInt32(), 3);

        engine->SetVariable(object, "score", QScriptValue(9));
        QCOMPARE(object->scriptValue.property("score").toInt32(), 9);
        // GetVariable evaluates its text as an expression with the object as this, so 9 + 1 gives
        // 10; it is not limited to plain names.
        QCOMPARE(engine->GetVariable(object, "this.score + 1").toInt32(), 10);

        const QScriptValue thrown = engine->GetVariable("(function() { throw new Error('bad'); })()");
        QVERIFY(thrown.isError());
        QVERIFY(BoxJournalReader::boxes().isEmpty());
        // The error comes back as a value, with no box, and is cleared from the engine so that a
        // later evaluation is not blamed for it.
        QVERIFY(!engine->scriptEngine.hasUncaughtException());
    }

    void createClassPublishesWithoutDeleteLater()
    {
        QObject published;
        published.setObjectName("proxy");
        // The object lives on the stack, so ownership stays with C++; otherwise the script
        // engine's garbage collector could try to delete it.
        const QScriptValue wrapper = engine->CreateClass("Published", &published, QScriptValue::ReadOnly,
                                                         QScriptEngine::QtOwnership);
        QCOMPARE(engine->scriptEngine.evaluate("Published.objectName").toString(), QStringLiteral("proxy"));
        QCOMPARE(engine->scriptEngine.evaluate("typeof Published.deleteLater").toString(),
                 QStringLiteral("undefined"));
        QVERIFY(wrapper.isQObject());
        // Removes the global name before published goes out of scope, because the engine lives on
        // for the other tests.
        engine->scriptEngine.globalObject().setProperty("Published", QScriptValue());
    }

private:
    RenderEngine *engine = nullptr;
    KlObject *object = nullptr;
};

QTEST_MAIN(tst_ScriptCalls)
#include "tst_scriptcalls.moc"
