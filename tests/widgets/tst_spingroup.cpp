#include "DragFixture.h"

#include <KlSpinGroup.h>
#include <TestClock.h>

#include <QAbstractEventDispatcher>

namespace {

// A horizontal ring 240 wide and 100 high at (100, 100) of the scene; its
// children, read in the order a, b, c, d, log what the ring tells.
QByteArray ringFile(const QString &attributes, const QString &children)
{
    // The handlers compare the signal's argument with w.ring[o.id] and log "?" on a mismatch, so
    // an expected "selected d" also proves that the signal hands over the very object scripts
    // reach by path. The names w and ring are fixed in this text, so the scene must be loaded as
    // "w".
    return QStringLiteral(R"X(<Root><SpinGroup Id="ring" X="100" Y="100" %1>%2
        <Script>this.itemSelected.connect(function(o) { log.push("selected " + (o === w.ring[o.id] ? o.id : "?")); });
            this.clicked.connect(function(o) { log.push("clicked " + (o === w.ring[o.id] ? o.id : "?")); });</Script>
        </SpinGroup></Root>)X")
        .arg(attributes, children)
        .toUtf8();
}

QString fourChildren(int size, const QString &extra = QString())
{
    QString children;
    for (const char *id : {"a", "b", "c", "d"}) {
        // The raw string needs the X delimiter because onClick()" holds the characters that would
        // end a plain one. The extra attributes go in last, so a percent sign in them is not taken
        // for a placeholder.
        children += QStringLiteral(R"X(<Group Id="%1" Size="%2;%2" %3>
            <Script Function="onClick()">log.push("onClick " + this.id);</Script></Group>)X")
                        .arg(QLatin1String(id))
                        .arg(size)
                        .arg(extra);
    }
    return children;
}

const char *const kRing = R"(Width="240" Height="100")";
const char *const kVerticalRing = R"(Width="240" Height="100" Layout="Vertical")";
// The vertical ring at rest: the front is its right end, z follows x.
const char *const kVerticalRest = "a 100,-20 0.85 100; b -20,30 0.7 -20; c 100,80 0.85 100; d 220,30 1 220";

} // namespace

class tst_SpinGroup : public QObject, private DragFixture
{
    Q_OBJECT

private:
    // Refers to the ring of the scene loaded last; null until loadRing has run.
    KlObject *ring = nullptr;

    void loadRing(const QString &attributes, const QString &children)
    {
        QVERIFY(load("w", ringFile(attributes, children)));
        ring = find("w.ring");
        QVERIFY(qobject_cast<KlSpinGroup *>(ring));
    }
    KlObject *child(const char *id) { return find(QStringLiteral("w.ring.") + QLatin1String(id)); }
    // Each child as "id x,y scale z", in the order a, b, c, d.
    QString stand()
    {
        QStringList parts;
        for (const char *id : {"a", "b", "c", "d"}) {
            KlObject *o = child(id);
            if (o)
                parts << QStringLiteral("%1 %2,%3 %4 %5").arg(id).arg(o->x()).arg(o->y()).arg(o->xscale()).arg(o->zValue());
        }
        return parts.join(QStringLiteral("; "));
    }
    // Each child of the ring at `ringPath` as "id x,y scale z", by id.
    QString ringStand(const QString &ringPath)
    {
        KlObject *r = find(ringPath);
        if (!r)
            return QString();
        QStringList parts;
        for (KlObject *o : qAsConst(r->children))
            parts << QStringLiteral("%1 %2,%3 %4 %5").arg(o->id).arg(o->x()).arg(o->y()).arg(o->xscale()).arg(o->zValue());
        parts.sort();
        return parts.join(QStringLiteral("; "));
    }
    QList<int> timers()
    {
        QList<int> ids;
        for (const auto &timer : QAbstractEventDispatcher::instance()->registeredTimers(ring))
            ids << timer.timerId;
        return ids;
    }
    // Ticks the ring's timer until it stops; the number of ticks.
    int runTimer()
    {
        int ticks = 0;
        for (; !timers().isEmpty() && ticks < 1000; ++ticks) {
            QTimerEvent tick(timers().first());
            QCoreApplication::sendEvent(ring, &tick);
        }
        return ticks;
    }
    QPointF scenePoint(QPointF local) { return ring->GetItem()->mapToScene(local); }
    // From beside every child to the left, in `ms` on the test clock.
    void swipe(qreal distance, DWORD ms)
    {
        TestClock::advance(0);
        const QPointF from = scenePoint(QPointF(5, 5));
        press(from);
        TestClock::advance(ms);
        move(from - QPointF(distance, 0));
        release(from - QPointF(distance, 0));
    }
    void tap(QPointF at)
    {
        press(at);
        release(at);
    }

private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so no scene or
    // log entry is meant to carry over to the next one.
    void init() { start(); }
    void cleanup()
    {
        stop();
        // Done after every test, including those that never advance the clock, so none has to
        // remember it.
        TestClock::release();
    }

