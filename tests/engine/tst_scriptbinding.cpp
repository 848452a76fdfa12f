/*
 * Runs script text against native objects and checks that both sides see the same links, members,
 * signals and handlers, and the same errors once an object is deleted. Before each test init makes
 * a new engine and an empty script array named log; the test then builds its objects with bind and
 * runs scripts with eval. Handlers report by pushing text into log, which the test reads back and
 * compares. cleanup unloads the engine, runs pending deletions and only then deletes it.
 */
#include "BoxJournalReader.h"
#include "RenderEngineTestAccess.h"

#include <KlGraphicEventItem.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QScriptValueIterator>
#include <QtTest>

using RectItem = KlGraphicEventItem<QGraphicsRectItem>;

// A kind the engine has never seen, as a plug-in brings one: its own
// property, slot and signal beside those it inherits.
class Gauge : public KlObject
{
    Q_OBJECT
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)

public:
    using KlObject::KlObject;
    QGraphicsItem *GetItem() override { return item; }
    int level() const { return currentLevel; }
    // Emits on every call, even if the value stays the same, so each write gives one signal.
    void setLevel(int value)
    {
        currentLevel = value;
        emit levelChanged(value);
    }

public slots:
    int twice(int value) { return 2 * value; }

signals:
    void levelChanged(int value);

private:
    int currentLevel = 0;
};

// Objects bound the way the object-file reader binds them, so scripts see
// them exactly as they see loaded widgets.
class tst_ScriptBinding : public QObject
{
    Q_OBJECT

private:
    RenderEngine *engine = nullptr;

    // Without a parent the object is its own root and main, and its path is its id. Under a parent
    // it takes over that object's root and main and extends its path: c below p gets the path p.c,
    // and d below c gets p.c.d. The default rectangle covers 0 to 50 on both axes, so a press at
    // (10, 10) lands on a top-level object.
    Gauge *bind(const QString &id, KlObject *parent = nullptr, const QRectF &rect = QRectF(0, 0, 50, 50))
    {
        auto *object = new Gauge(engine);
        object->id = id;
        object->parent = parent;
        object->path = parent ? parent->path + QLatin1Char('.') + id : id;
        object->root = parent ? parent->root : object;
        object->main = parent ? parent->main : object;
        auto *item = new RectItem(object, rect);
        if (parent)
            item->setParentItem(parent->GetItem());
        else
            engine->scene.addItem(item);
        object->item = item;
        object->eventItem = item;
        RenderEngineTestAccess::InitalizeScripting(*engine, object);
        // Only objects without a parent are entered here under their id; a child is reached
        // through its parent.
        if (!parent)
            RenderEngineTestAccess::topLevelObjects(*engine).insert(id, object);
        return object;
    }
    QScriptValue eval(const QString &text) { return engine->scriptEngine.evaluate(text); }
    // Returns whether the press was accepted, read before the release is sent. The release carries
    // no pressed buttons, so the scene ends the mouse grab that an accepted press began, and the
    // next call starts afresh.
    bool press(const QPointF &at)
    {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
        event.setScenePos(at);
        event.setButton(Qt::LeftButton);
        event.setButtons(Qt::LeftButton);
        event.setButtonDownScenePos(Qt::LeftButton, at);
        QApplication::sendEvent(&engine->scene, &event);
        const bool accepted = event.isAccepted();
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setScenePos(at);
        release.setButton(Qt::LeftButton);
        QApplication::sendEvent(&engine->scene, &release);
        return accepted;
    }

private slots:
    void init()
    {
        // The journal is emptied first, so that the check in cleanup sees only the boxes of this
        // test.
        BoxJournalReader::clear();
        engine = newTestEngine();
        engine->scene.setSceneRect(0, 0, 480, 640);
        engine->setPlaySounds(false);
        engine->setHapticOnClick(false);
        eval("var log = [];");
    }
    void cleanup()
    {
        QVERIFY(BoxJournalReader::boxes().isEmpty());
        engine->Unload();
        // No event loop is sure to run between here and the delete below, so objects waiting in
        // deleteLater are destroyed now, while the engine still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine->scene.clear();
        delete engine;
        engine = nullptr;
    }

