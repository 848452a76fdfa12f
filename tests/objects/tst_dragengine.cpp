/*
 * Each test loads a small scene from XML text, plays pen presses, moves and releases on it, and
 * compares what the drag left behind: positions, drag flags, the mouse grab, the lines the scripts
 * logged and the engine's object tables. Data functions hold the numbers, and the test of the same
 * name without "_data" runs once for each row. An object goes from armed at the press, through the
 * start once the pen has gone far enough, to moving, and then to a plain end, a veto, an elastic
 * return or its own removal. Script callbacks may break in at several of these points, so many
 * tests finish by checking that no grab is left and that the tables still agree.
 */
#include "DragFixture.h"

#include <KlGroup.h>
#include <LinearTransformation.h>
#include <VelocityTransformation.h>

#include <QCursor>
#include <QGraphicsView>

namespace {

// A 50x50 object at (100, 100) that drags itself; `attributes` go on it.
QByteArray padFile(const QString &attributes, const QString &scripts = QString())
{
    // The attributes come after the built-in Size, and a row's own Size takes its place: the 60 by
    // 30 rows of boundsPerAxis expect positions worked out from 60, not 50. Both texts go in with
    // one call of arg(), so a percent sign in the first is not taken for a place marker of the
    // second.
    return QStringLiteral(R"X(<Root><Group Id="pad" X="100" Y="100" Size="50;50" DragTarget="self" %1>%2</Group></Root>)X")
        .arg(attributes, scripts)
        .toUtf8();
}

// The callbacks write to script globals, which the tests read back through log() and global().
// Neither returns a value, which lets the drag go on; returning false from onDragStart vetoes it,
// as vetoedStartKeepsTheCentring shows.
const char *const kDragLog = R"X(
    <Script Function="onDragStart(e)">log.push("start"); started = e;</Script>
    <Script Function="onDragEnd(e)">log.push("end"); ended = e;</Script>)X";

} // namespace