    // Child centres lie on an ellipse around (120, 50) with radii 120 and 50, and half the child's
    // size is taken off: the front centre (120, 100) becomes 100,80. Here z equals y, and the
    // scale goes from 0.7 at the back over 0.85 at the sides to 1 at the front.
    void fourChildrenStandInReverseReadingOrder()
    {
        loadRing(kRing, fourChildren(40));
        // d at the front (bottom centre), c at the left, b at the back, a at the right.
        QCOMPARE(stand(), QStringLiteral("a 220,30 0.85 30; b 100,-20 0.7 -20; c -20,30 0.85 30; d 100,80 1 80"));
        QCOMPARE(child("d")->xscale(), 1.0);
        // The smallest scale is a float widened to qreal. It differs from the double 0.7 by about
        // 1e-8, which is more than QCOMPARE tolerates.
        QCOMPARE(child("b")->xscale(), qreal(0.7f));
        QCOMPARE(ring->GetItem()->boundingRect(), QRectF(0, 0, 240, 100));
    }

    void oneChildStandsAtTheFront()
    {
        loadRing(kRing, R"(<Group Id="a" Size="40;40"/>)");
        QCOMPARE(stand(), QStringLiteral("a 100,80 1 80"));
    }

    void sizeCentresTheRing()
    {
        // The ellipse keeps radii 120 and 50 but is centred in the 300 by 200 Size, at (150, 100).
        // Its right end is x = 270; less half of the child's 40 this gives 250,80.
        loadRing(R"(Width="240" Height="100" Size="300;200;" Layout="Vertical")", R"(<Group Id="a" Size="40;40"/>)");
        // Vertical: the front is the right end of the ellipse, z follows x.
        QCOMPARE(stand(), QStringLiteral("a 250,80 1 250"));
        QCOMPARE(ring->GetItem()->boundingRect(), QRectF(0, 0, 300, 200));
    }

    void ringsWithoutExtent()
    {
        loadRing(R"(Width="0" Height="0" Size="200")", fourChildren(40));
        const QString before = stand();
        // Positions are whole numbers, so "0." would come from a fraction such as a scale of 0.7.
        // Finding none means that no child is shrunk when the ellipse has no depth to scale by.
        QVERIFY2(!before.contains(QStringLiteral("0.")), qPrintable(before));
        press(scenePoint(QPointF(0, 0)) + QPointF(150, 150));
        move(lastPos + QPointF(-100, 0));
        release(lastPos);
        QCOMPARE(stand(), before);
        QCOMPARE(ring->GetItem()->boundingRect(), QRectF(0, 0, 0, 0));
    }

    void theFingerTurnsTheRing()
    {
        loadRing(kRing, fourChildren(40));
        // Beside every child: the ring turns, nothing is selected or pulled out.
        const QPointF from = scenePoint(QPointF(5, 5));
        press(from);
        // A drag of 240, the ring's width, is half a turn, so a full turn takes 480.
        move(from - QPointF(240, 0));
        // Half a turn: b comes to the front, d goes to the back.
        QCOMPARE(child("b")->x(), 100);
        QCOMPARE(child("b")->y(), 80);
        // After turning, the scale comes out of angle arithmetic and may miss 1 by a rounding
        // error, hence the tolerance.
        QVERIFY(qAbs(child("b")->xscale() - 1.0) < 1e-6);
        QCOMPARE(child("d")->xscale(), qreal(0.7f));
        QCOMPARE(ring->children.size(), 4);
        QVERIFY(log().isEmpty());
    }