    void namesLinksAndMoves()
    {
        Gauge *p = bind("p");
        Gauge *c = bind("c", p);
        bind("d", c);
        const QStringList bound = {
            "p.c.parent === p", "p.c.root === p", "p.c.main === p", "p.root === p", "p.main === p",
            "p.parent === undefined", "p.c.d.parent.parent === p", "this.p === p", "p.c.d.getPath() === 'p.c.d'",
            "p.c === p.c.d.parent",
        };
        for (const QString &expression : bound)
            QVERIFY2(eval(expression).toBool(), qPrintable(expression));

        // The variable holds the object itself, not its path, so the checks can still reach it
        // after p.c.d has ceased to exist.
        eval("var d = p.c.d;");
        // The first child of p is c, and the first child of c is d. This move takes d from p.c.d
        // to p.d; the next lifts c to the top level, where scripts find it under the global name
        // c, as its own root and main.
        engine->Reparent(p->children.first()->children.first(), p);
        engine->Reparent(c, nullptr);
        const QStringList moved = {
            "p.d === d", "d.parent === p", "p.c === undefined", "c.parent === undefined", "c.main === c",
            "c.root === c", "c.d === undefined", "d.getPath() === 'p.d'",
        };
        for (const QString &expression : moved)
            QVERIFY2(eval(expression).toBool(), qPrintable(expression));

        engine->Remove(c, true);
        QVERIFY(eval("typeof c === 'undefined'").toBool());
        // The global name p must go, and d must lose its parent link, while the script's own
        // variable d still refers to the object.
        engine->Remove(p, true);
        QVERIFY(eval("typeof p === 'undefined' && d.parent === undefined").toBool());
    }

