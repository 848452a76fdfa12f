/*
 * Builds small trees of rectangles and checks the sizes KlObject reports: its own, the content
 * size including shown children, and the full rectangle. make() creates an object, links it under
 * its parent and records it in objects, which cleanup() empties after each test and data row,
 * while one engine serves the whole run. Several tests read a size first on purpose, because
 * reading fills a cache that later moves and visibility changes must clear. Others check that
 * scaling is done in single precision and then cut to integers.
 */
#include "RectObject.h"

#include <QtTest>

namespace {

// One child of the group under test: its rectangle, position, scale, whether
// it is shown, and an optional grandchild inside it.
struct ChildSpec {
    // Qt's metatype system needs a default constructor to create values for the test table.
    ChildSpec() = default;
    ChildSpec(const QRectF &r, const QPointF &p, qreal s = 1, bool v = true, const QRectF &g = QRectF(),
              const QPointF &gp = QPointF())
        : rect(r), pos(p), scale(s), visible(v), grandchild(g), grandchildPos(gp)
    {
    }

    QRectF rect;
    QPointF pos;
    qreal scale = 1;
    bool visible = true;
    // A null rectangle means that no grandchild is created.
    QRectF grandchild;
    QPointF grandchildPos;
};

} // namespace

// Lets QList<ChildSpec> serve as a column type. The macro has to stand at global scope, outside
// the namespace above.
Q_DECLARE_METATYPE(ChildSpec)

