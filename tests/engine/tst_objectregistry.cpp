/*
 * Tests how RenderEngine files its objects: generated ids, lookup by path, the names scripts see,
 * moves between parents, and depth among siblings. Each test gets a new engine, builds a small
 * tree with bound() or buildTwoWidgets(), changes it, and compares the C++ side (children, path,
 * root, main) with what eval() sees from script. Engine internals are reached through Access.
 * Objects made through track() belong to the test and are deleted in cleanup(), before the engine.
 */
#include "BoxJournalReader.h"
#include "RectObject.h"
#include "ScriptEval.h"

#include <QtTest>

using Access = RenderEngineTestAccess;

// QtTest calls init() and cleanup() around each test function, and around each row of those with a
// _data function, so no row sees the objects of another.
class tst_ObjectRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        BoxJournalReader::clear();
        engine = newTestEngine();
    }
    void cleanup()
    {
        // The objects go before the engine they were built with. The list also holds those a test
        // took out with Remove(..., false), so that call must leave its object alive.
        qDeleteAll(objects);
        objects.clear();
        delete engine;
        engine = nullptr;
        // Comes last, so that entries made while the objects and the engine are deleted count too,
        // and a failure here skips no deletion.
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void generatedIds_data()
    {
        QTest::addColumn<int>("topLevelTaken");   // KLO0 .. KLO<n-1>
        QTest::addColumn<QStringList>("childIds"); // under the parent
        QTest::addColumn<bool>("underParent");
        QTest::addColumn<QString>("expected");

        QTest::newRow("none taken") << 0 << QStringList() << false << "KLO0";
        QTest::newRow("first 42 taken") << 42 << QStringList() << false << "KLO42";
        QTest::newRow("only KLO99 free") << 99 << QStringList() << false << "KLO99";
        // KLO0 to KLO99 are taken, so the prefix grows by a 0 and counting starts again: KLO0 plus
        // 0 gives KLO00.
        QTest::newRow("all hundred taken") << 100 << QStringList() << false << "KLO00";
        // KLO2 is taken at top level in this row, and still is the answer under the parent, whose
        // children leave it as the first gap.
        QTest::newRow("parent looks at its children only")
            << 10 << QStringList{"KLO0", "KLO1", "KLO3"} << true << "KLO2";
        QTest::newRow("children do not take top-level ids")
            << 0 << QStringList{"KLO0", "KLO1"} << false << "KLO0";
    }
    void generatedIds()
    {
        QFETCH(int, topLevelTaken);
        QFETCH(QStringList, childIds);
        QFETCH(bool, underParent);

        for (int n = 0; n < topLevelTaken; ++n)
            Access::topLevelObjects(*engine).insert("KLO" + QString::number(n), track(new KlObject(engine)));
        KlObject *parent = track(new KlObject(engine));
        // These children are only put into the list and given an id, without any script binding;
        // the generator has to manage with that.
        for (const QString &childId : childIds) {
            KlObject *child = track(new KlObject(engine));
            child->id = childId;
            parent->children.prepend(child);
        }
        // Without underParent the children still exist, but null is passed, so only the top-level
        // table may count.
        QTEST(Access::GenerateId(*engine, underParent ? parent : nullptr), "expected");
    }

    // Fills KLO0 to KLO99 and KLO00 to KLO099, two hundred names. Both prefixes are then used up,
    // and the third, KLO00, gives KLO000.
    void generatedIdsGoOnWithLongerPrefixes()
    {
        for (const QString &prefix : QStringList{"KLO", "KLO0"}) {
            for (int n = 0; n < 100; ++n)
                Access::topLevelObjects(*engine).insert(prefix + QString::number(n), nullptr);
        }
        QCOMPARE(Access::GenerateId(*engine, nullptr), QStringLiteral("KLO000"));
        // Takes the null entries out before cleanup() deletes the engine, so that its destructor
        // does not find them.
        Access::topLevelObjects(*engine).clear();
    }

    void topLevelIdsAreUnique()
    {
        RectObject *taken = bound("taken");
        QVERIFY(!Access::IdIsValid(*engine, "taken", nullptr));
        QVERIFY(Access::IdIsValid(*engine, "free", nullptr));
        // The last argument is the object that wants the id: an object may keep its own.
        QVERIFY(Access::IdIsValid(*engine, "taken", taken));
    }

    void boundChildIsReachableFromScript()
    {
        RectObject *p = bound("p");
        RectObject *b = bound("b", p);
        QCOMPARE(eval("p.b.id").toString(), QStringLiteral("b"));
        QVERIFY(eval("p.b.parent === p && p.b.root === p && p.b.main === p && p.root === p").toBool());
        // A top-level object has no parent for scripts, but is its own root.
        QVERIFY(eval("p.parent === undefined").toBool());
        QString path = "p.b", relative = "b", missing = "p.c";
        QCOMPARE(engine->FindObject(path), b);
        QCOMPARE(engine->FindObject(p, relative), b);
        QCOMPARE(engine->FindObject(missing), nullptr);
        // A relative path without a parent finds nothing, even though b exists under p.
        QCOMPARE(engine->FindObject(nullptr, relative), nullptr);
        QCOMPARE(p->children, QList<KlObject *>{b});
        QCOMPARE(p->getChild(relative), b);
        QCOMPARE(Access::FindChild(*engine, p, "b"), b);
        // Ids are case-sensitive.
        QCOMPARE(Access::FindChild(*engine, p, "B"), nullptr);
        QCOMPARE(Access::FindChildIndex(*engine, p, "none"), -1);
    }

    void scriptCannotDeleteABoundObject()
    {
        RectObject *p = bound("p");
        QCOMPARE(eval("typeof p.deleteLater").toString(), QStringLiteral("undefined"));
        // The call throws because the property is undefined; the catch keeps that expected error
        // inside the script.
        eval("try { p.deleteLater(); } catch (e) {}");
        // Deferred deletions normally wait for the event loop. Sending them now makes a deletion
        // that the script did manage to schedule happen before the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QString path = "p";
        QCOMPARE(engine->FindObject(path), p);
        QCOMPARE(p->getId(), QStringLiteral("p"));
    }

    void bindingInvalidatesTheParentsSize()
    {
        RectObject *p = bound("p");
        // Has p measured before the child exists; a width remembered from here must not survive
        // the binding.
        QCOMPARE(p->cwidth(), 100);
        auto *wide = new RectObject(engine, "wide", QRectF(0, 0, 150, 10), p);
        // Built by hand because bound() makes only 100 x 50 rectangles. The path is set before the
        // object is bound, as in buildTwoWidgets().
        track(wide)->path = "p.wide";
        Access::InitalizeScripting(*engine, wide);
        QCOMPARE(p->cwidth(), 150);
    }

    void siblingsMayShareAnId()
    {
        RectObject *p = bound("p");
        RectObject *q = bound("q");
        RectObject *older = bound("b", p);
        RectObject *newer = bound("b", p);
        // New children go to the front of the list, so the newest sibling comes first and is the
        // one that path and name lead to.
        QCOMPARE(p->children, (QList<KlObject *>{newer, older}));
        QString path = "p.b";
        QCOMPARE(engine->FindObject(path), newer);
        QVERIFY(KlObject::fromScriptValue(eval("p.b")) == newer);

        // The older one leaves; the newer one keeps its entry, name and path.
        engine->Reparent(older, q);
        QCOMPARE(p->children, QList<KlObject *>{newer});
        QCOMPARE(engine->FindObject(path), newer);
        QVERIFY(KlObject::fromScriptValue(eval("p.b")) == newer);
        QVERIFY(KlObject::fromScriptValue(eval("q.b")) == older);

        // Takes away only q.b. The newer b has the same id under p and must not lose its name.
        Access::UnInitalizeScripting(*engine, older);
        QVERIFY(KlObject::fromScriptValue(eval("p.b")) == newer);
        QVERIFY(eval("q.b === undefined && p.b.parent === p").toBool());
    }

    // The path table and the parent's name hold the newer of two siblings
    // with one id; when it leaves, however it leaves, they hold the older.
    void filedSiblingLeaves_data()
    {
        QTest::addColumn<bool>("byRemoval");
        QTest::newRow("removed") << true;
        QTest::newRow("moved away") << false;
    }
    void filedSiblingLeaves()
    {
        QFETCH(bool, byRemoval);
        RectObject *p = bound("p");
        RectObject *q = bound("q");
        RectObject *older = bound("b", p);
        RectObject *newer = bound("b", p);
        if (byRemoval)
            engine->Remove(newer, false);
        else
            engine->Reparent(newer, q);
        QString path = "p.b";
        // Both ways of leaving must bring the older sibling back, in the path table and as the
        // parent's script name.
        QCOMPARE(engine->FindObject(path), older);
        QVERIFY(eval("p.b").strictlyEquals(older->scriptThis()));

        engine->Remove(older, false);
        QCOMPARE(engine->FindObject(path), static_cast<KlObject *>(nullptr));
        QVERIFY(eval("p.b === undefined").toBool());
        // After a move the newer object is filed under q, and removing its former sibling must not
        // touch that entry.
        if (!byRemoval) {
            QString moved = "q.b";
            QCOMPARE(engine->FindObject(moved), newer);
        }
    }

    // The older sibling leaving first changes nothing for the newer one,
    // and nothing of it is filed again later.
    void shadowedSiblingLeavesFirst()
    {
        RectObject *p = bound("p");
        RectObject *older = bound("b", p);
        RectObject *newer = bound("b", p);
        engine->Remove(older, false);
        QString path = "p.b";
        QCOMPARE(engine->FindObject(path), newer);
        // Now nothing is left under the path. Filing the older one again here would bring back an
        // object that has already been removed.
        engine->Remove(newer, false);
        QCOMPARE(engine->FindObject(path), static_cast<KlObject *>(nullptr));
        QVERIFY(eval("p.b === undefined").toBool());
    }

    // Objects of two parents that share an id share their paths too; only
    // the table changes hands, each keeps its name on its own parent.
    void cousinsWithOnePath()
    {
        RectObject *p = bound("p");
        RectObject *a1 = bound("a", p);
        RectObject *c1 = bound("c", a1);
        RectObject *a2 = bound("a", p);
        // a1 and a2 are both p.a, so c1 and c2 both have the path p.a.c, and the table holds c2 as
        // the newer.
        RectObject *c2 = bound("c", a2);
        QString path = "p.a.c";
        QCOMPARE(engine->FindObject(path), c2);
        engine->Remove(c2, false);
        QCOMPARE(engine->FindObject(path), c1);
        // The table falls back to c1, but c1 is no child of a2: a2 loses its c instead of getting
        // the cousin's.
        QVERIFY(!a2->scriptThis().property("c").isValid());
        QVERIFY(a1->scriptThis().property("c").strictlyEquals(c1->scriptThis()));
    }

    void reparentMovesTheSubtree()
    {
        buildTwoWidgets();
        QStringList log;
        connectParentChanged(&log);

        engine->Reparent(a, p2);

        // The old paths have to go for the whole subtree, not just for the object that moved.
        for (QString oldPath : {"p1.a", "p1.a.c1", "p1.a.c2", "p1.a.c2.d"})
            QVERIFY2(!engine->FindObject(oldPath), qPrintable(oldPath));
        QString newPath = "p2.a.c2.d";
        QCOMPARE(engine->FindObject(newPath), d);
        newPath = "p2.a.c1";
        QCOMPARE(engine->FindObject(newPath), c1);
        QCOMPARE(d->path, QStringLiteral("p2.a.c2.d"));

        QVERIFY(eval("p1.a === undefined && p2.a.c2.d.id == 'd' && p2.a.parent === p2").toBool());
        QVERIFY(p1->children.isEmpty());
        QCOMPARE(p2->children, QList<KlObject *>{a});
        QCOMPARE(a->item->parentItem(), p2->item);
        // The position is relative to the parent and is kept, so the object appears at the same
        // offset in p2.
        QCOMPARE(a->item->pos(), QPointF(5, 6));

        // The file's objects follow the new widget; a file loaded into c2 keeps its root.
        QCOMPARE(a->root, p2);
        QCOMPARE(c1->root, p2);
        QCOMPARE(c2->root, c2);
        QCOMPARE(d->root, c2);
        QVERIFY(eval("p2.a.root === p2 && p2.a.c1.root === p2 && p2.a.c2.d.root === p2.a.c2").toBool());
        // main differs from root here: it is the topmost object, so it becomes p2 even for d,
        // whose root stays c2.
        QVERIFY(eval("p2.a.main === p2 && p2.a.c2.d.main === p2").toBool());

        // Children report before their parent, newest child first: a has the children c2 and c1,
        // so d comes before c2, then c1, and a itself last.
        QCOMPARE(log, (QStringList{"d", "c2", "c1", "a"}));
        // The script listens to d alone, and the connection made before the move still works after
        // it.
        QCOMPARE(eval("scriptLog.join(',')").toString(), QStringLiteral("d"));
    }

    void reparentToTopLevel()
    {
        buildTwoWidgets();
        QStringList log;
        connectParentChanged(&log);

        engine->Reparent(a, nullptr);

        // At top level the object becomes a global script name and its own main and root.
        QVERIFY(eval("a.id == 'a' && a.parent === undefined && a.main === a && a.root === a").toBool());
        QVERIFY(eval("a.c2.d.main === a && a.c2.d.root === a.c2").toBool());
        QVERIFY(eval("p1.a === undefined").toBool());
        QCOMPARE(Access::topLevelObjects(*engine).value("a"), a);
        QString path = "a.c2.d";
        QCOMPARE(engine->FindObject(path), d);
        QVERIFY(!a->parent);
        QCOMPARE(a->item->parentItem(), nullptr);
        // Without a parent item it still has to be in the scene.
        QCOMPARE(a->item->scene(), &engine->scene);
        QCOMPARE(log.last(), QStringLiteral("a"));

        // And back under a parent: no longer a global name.
        engine->Reparent(a, p1);
        QVERIFY(eval("typeof a == 'undefined' && p1.a.parent === p1").toBool());
        QVERIFY(!Access::topLevelObjects(*engine).contains("a"));
    }

    void reparentingAFileRootKeepsItsOwnRoot()
    {
        buildTwoWidgets();
        // Here the file's root itself is moved, not an object above it: root stays c2 for c2 and
        // d, and only main changes to p2.
        engine->Reparent(c2, p2);
        QCOMPARE(c2->root, c2);
        QCOMPARE(d->root, c2);
        QCOMPARE(c2->main, p2);
        QCOMPARE(d->main, p2);
        QVERIFY(eval("p2.c2.root === p2.c2 && p2.c2.d.main === p2").toBool());
    }

    // The last three targets would make an object its own ancestor. They must be refused without
    // any effect, just like a move to the parent it already has.
    void reparentThatChangesNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("same parent") << "p1";
        QTest::newRow("itself") << "a";
        QTest::newRow("its child") << "c2";
        QTest::newRow("its grandchild") << "d";
    }
    void reparentThatChangesNothing()
    {
        QFETCH(QString, target);
        buildTwoWidgets();
        QStringList log;
        connectParentChanged(&log);
        const QHash<QString, KlObject *> named{{"p1", p1}, {"a", a}, {"c2", c2}, {"d", d}};

        engine->Reparent(a, named.value(target));

        // No parentChanged at all, not even for the subtree.
        QVERIFY(log.isEmpty());
        QCOMPARE(a->parent, p1);
        QCOMPARE(p1->children, QList<KlObject *>{a});
        QCOMPARE(c2->children, QList<KlObject *>{d});
        QString path = "p1.a.c2.d";
        QCOMPARE(engine->FindObject(path), d);
        QVERIFY(eval("p1.a.c2.d.parent === p1.a.c2").toBool());
        QCOMPARE(a->item->parentItem(), p1->item);
    }

    void reparentResizesBothParents()
    {
        // Local variables that hide the members of the same names; buildTwoWidgets() is not used
        // here.
        RectObject *p1 = bound("p1");
        RectObject *p2 = bound("p2");
        auto *wide = new RectObject(engine, "wide", QRectF(0, 0, 150, 10), p1);
        track(wide)->path = "p1.wide";
        Access::InitalizeScripting(*engine, wide);
        // Both widths are read before the move, so that both parents have one to update: p1
        // shrinks from 150 to 100 and p2 grows from 100 to 150.
        QCOMPARE(p1->cwidth(), 150);
        QCOMPARE(p2->cwidth(), 100);
        engine->Reparent(wide, p2);
        QCOMPARE(p1->cwidth(), 100);
        QCOMPARE(p2->cwidth(), 150);
    }

    void nextHighestDepth_data()
    {
        QTest::addColumn<QList<qreal>>("siblingZ");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<float>("expected");
        // The result is the highest sibling depth plus 0.1: 5 gives 5.1.
        QTest::newRow("siblings at 1, 5 and -3") << QList<qreal>{1, 5, -3} << false << 5.1f;
        QTest::newRow("top-level siblings") << QList<qreal>{2.5, 0.5} << true << 2.6f;
        QTest::newRow("lone top-level object") << QList<qreal>{} << true << 0.1f;
        // The count starts at 0 and not at the highest sibling: -1 would give -0.9, but 0.1 is
        // expected.
        QTest::newRow("all siblings below zero") << QList<qreal>{-3, -1} << false << 0.1f;
    }
    void nextHighestDepth()
    {
        QFETCH(QList<qreal>, siblingZ);
        QFETCH(bool, topLevel);
        QFETCH(float, expected);

        RectObject *group = topLevel ? nullptr : bound("group");
        RectObject *object = bound("o", group);
        for (int i = 0; i < siblingZ.size(); ++i)
            bound("s" + QString::number(i), group)->setZValue(siblingZ[i]);
        // If it did count, the result would be 100.1.
        object->setZValue(100); // its own depth does not count
        if (group) {
            // A plain KlObject linked in by hand and given no depth; it must not disturb the
            // search among the siblings.
            auto *itemless = track(new KlObject(engine));
            itemless->parent = group;
            group->children.prepend(itemless);
        }

        QCOMPARE(engine->NextHighestDepth(object), expected);
        // The script function returns the float widened to qreal. 5.1f is not exactly 5.1, so the
        // expected value is widened the same way.
        QCOMPARE(engine->nextHighestDepth(object->scriptValue), qreal(expected));
        // The object still lies at 100 here and comes down to the computed depth: the function
        // sets a depth and does not only raise.
        engine->BringToFront(object);
        QCOMPARE(object->zValue(), qreal(expected));
    }

    void depthFromScript()
    {
        RectObject *o = bound("o");
        RectObject *other = bound("other");
        other->setZValue(5);
        QCOMPARE(eval("nextHighestDepth(null)").toNumber(), -1.0);
        QCOMPARE(eval("nextHighestDepth(5)").toNumber(), -1.0);
        // RenderEngine is an object for scripts but no KlObject, so it gets -1 like null and a
        // number.
        QCOMPARE(eval("nextHighestDepth(RenderEngine)").toNumber(), -1.0);
        QCOMPARE(eval("nextHighestDepth(o)").toNumber(), qreal(5.1f));
        QCOMPARE(engine->NextHighestDepth(nullptr), -1.0f);

        // The three calls with unusable arguments must neither throw nor move anything; o keeps
        // the depth from the first.
        eval("bringToFront(o); bringToFront(null); bringToFront(7); bringToFront(RenderEngine)");
        QCOMPARE(o->zValue(), qreal(5.1f));
    }

    void raiseOnLoadRunsParentsFirst()
    {
        RectObject *group = bound("group");
        RectObject *childA = bound("A", group);
        bound("B", group);
        bound("A1", childA);
        // The handler logs this.id, so the test also shows that each runs with its own object as
        // this.
        eval("var log = []; function logLoad() { log.push(this.id); }"
             "group.onLoad = logLoad; group.A.onLoad = logLoad; group.B.onLoad = logLoad;"
             "group.A.A1.onLoad = logLoad;");
        engine->raiseOnLoad(group);
        // Parents run before their children, and siblings newest first: B was bound after A, so it
        // comes before A, and A1 follows its parent.
        QCOMPARE(eval("log.join(',')").toString(), QStringLiteral("group,B,A,A1"));
        // A null object is accepted and does nothing.
        engine->raiseOnLoad(nullptr);
    }

    void unbindingRemovesTheNames()
    {
        RectObject *p = bound("p");
        RectObject *b = bound("b", p);
        Access::UnInitalizeScripting(*engine, b);
        QVERIFY(eval("p.b === undefined").toBool());
        // The object also loses its own references to the tree, not just the name its parent had
        // for it.
        QVERIFY(!b->scriptValue.property("parent").isValid());
        QVERIFY(!b->scriptValue.property("root").isValid());
        QVERIFY(!b->scriptValue.property("main").isValid());
        Access::UnInitalizeScripting(*engine, p);
        QVERIFY(eval("typeof p == 'undefined'").toBool());
        // Unbinding removes names only; the script value still wraps the same C++ object.
        QCOMPARE(p->scriptValue.toQObject(), p);
    }

