/*
 * Exercises KlObject through its C++ methods and through script, then checks the resulting item
 * transform, position and stored factors. init() runs before each test and each data row, so a
 * case starts from an untransformed 10 by 20 child in a 100 by 50 group. Scripts passed to eval()
 * reach the child as group.o, and the checks read the C++ object behind it. Further tests cover
 * the parent's size cache, delayed deletion, resource handles and what the destructor gives back
 * to the engine's cache. A test must leave no boxes behind, because cleanup() checks for that
 * last.
 */
#include "BoxJournalReader.h"
#include "RectObject.h"
#include "ScriptEval.h"

#include <QPixmap>
#include <QPointer>
#include <QtTest>

#include <Sound.h>

#include <climits>

class tst_KlObject : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Cleared before anything is built, so the check at the end of cleanup() sees only what
        // this test left behind.
        BoxJournalReader::clear();
        engine = newTestEngine();
        group = newBoundRect(*engine, "group", QRectF(0, 0, 100, 50));
        object = newBoundRect(*engine, "o", QRectF(0, 0, 10, 20), group);
    }
    void cleanup()
    {
        // Child first, engine last: destructors give resources back through the engine. The
        // pointers may be null here, because destructorOutlivesTheEngine() deletes all three
        // itself, and deleting null does nothing.
        delete object;
        delete group;
        delete engine;
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void freshObjectHasItsDefaults()
    {
        KlObject fresh(engine);
        QCOMPARE(fresh.id, QStringLiteral("No Id"));
        QVERIFY(fresh.path.isEmpty());
        QCOMPARE(fresh.xscale(), 1.0);
        QCOMPARE(fresh.yscale(), 1.0);
        QCOMPARE(fresh.angle(), 0.0);
        QCOMPARE(fresh.getRotationAxis(), QPoint(0, 0));
        QCOMPARE(fresh.maxKineticVelocity, 40);
        // The content rectangle starts as 1 by 1 while fullRect starts null, so the two defaults
        // are not interchangeable.
        QCOMPARE(fresh.contentRect, QRectF(0, 0, 1, 1));
        QVERIFY(fresh.fullRect.isNull());
        QVERIFY(fresh.dragBounds.isNull());
        QVERIFY(fresh.toFrontOnDrag && fresh.invokeDropFailed && fresh.dropBringToFront);
        QVERIFY(!fresh.markedForDeletion());
        QVERIFY(!fresh.GetItem() && !fresh.item && !fresh.transform());
        QVERIFY(!fresh.eventHandlers && !fresh.translators && !fresh.resources);
        QVERIFY(!fresh.parent && !fresh.root && !fresh.main);
        QCOMPARE(fresh.engine.data(), engine);
    }

    // The setters must return without storing anything when there is no item: the angle stays 0
    // after rotate(30). Sizes come out as 0 too, although contentRect starts 1 wide.
    void objectWithoutItemIsHarmless()
    {
        KlObject bare(engine);
        bare.setPos(5, 5);
        bare.rotate(30);
        bare.scale(2, 2);
        bare.setVisible(true);
        QCOMPARE(bare.x(), 0);
        QCOMPARE(bare.width(), 0);
        QCOMPARE(bare.cwidth(), 0);
        QCOMPARE(bare.angle(), 0.0);
    }

    void positionsAreTruncatedTowardsZero()
    {
        // Rounding down would turn -0.5 into -1 and -3.9 into -4, and rounding to nearest would
        // turn 10.7 into 11.
        object->item->setPos(10.7, -0.5);
        QCOMPARE(object->x(), 10);
        QCOMPARE(object->y(), 0);
        object->item->setPos(-3.9, 2.999);
        QCOMPARE(object->x(), -3);
        QCOMPARE(object->y(), 2);
    }

    void propertiesGoThroughTheOperations()
    {
        // The value is cut to an integer before the move, not just on reading: after writing 10.7
        // the item itself stands at 10.
        QCOMPARE(eval("group.o.x = 10.7; group.o.x").toInt32(), 10);
        QCOMPARE(object->item->pos(), QPointF(10, 0));
        QCOMPARE(eval("group.o.y = 4; group.o.x").toInt32(), 10);

        // The second assignment must not turn the item further. One turn gives sin 30 = 0.5 in
        // m12; two would give sin 60, about 0.866.
        eval("group.o.angle = 30; group.o.angle = 30;");
        QCOMPARE(object->angle(), 30.0);
        QVERIFY(qFuzzyCompare(object->item->transform().m12(), 0.5));

        // Scripts can read the id but not change it: the assignment is ignored and both sides
        // still see "o".
        QCOMPARE(eval("group.o.id = 'other'; group.o.id").toString(), QStringLiteral("o"));
        QCOMPARE(object->id, QStringLiteral("o"));

        QCOMPARE(eval("group.o.hshear = 0.5; group.o.hshear").toNumber(), 0.5);
        QCOMPARE(eval("group.o.zIndex = 3; group.o.zIndex").toNumber(), 3.0);
        QCOMPARE(eval("group.o.opacity = 0.25; group.o.opacity").toNumber(), 0.25);
        // Scaled sizes are the object's own size times the factor, so 10 * 2 = 20. In the next
        // line height and sheight agree because y is still unscaled.
        QCOMPARE(eval("group.o.xscale = 2; group.o.swidth").toInt32(), 20);
        QCOMPARE(eval("group.o.height + ',' + group.o.sheight").toString(), QStringLiteral("20,20"));
        QCOMPARE(eval("group.o.visible = false; group.o.visible").toBool(), false);
        QCOMPARE(eval("group.o.getPath()").toString(), QStringLiteral("group.o"));
    }

    // Expected matrices use Qt's layout: x' = m11*x + m21*y + m31 and y' = m12*x + m22*y + m32.
    // rotate() applies just the difference from the stored angle, while scale() and shear()
    // overwrite their own matrix entries.
    void transforms_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QVector<qreal>>("matrix"); // m11 m12 m21 m22 m31 m32
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<QPoint>("axis");

        QTest::newRow("same angle twice turns once")
            << "o.rotate(30); o.rotate(30)" << QVector<qreal>{0.866025, 0.5, -0.5, 0.866025, 0, 0} << 30.0
            << QPoint(0, 0);
        QTest::newRow("rotation is relative to the stored angle")
            << "o.rotate(30); o.rotate(45)" << QVector<qreal>{0.707107, 0.707107, -0.707107, 0.707107, 0, 0}
            << 45.0 << QPoint(0, 0);
        // The point (10, 10) has to stay where it is: x' = -10 + 20 = 10 and y' = 10 + 0 = 10.
        QTest::newRow("rotation about a point")
            << "o.rotate(90, 10, 10)" << QVector<qreal>{0, 1, -1, 0, 20, 0} << 90.0 << QPoint(10, 10);
        // Only the remaining 60 degrees are applied, about the local point (10, 10). The first
        // turn had moved that point to (3.660254, 13.660254), and the offsets hold it there: -10 +
        // 13.660254 and 10 + 3.660254.
        QTest::newRow("about a point after a rotation about the origin")
            << "o.rotate(30); o.rotate(90, 10, 10)" << QVector<qreal>{0, 1, -1, 0, 13.660254, 3.660254} << 90.0
            << QPoint(10, 10);
        // Turning back about the origin undoes the angle but not the offset left by the turn about
        // (10, 10).
        QTest::newRow("back to zero about the origin")
            << "o.rotate(30); o.rotate(90, 10, 10); o.rotate(0)"
            << QVector<qreal>{1, 0, 0, 1, 13.660254, 3.660254} << 0.0 << QPoint(0, 0);
        QTest::newRow("scale overwrites the diagonal")
            << "o.scale(2, 3)" << QVector<qreal>{2, 0, 0, 3, 0, 0} << 0.0 << QPoint(0, 0);
        // The new factor replaces the old one: x becomes 4, not 2 * 4 = 8.
        QTest::newRow("one axis keeps the other")
            << "o.scale(2, 3); o.setXScale(4)" << QVector<qreal>{4, 0, 0, 3, 0, 0} << 0.0 << QPoint(0, 0);
        // After 90 degrees the diagonal is 0 and the sines are 1 and -1. scale() writes the
        // diagonal alone, so the sines survive and angle() still reports 90.
        QTest::newRow("scale replaces a rotation's cosines")
            << "o.rotate(90); o.scale(2, 3)" << QVector<qreal>{2, 1, -1, 3, 0, 0} << 90.0 << QPoint(0, 0);
        // Each offset is 10 - 2 * 10 = -10, which holds (10, 10) in place.
        QTest::newRow("scale about a point")
            << "o.scale(2, 2, 10, 10)" << QVector<qreal>{2, 0, 0, 2, -10, -10} << 0.0 << QPoint(0, 0);
        // The horizontal value goes into m12, so it adds 0.5 * x to y.
        QTest::newRow("first shear value is horizontal")
            << "o.shear(0.5, 0)" << QVector<qreal>{1, 0.5, 0, 1, 0, 0} << 0.0 << QPoint(0, 0);
        QTest::newRow("shear replaces a rotation's sines")
            << "o.rotate(90); o.shear(0.5, 0.25)" << QVector<qreal>{0, 0.5, 0.25, 0, 0, 0} << 90.0 << QPoint(0, 0);
        // At x = 10 the shear adds 5 to y, so m32 is -5 to hold (10, 10) in place.
        QTest::newRow("shear about a point")
            << "o.shear(0.5, 0, 10, 10)" << QVector<qreal>{1, 0.5, 0, 1, 0, -5} << 0.0 << QPoint(0, 0);
        QTest::newRow("vertical shear keeps the horizontal")
            << "o.shear(0.5, 0); o.setVShear(0.25)" << QVector<qreal>{1, 0.5, 0.25, 1, 0, 0} << 0.0
            << QPoint(0, 0);
        QTest::newRow("angle property") << "o.angle = 90; o.angle = 90"
                                        << QVector<qreal>{0, 1, -1, 0, 0, 0} << 90.0 << QPoint(0, 0);
    }
    void transforms()
    {
        QFETCH(QString, script);
        QFETCH(QVector<qreal>, matrix);
        QFETCH(qreal, angle);
        QFETCH(QPoint, axis);

        // The engine is new for each row, so o cannot refer to an object from an earlier row.
        eval("var o = group.o; " + script);
        const QTransform t = object->item->transform();
        const QVector<qreal> actual{t.m11(), t.m12(), t.m21(), t.m22(), t.m31(), t.m32()};
        // The expected numbers are rounded to six decimals, so entries are compared with a fixed
        // tolerance, which also works where the expected value is 0.
        for (int i = 0; i < actual.size(); ++i)
            QVERIFY2(qAbs(actual[i] - matrix[i]) < 1e-4,
                     qPrintable(QStringLiteral("entry %1 is %2, expected %3").arg(i).arg(actual[i]).arg(matrix[i])));
        QCOMPARE(object->angle(), angle);
        QCOMPARE(object->getRotationAxis(), axis);
    }

    // The factors are stored apart from the matrix entries, so each getter returns the last value
    // set, whatever rotation or shear came in between.
    void storedFactorsFollowTheLastCall()
    {
        object->rotate(90);
        object->scale(2, 3);
        object->shear(0.5, 0.25);
        QCOMPARE(object->xscale(), 2.0);
        QCOMPARE(object->yscale(), 3.0);
        QCOMPARE(object->hshear(), 0.5);
        QCOMPARE(object->vshear(), 0.25);
        object->setYScale(0.7);
        // The factor passes through a float, so 0.7 comes back as the nearest float widened to
        // qreal, which differs from the double 0.7.
        QCOMPARE(object->yscale(), qreal(0.7f));
        QCOMPARE(object->item->transform().m22(), qreal(0.7f));
        QCOMPARE(object->item->transform().m11(), 2.0);
    }

    // The rows marked true change the space the child takes up in its parent. Opacity and stacking
    // order do not, so the cached size must survive them, even at opacity 0.
    void setterInvalidatesTheParent_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("invalidates");
        QTest::newRow("x") << "group.o.x = 5" << true;
        QTest::newRow("moveBy") << "group.o.moveBy(1, 1)" << true;
        QTest::newRow("setPos") << "group.o.setPos(1, 1)" << true;
        QTest::newRow("rotate") << "group.o.rotate(10)" << true;
        QTest::newRow("rotate about a point") << "group.o.rotate(10, 1, 1)" << true;
        QTest::newRow("scale") << "group.o.scale(2, 2)" << true;
        QTest::newRow("shear") << "group.o.shear(0.1, 0.1)" << true;
        QTest::newRow("visible") << "group.o.visible = false" << true;
        QTest::newRow("opacity") << "group.o.opacity = 0" << false;
        QTest::newRow("zIndex") << "group.o.zIndex = 4" << false;
    }
    void setterInvalidatesTheParent()
    {
        QFETCH(QString, script);
        QFETCH(bool, invalidates);
        // Reading a size fills the cache. Without this the flag could already be false, and the
        // rows that expect invalidation would prove nothing.
        group->cwidth();
        QVERIFY(group->sizeCacheValid);
        eval(script);
        QCOMPARE(!group->sizeCacheValid, invalidates);
    }

    void hidingTakesTheChildOutOfTheParentsContent()
    {
        // The right edge is 95 + 10 = 105, five past the group's own width. Each read below caches
        // its result, so each visibility change has to clear the cache again.
        object->setPos(95, 0);
        QCOMPARE(group->cwidth(), 105);
        object->setVisible(false);
        QCOMPARE(group->cwidth(), 100);
        object->setVisible(true);
        QCOMPARE(group->cwidth(), 105);
    }

    void removalIsDeferred()
    {
        // QPointer becomes null when the object is destroyed, which lets the test tell "marked"
        // from "gone".
        QPointer<RectObject> doomed = new RectObject(engine, "doomed", QRectF(0, 0, 1, 1));
        doomed->scriptValue = engine->scriptEngine.newQObject(doomed.data());
        // The function would return 1 on a live object, so the invalid result below shows that
        // calls on a marked object are refused.
        doomed->scriptValue.setProperty("f", engine->scriptEngine.evaluate("(function() { return 1; })"));
        doomed->scheduleForRemoval();
        QVERIFY(doomed);
        QVERIFY(doomed->markedForDeletion());
        QVERIFY(!engine->CallFunction(doomed.data(), "f", {}).isValid());
        // Deferred deletion normally waits for the event loop, so the test delivers these events
        // itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!doomed);
    }

    void destructorGivesBackResources()
    {
        ResourceManager &cache = engine->resourceManager;
        // Two references each: one for someone else, one for the object.
        QString image = "pics/a.png", sound = "sounds/s.wav", click = "sounds/tap.wav";
        cache.AddImage(new QPixmap(2, 2), image);
        cache.GetImage(image);
        cache.AddSound(new Sound(sound, false), sound);
        cache.GetSound(sound);
        cache.AddSound(new Sound(click, false), click);
        cache.GetSound(click);

        auto *holder = new KlObject(engine);
        holder->resources = new QHash<int, KlObjectResource *>();
        // The paths differ in case from the lower-case cache keys on purpose. The counts drop from
        // 2 to 1 only if the release finds the entry regardless of case.
        holder->resources->insert(1, new KlObjectResource{"Pics/A.png", KlObjectResource::Image, nullptr});
        holder->resources->insert(2, new KlObjectResource{"Sounds/S.wav", KlObjectResource::SoundResource,
                                                          nullptr});
        // The click sound is a plain path outside the resource table, so the destructor has to
        // release it separately.
        holder->clickSound = "Sounds/Tap.wav";
        delete holder;

        QCOMPARE(cache.imageReferences("pics/a.png"), 1);
        QCOMPARE(cache.soundReferences("sounds/s.wav"), 1);
        QCOMPARE(cache.soundReferences("sounds/tap.wav"), 1);
    }

    void destructorOutlivesTheEngine()
    {
        auto *survivor = new KlObject(engine);
        survivor->resources = new QHash<int, KlObjectResource *>();
        survivor->resources->insert(1, new KlObjectResource{"pics/a.png", KlObjectResource::Image, nullptr});
        survivor->clickSound = "sounds/click.wav";
        // The pointers are set to null because cleanup() deletes them again.
        delete object;
        object = nullptr;
        delete group;
        group = nullptr;
        delete engine;
        engine = nullptr;
        // The object's engine pointer clears itself when the engine dies. The destructor then has
        // no cache to give anything back to and must still finish.
        QVERIFY(!survivor->engine);
        delete survivor;
    }

    void resourceHandlesAreNonZeroAndFree()
    {
        object->resources = new QHash<int, KlObjectResource *>();
        const int first = object->newResourceHandle();
        QVERIFY(first != 0);
        object->resources->insert(first, new KlObjectResource{"a", KlObjectResource::Image, nullptr});
        // The handle right after the first is taken as well, so simply counting up by one would
        // return a live handle.
        object->resources->insert(first + 1, new KlObjectResource{"b", KlObjectResource::Image, nullptr});
        const int next = object->newResourceHandle();
        QVERIFY(next != first && next != first + 1 && next != 0);

        // Past the largest int the counter starts again at 1, skipping live handles.
        object->lastResourceHandle = INT_MAX - 1;
        object->resources->insert(INT_MAX, new KlObjectResource{"c", KlObjectResource::Image, nullptr});
        object->resources->insert(1, new KlObjectResource{"d", KlObjectResource::Image, nullptr});
        // INT_MAX is taken and so is 1, so the counter has to wrap and go on to at least 2. Adding
        // one to INT_MAX directly would overflow.
        const int wrapped = object->newResourceHandle();
        QVERIFY(wrapped > 0);
        QVERIFY(!object->resources->contains(wrapped));
        // The destructor gives the entries back; these paths are not cached.
    }

private:
    // Runs in the current test's engine, so script variables last no longer than one test.
    QScriptValue eval(const QString &script) { return evaluateLogged(*engine, script); }

    // Null outside a test and after destructorOutlivesTheEngine() has deleted them.
    RenderEngine *engine = nullptr;
    RectObject *group = nullptr;
    RectObject *object = nullptr;
};

// QTEST_MAIN also creates the application object that QPixmap needs.
QTEST_MAIN(tst_KlObject)
#include "tst_klobject.moc"