// QObject has to stay the first base class, because moc requires it. The fixture is a private
// base, so its helpers can be called by their plain names in the tests.
class tst_DragEngine : public QObject, private DragFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every data row as well, so no row sees the scene,
    // the log or the drag state of the one before.
    void init() { start(); }
    void cleanup() { stop(); }

    // The pen must travel more than 5 along an axis that the drag type allows: exactly 5.0 leaves
    // the object armed, 5.01 starts the drag. Distance along the other axis does not count, so 20
    // vertically starts no X drag.
    void startDistance_data()
    {
        QTest::addColumn<QString>("dragType");
        QTest::addColumn<QPointF>("firstMove");
        QTest::addColumn<bool>("starts");

        QTest::newRow("exactly 5.0 along x") << "All" << QPointF(5.0, 0) << false;
        QTest::newRow("exactly 5.0 along y") << "All" << QPointF(0, -5.0) << false;
        QTest::newRow("5.01 along x") << "All" << QPointF(5.01, 0) << true;
        QTest::newRow("5.01 back along y") << "All" << QPointF(0, -5.01) << true;
        QTest::newRow("X drag, 20 vertically") << "X" << QPointF(0, 20) << false;
        QTest::newRow("X drag, 5.01 horizontally") << "X" << QPointF(5.01, 20) << true;
        QTest::newRow("Y drag, 20 horizontally") << "Y" << QPointF(20, 0) << false;
    }
    // Covers both sides of the threshold in one body: a move that starts the drag must leave the
    // object where it was, and the next one must carry it the whole way from the press. A move
    // that is too short must leave it armed until the release.
    void startDistance()
    {
        QFETCH(QString, dragType);
        QFETCH(QPointF, firstMove);
        QFETCH(bool, starts);

        KlObject *root = load("w", padFile(QStringLiteral("DragType=\"%1\"").arg(dragType), kDragLog));
        QVERIFY(root);
        KlObject *pad = find("w.pad");
        const QPointF from(120, 120);
        QVERIFY(press(from));
        move(from + firstMove);
        // A drag starts without moving the object.
        QCOMPARE(pad->GetItem()->pos(), QPointF(100, 100));
        // The armed bit is 32 and is cleared when the drag starts, so a value of 32 here means
        // that the press was taken but the distance was not enough.
        QCOMPARE(events(pad)->dragState & KlGraphicEventObjectBase::DragArmed, starts ? 0 : 32);
        QCOMPARE(log(), starts ? QStringList{"start"} : QStringList());
        if (starts) {
            // The start point, in single precision, in the item and in the scene.
            const QPointF at = from + firstMove;
            // The event holds its coordinates as floats. For a move of 5.01 the item coordinate is
            // 25.01, which a float cannot hold exactly, so the expected value goes through float
            // too; a plain double would not compare equal.
            QCOMPARE(global("started").property("xlbuttondown").toNumber(), double(float(at.x() - 100)));
            QCOMPARE(global("started").property("ylbuttondown").toNumber(), double(float(at.y() - 100)));
            QCOMPARE(global("started").property("oxmouse").toNumber(), double(float(at.x() - 100)));
            QCOMPARE(global("started").property("xmouse_scene").toNumber(), double(float(at.x())));
            QCOMPARE(global("started").property("oymouse_scene").toNumber(), double(float(at.y())));
            QCOMPARE(global("started").property("lbutton").toBool(), false);
        }

        // The next move moves it by the whole distance since the press; one
        // that does not start stays on the same point.
        const QPointF travelled = starts ? firstMove + QPointF(10, 10) : firstMove;
        // With a first move of (5.01, 0) the pen has now gone (15.01, 10) from the press. Cut to
        // whole numbers this puts an "All" drag at (115, 110). The "X" row has gone (15.01, 30)
        // and ends at (115, 100), its y untouched.
        move(from + travelled);
        QPointF expected(100, 100);
        if (starts) {
            if (dragType != QLatin1String("Y"))
                expected.rx() += int(travelled.x());
            if (dragType != QLatin1String("X"))
                expected.ry() += int(travelled.y());
        }
        QCOMPARE(pad->GetItem()->pos(), expected);

        release(from + travelled);
        QVERIFY(!grabber());
        QCOMPARE(events(pad)->dragState, 0);
        QCOMPARE(log().size(), starts ? 2 : 0);
    }

    // A dragged object has to be painted with each move and not at some later turn of the event
    // loop: the count is read straight after every move, and must have grown by exactly one.
    void movesRepaintAtOnce()
    {
        load("w", padFile(""));
        drag(QPointF(110, 110), {});
        // Runs whatever painting the load and the drag start left pending, so that the count set
        // to zero next holds nothing but the paints of the two moves.
        QCoreApplication::processEvents();
        paints.count = 0;
        move(QPointF(150, 150));
        QCOMPARE(paints.count, 1);
        move(QPointF(160, 150));
        QCOMPARE(paints.count, 2);
        release(QPointF(160, 150));
    }

    // CenterOnDrag puts the object's middle under the pointer before onDragStart is asked, and a
    // veto does not undo that. For a pointer at (120, 110) and a 50x50 object the corner goes to
    // (120 - 25, 110 - 25) = (95, 85).
    void vetoedStartKeepsTheCentring()
    {
        load("w", padFile("CenterOnDrag=\"true\"",
                          R"X(<Script Function="onDragStart(e)">log.push("start"); return false;</Script>
                             <Script Function="onDrag(e)">log.push("drag");</Script>)X"));
        KlObject *pad = find("w.pad");
        press(QPointF(110, 110));
        move(QPointF(120, 110));
        QCOMPARE(log(), QStringList{"start"});
        QCOMPARE(events(pad)->dragState, 0);
        QVERIFY(!grabber());
        // The centre came under the pointer before the veto.
        QCOMPARE(pad->GetItem()->pos(), QPointF(95, 85));
        // After the veto the press is spent: a long move does not arm or start the drag again, so
        // onDragStart is not called a second time and onDrag not at all.
        move(QPointF(200, 200));
        release(QPointF(200, 200));
        QCOMPARE(log(), QStringList{"start"});
        QCOMPARE(pad->GetItem()->pos(), QPointF(95, 85));
    }

    // Starts a drag from native code on an object without a DragTarget. Its onDragStart is not
    // called, while onDrag still is. The pen travels (20.5, 1.5), which is cut to (20, 1), so the
    // script hears 120,101.
    void dragOutCallsNoDragStartWithoutOwnTarget()
    {
        load("w", R"X(<Root><Group Id="pad" X="100" Y="100" Size="50;50">
            <Script Function="onDragStart(e)">log.push("start");</Script>
            <Script Function="onDrag(e)">log.push("drag " + e.x + "," + e.y);</Script></Group></Root>)X");
        KlObject *pad = find("w.pad");
        pad->BeginDrag(nullptr, QPointF(110, 110), false, false, true, false, KlObject::All);
        QCOMPARE(events(pad)->dragState, int(KlObject::All));
        QCOMPARE(grabber(), pad->GetItem());
        // No press came before this drag, so the fixture's last pointer position is set by hand to
        // the point that BeginDrag was given.
        lastPos = QPointF(110, 110);
        move(QPointF(130.5, 111.5));
        release(QPointF(130.5, 111.5));
        QCOMPARE(log(), QStringList{"drag 120,101"});
        QVERIFY(!grabber());
    }

    // Without ElasticDragThreshold the rows clamp the pointer: held at 200 while it grips the
    // object 10 from its edge, it leaves the object at 190. With a threshold they clamp the
    // object's own edges and let it overshoot: 200 - 50 + 20 = 170. DragBounds lists left, top,
    // right and bottom, so "50;0;250;200" is 200 wide.
    void bounds_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QRectF>("bounds");

        // Pressed at (110, 110) on the 50x50 object at (100, 100).
        QTest::newRow("view area holds the pointer, low")
            << "" << QPointF(-50, -70) << QPointF(-10, -10) << QRectF(0, 0, 480, 640);
        QTest::newRow("view area holds the pointer, high")
            << "" << QPointF(700, 900) << QPointF(470, 630) << QRectF(0, 0, 480, 640);
        QTest::newRow("keep in, pointer clamped")
            << "DragBounds=\"0;0;200;200\"" << QPointF(300, 50) << QPointF(190, 40) << QRectF(0, 0, 200, 200);
        QTest::newRow("keep in, pointer clamped low")
            << "DragBounds=\"0;0;200;200\"" << QPointF(-30, -30) << QPointF(-10, -10) << QRectF(0, 0, 200, 200);
        QTest::newRow("elastic object, far right") << "DragBounds=\"0;0;200;200\" ElasticDragThreshold=\"20\""
                                                   << QPointF(400, 110) << QPointF(170, 100) << QRectF(0, 0, 200, 200);
        QTest::newRow("elastic object, far left") << "DragBounds=\"0;0;200;200\" ElasticDragThreshold=\"20\""
                                                  << QPointF(-200, 110) << QPointF(-20, 100) << QRectF(0, 0, 200, 200);
        // The travel is cut toward zero and not rounded down: (30.7, -19.8) becomes (30, -19),
        // giving (130, 81).
        QTest::newRow("elastic object, inside") << "DragBounds=\"0;0;200;200\" ElasticDragThreshold=\"20\""
                                                << QPointF(140.7, 90.2) << QPointF(130, 81) << QRectF(0, 0, 200, 200);
        // Kept out, the object has to go on covering the bounds. Its left edge may go at most the
        // overshoot past the bounds' left, 0 + 10 = 10, and its right edge at most that far inside
        // their right, which puts the left edge at 200 - 300 - 10 = -110.
        QTest::newRow("keep out, object covers the bounds, right")
            << "Size=\"300;300\" DragBoundingMode=\"KeepOut|ApplyToObject\" DragBounds=\"0;0;200;200\" "
               "ElasticDragThreshold=\"10\""
            << QPointF(400, 400) << QPointF(10, 10) << QRectF(0, 0, 200, 200);
        QTest::newRow("keep out, object covers the bounds, left")
            << "Size=\"300;300\" DragBoundingMode=\"KeepOut|ApplyToObject\" DragBounds=\"0;0;200;200\" "
               "ElasticDragThreshold=\"10\""
            << QPointF(-400, -400) << QPointF(-110, -110) << QRectF(0, 0, 200, 200);
        // The far edges are the sums of both edges of the bounds, here
        // (50, 0) to (250, 200): x() + right() = 300.
        QTest::newRow("elastic object, offset bounds, far right")
            << "DragBounds=\"50;0;250;200\" ElasticDragThreshold=\"20\"" << QPointF(400, 110) << QPointF(270, 100)
            << QRectF(50, 0, 200, 200);
        QTest::newRow("elastic object, offset bounds, far left")
            << "DragBounds=\"50;0;250;200\" ElasticDragThreshold=\"20\"" << QPointF(-200, 110) << QPointF(30, 100)
            << QRectF(50, 0, 200, 200);
        // The far edges are sums here too: x is 10 + 200 - 300 - 10 = -100 and y is 20 + 220 - 300
        // - 10 = -70.
        QTest::newRow("keep out, offset bounds, left")
            << "Size=\"300;300\" DragBoundingMode=\"KeepOut|ApplyToObject\" DragBounds=\"10;20;200;220\" "
               "ElasticDragThreshold=\"10\""
            << QPointF(-400, -400) << QPointF(-100, -70) << QRectF(10, 20, 190, 200);
    }
    // Drags once from (110, 110) to the row's point and compares while the pen is still down, so
    // that the elastic return, which begins at the release, cannot change the position first.
    void bounds()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, to);
        QFETCH(QPointF, position);
        QFETCH(QRectF, bounds);

        QVERIFY(load("w", padFile(attributes)));
        KlObject *pad = find("w.pad");
        // A starting move alone does not shift the object, as startDistance shows, yet after this
        // call it has gone the full way. drag() therefore makes the press and the starting move
        // itself, and the list holds just the points that follow.
        drag(QPointF(110, 110), {to});
        QCOMPARE(pad->GetItem()->pos(), position);
        // The view area is taken at the drag start; every other mode keeps its bounds.
        QCOMPARE(pad->dragBounds, bounds);
        release(to);
    }

    // Each bounding operation on one axis, the other, and both, for an
    // object that is wider than tall within bounds that start away from the
    // origin, so that no axis can borrow the other's edges or extent.
    void boundsPerAxis_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("axes");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");

        // Bounds (10, 20) to (210, 320); the object is 60 by 30; overshoot 5.
        const int x = KlObject::X;
        const int y = KlObject::Y;
        const int all = KlObject::All;
        const QString keepIn = QStringLiteral("KeepIn|Elastic|ApplyToObject");
        const QString keepOut = QStringLiteral("KeepOut|Elastic|ApplyToObject");
        // The "point" rows use the real edges, 210 and 320. Kept out, a pointer inside goes to the
        // far edge even when the near one is closer: x = 100 is 90 from the left and 110 from the
        // right, and ends at 210.
        QTest::newRow("pointer kept in, low, x") << keepIn << "point" << x << QPointF(-5, -5) << QPointF(10, -5);
        QTest::newRow("pointer kept in, low, y") << keepIn << "point" << y << QPointF(-5, -5) << QPointF(-5, 20);
        QTest::newRow("pointer kept in, high, all")
            << keepIn << "point" << all << QPointF(500, 500) << QPointF(210, 320);
        QTest::newRow("pointer kept out, x") << keepOut << "point" << x << QPointF(100, 100) << QPointF(210, 100);
        QTest::newRow("pointer kept out, y") << keepOut << "point" << y << QPointF(100, 100) << QPointF(100, 320);
        // The "object" rows take the sums of both edges, 10 + 210 = 220 and 20 + 320 = 340. Kept
        // in, x stops at 220 - 60 + 5 = 165 and y at 340 - 30 + 5 = 315. Kept out, the overshoot
        // is taken off instead: 220 - 60 - 5 = 155 and 340 - 30 - 5 = 305.
        QTest::newRow("object kept in, high, x") << keepIn << "object" << x << QPointF(500, 500) << QPointF(165, 500);
        QTest::newRow("object kept in, high, y") << keepIn << "object" << y << QPointF(500, 500) << QPointF(500, 315);
        QTest::newRow("object kept in, low, all") << keepIn << "object" << all << QPointF(-100, -100) << QPointF(5, 15);
        QTest::newRow("object kept out, x") << keepOut << "object" << x << QPointF(100, 100) << QPointF(155, 100);
        QTest::newRow("object kept out, y") << keepOut << "object" << y << QPointF(100, 100) << QPointF(100, 305);
        // The return inside goes by the real far edges, 210 - 60 = 150 and 320 - 30 = 290, whereas
        // the return over the bounds goes by the sums, 220 - 60 = 160 and 340 - 30 = 310. An axis
        // that is not asked for keeps its value.
        QTest::newRow("return inside, x") << keepIn << "return" << x << QPointF(300, 400) << QPointF(150, 400);
        QTest::newRow("return inside, y") << keepIn << "return" << y << QPointF(300, 400) << QPointF(300, 290);
        QTest::newRow("return inside, low, all") << keepIn << "return" << all << QPointF(0, 0) << QPointF(10, 20);
        QTest::newRow("return over, x") << keepOut << "return" << x << QPointF(100, 100) << QPointF(160, 100);
        QTest::newRow("return over, y") << keepOut << "return" << y << QPointF(100, 100) << QPointF(100, 310);
        QTest::newRow("return inside, only y out, all")
            << keepIn << "return" << all << QPointF(50, 400) << QPointF(50, 290);
    }
    // Calls the bounding steps directly, without a drag. "point" and "object" change the passed
    // position in place; "return" places the object, starts its spring and reads where that ends.
    void boundsPerAxis()
    {
        QFETCH(QString, mode);
        QFETCH(QString, operation);
        QFETCH(int, axes);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);

        load("w", padFile(QStringLiteral("Size=\"60;30\" DragBoundingMode=\"%1\" DragBounds=\"10;20;210;320\" "
                                         "ElasticDragThreshold=\"5\"")
                              .arg(mode)));
        KlObject *pad = find("w.pad");
        KlGraphicEventObjectBase *handler = events(pad);
        const bool keepIn = mode.startsWith(QLatin1String("KeepIn"));
        QPointF p = from;
        if (operation == QLatin1String("point")) {
            handler->BoundPoint(p, keepIn, axes);
        } else if (operation == QLatin1String("object")) {
            handler->BoundObjectPos(p, keepIn, axes);
        } else {
            pad->setPos(int(from.x()), int(from.y()));
            QVERIFY(handler->SnapBackAxes(axes));
            auto *spring = qobject_cast<LinearTransformation *>(pad->transform());
            QVERIFY(spring);
            // Takes the spring to the end of its 500 ms at once, so the test need not wait for it.
            spring->timeLine->setCurrentTime(500);
            p = pad->GetItem()->pos();
        }
        QCOMPARE(p, to);
    }

    // A release outside the bounds but within the overshoot gives the object to a spring instead
    // of dropping it: no onDragEnd, no dragged signal. At 160 it is past the resting limit of 200
    // - 50 = 150 and short of the elastic limit of 170.
    void elasticReturnTellsNoOne()
    {
        load("w", padFile("DragBounds=\"0;0;200;200\" ElasticDragThreshold=\"20\"", kDragLog));
        KlObject *pad = find("w.pad");
        QSignalSpy dragged(pad, &KlObject::dragged);
        drag(QPointF(110, 110), {QPointF(170, 110)});
        QCOMPARE(pad->GetItem()->pos(), QPointF(160, 100));
        release(QPointF(170, 110));
        QCOMPARE(log(), QStringList{"start"});
        QCOMPARE(dragged.count(), 0);
        // The flags stay; the grab is given back all the same.
        QCOMPARE(events(pad)->dragState, int(KlObject::All));
        QVERIFY(!grabber());

        // Back to 150 in 500 ms at 20 frames a second, easing out.
        auto *back = qobject_cast<LinearTransformation *>(pad->transform());
        QVERIFY(back);
        QVERIFY(back->timeLine);
        QCOMPARE(back->timeLine->duration(), 500);
        // Half a second at 20 frames a second makes 10 frames.
        QCOMPARE(back->timeLine->endFrame(), 10);
        QCOMPARE(back->timeLine->state(), QTimeLine::Running);
        back->timeLine->setCurrentTime(500);
        QCOMPARE(pad->GetItem()->pos(), QPointF(150, 100));
        checkNextPressIsFree();
    }

    // The elastic return brings an object back inside its bounds, or, kept
    // out, back over them, at the end of a drag.
    void elasticReturnTargets_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("released");
        QTest::addColumn<QPointF>("back");

        QTest::newRow("keep in, left and up") << "DragBounds=\"10;20;250;300\" ElasticDragThreshold=\"20\""
                                              << QPointF(-100, -100) << QPointF(-10, 0) << QPointF(10, 20);
        // Keeping out, the far edges are the sums of both edges: (10 + 200, 20 + 220).
        const QString keepOut = QStringLiteral("Size=\"300;300\" DragBoundingMode=\"KeepOut|Elastic|ApplyToObject\" "
                                               "DragBounds=\"10;20;200;220\" ElasticDragThreshold=\"10\"");
        QTest::newRow("keep out, dragged right and down")
            << keepOut << QPointF(400, 400) << QPointF(20, 30) << QPointF(10, 20);
        QTest::newRow("keep out, dragged left and up")
            << keepOut << QPointF(-400, -400) << QPointF(-100, -70) << QPointF(-90, -60);
        QTest::newRow("keep out, only y out") << keepOut << QPointF(10, -400) << QPointF(0, -70) << QPointF(0, -60);
    }
    // The position is compared twice, at the release with the overshoot still in it and after the
    // spring without it. Kept out and dragged left, x goes from 210 - 300 - 10 = -100 back to 210
    // - 300 = -90.
    void elasticReturnTargets()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, to);
        QFETCH(QPointF, released);
        QFETCH(QPointF, back);

        load("w", padFile(attributes, kDragLog));
        KlObject *pad = find("w.pad");
        drag(QPointF(110, 110), {to});
        release(to);
        QCOMPARE(pad->GetItem()->pos(), released);
        QCOMPARE(log(), QStringList{"start"});
        auto *spring = qobject_cast<LinearTransformation *>(pad->transform());
        QVERIFY(spring);
        spring->timeLine->setCurrentTime(500);
        QCOMPARE(pad->GetItem()->pos(), back);
        QVERIFY(!grabber());
    }

    // Plug-ins set the bounds and the overshoot natively.
    void dragBoundsFromNativeCode()
    {
        load("w", padFile("", kDragLog));
        KlObject *pad = find("w.pad");
        QRect bounds(50, 0, 200, 200);
        pad->setDragBounds(bounds,
                           KlObject::BoundingRectMode(KlObject::KeepIn | KlObject::Elastic | KlObject::ApplyToObject));
        pad->setElasticThreshold(20.9f);
        // The threshold loses its fraction: 20.9 is kept as 20. With that the drag stops at 50 +
        // 250 - 50 + 20 = 270, where 250 is the right edge of the bounds as a QRectF;
        // QRect::right() would say 249.
        QCOMPARE(pad->getElasticThreshold(), 20.0f);
        drag(QPointF(110, 110), {QPointF(400, 110)});
        QCOMPARE(pad->GetItem()->pos(), QPointF(270, 100));
        release(QPointF(400, 110));

        // Bounds alone keep the mode: the object springs back inside them.
        QRect smaller(0, 0, 100, 100);
        // The spring from the release is already on its way when the bounds change, and keeps the
        // target worked out from the old ones: 250 - 50 = 200, well outside the new bounds.
        pad->setDragBounds(smaller);
        QCOMPARE(pad->dragBounds, QRectF(0, 0, 100, 100));
        qobject_cast<LinearTransformation *>(pad->transform())->timeLine->setCurrentTime(500);
        QCOMPARE(pad->x(), 200);
        // The next drag uses the new bounds with the old mode and threshold: it stops at 100 - 50
        // + 20 = 70 and springs back to 50.
        drag(QPointF(pad->x() + 10, 110), {QPointF(400, 110)});
        QCOMPARE(pad->x(), 70);
        release(QPointF(400, 110));
        auto *spring = qobject_cast<LinearTransformation *>(pad->transform());
        QVERIFY(spring);
        spring->timeLine->setCurrentTime(500);
        QCOMPARE(pad->x(), 50);
        QCOMPARE(log(), (QStringList{"start", "start"}));
    }

    void dragStartStopsMovesNotRotations_data()
    {
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("stops");
        QTest::newRow("moving along x") << "p.translate = true; p.x = 300; p.y = 100;" << true;
        QTest::newRow("rotating") << "p.rotate = true; p.angle = 90;" << false;
        QTest::newRow("moving and rotating") << "p.translate = true; p.x = 300; p.rotate = true; p.angle = 90;"
                                             << false;
    }
    // A movement that is running when the drag starts must not pull the object away from the pen.
    // A transformation that just moves is stopped; one that also turns has to run on for its
    // angle, but may no longer set the position.
    void dragStartStopsMovesNotRotations()
    {
        QFETCH(QString, param);
        QFETCH(bool, stops);
        load("w", padFile(""));
        KlObject *pad = find("w.pad");
        script(QStringLiteral("var p = new TransformationParam(); %1"
                              "w.pad.createTransformationL(p, 1000, 20, 'LinearCurve'); w.pad.playTransformation();")
                   .arg(param));
        auto *running = qobject_cast<LinearTransformation *>(pad->transform());
        QVERIFY(running);
        drag(QPointF(110, 110), {QPointF(130, 110)});
        QCOMPARE(pad->GetItem()->pos(), QPointF(120, 100));
        // Setting the time does not restart a stopped time line, so the state read next is the one
        // the drag left. Half way, the movement to x = 300 would stand at 200, and the turn to 90
        // degrees stands at 45.
        running->timeLine->setCurrentTime(500);
        QCOMPARE(running->timeLine->state(), stops ? QTimeLine::NotRunning : QTimeLine::Running);
        // The drag owns the position from its start; an angle goes on turning.
        QCOMPARE(pad->GetItem()->pos(), QPointF(120, 100));
        QCOMPARE(pad->angle(), param.contains("rotate") ? 45.0 : 0.0);
        release(QPointF(130, 110));
    }

    // A drag stops a movement only on an axis that it drags.
    void dragStartStopsMovesAlongItsAxes_data()
    {
        QTest::addColumn<QString>("dragType");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("stops");
        QTest::newRow("x drag, moving along y") << "X" << "y" << false;
        QTest::newRow("x drag, moving along x") << "X" << "x" << true;
        QTest::newRow("y drag, moving along x") << "Y" << "x" << false;
        QTest::newRow("y drag, moving along y") << "Y" << "y" << true;
        QTest::newRow("drag along both, moving along y") << "All" << "y" << true;
    }
    // Uses a transformation driven by a timer; a timerId of -1 means that it has stopped. The
    // check that the armed bit is gone proves that the drag really began, without which the rows
    // that expect no stop would pass for nothing.
    void dragStartStopsMovesAlongItsAxes()
    {
        QFETCH(QString, dragType);
        QFETCH(QString, property);
        QFETCH(bool, stops);
        load("w", padFile(QStringLiteral("DragType=\"%1\"").arg(dragType)));
        KlObject *pad = find("w.pad");
        script(QStringLiteral("w.pad.createTransformationEx('%1', true, 1e9, 0, 0, 0, 0, true, false, 1);"
                              "w.pad.playTransformation();")
                   .arg(property));
        auto *moving = qobject_cast<VelocityTransformation *>(pad->transform());
        QVERIFY(moving);
        QVERIFY(moving->timerId != -1);
        drag(QPointF(110, 110), {QPointF(130, 130)});
        QCOMPARE(events(pad)->dragState & KlGraphicEventObjectBase::DragArmed, 0);
        QCOMPARE(moving->timerId == -1, stops);
        release(QPointF(130, 130));
    }

    // Without ApplyToObject the bounds hold the pointer and not the object, so there is nothing to
    // spring back, even in Elastic mode with the object at 160. The release then ends the drag in
    // the plain way: both callbacks run and the flags go to 0.
    void snapBackNeedsApplyToObject()
    {
        load("w", padFile("DragBoundingMode=\"KeepIn|Elastic\" DragBounds=\"0;0;200;200\"", kDragLog));
        KlObject *pad = find("w.pad");
        drag(QPointF(110, 110), {QPointF(170, 110)});
        QVERIFY(!events(pad)->SnapBack());
        release(QPointF(170, 110));
        QCOMPARE(log().size(), 2);
        QCOMPARE(events(pad)->dragState, 0);
    }

    // ReparentOnDrag lifts the child to the top level for the time of the drag, which changes its
    // path, its entry in the object tables and its script global together. stopDrag() must undo
    // all of these.
    void liftedChildGoesBackOnStop()
    {
        load("w", R"X(<Root><Group Id="box" X="20" Y="30" Size="200;200" ReparentOnDrag="true">
            <Group Id="pad" X="10" Y="10" Size="50;50" DragTarget="self">
              <Script Function="onDragEnd(e)">log.push("end " + this.path);</Script></Group>
            <Group Id="other" Size="10;10" Z="7"/></Group></Root>)X");
        KlObject *box = find("w.box");
        KlObject *pad = find("w.box.pad");
        QVERIFY(pad);
        // The pad goes from (10, 10) by (20, 20) to (30, 30). Inside the box that would be (50,
        // 60) in the scene; lifted out, it is (30, 30) there, as the box's offset is not added.
        drag(QPointF(40, 50), {QPointF(60, 70)});
        QVERIFY(!pad->parent);
        QCOMPARE(pad->path, QStringLiteral("pad"));
        QCOMPARE(find("pad"), pad);
        QCOMPARE(KlObject::fromScriptValue(engine->scriptEngine.globalObject().property("pad")), pad);
        QCOMPARE(events(pad)->parentBeforeDrag.data(), box);
        // The child keeps its position numbers, now counted from the scene.
        QCOMPARE(pad->GetItem()->pos(), QPointF(30, 30));
        checkTables();

        QCursor::setPos(130, 140);
        pad->stopDrag();
        QCOMPARE(pad->parent, box);
        QCOMPARE(find("w.box.pad"), pad);
        QVERIFY(!find("pad"));
        // Back in the box the child is put on top of its siblings: the highest Z there is 7, and
        // it gets 0.1 more. Both sides are compared as floats, since 7.1 has no exact value.
        QCOMPARE(float(pad->GetItem()->zValue()), 7.1f);
        // The path logged is still the short one, so onDragEnd runs before the child goes back
        // into its container.
        QCOMPARE(log(), QStringList{"end pad"});
        QVERIFY(!grabber());
        checkTables();
    }

    // stopDrag() comes without a mouse event, so the event for onDragEnd is filled from the
    // cursor. Item coordinates are counted from where the drag left the pad: at (120, 120) the
    // cursor at (130, 140) is at (10, 20).
    void cursorReachesDragEnd()
    {
        load("w", padFile("", kDragLog));
        KlObject *pad = find("w.pad");
        drag(QPointF(110, 110), {QPointF(130, 130)});
        QCursor::setPos(view->mapToGlobal(QPoint(130, 140)));
        pad->stopDrag();
        QCOMPARE(log(), (QStringList{"start", "end"}));
        QCOMPARE(global("ended").property("xmouse_scene").toNumber(), 130.0);
        QCOMPARE(global("ended").property("ymouse_scene").toNumber(), 140.0);
        QCOMPARE(global("ended").property("xmouse").toNumber(), 130.0 - pad->x());
        QCOMPARE(global("ended").property("oymouse").toNumber(), 140.0 - pad->y());
        QCOMPARE(global("ended").property("rbutton").toBool(), false);
    }

    // Top-level names are unique, so a child cannot be lifted out while its name is taken there.
    // The drag still works, within the box, and the tables and the script global go on naming the
    // first holder.
    void topLevelNamesakeKeepsItsPlace()
    {
        KlObject *namesake = load("pad", R"X(<Root><Group Id="x" Size="10;10"/></Root>)X");
        load("w", R"X(<Root><Group Id="box" Size="200;200" ReparentOnDrag="true">
            <Group Id="pad" X="10" Y="10" Size="50;50" DragTarget="self"/></Group></Root>)X");
        KlObject *pad = find("w.box.pad");
        drag(QPointF(20, 20), {QPointF(50, 60)});
        // The drag runs inside the container.
        QCOMPARE(pad->parent, find("w.box"));
        QVERIFY(!events(pad)->parentBeforeDrag);
        QCOMPARE(pad->GetItem()->pos(), QPointF(40, 50));
        QCOMPARE(find("pad"), namesake);
        QCOMPARE(RenderEngineTestAccess::topLevelObjects(*engine).value("pad"), namesake);
        QCOMPARE(KlObject::fromScriptValue(engine->scriptEngine.globalObject().property("pad")), namesake);
        release(QPointF(50, 60));
        engine->Unload();
        // Unload() reaches objects through the tables. Had the drag taken over the name, the
        // namesake would have been missed here.
        QVERIFY(namesake->markedForDeletion());
        checkTables();
    }

    // The handle drags the panel, so the panel is the one to hear onTargetDragStart from the
    // handle's script and to move. Its own onMouseMove stays silent until it has been dragged
    // once.
    void targetHearsTheStartAndIdleMovesWaitForADrag()
    {
        load("w", R"X(<Root>
            <Group Id="panel" X="100" Y="100" Size="200;200">
              <Script Function="onMouseUp(e)">log.push("panel up");</Script>
              <Script Function="onMouseMove(e)">log.push("panel move " + e.xmouse); return true;</Script></Group>
            <Group Id="handle" Size="30;30" Z="1" DragTarget="panel">
              <Script Function="onTargetDragStart(e)">log.push("target start " + e.xmouse_scene + " " + e.oxmouse_scene);</Script></Group></Root>)X");
        KlObject *panel = find("w.panel");
        // Before the panel's first drag its plain moves call no script.
        press(QPointF(150, 150));
        move(QPointF(160, 150));
        release(QPointF(160, 150));
        QCOMPARE(log(), QStringList{"panel up"});

        press(QPointF(10, 10));
        move(QPointF(20, 10));
        move(QPointF(30, 10));
        // The start event carries the point that started the drag, 20, and the one before it, 10.
        // The second move then brings the panel the whole 20 from the press.
        QCOMPARE(log(), (QStringList{"panel up", "target start 20 10"}));
        QCOMPARE(panel->GetItem()->pos(), QPointF(120, 100));
        release(QPointF(30, 10));
        QVERIFY(!grabber());

        press(QPointF(150, 150));
        move(QPointF(160.5, 150));
        // The panel now stands at x = 120, so the pointer at 160.5 is at 40.5 within it.
        QCOMPARE(log().last(), QStringLiteral("panel move 40.5"));
        release(QPointF(160.5, 150));
    }

    // "onTargetDragStart" may end the armed state it was called for: then no
    // drag begins and nothing keeps the pen.
    void targetDragStartThatEndsTheArming_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("stops the target") << "w.panel.stopDrag();";
        QTest::newRow("removes the target") << "unloadObject(w.panel);";
    }
    // After the callback the engine has to look again at whether the target still exists and is
    // still armed before it begins the drag. Otherwise it would go on with a deleted object, or
    // drag one that was just told to stop.
    void targetDragStartThatEndsTheArming()
    {
        QFETCH(QString, action);
        load("w",
             QStringLiteral(R"X(<Root>
            <Group Id="panel" X="100" Y="100" Size="200;200">
              <Script Function="onDrag(e)">log.push("panel drag");</Script></Group>
            <Group Id="handle" Size="30;30" Z="1" DragTarget="panel">
              <Script Function="onTargetDragStart(e)">log.push("target start"); %1</Script></Group></Root>)X")
                 .arg(action)
                 .toUtf8());
        // The QPointer turns null when the object is deleted, which lets one body serve the row
        // that removes the panel and the row that keeps it.
        QPointer<KlObject> panel = find("w.panel");
        press(QPointF(10, 10));
        move(QPointF(20, 10));
        QVERIFY(!grabber());
        if (panel) {
            QCOMPARE(events(panel)->dragState, 0);
            QCOMPARE(panel->GetItem()->pos(), QPointF(100, 100));
        }
        move(QPointF(40, 10));
        release(QPointF(40, 10));
        QCOMPARE(log(), QStringList{"target start"});
        checkTables();
        checkNextPressIsFree();
    }

    // A press whose "onMouseDown" takes the pen from the press: a drag target
    // that went or can no longer take the pen is not armed, and Qt is left
    // no grab to take back that the item no longer holds.
    void pressCallbackTakesThePen_data()
    {
        QTest::addColumn<QString>("dragTarget");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");

        // When just the drag target goes, the handle keeps the press and still hears the release.
        // When the handle itself is removed, hidden or stopped, it hears nothing more, and
        // returning false does not pass the press on to the object below.
        const QString panel = QStringLiteral("panel");
        const QStringList up{"down", "up"};
        const QStringList downOnly{"down"};
        QTest::newRow("removes the drag target") << panel << "unloadObject(w.panel);" << up;
        QTest::newRow("hides the drag target") << panel << "w.panel.visible = false;" << up;
        QTest::newRow("removes its object, unhandled") << QString() << "unloadObject(this); return false;" << downOnly;
        QTest::newRow("hides its object, unhandled") << QString() << "this.visible = false; return false;" << downOnly;
        QTest::newRow("stops its object, unhandled") << QString() << "this.stopDrag(); return false;" << downOnly;
    }
    void pressCallbackTakesThePen()
    {
        QFETCH(QString, dragTarget);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        load("w",
             QStringLiteral(R"X(<Root>
            <Group Id="below" Size="100;100"><Script Function="onMouseDown(e)">log.push("below");</Script></Group>
            <Group Id="panel" X="100" Y="100" Size="200;200"/>
            <Group Id="handle" Size="30;30" Z="1" DragTarget="%1">
              <Script Function="onMouseDown(e)">log.push("down"); %2</Script>
              <Script Function="onMouseUp(e)">log.push("up");</Script></Group></Root>)X")
                 .arg(dragTarget, action)
                 .toUtf8());
        QPointer<KlObject> panel = find("w.panel");
        QVERIFY(press(QPointF(10, 10)));
        if (panel)
            QCOMPARE(events(panel)->dragState, 0);
        // A move of 15 is well past the start distance, so a target that was armed by mistake
        // would move here and fail the position check.
        move(QPointF(25, 10));
        release(QPointF(25, 10));
        // The press went no further than the item its callback took it from.
        QCOMPARE(log(), expected);
        if (panel)
            QCOMPARE(panel->GetItem()->pos(), QPointF(100, 100));
        checkTables();
        checkNextPressIsFree();
    }

    // A container on its way out keeps its children: no drag lifts one out.
    void noLiftOutOfAContainerBeingRemoved()
    {
        load("w", R"X(<Root><Group Id="box" Size="200;200" ReparentOnDrag="true">
            <Group Id="pad" X="10" Y="10" Size="50;50" DragTarget="self"/></Group></Root>)X");
        KlObject *box = find("w.box");
        KlObject *pad = find("w.box.pad");
        // Sets the mark by hand to hold the box in the state between being marked and being
        // deleted. It is taken back at the end, so that the table check and the cleanup meet an
        // ordinary object.
        box->deletionMarked = true;
        drag(QPointF(20, 20), {QPointF(50, 60)});
        QCOMPARE(pad->parent, box);
        QVERIFY(!events(pad)->parentBeforeDrag);
        QVERIFY(!find("pad"));
        release(QPointF(50, 60));
        QCOMPARE(pad->parent, box);
        box->deletionMarked = false;
        checkTables();
    }

    // The pad stays at top level after the first release, yet remembers its box. A second drag,
    // which starts from the top level, must not overwrite that memory with nothing, or stopDrag()
    // could not put the pad back.
    void containerOutlivesADragAtTopLevel()
    {
        load("w", R"X(<Root><Group Id="box" Size="200;200" ReparentOnDrag="true">
            <Group Id="pad" X="10" Y="10" Size="50;50" DragTarget="self" KineticDrag="true"/></Group></Root>)X");
        KlObject *box = find("w.box");
        KlObject *pad = find("w.box.pad");
        // A kinetic drag has no drop step, so nothing puts the pad back.
        drag(QPointF(20, 20), {QPointF(300, 300)});
        release(QPointF(300, 300));
        QVERIFY(!pad->parent);
        // The first drag took the pad by (280, 280) to (290, 290), so this press at (300, 300)
        // lands on it again.
        drag(QPointF(300, 300), {QPointF(310, 320)});
        QCOMPARE(events(pad)->parentBeforeDrag.data(), box);
        pad->stopDrag();
        QCOMPARE(pad->parent, box);
        checkTables();
    }

    void vetoIsSeenAtDragOut()
    {
        load("w", padFile("", R"X(<Script Function="onDragStart(e)">return false;</Script>)X"));
        KlObject *pad = find("w.pad");
        // The class name is needed because the new variable is already in scope in its own
        // initializer and hides the function of the same name.
        auto *events = DragFixture::events(pad);
        QVERIFY(!events->BeginDrag(nullptr, QPointF(110, 110), false, false, true, false, KlObject::All));
        QCOMPARE(events->dragState, 0);
        QVERIFY(!grabber());
    }

    // A failed stop sends dragFailed, but just for an object that is being dragged: the first
    // call, before any press, sends nothing.
    void stopDragWithFailure()
    {
        load("w", padFile("", kDragLog));
        KlObject *pad = find("w.pad");
        QList<QPointF> failed;
        connect(pad, &KlObject::dragFailed, this, [&failed](KlObject *, QPointF &at, KlObject *best) {
            // Inside the lambda a failing QVERIFY leaves the lambda and not the test. The position
            // is then not recorded, so the comparison of the list fails as well.
            QVERIFY(!best);
            failed << at;
        });
        pad->stopDrag(true);
        QVERIFY(failed.isEmpty());
        drag(QPointF(110, 110), {QPointF(140, 130)});
        pad->stopDrag(true);
        // Twice, with the item's position; the end of the drag came first.
        QCOMPARE(failed, (QList<QPointF>{QPointF(130, 120), QPointF(130, 120)}));
        QCOMPARE(log(), (QStringList{"start", "end"}));
        QVERIFY(!grabber());
        QCOMPARE(events(pad)->dragState, 0);
    }

    void removalMidDrag_data()
    {
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("removes");
        QTest::newRow("onDragStart removes its object") << "onDragStart" << "this";
        QTest::newRow("onDrag removes its object") << "onDrag" << "this";
        QTest::newRow("onDragEnd removes its object") << "onDragEnd" << "this";
        QTest::newRow("onDragStart removes the container") << "onDragStart" << "w.box";
        QTest::newRow("onDrag removes the container") << "onDrag" << "w.box";
        QTest::newRow("onDrag removes the whole file") << "onDrag" << "w";
        QTest::newRow("onDragEnd removes the container") << "onDragEnd" << "w.box";
    }
    // Removes the object, its container or the whole file from inside each callback, then goes on
    // moving and releasing. The engine must not touch what is gone, and must give back the grab in
    // every case.
    void removalMidDrag()
    {
        QFETCH(QString, callback);
        QFETCH(QString, removes);

        // The log is empty on the first call alone, so the removal happens once even where the
        // callback runs again. The push after it shows that the script runs to its end although
        // its own object may have been removed.
        load("w", QStringLiteral(R"X(<Root><Group Id="box" Size="200;200" ReparentOnDrag="true">
            <Group Id="pad" X="10" Y="10" Size="50;50" DragTarget="self">
              <Script Function="%1(e)">if (!log.length) unloadObject(%2); log.push("%1");</Script></Group>
            <Group Id="sibling" X="100" Size="50;50"/></Group></Root>)X")
                      .arg(callback, removes)
                      .toUtf8());
        QPointer<KlObject> pad = find("w.box.pad");
        QPointer<KlObject> box = find("w.box");
        press(QPointF(20, 20));
        // This move of (10, 10) starts the drag, the next two drag, and the release ends it, so
        // each of the three callbacks gets its turn.
        move(QPointF(30, 30));
        move(QPointF(40, 40));
        move(QPointF(50, 45));
        release(QPointF(50, 45));
        QCOMPARE(log().first(), callback);
        QVERIFY(!grabber());
        checkTables();
        if (removes == QLatin1String("this"))
            QVERIFY(!pad);
        else
            QVERIFY(!box);
        if (pad) {
            // A survivor lifted out of a removed container stays at top level.
            QVERIFY(!pad->parent);
            QCOMPARE(find("pad"), pad.data());
        }
        // A child left at top level must still be in the tables, since that is how Unload() finds
        // it; the last check proves that it was deleted and not forgotten.
        engine->Unload();
        checkTables();
        QVERIFY(!pad);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included after it, at the end.
QTEST_MAIN(tst_DragEngine)
#include "tst_dragengine.moc"