    void linkNames_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("result");
        // The slice checks order as well: the three links come first among the child's own keys,
        // as parent, root, main.
        QTest::newRow("bound") << "[c.parent === p, c.root === p, c.main === p, Object.keys(c).slice(0, 3)].join()"
                               << "true,true,true,parent,root,main";
        // A top-level object has no parent name at all, so the in operator gives false. A name
        // that held undefined would give true.
        QTest::newRow("top level") << "['parent' in p, typeof p.parent, p.root === p, p.main === p].join()"
                                   << "false,undefined,true,true";
        // Writing undefined keeps the name, so 'root' in c stays true although its type is
        // undefined. The next row deletes a link, and there the name itself is gone.
        QTest::newRow("assigned by a script")
            << "c.parent = 5; c.root = undefined; [c.parent, 'root' in c, typeof c.root].join()" << "5,true,undefined";
        QTest::newRow("deleted by a script") << "delete c.main; ['main' in c, typeof c.main].join()" << "false,undefined";
    }

    void linkNames()
    {
        QFETCH(QString, script);
        QFETCH(QString, result);
        // The inner call runs first and makes p, so that c can be bound below it.
        bind("c", bind("p"));
        eval("var c = p.c;");
        QCOMPARE(eval(script).toString(), result);
    }

    // A move sets the names anew over what scripts did to them, and a
    // removal takes them away.
    void linkNamesAfterMovesAndRemoval()
    {
        Gauge *p = bind("p");
        Gauge *q = bind("q");
        Gauge *c = bind("c", p);
        // The script leaves one link with a wrong value and one missing, so the move to q has to
        // repair both cases. The old parent must also lose its name c and the new one gain it.
        eval("var c = p.c; c.parent = 5; delete c.main;");
        engine->Reparent(c, q);
        QVERIFY(eval("c.parent === q && c.root === q && c.main === q && p.c === undefined && q.c === c").toBool());
        engine->Reparent(c, p);
        QVERIFY(eval("c.parent === p && c.root === p && c.main === p && q.c === undefined").toBool());
        // The variable c still holds the object, and no deferred deletion has been run yet, so its
        // names can be read. All three links must be absent, not merely undefined.
        engine->Remove(c, false);
        QCOMPARE(
            eval("['parent' in c, 'root' in c, 'main' in c, typeof c.parent, Object.keys(c).indexOf('root')].join()")
                .toString(),
            QStringLiteral("false,false,false,undefined,-1"));
    }

    void membersOfEveryKind_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("result");
        QTest::newRow("inherited slot") << "g.setPos(3, 4); g.x + ',' + g.y" << "3,4";
        QTest::newRow("the kind's own slot") << "g.twice(21)" << "42";
        // The full signature also works as a member name and calls the same slot: 2 gives 4.
        QTest::newRow("by signature") << "g['twice(int)'](2)" << "4";
        QTest::newRow("the kind's property") << "g.level = 7; g.level" << "7";
        QTest::newRow("inherited property") << "g.objectName = 'gauge'; g.objectName" << "gauge";
        QTest::newRow("no deleteLater") << "typeof g.deleteLater" << "undefined";
        QTest::newRow("member in") << "('twice' in g) + ',' + ('setPos' in g) + ',' + ('level' in g)"
                                   << "true,true,true";
        // The name is tested before and after the assignment, so the row shows that it exists only
        // from the moment a script sets it.
        QTest::newRow("own names in") << "var before = 'n' in g; g.n = 1; before + ',' + ('n' in g)" << "false,true";
        QTest::newRow("own names stay") << "g.n = {k: 5}; g.n.k + g.n.k" << "10";
        QTest::newRow("deleted own name") << "g.n = 1; delete g.n; typeof g.n" << "undefined";
        QTest::newRow("a handler as a property")
            << "g.onTap = function(x) { return (this === g) + ':' + x; }; g.onTap(2)" << "true:2";
        QTest::newRow("a missing name") << "typeof g.onMouseDown" << "undefined";
        QTest::newRow("own toString") << "g.toString = function() { return 'mine'; }; String(g) + ',' + g"
                                      << "mine,mine";
        // Deleting the script's function must uncover the built-in text again. That text begins
        // with "Gauge(", hence index 0.
        QTest::newRow("own toString deleted")
            << "g.toString = function() { return 'mine'; }; delete g.toString; String(g).indexOf('Gauge(')" << "0";
        // The name must answer to the in operator and yet stay out of a for-in loop, which is why
        // the row expects false first and true second.
        QTest::newRow("toString not listed")
            << "var listed = false; for (var k in g) listed = listed || k == 'toString'; listed + ',' + ('toString' in g)"
            << "false,true";
    }

    void membersOfEveryKind()
    {
        QFETCH(QString, script);
        QFETCH(QString, result);
        Gauge *g = bind("g");
        QCOMPARE(eval(script).toString(), result);
        QVERIFY(!engine->scriptEngine.hasUncaughtException());
        // This row is checked from the native side too: the script's write must have gone through
        // setLevel, not into a separate script name that hides the property.
        if (QByteArray(QTest::currentDataTag()) == "the kind's property")
            QCOMPARE(g->level(), 7);
    }

    void readsAsTheWrapper()
    {
        Gauge *g = bind("g");
        g->setObjectName("gauge");
        QCOMPARE(eval("String(g)").toString(), g->scriptValue.toString());
        QVERIFY(eval("String(g)").toString().contains("Gauge"));
        QCOMPARE(eval("g.toString()").toString(), g->scriptValue.toString());
        QCOMPARE(KlObject::fromScriptValue(eval("g")), g);
        QCOMPARE(KlObject::fromScriptValue(g->scriptValue), g);
        // A plain script object stands for no native object, so the conversion gives null instead
        // of failing.
        QCOMPARE(KlObject::fromScriptValue(eval("({})")), static_cast<KlObject *>(nullptr));

        // Enumeration lists the members, as the wrapper's does, and the object's own names.
        const QStringList names =
            eval("g.n = 1; var names = []; for (var k in g) names.push(k); names").toVariant().toStringList();
        QScriptValueIterator it(g->scriptValue);
        QStringList members;
        while (it.hasNext()) {
            it.next();
            members << it.name();
        }
        QVERIFY(members.contains("twice(int)") && members.contains("level"));
        // Containment is tested, not equality, because the object also lists names of its own,
        // such as n.
        for (const QString &member : qAsConst(members))
            QVERIFY2(names.contains(member), qPrintable(member));
        QVERIFY(names.contains("n") && names.contains("setPos(int,int)"));
    }

    // The first object of a kind is wrapped by QtScript itself, every later
    // one from a plain object: plug-ins must not tell them apart.
    void laterWrappersMatchTheFirst()
    {
        Gauge *first = bind("first");
        Gauge *later = bind("later");
        later->setObjectName("gauge");
        for (Gauge *g : {first, later}) {
            QVERIFY(g->scriptValue.isQObject());
            QCOMPARE(g->scriptValue.toQObject(), g);
            // The wrapper in scriptValue has the object that scripts use, scriptThis(), as its
            // prototype. Names set on that object are therefore found through the wrapper as well,
            // by ordinary prototype lookup.
            QVERIFY(g->scriptValue.prototype().strictlyEquals(g->scriptThis()));
        }
        QVERIFY(later->scriptValue.toString().startsWith("Gauge(name = \"gauge\""));
        for (Gauge *g : {first, later}) {
            // The parent g owns the probe and deletes it along with itself.
            auto *child = new QObject(g);
            child->setObjectName("probe");
            // The function is fetched from the wrapper and called with the wrapper as this, the
            // way native plug-in code would call a member.
            const QScriptValue found =
                g->scriptValue.property("findChild").call(g->scriptValue, QScriptValueList{QScriptValue("probe")});
            QCOMPARE(found.toQObject(), child);
        }
        QVERIFY(eval("typeof later.probe === 'undefined' && typeof later.deleteLater === 'undefined'").toBool());
        QCOMPARE(eval("later.findChild('probe').objectName + ',' + later.findChildren().length").toString(),
                 QStringLiteral("probe,1"));
        QCOMPARE(eval("later.twice(4) + ',' + String(later)").toString(), "8," + later->scriptValue.toString());
        eval("later.levelChanged.connect(function(v) { log.push('level:' + v); });");
        later->setLevel(3);
        QCOMPARE(eval("log.join(',')").toString(), QStringLiteral("level:3"));
    }

    // A default prototype that a plug-in gives its kind reaches every object of it.
    void defaultPrototypeOfAKind()
    {
        QScriptValue prototype = engine->scriptEngine.newObject();
        prototype.setProperty("describe",
                              engine->scriptEngine.evaluate("(function() { return 'gauge ' + this.level; })"));
        // The new prototype must itself inherit QtScript's standard QObject prototype, or members
        // such as findChild would be lost to the kind. Wrapping this test object is just a way to
        // get hold of that prototype.
        prototype.setPrototype(engine->scriptEngine.newQObject(this).prototype());
        // QtScript finds the prototype for a wrapped object by its pointer type, so Gauge* is
        // registered under that very name. This comes before a and b are bound, so that it already
        // applies when they are wrapped.
        engine->scriptEngine.setDefaultPrototype(qRegisterMetaType<Gauge *>("Gauge*"), prototype);
        Gauge *a = bind("a");
        Gauge *b = bind("b");
        a->setLevel(1);
        b->setLevel(2);
        QStringList descriptions;
        for (Gauge *g : {a, b})
            descriptions << g->scriptValue.property("describe").call(g->scriptValue).toString();
        QCOMPARE(descriptions.join(','), QStringLiteral("gauge 1,gauge 2"));
        QCOMPARE(eval("a.describe() + ',' + b.describe()").toString(), QStringLiteral("gauge 1,gauge 2"));
        // The object's own name wins over the prototype's, for that object alone.
        QCOMPARE(eval("b.describe = function() { return 'own'; }; a.describe() + ',' + b.describe()").toString(),
                 QStringLiteral("gauge 1,own"));
        QCOMPARE(b->scriptValue.property("describe").call(b->scriptValue).toString(), QStringLiteral("own"));
    }

    // Native code and scripts hold one object: what either sets through
    // scriptThis(), SetProperty or the wrapper's reads, the other sees.
    void oneObjectForNativeCodeAndScripts()
    {
        Gauge *p = bind("p");
        Gauge *g = bind("g", p);
        QVERIFY(eval("p.g").strictlyEquals(g->scriptThis()));
        // The object scripts use is no QObject wrapper, so toQObject() gives null for it. Native
        // code has to go through KlObject::fromScriptValue, which accepts either form.
        QVERIFY(!g->scriptThis().toQObject());
        QCOMPARE(KlObject::fromScriptValue(g->scriptThis()), g);
        QCOMPARE(g->scriptValue.toQObject(), g);

        QString answer = QStringLiteral("answer");
        QScriptValue fortyTwo(42);
        g->SetProperty(answer, fortyTwo);
        eval("p.g.note = 'from a script';"
             "p.g.onDrop = function(o) { return (this === p.g) + ':' + (o === p); };");
        // Values set natively and values set by a script are read through both forms, and each
        // must give the same answers.
        for (const QScriptValue &form : {g->scriptThis(), g->scriptValue}) {
            QCOMPARE(form.property("answer").toInt32(), 42);
            QCOMPARE(form.property("note").toString(), QStringLiteral("from a script"));
            // The handler compares with ===, so it needs the objects scripts know, from
            // scriptThis(). The wrappers are different script objects and would make both
            // comparisons false.
            QCOMPARE(form.property("onDrop").call(g->scriptThis(), QScriptValueList{p->scriptThis()}).toString(),
                     QStringLiteral("true:true"));
            QCOMPARE(KlObject::fromScriptValue(form.property("parent")), p);
        }
        QCOMPARE(eval("p.g.answer").toInt32(), 42);

        // A handler native code sets is the one the engine calls.
        QString onMouseDown = QStringLiteral("onMouseDown");
        QScriptValue handler = eval("(function(e) { log.push('down:' + (this === p.g)); return true; })");
        g->SetProperty(onMouseDown, handler);
        QVERIFY(press(QPointF(10, 10)));
        QCOMPARE(eval("log.join()").toString(), QStringLiteral("down:true"));

        // What is written on the wrapper itself stays on it.
        g->scriptValue.setProperty("onWrapper", 1);
        QCOMPARE(g->scriptValue.property("onWrapper").toInt32(), 1);
        // Lookup goes from the wrapper to the script object and not back, so a name on the wrapper
        // stays invisible to scripts.
        QVERIFY(eval("typeof p.g.onWrapper === 'undefined' && Object.keys(p.g).indexOf('onWrapper') < 0").toBool());
    }

    // Both forms that native code may hold of a deleted object let go of it.
    void deletedObjectInNativeHands()
    {
        // This object takes the place of the first of its kind, so that g is one of the later
        // ones, which are wrapped in a different way.
        bind("first");
        Gauge *g = bind("g");
        eval("g.n = 1;");
        // Both values are copied before the removal, because g must not be dereferenced once the
        // deferred deletion has run.
        const QScriptValue held = g->scriptThis();
        const QScriptValue wrapper = g->scriptValue;
        engine->Remove(g, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QScriptValue &form : {held, wrapper}) {
            QVERIFY(!KlObject::fromScriptValue(form));
            // Reading from a deleted object raises an exception in the engine. It is cleared
            // before each form so that one reading cannot affect the next, and once more after the
            // loop.
            engine->scriptEngine.clearExceptions();
            const QScriptValue n = form.property("n");
            QVERIFY2(n.isError() && n.toString().contains("deleted QObject"), qPrintable(n.toString()));
        }
        engine->scriptEngine.clearExceptions();
    }

    void signalsConnectedFromScript()
    {
        Gauge *g = bind("g");
        Gauge *h = bind("h");
        // The variable gauge keeps a name for the object after it has moved below h. It also lets
        // the handler check that the signal's argument arrives as that same script object.
        eval("var gauge = g; function note(o) { log.push(o.id + ':' + (o === gauge)); }"
             "g.parentChanged.connect(note); h.parentChanged.connect(function(o) { log.push('h moved'); });"
             "g.levelChanged.connect(function(v) { log.push('level:' + v); });");
        QVERIFY(!engine->scriptEngine.hasUncaughtException());
        // Only g changes its parent here. h merely gains a child, so "h moved" must not appear in
        // the log.
        engine->Reparent(g, h);
        g->setLevel(5);
        QCOMPARE(eval("log.join(',')").toString(), QStringLiteral("g:true,level:5"));
        QVERIFY(eval("h.g === gauge && gauge.parent === h").toBool());
    }

    void deletedObjectGivesTheWrapperError_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("slot") << "held.x()";
        QTest::newRow("own name") << "held.n";
        QTest::newRow("write") << "held.n = 2";
    }

    void deletedObjectGivesTheWrapperError()
    {
        QFETCH(QString, script);
        bind("first"); // g is then wrapped the way every later object is
        Gauge *g = bind("g");
        eval("var held = g; g.n = 1;");
        engine->Remove(g, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // If the script raises nothing, the text 'no error' comes back and the check below fails,
        // so a silent success cannot pass.
        const QString error = eval("try { " + script + "; 'no error'; } catch (e) { String(e); }").toString();
        QVERIFY2(error.contains("deleted QObject"), qPrintable(error));
    }

    // As a deleted object's wrapper, the object then lists no names: listing
    // them gives the wrapper's error.
    void deletedObjectListsNoNames_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("for in") << "var listed = []; for (var k in held) listed.push(k); listed.join()";
        QTest::newRow("keys") << "Object.keys(held).join()";
    }

    void deletedObjectListsNoNames()
    {
        QFETCH(QString, script);
        bind("first");
        Gauge *g = bind("g");
        // A value, a handler and a property are all set, so that there would be names to list if
        // listing still worked.
        eval("var held = g; g.n = 1; g.onTap = function() {}; g.level = 2;");
        engine->Remove(g, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Should the listing succeed, its result would be the joined names and not the error text,
        // and the exact comparison would fail.
        const QString error = eval("try { " + script + "; } catch (e) { String(e); }").toString();
        QCOMPARE(error, QStringLiteral("Error: cannot get property names of deleted QObject"));
    }

    void handlersAddedLaterAreFound()
    {
        bind("g");
        QVERIFY(!press(QPointF(10, 10)));
        // All three are added after the object was bound, and each logs whether this is the
        // script's own g. The mouse handler returns true, which makes press report an accepted
        // event.
        eval("g.onMouseDown = function(e) { log.push('down:' + e.xmouse + ':' + (this === g)); return true; };"
             "registerEventHandler(g, function(x) { log.push('ping:' + x + ':' + (this === g)); }, 'Ping');"
             "setTimeout(function() { log.push('timer:' + (this === g)); }, 0, g);");
        QVERIFY(press(QPointF(10, 10)));
        QString ping = QStringLiteral("Ping");
        engine->RaiseEvent(ping, {QScriptValue(1)});
        // The timer entry comes only once the event loop runs, so the comparison is repeated until
        // it matches. The item lies at the origin, so the press at (10, 10) gives 10 for xmouse.
        QTRY_COMPARE(eval("log.join(',')").toString(), QStringLiteral("down:10:true,ping:1:true,timer:true"));
        // The handler is gone from the object, so the same press must be refused again, as it was
        // before there was one.
        eval("delete g.onMouseDown;");
        QVERIFY(!press(QPointF(10, 10)));
    }
};

QTEST_MAIN(tst_ScriptBinding)
#include "tst_scriptbinding.moc"
