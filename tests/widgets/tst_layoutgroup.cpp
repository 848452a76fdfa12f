/*
 * Checks how a list group places its children, fits its own rectangle and hands children in and
 * out under the pen. Most tests build a small file of three equal children, load it under the name
 * "w" and compare positions as text; the others write their own XML for self-dragging, refused
 * drops or an empty list. Pen gestures are given in scene coordinates, while child positions and
 * the group's rectangle are in the group's own, 100 apart on x for the standard list. Scripts
 * report what they saw through a shared log, and tests that change parents end with a check of the
 * engine's tables.
 */
#include "DragFixture.h"

#include <KlLayoutGroup.h>

namespace {

// Three 50x30 children in a group at (100, 0) of the scene.
QByteArray listFile(const QString &attributes, const QString &childAttributes = QString())
{
    QString children;
    for (const char *id : {"a", "b", "c"})
        children += QStringLiteral(R"(<Group Id="%1" Size="50;30" %2/>)").arg(QLatin1String(id), childAttributes);
    // The two-argument arg() fills both places in one pass, so a percent sign inside the
    // attributes isn't taken for a placeholder.
    return QStringLiteral(R"(<Root><LayoutGroup Id="g" X="100" Y="0" %1>%2</LayoutGroup></Root>)")
        .arg(attributes, children)
        .toUtf8();
}

// Gives "x,y" pairs in the order of the list passed in, not in the order on screen. A child
// dropped between a and b is therefore still named last when the caller puts it last.
QString positions(const QList<KlObject *> &objects)
{
    QStringList parts;
    for (KlObject *o : objects)
        parts << QStringLiteral("%1,%2").arg(o->x()).arg(o->y());
    return parts.join(QLatin1Char(' '));
}

// The rectangle is in the group's own coordinates, so moving the group leaves it unchanged.
QRectF rectOf(KlObject *group)
{
    return group->GetItem()->boundingRect();
}

} // namespace

class tst_LayoutGroup : public QObject, private DragFixture
{
    Q_OBJECT

private:
    // QTest runs all functions on one object, so these pointers outlive the scene they came from.
    // They don't own anything and have to be set again by each test before use.
    KlObject *group = nullptr;
    QList<KlObject *> abc;