    // A vertical ring turns by the finger's vertical motion: up turns it
    // toward larger angles, from the right end down over the front.
    void aVerticalRingTurns_data()
    {
        QTest::addColumn<QPointF>("moveBy");
        QTest::addColumn<QString>("stands");
        QTest::newRow("up a quarter")
            << QPointF(0, -120) << "a 220,30 1 220; b 100,-20 0.85 100; c -20,30 0.7 -20; d 100,80 0.85 100";
        QTest::newRow("down a quarter")
            << QPointF(0, 120) << "a -20,30 0.7 -20; b 100,80 0.85 100; c 220,30 1 220; d 100,-20 0.85 100";
        QTest::newRow("sideways") << QPointF(-120, 0) << kVerticalRest;
    }
    void aVerticalRingTurns()
    {
        QFETCH(QPointF, moveBy);
        QFETCH(QString, stands);
        loadRing(kVerticalRing, fourChildren(40));
        QCOMPARE(stand(), QLatin1String(kVerticalRest));
        const QPointF from = scenePoint(QPointF(5, 5));
        press(from);
        move(from + moveBy);
        QCOMPARE(stand(), stands);
        QVERIFY(log().isEmpty());
    }

    // A vertical swipe flings a vertical ring, in the swipe's direction, and
    // it snaps to rest; a sideways one does not.
    void aVerticalRingFlings_data()
    {
        QTest::addColumn<QPointF>("swipe");
        QTest::addColumn<QString>("afterOneTick");
        QTest::addColumn<QString>("atRest");
        // Either way the fling ends nearer to b's rest than to any other.
        const QString bInFront = "a 100,80 0.85 100; b 220,30 1 220; c 100,-20 0.85 100; d -20,30 0.7 -20";
        QTest::newRow("up") << QPointF(0, -120) << "a 210,49 0.9875 210" << bInFront;
        QTest::newRow("down") << QPointF(0, 120) << "c 210,11 0.9875 210" << bInFront;
        QTest::newRow("sideways") << QPointF(-120, 0) << "" << kVerticalRest;
    }
    void aVerticalRingFlings()
    {
        QFETCH(QPointF, swipe);
        QFETCH(QString, afterOneTick);
        QFETCH(QString, atRest);
        loadRing(kVerticalRing, fourChildren(40));
        TestClock::advance(0);
        const QPointF from = scenePoint(QPointF(5, 5));
        press(from);
        // Turning backward starts the fling's measurement anew at the first move.
        move(from + swipe / 120);
        TestClock::advance(300);
        move(from + swipe);
        release(from + swipe);
        if (!afterOneTick.isEmpty()) {
            QTimerEvent tick(timers().first());
            QCoreApplication::sendEvent(ring, &tick);
            QVERIFY2(stand().contains(afterOneTick), qPrintable(stand()));
            QVERIFY(runTimer() > 40);
        } else {
            QVERIFY(runTimer() < 20);
        }
        QCOMPARE(stand(), atRest);
    }

    void tapsSelectThenClick()
    {
        loadRing(kRing, fourChildren(40));
        const QPointF front = scenePoint(QPointF(120, 100));
        tap(front);
        QCOMPARE(log(), QStringList{QStringLiteral("selected d")});
        QCOMPARE(static_cast<KlSpinGroup *>(ring)->SelectedItem(), child("d"));
        // The child is selected by now, so the second tap also clicks it. The order is fixed:
        // itemSelected again, then the child's own onClick, then the ring's clicked.
        tap(front);
        QCOMPARE(log(), (QStringList{QStringLiteral("selected d"), QStringLiteral("selected d"),
                                     QStringLiteral("onClick d"), QStringLiteral("clicked d")}));
        checkNextPressIsFree();
    }

    void theLargerZWinsAPress()
    {
        // b (back, earlier in the ring) and a (right, later) overlap at (60, 10);
        // the rings place children by their unscaled extents.
        loadRing(R"(Width="100" Height="100")", fourChildren(100));
        // By unscaled extents a stands at 50,0 with z 0 and b at 0,-50 with z -50. The point lies
        // in both, while c ends at x = 50 and d begins at y = 50.
        tap(scenePoint(QPointF(60, 10)));
        QCOMPARE(log(), QStringList{QStringLiteral("selected a")});
    }