class tst_KlObjectSizes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        engine = newTestEngine();
    }
    void cleanupTestCase() { delete engine; }
    void cleanup()
    {
        // The objects go before the scene is cleared, since clearing deletes the items still in it
        // and the objects hold pointers to theirs.
        qDeleteAll(objects);
        objects.clear();
        engine->scene.clear();
    }

    // The content runs from the smaller of 0 and the leftmost shown child to the larger of the
    // group's own edge and the rightmost one. pwidth is the right edge, cwidth + cdx, and middleX
    // is half the width plus cdx.
    void contentOfChildren_data()
    {
        QTest::addColumn<QList<ChildSpec>>("children");
        QTest::addColumn<QRect>("content"); // cdx, cdy, cwidth, cheight
        QTest::addColumn<int>("middleX");
        QTest::addColumn<int>("pwidth");
        QTest::addColumn<QRectF>("full");

        const QRectF big(0, 0, 100, 100);
        QTest::newRow("no children") << QList<ChildSpec>{} << QRect(0, 0, 100, 50) << 50 << 100
                                     << QRectF(0, 0, 100, 50);
        QTest::newRow("child beyond the right and bottom")
            << QList<ChildSpec>{{big, {20, 10}}} << QRect(0, 0, 120, 110) << 60 << 120 << QRectF(0, 0, 120, 110);
        // The width grows to 100 + 30 = 130, but the right edge stays at 130 - 30 = 100. The
        // middle is 65 - 30 = 35.
        QTest::newRow("child to the left")
            << QList<ChildSpec>{{QRectF(0, 0, 10, 10), {-30, 0}}} << QRect(-30, 0, 130, 50) << 35 << 100
            << QRectF(-30, 0, 130, 50);
        QTest::newRow("child above") << QList<ChildSpec>{{QRectF(0, 0, 10, 10), {10, -20}}}
                                     << QRect(0, -20, 100, 70) << 50 << 100 << QRectF(0, -20, 100, 70);
        // The child's left edge is its position plus its rectangle's start, 2 - 5 = -3. Half of
        // 103 is cut to 51, so the middle is 51 - 3 = 48.
        QTest::newRow("child whose content starts left of its origin")
            << QList<ChildSpec>{{QRectF(-5, -5, 10, 10), {2, 2}}} << QRect(-3, -3, 103, 53) << 48 << 100
            << QRectF(-3, -3, 103, 53);
        QTest::newRow("hidden child counts only in the full rectangle")
            << QList<ChildSpec>{{big, {20, 10}, 1, false}} << QRect(0, 0, 100, 50) << 50 << 100
            << QRectF(0, 0, 120, 110);
        // The content takes 20 + 100 = 120, ignoring the child's factor, while the full rectangle
        // takes 20 + 2 * 100 = 220.
        QTest::newRow("scaled child counts unscaled in the content")
            << QList<ChildSpec>{{big, {20, 10}, 2}} << QRect(0, 0, 120, 110) << 60 << 120
            << QRectF(0, 0, 220, 210);
        // The full rectangle takes each child's own item, not its descendants.
        QTest::newRow("grandchild widens its parent's content")
            << QList<ChildSpec>{{QRectF(0, 0, 10, 10), {50, 0}, 1, true, QRectF(0, 0, 20, 20), {100, 0}}}
            << QRect(0, 0, 170, 50) << 85 << 170 << QRectF(0, 0, 100, 50);
        // The sides are combined before measuring: from -30 to 120 is 150 wide.
        QTest::newRow("two children, each extending one side")
            << QList<ChildSpec>{{QRectF(0, 0, 10, 10), {-30, 0}}, {big, {20, 10}}} << QRect(-30, 0, 150, 110)
            << 45 << 120 << QRectF(-30, 0, 150, 110);
    }
    void contentOfChildren()
    {
        QFETCH(QList<ChildSpec>, children);
        QFETCH(QRect, content);
        QFETCH(int, middleX);
        QFETCH(int, pwidth);
        QFETCH(QRectF, full);

        RectObject *group = make("group", QRectF(0, 0, 100, 50));
        for (const ChildSpec &spec : children) {
            RectObject *child = make("child", spec.rect, group);
            child->setPos(int(spec.pos.x()), int(spec.pos.y()));
            child->scale(spec.scale, spec.scale);
            child->setVisible(spec.visible);
            if (!spec.grandchild.isNull()) {
                RectObject *grandchild = make("grandchild", spec.grandchild, child);
                grandchild->setPos(int(spec.grandchildPos.x()), int(spec.grandchildPos.y()));
            }
        }

        QCOMPARE(QRect(group->cdx(), group->cdy(), group->cwidth(), group->cheight()), content);
        QCOMPARE(group->cmiddleX(), middleX);
        QCOMPARE(group->cpwidth(), pwidth);
        // Height has no expected columns of its own, because the bottom edge and the middle follow
        // from the content rectangle by the same rules as the width.
        QCOMPARE(group->cpheight(), content.height() + content.y());
        QCOMPARE(group->cmiddleY(), (content.height() >> 1) + content.y());
        QCOMPARE(group->fullBoundingRect(), full);
        // The object's own size must not change, whatever its children do.
        QCOMPARE(group->width(), 100);
        QCOMPARE(group->height(), 50);
    }

    void showingAHiddenChildBringsItBack()
    {
        RectObject *group = make("group", QRectF(0, 0, 100, 50));
        RectObject *child = make("child", QRectF(0, 0, 100, 100), group);
        child->setPos(20, 10);
        child->setVisible(false);
        // This read caches the width without the child, so the check after showing it fails if
        // setVisible(true) leaves the cache alone.
        QCOMPARE(group->cwidth(), 100);
        child->setVisible(true);
        QCOMPARE(group->cwidth(), 120);
    }

    void clippingObjectReportsItsOwnSize()
    {
        RectObject *group = make("group", QRectF(0, 0, 100, 50));
        // With clipping the child at (-30, -40) must not count; otherwise cdx would be -30 and
        // cwidth 130.
        group->clipsContent = true;
        // Written straight to the field, so just the stored factor changes: scwidth is 100 * 2 =
        // 200.
        group->xScaleFactor = 2;
        RectObject *child = make("child", QRectF(0, 0, 10, 10), group);
        child->setPos(-30, -40);
        QCOMPARE(group->cwidth(), 100);
        QCOMPARE(group->cheight(), 50);
        QCOMPARE(group->cdx(), 0);
        QCOMPARE(group->cdy(), 0);
        QCOMPARE(group->scdx(), 0);
        QCOMPARE(group->scdy(), 0);
        QCOMPARE(group->scwidth(), 200);
    }

    void childWithoutItemIsSkipped()
    {
        RectObject *group = make("group", QRectF(0, 0, 100, 50));
        // Linked by hand because make() creates only RectObjects. It is still added to objects, so
        // that cleanup() deletes it.
        auto *bare = new KlObject(engine);
        objects << bare;
        bare->parent = group;
        group->children.prepend(bare);
        QCOMPARE(group->cwidth(), 100);
        QCOMPARE(group->fullBoundingRect(), QRectF(0, 0, 100, 50));
    }

    void scaledQueriesUseSinglePrecision_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPoint>("childPos");
        QTest::addColumn<qreal>("xscale");
        QTest::addColumn<int>("swidth");
        QTest::addColumn<int>("scwidth");
        QTest::addColumn<int>("scdx");

        // 0.7 in single precision times 10 is 7; in double precision it
        // would truncate to 6.
        QTest::newRow("width 10 at 0.7") << QRectF(0, 0, 10, 10) << QPoint(0, 0) << 0.7 << 7 << 7 << 0;
        QTest::newRow("width 101 at 0.5") << QRectF(0, 0, 101, 10) << QPoint(0, 0) << 0.5 << 50 << 50 << 0;
        // swidth uses the object's own 100 and gives 70. scwidth uses the content, 130 * 0.7 = 91,
        // and scdx is -30 * 0.7 = -21.
        QTest::newRow("content from -30 at 0.7")
            << QRectF(0, 0, 100, 10) << QPoint(-30, 0) << 0.7 << 70 << 91 << -21;
        QTest::newRow("fractional width truncates")
            << QRectF(0, 0, 10.9, 10) << QPoint(0, 0) << 1.0 << 10 << 10 << 0;
    }
    void scaledQueriesUseSinglePrecision()
    {
        QFETCH(QRectF, rect);
        QFETCH(QPoint, childPos);
        QFETCH(qreal, xscale);

        RectObject *group = make("group", rect);
        RectObject *child = make("child", QRectF(0, 0, 1, 1), group);
        child->setPos(childPos.x(), childPos.y());
        group->setXScale(xscale);
        QTEST(group->swidth(), "swidth");
        QTEST(group->scwidth(), "scwidth");
        QTEST(group->scdx(), "scdx");
    }

    void scaleToSizeDividesInSinglePrecision()
    {
        RectObject *object = make("o", QRectF(0, 0, 100, 50));
        object->scaleToSize(200, 100);
        QCOMPARE(object->xscale(), 2.0);
        QCOMPARE(object->yscale(), 2.0);
        // The factor is computed from the unscaled size, not from the 200 by 100 just set: 30 /
        // 100 = 0.3 and 10 / 50 = 0.2.
        object->scaleToSize(30, 10);
        QCOMPARE(object->xscale(), qreal(0.3f));
        QCOMPARE(object->yscale(), qreal(0.2f));
        QCOMPARE(object->swidth(), 30);
    }

    void scaleToSizeOfAnEmptyObjectChangesNothing()
    {
        // A width of 0 would mean dividing by zero. The call then leaves both axes alone, even
        // though the height of 50 could be scaled.
        RectObject *object = make("o", QRectF(0, 0, 0, 50));
        object->scaleToSize(200, 100);
        QCOMPARE(object->xscale(), 1.0);
        QCOMPARE(object->item->transform(), QTransform());
    }

    void middleRoundsDown()
    {
        RectObject *object = make("o", QRectF(0, 0, 5, 5));
        QCOMPARE(object->cmiddleX(), 2);
        RectObject *odd = make("odd", QRectF(0, 0, 5, 5));
        RectObject *child = make("child", QRectF(0, 0, 1, 1), odd);
        // The content runs from -3 to 5, so it is 8 wide and its middle is 4 - 3 = 1.
        child->setPos(-3, -3);
        QCOMPARE(odd->cwidth(), 8);
        QCOMPARE(odd->cmiddleX(), 1);
    }

    // Moving the leaf clears its parent's cache and then climbs. The climb stops at a clipping
    // ancestor and leaves that one valid, along with those above it, because their sizes cannot
    // change.
    void invalidationStopsBelowAClippingAncestor_data()
    {
        QTest::addColumn<int>("clippingLevel"); // 0 top, 3 none
        QTest::addColumn<QList<bool>>("validAfterMove"); // top, middle, parent

        QTest::newRow("nothing clips") << 3 << QList<bool>{false, false, false};
        QTest::newRow("top clips") << 0 << QList<bool>{true, false, false};
        QTest::newRow("middle clips") << 1 << QList<bool>{true, true, false};
        // A setter always invalidates the parent, clipping or not.
        QTest::newRow("parent clips") << 2 << QList<bool>{false, false, false};
    }
    void invalidationStopsBelowAClippingAncestor()
    {
        QFETCH(int, clippingLevel);
        QFETCH(QList<bool>, validAfterMove);

        QList<RectObject *> chain{make("top", QRectF(0, 0, 100, 100))};
        chain << make("middle", QRectF(0, 0, 50, 50), chain.last());
        chain << make("parent", QRectF(0, 0, 20, 20), chain.last());
        RectObject *leaf = make("leaf", QRectF(0, 0, 5, 5), chain.last());
        // Level 3 lies past the end of the chain, so no item gets the flag.
        if (clippingLevel < chain.size())
            chain[clippingLevel]->item->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        // Fills each cache first; an ancestor could not be found still valid afterwards otherwise.
        for (RectObject *o : chain)
            o->cwidth();

        leaf->setPos(30, 0);
        for (int i = 0; i < chain.size(); ++i)
            QVERIFY2(chain[i]->sizeCacheValid == validAfterMove[i], qPrintable(chain[i]->id));
        // The new content is 30 + 5 = 35, also in the row where the parent clips: the item flag
        // alone does not limit the content, unlike clipsContent.
        QCOMPARE(chain[2]->cwidth(), 35);
    }

private:
    RectObject *make(const QString &id, const QRectF &rect, RectObject *parent = nullptr)
    {
        auto *object = new RectObject(engine, id, rect, parent);
        // The test fills the parent's child list itself, newest child first, since content sizes
        // are gathered from that list.
        if (parent)
            parent->children.prepend(object);
        objects << object;
        return object;
    }

    RenderEngine *engine = nullptr;
    // Holds the objects of the current test, parents before their children, and owns them until
    // cleanup().
    QList<KlObject *> objects;
};

QTEST_MAIN(tst_KlObjectSizes)
#include "tst_klobjectsizes.moc"