    // Loads the standard list and fills "group" and "abc", with a, b and c at indexes 0, 1 and 2
    // as the tests rely on.
    void loadList(const QString &attributes, const QString &childAttributes = QString())
    {
        QVERIFY(load("w", listFile(attributes, childAttributes)));
        group = find("w.g");
        QVERIFY(qobject_cast<KlLayoutGroup *>(group));
        abc = {find("w.g.a"), find("w.g.b"), find("w.g.c")};
        QVERIFY(!abc.contains(nullptr));
    }
    // A child loaded into the group from its own file, with a tap logger.
    KlObject *loadCard(const QString &id)
    {
        // The raw string needs the X delimiter because the script attribute contains a closing
        // bracket followed by a quote, which would end a plain raw string.
        writeFile(QStringLiteral("widgets/card.xml"), R"X(<Root Size="50;30">
            <Script Function="onMouseUp(e)">log.push("up " + this.id + " " + e.xmouse + "," + e.ymouse + " "
                + e.xmouse_scene + "," + e.ymouse_scene + " " + e.lbutton);</Script></Root>)X");
        return engine->Load(QStringLiteral("widgets/card.xml"), group, id, true, nullptr);
    }
    // Maps through the item, so it holds for a child inside the group as well as for one that has
    // become a top-level object.
    QPointF sceneCentre(KlObject *o)
    {
        return o->GetItem()->mapToScene(QPointF(o->cmiddleX(), o->cmiddleY()));
    }

private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    void placement_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QRectF>("rect");
        // With the defaults a distance of 20 stands before, between and after the children: 4 * 20
        // + 3 * 30 = 170. Rect gives corners, and the height of 1 asked for here is outgrown by
        // the content.
        QTest::newRow("vertical defaults")
            << R"(Rect="0;0;200;1")" << "20,20 20,70 20,120" << QRectF(0, 0, 200, 170);
        // The far edge is measured from the right: 200 - 50 - 20 = 130.
        QTest::newRow("vertical far edge")
            << R"(Rect="0;0;200;1" MarginMode="Right")" << "130,20 130,70 130,120" << QRectF(0, 0, 200, 170);
        // Centring puts x at (200 - 50) / 2 = 75, and the item margin plays no part.
        QTest::newRow("centred beats the margin")
            << R"(Rect="0;0;200;1" MarginMode="Right" CenterChildren="true")" << "75,20 75,70 75,120"
            << QRectF(0, 0, 200, 170);
        QTest::newRow("horizontal near edge")
            << R"(Layout="Horizontal" MarginMode="LeftOrBottom" Rect="0;0;1;100")" << "20,20 90,20 160,20"
            << QRectF(0, 0, 230, 100);
        // The start margin is added to the first distance, so a stands at 5 + 10 = 15. The total
        // is 5 + 4 * 10 + 3 * 30 + 7 = 142, and the item margin moves the children only across the
        // layout direction.
        QTest::newRow("margins and distance")
            << R"(Rect="0;0;200;1" StartMargin="5" EndMargin="7" ItemDistance="10" ItemMargin="3")"
            << "3,15 3,55 3,95" << QRectF(0, 0, 200, 142);
        QTest::newRow("minimum height")
            << R"(Rect="0;0;200;1" MinimumSize="10;400")" << "20,20 20,70 20,120" << QRectF(0, 0, 200, 400);
        // Each child takes a slot of 50 whatever its own height, and stands at the slot's start:
        // 20, then 20 + 50 + 20 = 90, then 160. The height is 4 * 20 + 3 * 50 = 230.
        QTest::newRow("fixed slots")
            << R"(Rect="0;0;200;1" FixedItemSize="50")" << "20,20 20,90 20,160" << QRectF(0, 0, 200, 230);
        // The slots may be smaller than the children: the step is 40 + 20 = 60 although each child
        // is 50 wide. The width is 4 * 20 + 3 * 40 + 5 = 205.
        QTest::newRow("fixed horizontal")
            << R"(Layout="Horizontal" MarginMode="Far" Rect="0;0;1;100" FixedItemSize="40" EndMargin="5")" << "20,50 80,50 140,50"
            << QRectF(0, 0, 205, 100);
        // A tuple with too few numbers is dropped as a whole, not filled up: neither the 200 nor
        // the 300 has an effect, and the width is 1.
        QTest::newRow("short tuples are ignored")
            << R"(Rect="5;5;200" MinimumSize="300")" << "20,20 20,70 20,120" << QRectF(0, 0, 1, 170);
    }
    void placement()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, expected);
        QFETCH(QRectF, rect);
        loadList(attributes);
        QCOMPARE(positions(abc), expected);
        QCOMPARE(rectOf(group), rect);
    }

    void emptyGroupKeepsItsRectUntilRefit()
    {
        QVERIFY(load("w", R"(<Root><LayoutGroup Id="g" Rect="10;10;200;50"/></Root>)"));
        group = find("w.g");
        // Rect holds two corners, so 10;10;200;50 is 190 wide and 40 high.
        QCOMPARE(rectOf(group), QRectF(10, 10, 190, 40));
        script(QStringLiteral("w.g.setMinimumSize(5, 5);"));
        // The refit moves the origin to (0, 0). An empty list still has one distance of 20, which
        // beats the minimum height of 5, while the width comes from the minimum.
        QCOMPARE(rectOf(group), QRectF(0, 0, 5, 20));
    }

    void removalClosesTheGap_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QRectF>("rect");
        // Two children leave three distances: 3 * 20 + 2 * 30 = 120. In the fixed row it is 3 * 20
        // + 2 * 50 = 160.
        QTest::newRow("variable") << R"(Rect="0;0;200;1")" << "20,20 20,70" << QRectF(0, 0, 200, 120);
        QTest::newRow("fixed horizontal") << R"(Layout="Horizontal" Rect="0;0;1;100" FixedItemSize="50")"
                                          << "20,20 90,20" << QRectF(0, 0, 160, 100);
    }
    void removalClosesTheGap()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, expected);
        QFETCH(QRectF, rect);
        loadList(attributes + QStringLiteral(R"( MarginMode="LeftOrBottom")"));
        script(QStringLiteral("unloadObject(w.g.b);"));
        QCOMPARE(positions({abc.at(0), abc.at(2)}), expected);
        QCOMPARE(rectOf(group), rect);
        checkTables();
    }

    // A scrolled list that a removal leaves short of its bounds springs back.
    void removalSnapsTheListBack()
    {
        loadList(R"(Rect="0;0;200;1" DragBoundingMode="KeepOut|Elastic|ApplyToObject" DragBounds="0;0;480;50")");
        // At y -100 the list of height 170 reaches down to 70 and still covers the bounds, which
        // end at 50. With b gone the height is 120 and the lower edge would stand at 20, so the
        // list has to come back to 50 - 120 = -70.
        group->setPos(100, -100);
        script(QStringLiteral("unloadObject(w.g.b);"));
        QCOMPARE(rectOf(group).height(), qreal(120));
        // The way back is animated, so the position is polled; x must not change with it.
        QTRY_COMPARE(group->y(), -70);
        QCOMPARE(group->x(), 100);
    }

    void setMinimumSizeMovesTheOrigin()
    {
        loadList(R"(Rect="10;10;100;20" CenterChildren="true")");
        script(QStringLiteral("w.g.setMinimumSize(200, 300);"));
        QCOMPARE(rectOf(group), QRectF(0, 0, 200, 300));
        QCOMPARE(positions(abc), QStringLiteral("75,20 75,70 75,120"));
        // A smaller minimum lets the group shrink again, down to the 170 its children need.
        script(QStringLiteral("w.g.setMinimumSize(200, 50);"));
        QCOMPARE(rectOf(group), QRectF(0, 0, 200, 170));
    }

    void setLayoutKeepsTheRect_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("expected");
        // The children are laid out anew along x, but the rectangle isn't refitted. In the fixed
        // row the third slot runs from 180 to 240, past the width of 200, and the group keeps its
        // size all the same.
        QTest::newRow("variable") << R"(Rect="0;0;200;100")" << "20,20 90,20 160,20";
        QTest::newRow("fixed, in slot order") << R"(Rect="0;0;200;100" FixedItemSize="60")" << "20,20 100,20 180,20";
    }
    void setLayoutKeepsTheRect()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, expected);
        loadList(attributes);
        const QRectF before = rectOf(group);
        static_cast<KlLayoutGroup *>(group)->setLayout(KlLayoutGroup::Horizontal);
        QCOMPARE(positions(abc), expected);
        QCOMPARE(rectOf(group), before);
    }

    // Drop points in group coordinates (the group stands at x 100).
    void dropsGoInBetween_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qreal>("height");
        // The points are passed to drag() and release() just like the press point, so x 150 is 50
        // into the group. y 60 lies in the gap between a, which ends at 50, and b, which starts at
        // 70. The newcomer gets 70 and pushes b and c down by 30 + 20.
        QTest::newRow("between a and b") << R"(Rect="0;0;200;1")" << QPointF(150, 60) << "20,20 20,120 20,170 20,70"
                                         << qreal(220);
        QTest::newRow("in front of all") << R"(Rect="0;0;200;1")" << QPointF(150, 10) << "20,70 20,120 20,170 20,20"
                                         << qreal(220);
        // y 75 is past a's slot, which ends at 70, and before b at 90. The height becomes 5 * 20 +
        // 4 * 50 = 300.
        QTest::newRow("fixed slot after a") << R"(Rect="0;0;200;1" FixedItemSize="50")" << QPointF(150, 75)
                                            << "20,20 20,160 20,230 20,90" << qreal(300);
    }
    void dropsGoInBetween()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, at);
        QFETCH(QString, expected);
        QFETCH(qreal, height);
        loadList(attributes + QStringLiteral(R"( DroppableItems="card")"));
        KlObject *n = load("n", R"(<Root><Group Id="n" X="300" Y="400" Size="50;30" DropKey="cards,photos"
            DragTarget="self"/></Root>)");
        QVERIFY(n);
        // load() gives the file's root; the object to drag is the child of the same name inside
        // it.
        n = find("n.n");
        // (325, 415) is the middle of the 50 by 30 object standing at (300, 400).
        drag(QPointF(325, 415), {at});
        release(at);
        QCOMPARE(n->parent, group);
        QCOMPARE(positions(abc + QList<KlObject *>{n}), expected);
        QCOMPARE(rectOf(group).height(), height);
        checkTables();
        checkNextPressIsFree();
    }

    void acceptanceIsTheReverseSubstringTest_data()
    {
        QTest::addColumn<QString>("droppable");
        QTest::addColumn<QString>("dropKey");
        QTest::addColumn<bool>("accepted");
        // The group's DroppableItems text must occur inside the object's DropKey, with the same
        // case. Neither side is split at commas, so "cards,photos" isn't found in "card".
        QTest::newRow("contained") << "card" << "mycards" << true;
        QTest::newRow("other case") << "card" << "Cards" << false;
        QTest::newRow("base direction only") << "cards,photos" << "card" << false;
        QTest::newRow("empty accepts all") << "" << "x" << true;
    }
    void acceptanceIsTheReverseSubstringTest()
    {
        QFETCH(QString, droppable);
        QFETCH(QString, dropKey);
        QFETCH(bool, accepted);
        loadList(QStringLiteral(R"(Rect="0;0;200;1" DroppableItems="%1")").arg(droppable));
        QVERIFY(load("n", QStringLiteral(R"(<Root><Group Id="n" X="300" Y="400" Size="50;30" DropKey="%1"
            DragTarget="self"/></Root>)").arg(dropKey).toUtf8()));
        KlObject *n = find("n.n");
        drag(QPointF(325, 415), {QPointF(150, 60)});
        release(QPointF(150, 60));
        QCOMPARE(n->parent == group, accepted);
        QCOMPARE(group->children.size(), accepted ? 4 : 3);
    }

    // The group drags itself and a target refuses it: it does not join its own list.
    void refusedSelfDragLeavesTheLists()
    {
        QVERIFY(load("w", R"(<Root>
            <Group Id="t" X="0" Y="350" Size="100;100" DroppableItems="photos" Z="5"/>
            <LayoutGroup Id="g" X="0" Y="0" Rect="0;0;100;1" DragTarget="self" DragType="Y" DropKey="card"
                DroppableItems="zzz" DragBounds="0;0;480;640">
              <Group Id="a" Size="50;30"/><Group Id="b" Size="50;30"/></LayoutGroup></Root>)"));
        group = find("w.g");
        const QList<KlObject *> before = group->children;
        // The press lands on child a, but it is the group that has the drag target, and y 400 lies
        // over "t". That one wants "photos", which "card" doesn't contain, so the drop is refused
        // and the group's list must be as before.
        drag(QPointF(45, 35), {QPointF(45, 400)});
        release(QPointF(45, 400));
        QCOMPARE(group->children, before);
        QVERIFY(!group->children.contains(group));
        QCOMPARE(positions({find("w.g.a"), find("w.g.b")}), QStringLiteral("20,20 20,70"));
        QCOMPARE(rectOf(group).height(), qreal(120));
        checkTables();
    }

    // A scrolled list is always under the pen and takes every drop key: as its
    // own drop target it would end each scroll with a drop on itself.
    void selfDraggedGroupIsNoDropTargetOfItself_data()
    {
        QTest::addColumn<bool>("targetBelow");
        QTest::addColumn<QStringList>("expected");
        // The target is 1 pixel in size in this row, so nothing but the group is under the pen and
        // the drag just ends. At 480 the target takes the group, with "dropped" logged on the
        // group before the target's own onDrop. "g took" must not show up in either row.
        QTest::newRow("over itself only") << false << QStringList{"end"};
        QTest::newRow("over a target below") << true << QStringList{"dropped t", "t took g"};
    }
    void selfDraggedGroupIsNoDropTargetOfItself()
    {
        QFETCH(bool, targetBelow);
        QFETCH(QStringList, expected);
        QVERIFY(load("w",
                     QStringLiteral(R"X(<Root>
            <Group Id="t" X="0" Y="0" Size="%1;%1" AcceptsDrop="true" DroppableItems="list">
              <Script Function="onDrop(e)">log.push("t took " + e.item.id);</Script></Group>
            <LayoutGroup Id="g" X="0" Y="0" Z="1" Rect="0;0;100;1" DragTarget="self" DragType="Y" DropKey="list">
              <Script Function="onDragEnd(e)">log.push("end");</Script>
              <Script Function="onDropped(e)">log.push("dropped " + e.item.id);</Script>
              <Script Function="onDrop(e)">log.push("g took " + e.item.id);</Script>
              <Group Id="a" Size="50;30"/><Group Id="b" Size="50;30"/></LayoutGroup></Root>)X")
                         .arg(targetBelow ? 480 : 1)
                         .toUtf8()));
        group = find("w.g");
        QSignalSpy dragged(group, &KlObject::dragged);
        drag(QPointF(45, 35), {QPointF(45, 135)});
        release(QPointF(45, 135));
        QCOMPARE(log(), expected);
        // The signal tells of a drag that ended without a drop, so a taken drop gives none.
        QCOMPARE(dragged.count(), targetBelow ? 0 : 1);
        QCOMPARE(group->children.size(), 2);
        checkTables();
        checkNextPressIsFree();
    }

    void dragOutAcrossTheCrossAxis()
    {
        loadList(R"(Rect="0;0;200;1")");
        const QPointF pressAt(150, 85);
        press(pressAt);
        // A move along the list is a scroll and keeps b in place; only the next one, across the
        // list, pulls it out.
        move(QPointF(150, 300));
        QCOMPARE(abc.at(1)->parent, group);
        move(QPointF(320, 85));
        KlObject *b = abc.at(1);
        // Once out, b has no parent and goes by its bare id at the top level. It is still the same
        // object, centred under the pen, and the two left behind close up at once.
        QVERIFY(!b->parent);
        QCOMPARE(find("b"), b);
        QCOMPARE(sceneCentre(b), QPointF(320, 85));
        QCOMPARE(positions({abc.at(0), abc.at(2)}), QStringLiteral("20,20 20,70"));
        QCOMPARE(rectOf(group).height(), qreal(120));
        // The child holds the pen now: the moves drag it, no second child leaves.
        move(QPointF(350, 200));
        QCOMPARE(sceneCentre(b), QPointF(350, 200));
        QCOMPARE(group->children.size(), 2);
        release(QPointF(350, 200));
        QVERIFY(!b->parent);
        checkTables();
        checkNextPressIsFree();
    }

    void noDragOut_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("pressAt");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("namesake");
        // y 60 falls between a and b, so there is no child under the pen to pull out.
        QTest::newRow("gap") << R"(Rect="0;0;200;1")" << QPointF(150, 60) << false << false;
        QTest::newRow("drag lock") << R"(Rect="0;0;200;1")" << QPointF(150, 85) << true << false;
        QTest::newRow("CanDragOut false") << R"(Rect="0;0;200;1" CanDragOut="no")" << QPointF(150, 85) << false
                                          << false;
        // A child that leaves would be known as plain "b" at the top level. With that id in use it
        // has to stay, and the object already there must not be replaced.
        QTest::newRow("id taken at top level") << R"(Rect="0;0;200;1")" << QPointF(150, 85) << false << true;
    }
    void noDragOut()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, pressAt);
        QFETCH(bool, locked);
        QFETCH(bool, namesake);
        loadList(attributes);
        KlObject *other = namesake ? load("b", R"(<Root Size="10;10"/>)") : nullptr;
        engine->setDragLock(locked);
        press(pressAt);
        move(QPointF(320, pressAt.y()));
        release(QPointF(320, pressAt.y()));
        // The lock is lifted before the first comparison, since a failing QCOMPARE leaves the
        // function at once and would skip it.
        engine->setDragLock(false);
        QCOMPARE(group->children.size(), 3);
        QCOMPARE(positions(abc), QStringLiteral("20,20 20,70 20,120"));
        if (other)
            QCOMPARE(find("b"), other);
        checkTables();
    }

    void refusedChildComesBack_data()
    {
        QTest::addColumn<bool>("withIcon");
        QTest::newRow("plain") << false;
        QTest::newRow("icon form") << true;
    }
    void refusedChildComesBack()
    {
        QFETCH(bool, withIcon);
        writeFile(QStringLiteral("widgets/icon.xml"), R"(<Root Size="40;10"/>)");
        loadList(R"(Rect="0;0;200;1")",
                 withIcon ? R"(DropKey="card" Icon="widgets/icon.xml")" : R"(DropKey="card")");
        QVERIFY(load("t", R"(<Root><Group Id="t" X="300" Y="300" Size="100;100" DroppableItems="photos"/></Root>)"));
        press(QPointF(150, 85));
        // The first move crosses the list and takes b out; the second carries it over "t", which
        // refuses the key "card".
        move(QPointF(320, 85));
        move(QPointF(350, 350));
        release(QPointF(350, 350));
        // Looked up by its old path, so the test also shows that the child is registered under the
        // group again.
        KlObject *b = find("w.g.b");
        QVERIFY(b);
        QCOMPARE(b->parent, group);
        // A child that took its icon form keeps it when it returns to its place between a and c.
        // The icon is 40 by 10, so c moves up to 70 + 10 + 20 = 100.
        QCOMPARE(b->cpwidth(), withIcon ? 40 : 50);
        QCOMPARE(positions({abc.at(0), b, abc.at(2)}), withIcon ? QStringLiteral("20,20 20,70 20,100")
                                                                : QStringLiteral("20,20 20,70 20,120"));
        checkTables();
        checkNextPressIsFree();
    }

    void tapsReachChildrenFromTheirOwnFiles_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("groupMove");
        QTest::addColumn<bool>("passed");
        QTest::newRow("still") << R"(Rect="0;0;200;1")" << QPointF(0, 0) << true;
        // Up to 9.5 on both axes the release still counts as a tap, while 10 on one axis is
        // already a scroll. Where children can't be dragged out, even a move of 30 passes the tap
        // on.
        QTest::newRow("moved 9.5 on both axes") << R"(Rect="0;0;200;1")" << QPointF(9.5, 9.5) << true;
        QTest::newRow("moved 10 on one axis") << R"(Rect="0;0;200;1")" << QPointF(0, 10) << false;
        QTest::newRow("scroll without drag-out") << R"(Rect="0;0;200;1" CanDragOut="false")" << QPointF(0, 30)
                                                 << true;
    }
    void tapsReachChildrenFromTheirOwnFiles()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, groupMove);
        QFETCH(bool, passed);
        loadList(attributes);
        // An inline child with a handler of its own gets nothing.
        script(QStringLiteral("w.g.a.onMouseUp = function() { log.push('inline'); };"));
        KlObject *card = loadCard(QStringLiteral("card"));
        QVERIFY(card);
        QCOMPARE(positions({card}), QStringLiteral("20,170"));
        press(QPointF(130, 180));
        // Group and pen move by the same amount, as in a scroll. The point inside the card
        // therefore stays (10, 10) and only the scene coordinates in the log change, for example
        // to 139.5,189.5.
        group->GetItem()->setPos(group->GetItem()->pos() + groupMove);
        release(QPointF(130, 180) + groupMove);
        const QPointF local = QPointF(130, 180) - QPointF(120, 170);
        QCOMPARE(log(), passed ? QStringList{QStringLiteral("up card %1,%2 %3,%4 true")
                                                 .arg(local.x())
                                                 .arg(local.y())
                                                 .arg(130 + groupMove.x())
                                                 .arg(180 + groupMove.y())}
                               : QStringList());
        // Emptied first so that the check below sees only what the press on the inline child a,
        // whose middle is (145, 35), might add.
        script(QStringLiteral("log = [];"));
        press(QPointF(145, 35));
        release(QPointF(145, 35));
        QVERIFY(log().isEmpty());
    }

    // "onMouseUp" that unloads the whole group ends the release cleanly.
    void tapThatUnloadsTheGroup()
    {
        loadList(R"(Rect="0;0;200;1")");
        KlObject *card = loadCard(QStringLiteral("card"));
        QVERIFY(card);
        // Replaces the handler from the card's file. The group, and with it the card, is unloaded
        // while the card's own handler runs, and the line after the unload must still be carried
        // out.
        script(QStringLiteral("w.g.card.onMouseUp = function() { unloadObject(w.g); log.push('gone'); };"));
        press(QPointF(130, 180));
        release(QPointF(130, 180));
        QCOMPARE(log(), QStringList{QStringLiteral("gone")});
        // Asked by path because "group" and "abc" may no longer point to anything after the
        // unload.
        QVERIFY(!find("w.g"));
        checkTables();
        checkNextPressIsFree();
    }

    void centerClosestOn_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QPoint>("end");
        // The children's middles are at 35, 105 and 175 in the group. 100 is nearest to 105, and
        // the group has to move by 100 - 105 = -5 to bring b there.
        QTest::newRow("nearest middle") << R"(Rect="0;0;200;1" FixedItemSize="50")" << QPointF(0, 100) << "b"
                                        << QPoint(100, -5);
        // 70 is 35 away from both a and b, and the later child wins: 70 - 105 = -35.
        QTest::newRow("tie goes to the later") << R"(Rect="0;0;200;1" FixedItemSize="50")" << QPointF(0, 70) << "b"
                                               << QPoint(100, -35);
        // Along x the middles are 45, 115 and 185, so 300 picks c. The group goes from 100 by 300
        // - 185 = 115 to 215, which shows that the point is in group coordinates.
        QTest::newRow("horizontal") << R"(Layout="Horizontal" Rect="0;0;1;100" FixedItemSize="50")"
                                    << QPointF(300, 0) << "c" << QPoint(215, 0);
        // Without a fixed item size nothing is chosen, null comes back, and the group stays where
        // it is even after playTransformation().
        QTest::newRow("no fixed size") << R"(Rect="0;0;200;1")" << QPointF(0, 100) << "null" << QPoint(100, 0);
    }
    void centerClosestOn()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, point);
        QFETCH(QString, chosen);
        QFETCH(QPoint, end);
        loadList(attributes);
        // The script must get the very wrapper that w.g holds for that child, not a second one for
        // the same object, or === would fail.
        script(QStringLiteral("var r = w.g.centerClosestOn(%1, %2);"
                              "log.push(r === null ? 'null' : (r === w.g[r.id] ? r.id : 'other wrapper'));")
                   .arg(point.x())
                   .arg(point.y()));
        QCOMPARE(log(), QStringList{chosen});
        // The call only prepares the move; the group leaves its place when playTransformation()
        // runs, and the end is then polled.
        QCOMPARE(QPoint(group->x(), group->y()), QPoint(100, 0));
        script(QStringLiteral("w.g.playTransformation();"));
        QTRY_COMPARE(QPoint(group->x(), group->y()), end);
    }
};

QTEST_MAIN(tst_LayoutGroup)
#include "tst_layoutgroup.moc"