    void aSwipeFlingsAndSnaps()
    {
        loadRing(kRing, fourChildren(40));
        const QString rest = stand();
        swipe(120, 300);
        // 0.4 a tick for 39 ticks, then a snap to the nearest rest.
        QVERIFY(runTimer() > 40);
        // Where the fling ends decides which child stands where, so the ids are cut off and the
        // places sorted. The test then asks only that the same four places are filled again.
        QStringList places = stand().split(QStringLiteral("; "));
        QStringList restPlaces = rest.split(QStringLiteral("; "));
        for (QStringList *list : {&places, &restPlaces}) {
            for (QString &p : *list)
                p = p.mid(2);
            list->sort();
        }
        QCOMPARE(places, restPlaces);
    }

    void aSlowReleaseSnapsAtOnce()
    {
        loadRing(kRing, fourChildren(40));
        const QPointF from = scenePoint(QPointF(5, 5));
        TestClock::advance(0);
        press(from);
        // 30 of 480 is a sixteenth of a turn, less than half the quarter turn between two
        // children, so the nearest rest is the one it started from. Over 3000 ms the speed is just
        // 0.01 per ms, too slow for a fling.
        move(from - QPointF(30, 0));
        TestClock::advance(3000);
        release(from - QPointF(30, 0));
        QVERIFY(runTimer() < 20);
        QCOMPARE(stand(), QStringLiteral("a 220,30 0.85 30; b 100,-20 0.7 -20; c -20,30 0.85 30; d 100,80 1 80"));
    }

    void dragOut_data()
    {
        QTest::addColumn<QPointF>("pressAt");
        QTest::addColumn<QPointF>("moveBy");
        QTest::addColumn<QString>("out");
        // For the front child the direction decides: mostly across the ring pulls it out, mostly
        // along the ring turns it. A back child comes out even after a move of one unit sideways.
        QTest::newRow("front child, sideways") << QPointF(120, 100) << QPointF(0, -20) << "d";
        QTest::newRow("front child, along the ring") << QPointF(120, 100) << QPointF(10, -5) << "";
        QTest::newRow("back child at its first move") << QPointF(120, 0) << QPointF(1, 0) << "b";
        QTest::newRow("beside every child") << QPointF(5, 5) << QPointF(0, 60) << "";
    }
    void dragOut()
    {
        QFETCH(QPointF, pressAt);
        QFETCH(QPointF, moveBy);
        QFETCH(QString, out);
        loadRing(kRing, fourChildren(40));
        const QPointF from = scenePoint(pressAt);
        press(from);
        move(from + moveBy);
        QCOMPARE(ring->children.size(), out.isEmpty() ? 4 : 3);
        if (out.isEmpty())
            return;
        // A child pulled out is found under its bare id, as a top-level object without a parent.
        KlObject *o = find(out);
        QVERIFY(o && !o->parent);
        // Centred under the finger, the rest spread from the front.
        QCOMPARE(QPointF(o->x() + o->cmiddleX(), o->y() + o->cmiddleY()), from + moveBy);
        // With three children left, one that has full scale must stand exactly at the front place;
        // the others must be smaller.
        for (KlObject *rest : qAsConst(ring->children))
            QVERIFY(rest->xscale() < 1.0 || (rest->x() == 100 && rest->y() == 80));
        move(QPointF(400, 500));
        QCOMPARE(QPointF(o->x() + o->cmiddleX(), o->y() + o->cmiddleY()), QPointF(400, 500));
        release(QPointF(400, 500));
        // Nothing lies under this point to take or refuse the child, so it stays top-level instead
        // of going back to the ring.
        QVERIFY(!o->parent);
        checkTables();
        checkNextPressIsFree();
    }

    // A top-level object of the child's id keeps its entry: the ring turns instead.
    void noDragOutOverATopLevelNamesake()
    {
        loadRing(kRing, fourChildren(40));
        KlObject *namesake = load("d", R"(<Root Size="10;10"/>)");
        const QPointF front = scenePoint(QPointF(120, 100));
        press(front);
        // The same move pulls d out in dragOut; here the id is already taken at top level.
        move(front + QPointF(0, -20));
        release(front + QPointF(0, -20));
        QCOMPARE(ring->children.size(), 4);
        QCOMPARE(find("d"), namesake);
        checkTables();
    }