private:
    // Hands the object to cleanup() for deletion and returns it in its own type, so it can wrap a
    // new expression.
    template <typename T>
    T *track(T *object)
    {
        objects << object;
        return object;
    }
    // Makes a 100 x 50 rectangle that is bound at once, so a parent has to be bound before its
    // children.
    RectObject *bound(const QString &id, KlObject *parent = nullptr)
    {
        return track(newBoundRect(*engine, id, QRectF(0, 0, 100, 50), parent));
    }

    // p1 > a > (c1, c2 > d), where c2 is the root of a file loaded into a; and p2.
    void buildTwoWidgets()
    {
        p1 = bound("p1");
        a = bound("a", p1);
        a->setPos(5, 6);
        c1 = bound("c1", a);
        // Made by hand, because root and main have to be set before the binding. The c2 rectangle
        // is its own root, while its main is the widget p1.
        c2 = new RectObject(engine, "c2", QRectF(0, 0, 10, 10), a);
        track(c2)->path = "p1.a.c2";
        c2->root = c2;
        c2->main = p1;
        Access::InitalizeScripting(*engine, c2);
        // Bound after c2 got its root, since the tests expect d to belong to the file loaded
        // there.
        d = bound("d", c2);
        p2 = bound("p2");
    }

    // Call it after buildTwoWidgets() and before the move: it needs the objects, and the script
    // finds d by its old path p1.a.c2.d. The log has to outlive the signals, because the lambda
    // keeps the pointer.
    void connectParentChanged(QStringList *log)
    {
        for (KlObject *o : {static_cast<KlObject *>(p1), static_cast<KlObject *>(a), static_cast<KlObject *>(c1),
                            static_cast<KlObject *>(c2), static_cast<KlObject *>(d)})
            connect(o, &KlObject::parentChanged, this, [log](KlObject *changed) { *log << changed->id; });
        // Script handlers receive the object too.
        eval("var scriptLog = []; p1.a.c2.d.parentChanged.connect(function(o) { scriptLog.push(o.id); });");
    }

    QScriptValue eval(const QString &script) { return evaluateLogged(*engine, script); }

    RenderEngine *engine = nullptr;
    // In order of creation, so cleanup() deletes a parent before its children.
    QList<KlObject *> objects;
    // Valid only in a test that has called buildTwoWidgets(). cleanup() deletes the objects but
    // does not reset these pointers.
    RectObject *p1 = nullptr, *a = nullptr, *c1 = nullptr, *c2 = nullptr, *d = nullptr, *p2 = nullptr;
};

// The class is declared in a .cpp file, so the moc code that Q_OBJECT needs is included right
// after this.
QTEST_MAIN(tst_ObjectRegistry)
#include "tst_objectregistry.moc"