    void aRefusedChildReturnsToItsIndex()
    {
        loadRing(kRing, fourChildren(40, R"(DropKey="card")"));
        // The target's "photos" does not match the child's "card", so a release over it is a
        // refusal, unlike a release over empty space.
        QVERIFY(load("t", R"(<Root><Group Id="t" X="300" Y="400" Size="100;100" DroppableItems="photos"/></Root>)"));
        const QPointF back = scenePoint(QPointF(120, 0));
        press(back);
        move(back + QPointF(1, 0));
        QCOMPARE(ring->children.size(), 3);
        move(QPointF(350, 450));
        // Meanwhile the rest of the ring goes: b's index lies past the end now.
        script(QStringLiteral("unloadObject(w.ring.a); unloadObject(w.ring.c); unloadObject(w.ring.d);"));
        release(QPointF(350, 450));
        // b had index 1 and the ring is empty, so it goes in at the end that is left and, being
        // alone, stands at the front.
        QCOMPARE(child("b")->parent, ring);
        QCOMPARE(stand(), QStringLiteral("b 100,80 1 80"));
        checkTables();
        checkNextPressIsFree();
    }

    void theDraggedOutChildComesBackInPlace()
    {
        loadRing(kRing, fourChildren(40, R"(DropKey="card")"));
        QVERIFY(load("t", R"(<Root><Group Id="t" X="300" Y="400" Size="100;100" DroppableItems="photos"/></Root>)"));
        const QString rest = stand();
        const QPointF back = scenePoint(QPointF(120, 0));
        press(back);
        move(back + QPointF(1, 0));
        // Proves that b really left the ring; otherwise the final comparison would hold even if
        // nothing had been dragged.
        QVERIFY(find("b"));
        move(QPointF(350, 450));
        release(QPointF(350, 450));
        QCOMPARE(stand(), rest);
    }

    void dropsJoinAtTheFront_data()
    {
        QTest::addColumn<QString>("droppable");
        QTest::addColumn<QString>("dropKey");
        QTest::addColumn<bool>("joins");
        // The ring's text is looked for inside the dragged object's key, not the reverse:
        // "mycards" contains "card". Case counts, so "CARD" is turned away.
        QTest::newRow("contained") << "card" << "mycards" << true;
        QTest::newRow("empty accepts all") << "" << "x" << true;
        QTest::newRow("other case") << "card" << "CARD" << false;
    }
    void dropsJoinAtTheFront()
    {
        QFETCH(QString, droppable);
        QFETCH(QString, dropKey);
        QFETCH(bool, joins);
        loadRing(QStringLiteral(R"(%1 DroppableItems="%2")").arg(QLatin1String(kRing), droppable), fourChildren(40));
        QVERIFY(load("n", QStringLiteral(R"(<Root><Group Id="e" X="300" Y="400" Size="40;40" DropKey="%1"
            DragTarget="self"/></Root>)").arg(dropKey).toUtf8()));
        KlObject *e = find("n.e");
        // The drop point is near the right side of the ring, yet the newcomer is expected at the
        // front: where it is dropped does not choose its place.
        drag(QPointF(320, 420), {scenePoint(QPointF(200, 50))});
        release(scenePoint(QPointF(200, 50)));
        QCOMPARE(e->parent == ring, joins);
        if (joins) {
            QCOMPARE(e->x(), 100);
            QCOMPARE(e->y(), 80);
            QCOMPARE(e->xscale(), 1.0);
        }
        checkTables();
    }

    // Filled from its file, a ring stands as inserting the children one by
    // one into an empty ring leaves it: children of the file, one a script of
    // the file adds, one it loads into the ring, and two added after the load,
    // after the ring was turned or not. A file cut short inside the ring
    // leaves it laid out too.
    void aFilledRingStandsAsFilledOneByOne_data()
    {
        QTest::addColumn<QString>("fileEnd");
        QTest::addColumn<bool>("turnFirst");
        QTest::newRow("at rest") << "</SpinGroup></Root>" << false;
        QTest::newRow("turned") << "</SpinGroup></Root>" << true;
        QTest::newRow("file cut short") << "</Root>" << false;
    }
    void aFilledRingStandsAsFilledOneByOne()
    {
        QFETCH(QString, fileEnd);
        QFETCH(bool, turnFirst);
        const QList<QPair<QString, QString>> before = {{"a", "40;40"}, {"b", "20;60"}, {"x", "24;24"}};
        const QList<QPair<QString, QString>> after = {{"c", "60;30"}, {"d", "36;36"}, {"e", "10;50"},
                                                      {"f", "50;10"}, {"g", "44;22"}};
        const QList<QPair<QString, QString>> later = {{"p", "30;44"}, {"q", "16;16"}};
        writeFile(QStringLiteral("widgets/n.xml"), R"(<Root Size="30;30"><Group Id="inner" Size="5;5"/></Root>)");
        const auto children = [](const QList<QPair<QString, QString>> &list) {
            QString xml;
            for (const auto &c : list)
                xml += QStringLiteral(R"(<Group Id="%1" Size="%2"/>)").arg(c.first, c.second);
            return xml;
        };
        // The file's ring at (100, 100); x waits at the top level for its script.
        QVERIFY(load("x", R"(<Root Size="24;24"/>)"));
        QVERIFY(load("w", (R"(<Root><SpinGroup Id="ring" X="100" Y="100" Width="240" Height="100">)"
                           + children(before.mid(0, 2))
                           + R"(<Script>this.addItem(x); loadObject("widgets/n.xml", this, "n");</Script>)"
                           + children(after) + fileEnd)
                              .toUtf8()));
        // The same children one by one into an empty ring at (100, 350).
        QVERIFY(load("v", R"(<Root><SpinGroup Id="ring" X="100" Y="350" Width="240" Height="100"/></Root>)"));
        const auto addOneByOne = [this](const QString &ringPath, const QList<QPair<QString, QString>> &list) {
            for (const auto &c : list) {
                QVERIFY(load(c.first, QStringLiteral(R"(<Root Size="%1"/>)").arg(c.second).toUtf8()));
                script(QStringLiteral("%1.addItem(%2);").arg(ringPath, c.first));
            }
        };
        addOneByOne("v.ring", before);
        script(QStringLiteral("loadObject('widgets/n.xml', v.ring, 'n');"));
        addOneByOne("v.ring", after);
        QCOMPARE(ringStand("w.ring"), ringStand("v.ring"));
        // Spread round the ring: only the child in front stands at full size.
        int fullSize = 0;
        for (KlObject *c : qAsConst(find("w.ring")->children))
            fullSize += c->xscale() == 1.0;
        QCOMPARE(fullSize, 1);

        if (turnFirst) {
            for (const char *ringPath : {"w.ring", "v.ring"}) {
                const QPointF centre = find(ringPath)->GetItem()->mapToScene(QPointF(120, 50));
                press(centre);
                move(centre - QPointF(60, 0));
                release(centre - QPointF(60, 0));
                QVERIFY(log().isEmpty());
            }
        }
        addOneByOne("w.ring", later);
        addOneByOne("v.ring", later);
        const QString stands = ringStand("w.ring");
        QCOMPARE(stands.count(QLatin1Char(';')), 10);
        QCOMPARE(stands, ringStand("v.ring"));
        checkTables();
    }

    // The icon form of b, loaded into the ring while it iconizes b, removes
    // a: its record stays until the ring next settles, and the ring ends as
    // when the same happens one insert at a time.
    void aChildRemovedWhileTheRingIsBusy_data()
    {
        QTest::addColumn<QStringList>("after");
        QTest::newRow("children follow") << QStringList{"c", "d"};
        QTest::newRow("the last child") << QStringList{};
    }
    void aChildRemovedWhileTheRingIsBusy()
    {
        QFETCH(QStringList, after);
        writeFile(QStringLiteral("widgets/icon.xml"),
                  R"X(<Root Size="20;20"><Script Function="onLoad()">unloadObject(this.parent.a);</Script></Root>)X");
        writeFile(QStringLiteral("widgets/b.xml"), R"(<Root Size="40;40" Icon="widgets/icon.xml"/>)");
        writeFile(QStringLiteral("widgets/plain.xml"), R"(<Root Size="30;30"/>)");
        QString children = R"(<Group Id="a" Size="30;30"/><Group Id="b" Size="40;40" Icon="widgets/icon.xml"/>)";
        for (const QString &id : after)
            children += QStringLiteral(R"(<Group Id="%1" Size="30;30"/>)").arg(id);
        QVERIFY(load("w", (R"(<Root><SpinGroup Id="ring" X="100" Y="100" Width="240" Height="100">)" + children
                           + "</SpinGroup></Root>")
                              .toUtf8()));
        QVERIFY(load("v", R"(<Root><SpinGroup Id="ring" X="100" Y="350" Width="240" Height="100"/></Root>)"));
        script(QStringLiteral("loadObject('widgets/plain.xml', v.ring, 'a'); loadObject('widgets/b.xml', v.ring, 'b');"));
        for (const QString &id : after)
            script(QStringLiteral("loadObject('widgets/plain.xml', v.ring, '%1');").arg(id));
        QVERIFY(!find("w.ring.a"));
        QVERIFY(find("w.ring.b")->getIconized());
        QCOMPARE(find("w.ring")->children.size(), after.size() + 1);
        QCOMPARE(ringStand("w.ring"), ringStand("v.ring"));
        checkTables();
    }

    void addItemFromScript()
    {
        loadRing(kRing, R"(<Group Id="a" Size="40;40"/>)");
        QVERIFY(load("x", R"(<Root Size="40;40"/>)"));
        // Only the first call adds something. A number, an object already in the ring, the ring
        // itself and its own ancestor w must leave the ring with two children.
        script(QStringLiteral("w.ring.addItem(x); w.ring.addItem(5); w.ring.addItem(w.ring.x); "
                              "w.ring.addItem(w.ring); w.ring.addItem(w);"));
        KlObject *x = find("w.ring.x");
        QVERIFY(x);
        QCOMPARE(ring->children.size(), 2);
        QCOMPARE(QStringLiteral("%1,%2 %3").arg(x->x()).arg(x->y()).arg(x->xscale()), QStringLiteral("100,80 1"));
        // Two children stand half a turn apart, so the newcomer at the front sends a to the very
        // back.
        QCOMPARE(child("a")->xscale(), qreal(0.7f));
        QVERIFY(!w()->parent);
        checkTables();
    }
    // Qt Test runs only private slots that return void and take no arguments, so this helper is
    // not taken for a test.
    KlObject *w() { return find("w"); }

    void iconChildrenJoinInIconForm()
    {
        // The icon file has to exist before the scene is loaded, because a is built from it at
        // once.
        writeFile(QStringLiteral("widgets/icon.xml"),
                  R"X(<Root Size="20;20"><Script Function="onLoad()">log.push("icon " + this.path);</Script></Root>)X");
        loadRing(kRing, R"X(<Group Id="a" Size="40;40" Icon="widgets/icon.xml"><Group Id="inner" Size="5;5"/>
            <Script Function="onLoad()">log.push("full a");</Script></Group><Group Id="b" Size="40;40"/>)X");
        KlObject *a = child("a");
        QVERIFY(a);
        QVERIFY(a->getIconized());
        QCOMPARE(a->width(), 20);
        // The full form is never built: its inner child is absent, the width is the icon's 20 and
        // not 40, and "full a" stays out of the log.
        QVERIFY(!find("w.ring.a.inner"));
        QCOMPARE(ring->children.size(), 2);
        QCOMPARE(log(), QStringList{QStringLiteral("icon w.ring.a")});
        // a stands behind b, read after it.
        QCOMPARE(child("b")->xscale(), 1.0);
        QCOMPARE(a->xscale(), qreal(0.7f));
        checkTables();
    }

    // Moved in by the engine, an object with an icon form joins as that form.
    void reparentedChildrenJoinInIconForm()
    {
        writeFile(QStringLiteral("widgets/icon.xml"), R"(<Root Size="20;20"/>)");
        loadRing(kRing, R"(<Group Id="a" Size="40;40"/>)");
        KlObject *x = load("x", R"(<Root Size="40;40" Icon="widgets/icon.xml"/>)");
        QVERIFY(x);
        engine->Reparent(x, ring);
        // The object itself is not moved. It is marked for deletion, and a new object in icon form
        // takes its id inside the ring.
        QVERIFY(x->markedForDeletion());
        KlObject *icon = find("w.ring.x");
        QVERIFY(icon && icon->getIconized());
        QCOMPARE(ring->children.size(), 2);
        QCOMPARE(icon->xscale(), 1.0);
        checkTables();
    }

    // "onClick" removes its child, its ring or a sibling: the release ends cleanly.
    void onClickThatUnloads_data()
    {
        QTest::addColumn<QString>("unload");
        QTest::addColumn<QStringList>("expected");
        // The handler logs after unloading, so "onClick d" shows that it ran to its end. The
        // ring's clicked follows only if both the child and the ring are still there, as when a
        // sibling goes.
        QTest::newRow("itself") << "this" << QStringList{"selected d", "onClick d"};
        QTest::newRow("the ring") << "w.ring" << QStringList{"selected d", "onClick d"};
        QTest::newRow("a sibling") << "w.ring.a" << QStringList{"selected d", "onClick d", "clicked d"};
    }
    void onClickThatUnloads()
    {
        QFETCH(QString, unload);
        QFETCH(QStringList, expected);
        loadRing(kRing, fourChildren(40));
        const QPointF front = scenePoint(QPointF(120, 100));
        // This tap only selects d, so that the later one reaches onClick; the script then empties
        // the log.
        tap(front);
        script(QStringLiteral("log = []; w.ring.d.onClick = function() { unloadObject(%1); log.push('onClick d'); };")
                   .arg(unload));
        tap(front);
        QCOMPARE(log(), expected);
        // No snap or fling may be left running after a click, whatever the handler removed.
        QCOMPARE(runTimer(), 0);
        checkTables();
        checkNextPressIsFree();
    }

    // "itemSelected" removes the ring, the pressed child or a sibling: the
    // press, the pull and the release that follow end cleanly.
    void selectingHandlerThatUnloads_data()
    {
        QTest::addColumn<QString>("unload");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("pulledOut");
        QTest::newRow("the ring") << "w.ring" << QStringList{} << false;
        QTest::newRow("the pressed child") << "w.ring.d" << QStringList{"a", "b", "c"} << false;
        QTest::newRow("a sibling") << "w.ring.a" << QStringList{"b", "c"} << true;
    }
    void selectingHandlerThatUnloads()
    {
        QFETCH(QString, unload);
        QFETCH(QStringList, left);
        QFETCH(bool, pulledOut);
        loadRing(kRing, fourChildren(40));
        script(QStringLiteral("w.ring.itemSelected.connect(function() { unloadObject(%1); });").arg(unload));
        const QPointF front = scenePoint(QPointF(120, 100));
        press(front);
        move(front + QPointF(0, -20));
        release(front + QPointF(0, -20));
        runTimer();
        QStringList ids;
        if (KlObject *stillThere = find("w.ring")) {
            for (KlObject *c : qAsConst(stillThere->children))
                ids << c->id;
        }
        ids.sort();
        QCOMPARE(ids, left);
        QCOMPARE(find("d") != nullptr, pulledOut);
        checkTables();
        checkNextPressIsFree();
    }

    // The fling is timed from after the "itemSelected" handlers: a slow one
    // does not slow the ring down.
    void aSlowSelectionHandlerDoesNotCountAgainstTheFling()
    {
        loadRing(kRing, fourChildren(40));
        connect(static_cast<KlSpinGroup *>(ring), &KlSpinGroup::itemSelected, this,
                [] { TestClock::advance(10000); });
        TestClock::advance(0);
        const QPointF front = scenePoint(QPointF(120, 100));
        press(front);
        TestClock::advance(300);
        move(front - QPointF(120, 0));
        release(front - QPointF(120, 0));
        QCOMPARE(log(), QStringList{QStringLiteral("selected d")});
        // 120 in 300 ms flings at the top speed for 39 ticks before it snaps.
        QVERIFY(runTimer() > 40);
    }

    void removalStopsTheFling()
    {
        loadRing(kRing, fourChildren(40));
        swipe(120, 100);
        QCOMPARE(timers().size(), 1);
        QTimerEvent tick(timers().first());
        // One tick puts the fling under way, so the ring is unloaded in mid-motion and not merely
        // before its first step.
        QCoreApplication::sendEvent(ring, &tick);
        script(QStringLiteral("unloadObject(w.ring);"));
        QVERIFY(timers().isEmpty());
        QCOMPARE(ring->children.size(), 0);
        checkTables();
    }
};

// Supplies main(). The moc output is included below because the Q_OBJECT class is declared in a
// source file, not in a header.
QTEST_MAIN(tst_SpinGroup)
#include "tst_spingroup.moc"
