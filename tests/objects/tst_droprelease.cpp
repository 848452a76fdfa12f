/*
 * Tests what the release of the pen does: ends a tap, completes a stroke as a gesture, or drops a
 * dragged object on a target that may accept, refuse, adopt or replace it. Further tests cover
 * turning objects into icons and back, and the reference counts of image and sound resources. Test
 * scripts write to log(), while native signals of the drop layout go to signalLog, so a test can
 * compare both views of the same release. Qt Test runs init() and cleanup() around each data row,
 * so the engine is started anew for each. Many tests end with checkTables() and
 * checkNextPressIsFree(), because a release that goes wrong may show only in what it leaves
 * behind.
 */
#include "DragFixture.h"

#include <Sound.h>

namespace {

// Two stacked drop targets and a container whose card lifts out when dragged.
const char *const kDropFile = R"X(<Root>
  <Group Id="lower" X="200" Y="200" Size="100;100" Z="1" DroppableItems="card">
    <Script Function="onDrop(e)">log.push("drop lower " + (e.item ? "item " + e.item.id : "path " + e.path) + " " + e.dropKey + " " + e.x + "," + e.y);</Script>
  </Group>
  <Group Id="upper" X="200" Y="200" Size="100;100" Z="2" DroppableItems="card">
    <Script Function="onDrop(e)">log.push("drop upper " + (e.item ? "item " + e.item.id : "path " + e.path) + " " + e.dropKey + " " + e.x + "," + e.y);</Script>
  </Group>
  <Group Id="box" X="0" Y="0" Size="150;150" ReparentOnDrag="true" DroppableItems="card">
    <Group Id="card" X="10" Y="10" Size="40;20" DropKey="card" DragTarget="self">
      <Script Function="onDropped(e)">log.push("dropped " + e.item.id + " " + e.x + "," + e.y + " " + (this.parent ? this.parent.id : "top"));</Script>
      <Script Function="onDragEnd(e)">log.push("end " + (this.parent ? this.parent.id : "top"));</Script>
    </Group>
  </Group>
</Root>)X";

// A drag source that records what the drop step tells it.
class RecordingSource : public KlObject
{
public:
    using KlObject::KlObject;
    // One entry per DropFailed call. Tests compare the whole list, so an unexpected or repeated
    // call fails them too.
    QStringList calls;

protected:
    // The dragged object's dragState is recorded at the moment of the call. The expected "state 0"
    // therefore proves that the drag flags are cleared before the source is told, not merely by
    // the time the release returns.
    bool DropFailed(KlObject *o) override
    {
        calls << QStringLiteral("DropFailed %1 state %2").arg(o->id).arg(o->eventItem->dragState);
        return true;
    }
};

} // namespace

// QObject has to be the first base because moc requires it. DragFixture is inherited privately:
// its helpers such as drag(), release() and log() serve the tests without becoming part of the
// class's interface.
class tst_DropRelease : public QObject, private DragFixture
{
    Q_OBJECT

private:
    // Set by loadDrops() and not reset by init(), so it may be used only in a test that has called
    // loadDrops() itself; the object of an earlier test is not this test's card.
    KlObject *card = nullptr;
    // Native signals in the order they arrive, apart from the script entries in log(). init()
    // empties it, so entries of one data row do not reach the next.
    QStringList signalLog;

    // Loads the layout and connects the recorders. Tests that add their own listeners do so after
    // this call; Qt calls direct slots in the order of connection, so a drop is recorded here
    // before a later listener removes an object.
    void loadDrops()
    {
        QVERIFY(load("w", kDropFile));
        card = find("w.box.card");
        QVERIFY(card);
        // The position in this signal is the scene point of the release, such as 250,250. The
        // dropped signal below gives the point inside the target instead: 250,250 over a target at
        // 200,200 arrives as 50,50.
        connect(card, &KlObject::dragFailed, this, [this](KlObject *o, QPointF &at, KlObject *best) {
            signalLog << QStringLiteral("dragFailed %1 %2,%3 %4")
                             .arg(o->id)
                             .arg(at.x())
                             .arg(at.y())
                             .arg(best ? best->id : QStringLiteral("none"));
        });
        connect(card, &KlObject::dragged, this, [this] { signalLog << QStringLiteral("dragged"); });
        for (const char *target : {"w.upper", "w.lower", "w.box"}) {
            // The captured target is a pointer to a string literal, so it stays valid after the
            // loop has ended and the signal fires much later.
            connect(find(target), &KlObject::dropped, this, [this, target](KlObject *o, QPointF &at) {
                signalLog << QStringLiteral("dropped on %1: %2 %3,%4").arg(target).arg(o->id).arg(at.x()).arg(at.y());
            });
        }
    }
    // Takes "accepts", "refuses" or "-". With "accepts" the list is "cards,photos", which matches
    // the drop key "card" because that is a part of "cards"; with "refuses" the list is "photos",
    // which does not. "-" clears acceptsDrop, so the object is no drop target at all, which
    // differs from a target that refuses.
    void setTarget(const char *path, const QString &behaviour)
    {
        KlObject *target = find(path);
        target->acceptsDrop = behaviour != QLatin1String("-");
        // Any behaviour other than "accepts" gets the list "photos", "-" included. There the list
        // has no effect on the result, since acceptsDrop is already false.
        target->droppableItems = behaviour == QLatin1String("accepts") ? QStringLiteral("cards,photos") : "photos";
    }

private slots:
    // start() comes first so that each row has a running engine before any layout is loaded.
    void init()
    {
        start();
        signalLog.clear();
    }
    void cleanup() { stop(); }

    // Rows for how a drop key is matched against the target's list: "card" is found inside
    // "cards", so whole words are not required, while "Card" is not found, so letter case counts.
    void acceptance_data()
    {
        QTest::addColumn<QString>("droppable");
        QTest::addColumn<QString>("dropKey");
        QTest::addColumn<bool>("accepts");
        QTest::newRow("photos in the list") << "cards,photos" << "photos" << true;
        QTest::newRow("a part of a word") << "cards,photos" << "card" << true;
        QTest::newRow("other letter case") << "cards,photos" << "Card" << false;
        // An empty text is contained in every list, so the match alone would say yes. The test
        // still expects no drop for this row, because an object without a key does not get as far
        // as the match.
        QTest::newRow("no key") << "cards" << "" << true;
    }
    void acceptance()
    {
        QFETCH(QString, droppable);
        QFETCH(QString, dropKey);
        QFETCH(bool, accepts);
        loadDrops();
        // The upper target covers the same square and would be asked first. Taking it out leaves
        // the lower one as the sole judge of the key.
        setTarget("w.upper", "-");
        // Both values are set before the drag starts, so the whole gesture runs with the row's
        // list and key.
        find("w.lower")->droppableItems = droppable;
        card->dropKey = dropKey;
        drag(QPointF(20, 15), {QPointF(250, 250)});
        release(QPointF(250, 250));
        // The filter text "drop lower" does not occur in "dropped lower", so this counts the
        // target's own callback and not the one of the card.
        QCOMPARE(log().filter("drop lower").size(), accepts && !dropKey.isEmpty() ? 1 : 0);
        // Without a key there is no drop step, and the card stays at top level.
        if (dropKey.isEmpty())
            QCOMPARE(log(), QStringList{"end top"});
    }

    // Each row gives the behaviour of both targets, the release point and the four records
    // expected: script log, native signals, calls on the source and the card's parent. An empty
    // parent stands for top level.
    void dropTable_data()
    {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<bool>("invokeDropFailed");
        QTest::addColumn<QPointF>("over");
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("sourceCalls");
        QTest::addColumn<QString>("parent");

        // Lies at (50, 50) inside both targets, which cover the same square from 200 to 300. Which
        // one is asked first is then decided by Z alone.
        const QPointF targets(250, 250);
        // The card, dragged from (10, 10) by (230, 235), lies at (240, 245) at top level;
        // the scene mapping of its position doubles it.
        QTest::newRow("upper of two acceptors")
            << "accepts" << "accepts" << true << targets
            << QStringList{"dropped upper 480,490 top", "drop upper item card card 60,80"}
            << QStringList{"dropped on w.upper: card 50,50"} << QStringList() << "";
        QTest::newRow("upper refuses, lower accepts")
            << "refuses" << "accepts" << true << targets
            << QStringList{"dropped lower 480,490 top", "drop lower item card card 60,80"}
            << QStringList{"dropped on w.lower: card 50,50"} << QStringList() << "";
        // With two refusing targets the signal names the lower one, although the upper was in
        // front. The card stays at top level and its onDragEnd is not called; the source is
        // expected to deal with it.
        QTest::newRow("all refuse")
            << "refuses" << "refuses" << true << targets << QStringList()
            << QStringList{"dragFailed card 250,250 lower"} << QStringList{"DropFailed card state 0"} << "";
        QTest::newRow("only the upper is a target and refuses")
            << "refuses" << "-" << true << targets << QStringList() << QStringList{"dragFailed card 250,250 upper"}
            << QStringList{"DropFailed card state 0"} << "";
        // Without the report a refusal ends like a release over empty space: the card goes back
        // into box, onDragEnd runs there and the dragged signal is emitted.
        QTest::newRow("all refuse, no drop-failed report")
            << "refuses" << "refuses" << false << targets << QStringList{"end box"} << QStringList{"dragged"}
            << QStringList() << "box";
        QTest::newRow("empty space")
            << "accepts" << "accepts" << true << QPointF(400, 50) << QStringList{"end box"} << QStringList{"dragged"}
            << QStringList() << "box";
        // The box lists "card" as droppable and lies under the pen, yet this is no drop: the card
        // simply returns to the container it was lifted from, and no dropped signal appears.
        QTest::newRow("over the old container")
            << "accepts" << "accepts" << true << QPointF(100, 100) << QStringList{"end box"}
            << QStringList{"dragged"} << QStringList() << "box";
    }
    // Runs one row from BeginDrag to release. The drag is started by a direct call so that the
    // recording source can be passed in; a press would take the source from the layout.
    void dropTable()
    {
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(bool, invokeDropFailed);
        QFETCH(QPointF, over);
        QFETCH(QStringList, scripts);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, sourceCalls);
        QFETCH(QString, parent);

        loadDrops();
        setTarget("w.upper", upper);
        setTarget("w.lower", lower);
        card->invokeDropFailed = invokeDropFailed;
        // Lives on the stack and so outlasts the release, which is needed because the card's
        // dragSource is compared with its address afterwards.
        RecordingSource source(engine);
        card->BeginDrag(&source, QPointF(20, 15), false, false, true, false, KlObject::All);
        // Shows that the drag start has lifted the card out of box. A row that expects "box" as
        // the final parent therefore proves a return and not a card that never left.
        QVERIFY(!card->parent);
        // No press went through the fixture, so its last pen position is set by hand to the point
        // given to BeginDrag before the first move.
        lastPos = QPointF(20, 15);
        move(over);
        // Paints still pending from the drag are handled now and the counter is cleared after
        // that. Whatever it counts later comes from the release itself.
        QCoreApplication::processEvents();
        paints.count = 0;
        release(over);

        QCOMPARE(log(), scripts);
        // Only a reported refusal repaints at once.
        QCOMPARE(paints.count > 0, !sourceCalls.isEmpty());
        QCOMPARE(signalLog, emitted);
        QCOMPARE(source.calls, sourceCalls);
        // The id is compared as text, with an empty string for a card that has no parent, so both
        // outcomes fit in one column.
        QCOMPARE(card->parent ? card->parent->id : QString(), parent);
        QCOMPARE(events(card)->dragState, 0);
        // A reported refusal forgets the source; a drop keeps it.
        QCOMPARE(events(card)->dragSource.data(), sourceCalls.isEmpty() ? &source : nullptr);
        checkTables();
        checkNextPressIsFree();
    }

    // With a live source the same refusal would give dragFailed and a DropFailed call. Here the
    // source is marked for deletion during the drag, and the release falls back to the unreported
    // ending: the card returns to box.
    void refusalWithARemovedSourceIsNotReported()
    {
        loadDrops();
        setTarget("w.upper", "refuses");
        setTarget("w.lower", "refuses");
        RecordingSource source(engine);
        card->BeginDrag(&source, QPointF(20, 15), false, false, true, false, KlObject::All);
        // Set after BeginDrag, so the drag starts with a valid source that goes away only while
        // the drag is running.
        source.deletionMarked = true;
        lastPos = QPointF(20, 15);
        move(QPointF(250, 250));
        release(QPointF(250, 250));
        QVERIFY(source.calls.isEmpty());
        QCOMPARE(signalLog, QStringList{"dragged"});
        QCOMPARE(log(), QStringList{"end box"});
        source.deletionMarked = false;
    }

    // Neither a removed source nor a removed dragged object is handed back.
    void failureReportSkipsObjectsOnTheirWayOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("reports");
        // Two dragFailed signals are expected here, against one for each refusal on release. The
        // row pins that number; what matters for the source is that it is not called after either.
        QTest::newRow("stopDrag(true), source being removed") << "stop" << 2;
        QTest::newRow("refusal, a listener removes the dragged object") << "remove dragged" << 1;
        QTest::newRow("refusal, a listener removes the source") << "remove source" << 1;
    }
    // The listener acts inside dragFailed, which is emitted before the source would be called. The
    // source and the dragged object must therefore be looked at again after the signal, since a
    // check made before it would already be out of date.
    void failureReportSkipsObjectsOnTheirWayOut()
    {
        QFETCH(QString, how);
        QFETCH(int, reports);
        loadDrops();
        setTarget("w.upper", "refuses");
        setTarget("w.lower", "refuses");
        RecordingSource source(engine);
        // Guards the card for the listener: if it is deleted, the pointer turns null instead of
        // dangling.
        QPointer<KlObject> dragged = card;
        connect(card, &KlObject::dragFailed, this, [&] {
            if (how == QLatin1String("remove dragged"))
                engine->Remove(dragged, true);
            else if (how == QLatin1String("remove source"))
                source.deletionMarked = true;
        });
        card->BeginDrag(&source, QPointF(20, 15), false, false, true, false, KlObject::All);
        lastPos = QPointF(20, 15);
        move(QPointF(250, 250));
        if (how == QLatin1String("stop")) {
            // Marked before the stop, so for this row the source is already on its way out when
            // the first signal is emitted.
            source.deletionMarked = true;
            card->stopDrag(true);
        } else {
            release(QPointF(250, 250));
        }
        QCOMPARE(signalLog.filter("dragFailed").size(), reports);
        QVERIFY(source.calls.isEmpty());
        source.deletionMarked = false;
        checkTables();
        checkNextPressIsFree();
    }

    // With reparentOnDrag off the card remains a child of box during the drag. Box accepts the key
    // "card", so without an exception for the parent this release would count as a drop.
    void dropOnOwnParentIsNoCandidate()
    {
        loadDrops();
        // Without lifting, the card's own parent lies under the pen.
        find("w.box")->reparentOnDrag = false;
        drag(QPointF(20, 15), {QPointF(100, 100)});
        QCOMPARE(card->parent, find("w.box"));
        release(QPointF(100, 100));
        QCOMPARE(log(), QStringList{"end box"});
        QCOMPARE(signalLog, QStringList{"dragged"});
    }

    // Dropped on itself, an object would be placed by a point of its own.
    void objectIsNeverItsOwnDropTarget()
    {
        // The card accepts its own key and lies right under the pen, so every condition for a drop
        // on itself is met. The result must be a plain end of the drag.
        load("w", R"X(<Root><Group Id="card" X="10" Y="10" Size="40;20" DropKey="card" DragTarget="self"
            AcceptsDrop="true" DroppableItems="card">
              <Script Function="onDropped(e)">log.push("dropped");</Script>
              <Script Function="onDrop(e)">log.push("drop");</Script>
              <Script Function="onDragEnd(e)">log.push("end");</Script></Group></Root>)X");
        KlObject *own = find("w.card");
        QVERIFY(own->GetItem()->data(0).isValid());
        drag(QPointF(20, 15), {QPointF(300, 300)});
        release(QPointF(300, 300));
        QCOMPARE(log(), QStringList{"end"});
        // The pen took the card at (20, 15), which is (10, 5) from its corner at (10, 10).
        // Released at (300, 300) the corner is thus at (290, 295), showing that no placement by a
        // drop has moved it.
        QCOMPARE(own->GetItem()->pos(), QPointF(290, 295));
    }

    // The release is over two targets that would accept the card, but the Kinetic flag leaves out
    // the whole drop step. The card is neither dropped nor returned to box, so it ends at top
    // level.
    void kineticDragHasNoDropStep()
    {
        loadDrops();
        card->dragFlags |= KlObject::Kinetic;
        drag(QPointF(20, 15), {QPointF(250, 250)});
        release(QPointF(250, 250));
        // Matches "drop" and "dropped" entries alike, so both the targets' callbacks and the
        // card's own are excluded.
        QVERIFY(log().filter("drop").isEmpty());
        QVERIFY(!card->parent);
        QCOMPARE(log(), QStringList{"end top"});
        QVERIFY(!grabber());
    }

    void reparentingDrop_data()
    {
        QTest::addColumn<bool>("bringToFront");
        QTest::addColumn<float>("z");
        // The highest sibling in the target has Z 5, and the card is put 0.1 above it.
        QTest::newRow("brought to the front") << true << 5.1f;
        // It keeps the place that the drag start gave it.
        QTest::newRow("DropBringToFront false") << false << 0.1f;
    }
    // Checks that a target with reparentOnDrop takes the card as its child: parent, position, path
    // lookup and stacking order must all agree afterwards.
    void reparentingDrop()
    {
        QFETCH(bool, bringToFront);
        QFETCH(float, z);
        loadDrops();
        find("w.upper")->reparentOnDrop = true;
        find("w.upper")->dropBringToFront = bringToFront;
        writeFile("widgets/other.xml", R"X(<Root Size="5;5"/>)X");
        KlObject *other = engine->Load(QStringLiteral("widgets/other.xml"), find("w.upper"), "other", true, nullptr);
        QVERIFY(other);
        // Gives the target a child with a known high Z. Without it, a card brought to the front
        // could not be told from one that kept its 0.1.
        other->setZValue(5);
        drag(QPointF(20, 15), {QPointF(250, 250)});
        // Checked before the release so that the row without bringing to front compares against a
        // known starting value. The cast brings zValue(), a qreal, to the float type of the
        // column.
        QCOMPARE(float(card->GetItem()->zValue()), 0.1f);
        release(QPointF(250, 250));
        // "onDropped" sees the card before the target took it, "onDrop" after.
        QCOMPARE(log(), (QStringList{"dropped upper 480,490 top", "drop upper item card card 260,280"}));
        QCOMPARE(card->parent, find("w.upper"));
        // The same centring as for a drop without reparenting, (50, 50) less (20, 10), but now
        // relative to the target. In the scene that is (230, 240), and mapping the position once
        // more adds (30, 40), hence 260,280 in onDrop.
        QCOMPARE(card->GetItem()->pos(), QPointF(30, 40));
        QCOMPARE(find("w.upper.card"), card);
        QCOMPARE(float(card->GetItem()->zValue()), z);
        checkTables();
    }

    // The card's onDropped runs before the target takes the card, so a script can remove any of
    // the three objects involved in the middle of the drop.
    void removalInOnDropped_data()
    {
        QTest::addColumn<QString>("removes");
        QTest::addColumn<QStringList>("expected");
        // The drag ends with the drop: its removal meanwhile calls no "onDragEnd".
        QTest::newRow("the dragged object") << "this" << QStringList{"drop upper path card card 480,490"};
        QTest::newRow("the target") << "w.upper" << QStringList();
        QTest::newRow("the old container") << "w.box" << QStringList{"drop upper item card card 260,280"};
    }
    // Removes one of the objects from within onDropped, then checks that the drop goes only as far
    // as the objects left allow.
    void removalInOnDropped()
    {
        QFETCH(QString, removes);
        QFETCH(QStringList, expected);
        loadDrops();
        find("w.upper")->reparentOnDrop = true;
        // Replaces the card's onDropped from the layout, so its usual "dropped" entry is missing
        // from the expected logs.
        RenderEngineTestAccess::Execute(*engine, card,
                                        QStringLiteral("this.onDropped = function(e) { unloadObject(%1); };").arg(removes));
        QPointer<KlObject> guarded = card;
        drag(QPointF(20, 15), {QPointF(250, 250)});
        release(QPointF(250, 250));
        QCOMPARE(log(), expected);
        // Neither a removed card nor one dropped on a removed target is filed again.
        QVERIFY(signalLog.filter("dropped on").isEmpty() == (removes != QLatin1String("w.box")));
        checkTables();
        QCOMPARE(guarded.isNull(), removes == QLatin1String("this"));
        checkNextPressIsFree();
    }

    // The numbers in the last column are 1 for down, 2 for up, 3 for right and 4 for left, with 0
    // for no application gesture. A stroke counts either for the object's own onGesture or for the
    // application, and in both cases onMouseUp is left out.
    void gestures_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("stroke");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::addColumn<int>("applicationGesture");

        // The default thresholds are 0.6 of the scene, 288 by 384, in single precision.
        const QStringList up{"up"};
        QTest::newRow("right, exactly the threshold") << "" << QPointF(288, 0) << QStringList() << 3;
        QTest::newRow("right, just short") << "" << QPointF(287.9, 0) << up << 0;
        QTest::newRow("left") << "" << QPointF(-288, 10) << QStringList() << 4;
        // Both directions reach their threshold exactly, 288 across and 384 down. The result is 3,
        // so the horizontal direction is tested first.
        QTest::newRow("horizontal before vertical") << "" << QPointF(288, 384) << QStringList() << 3;
        QTest::newRow("down") << "" << QPointF(0, 384) << QStringList() << 1;
        // At 287 the horizontal part is one short, so the vertical part decides.
        QTest::newRow("up") << "" << QPointF(-287, -384) << QStringList() << 2;
        QTest::newRow("own width, horizontal")
            << "GestureOnWidth=\"50\"" << QPointF(60, 0) << QStringList{"gesture 3"} << 0;
        QTest::newRow("own width, left")
            << "GestureOnWidth=\"50\"" << QPointF(-50, 0) << QStringList{"gesture 4"} << 0;
        // An own width replaces nothing in the vertical direction: the stroke of 400 up passes the
        // default threshold of 384 and reaches the application as 2.
        QTest::newRow("own width, vertical goes to the application")
            << "GestureOnWidth=\"50\"" << QPointF(0, -400) << QStringList() << 2;
        QTest::newRow("own height, short vertical")
            << "GestureOnHeight=\"30\"" << QPointF(5, 30) << QStringList{"gesture 1"} << 0;
    }
    void gestures()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, stroke);
        QFETCH(QStringList, expectedLog);
        QFETCH(int, applicationGesture);

        load("w", QStringLiteral(R"X(<Root><Group Id="pad" Size="480;640" %1>
            <Script Function="onMouseUp(e)">log.push("up");</Script>
            <Script Function="onGesture(g)">log.push("gesture " + g);</Script></Group></Root>)X")
                      .arg(attributes)
                      .toUtf8());
        QList<int> gestures;
        // Collects each emission in a list, so a gesture reported twice fails the comparison just
        // as a missing one does.
        connect(engine, &RenderEngine::Gesture, this, [&gestures](int g) { gestures << g; });
        const QPointF from(100, 150);
        QVERIFY(press(from));
        // A move halfway makes the stroke a real movement between press and release, while the
        // result is expected from the full distance.
        move(from + stroke / 2);
        release(from + stroke);
        QCOMPARE(log(), expectedLog);
        QCOMPARE(gestures, applicationGesture ? QList<int>{applicationGesture} : QList<int>());
        checkNextPressIsFree();
    }

    // When an object is its own drag target, it takes the tap in both roles. The script hears
    // onMouseUp once, but the click sound is played twice.
    void selfTargetTapClicksTwice()
    {
        load("w", R"X(<Root><Group Id="pad" Size="50;50" DragTarget="self">
            <Script Function="onMouseDown(e)">log.push("down");</Script>
            <Script Function="onMouseUp(e)">log.push("up");</Script></Group></Root>)X");
        // The file does not exist, so each attempt to play it leaves one box in the journal.
        // Counting boxes that name the file counts the clicks.
        find("w.pad")->clickSound = QStringLiteral("sounds/pad-click.wav");
        press(QPointF(10, 10));
        release(QPointF(12, 10));
        QCOMPARE(log(), (QStringList{"down", "up"}));
        int clicks = 0;
        for (const JournalBox &box : BoxJournalReader::boxes())
            clicks += box.text.contains(QLatin1String("pad-click"));
        QCOMPARE(clicks, 2);
        checkNextPressIsFree();
    }

    // The stroke of 100 exceeds the object's own width of 50, so the object claims the gesture
    // even though it has no onGesture. The release is used up: neither onMouseUp nor the
    // application's signal follows.
    void ownGestureWithoutCallbackDoesNothing()
    {
        load("w", R"X(<Root><Group Id="pad" Size="480;640" GestureOnWidth="50">
            <Script Function="onMouseUp(e)">log.push("up");</Script></Group></Root>)X");
        QList<int> gestures;
        connect(engine, &RenderEngine::Gesture, this, [&gestures](int g) { gestures << g; });
        press(QPointF(100, 100));
        release(QPointF(200, 100));
        QVERIFY(log().isEmpty());
        QVERIFY(gestures.isEmpty());
    }

    // A press on the handle gives the grab to the panel, its drag target. The rows show who gets
    // the tap then: the handle if the release is on it and it has onMouseUp, otherwise the panel
    // if the release is on that, otherwise nobody.
    void tapCallee_data()
    {
        QTest::addColumn<bool>("handleHasMouseUp");
        QTest::addColumn<QString>("handleReturns");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("callee");
        QTest::addColumn<bool>("keepsSource");

        const QPointF onHandle(20, 20);
        const QPointF onPanel(150, 150);
        QTest::newRow("on the pressed object") << true << "" << onHandle << "handle" << false;
        // Any returned value, false as well as true, leaves the drag source in place, and so does
        // an error. Only a handler that returns nothing lets the release go on to clear it.
        QTest::newRow("pressed object returns true") << true << "return true;" << onHandle << "handle" << true;
        QTest::newRow("pressed object returns false") << true << "return false;" << onHandle << "handle" << true;
        QTest::newRow("pressed object throws") << true << "throw new Error(\"up\");" << onHandle << "handle" << true;
        QTest::newRow("off the pressed object") << true << "" << onPanel << "panel" << false;
        QTest::newRow("pressed object without onMouseUp") << false << "" << onHandle << "panel" << false;
        QTest::newRow("outside both") << true << "" << QPointF(300, 300) << "" << false;
    }
    // Tells the callee by both the log and the click sound, which must name the same object, and
    // then checks whether the panel still refers to its source.
    void tapCallee()
    {
        QFETCH(bool, handleHasMouseUp);
        QFETCH(QString, handleReturns);
        QFETCH(QPointF, at);
        QFETCH(QString, callee);
        QFETCH(bool, keepsSource);

        // The inner text is completed with the return statement before it is put into the layout.
        // For a handle without onMouseUp an empty text is inserted, so the element has no script
        // at all.
        load("w", QStringLiteral(R"X(<Root>
            <Group Id="panel" Size="200;200"><Script Function="onMouseUp(e)">log.push("panel up " + e.xmouse);</Script></Group>
            <Group Id="handle" X="10" Y="10" Size="30;30" Z="1" DragTarget="panel">%1</Group></Root>)X")
                      .arg(handleHasMouseUp ? QStringLiteral(R"X(<Script Function="onMouseUp(e)">log.push("handle up " + e.xmouse); %1</Script>)X")
                                                  .arg(handleReturns)
                                            : QString())
                      .toUtf8());
        KlObject *panel = find("w.panel");
        KlObject *handle = find("w.handle");
        // Each click sound names a missing file, so each one played shows as a box.
        panel->clickSound = QStringLiteral("sounds/panel-click.wav");
        handle->clickSound = QStringLiteral("sounds/handle-click.wav");

        QVERIFY(press(QPointF(20, 20)));
        // The handle was pressed, but the panel holds the grab. That is why a release on the
        // handle shows x as 20, the panel's coordinate, and not 10, which it would be inside a
        // handle at X 10.
        QCOMPARE(grabber(), panel->GetItem());
        release(at);
        // Positions are those of the item that got the release, the target's.
        QCOMPARE(log(), callee.isEmpty() ? QStringList() : QStringList{callee + " up " + QString::number(at.x())});
        QStringList clicks;
        for (const JournalBox &box : BoxJournalReader::boxes()) {
            // The caption separates click sounds from the box of a script error, which lands in
            // the same journal and is counted by difference below.
            if (box.caption == QLatin1String("Sound Error"))
                clicks << box.text;
        }
        QCOMPARE(clicks.size(), callee.isEmpty() ? 0 : 1);
        // The error was reported, once.
        QCOMPARE(BoxJournalReader::boxes().size() - clicks.size(), handleReturns.startsWith("throw") ? 1 : 0);
        if (!callee.isEmpty())
            QVERIFY(clicks.first().contains(callee + "-click"));
        QCOMPARE(events(panel)->dragSource.data(), keepsSource ? handle : nullptr);
        QCOMPARE(events(panel)->dragState, 0);
        if (handleReturns.startsWith(QLatin1String("throw")))
            BoxJournalReader::clear();
        checkNextPressIsFree();
    }

    // A drag source removed since the press no longer takes the tap.
    void tapAfterTheSourceWent()
    {
        load("w", R"X(<Root>
            <Group Id="panel" Size="200;200"><Script Function="onMouseUp(e)">log.push("panel up");</Script></Group>
            <Group Id="handle" X="10" Y="10" Size="30;30" Z="1" DragTarget="panel">
              <Script Function="onMouseDown(e)">unloadObject(this);</Script>
              <Script Function="onMouseUp(e)">log.push("handle up");</Script></Group></Root>)X");
        KlObject *panel = find("w.panel");
        press(QPointF(20, 20));
        QCOMPARE(grabber(), panel->GetItem());
        release(QPointF(20, 20));
        QCOMPARE(log(), QStringList{"panel up"});
        // The reference to the source must be empty and not point to a removed object, since a
        // later release would ask it again.
        QVERIFY(!events(panel)->dragSource);
        checkTables();
        checkNextPressIsFree();
    }

    // A native listener that takes the release leaves no grab behind, or
    // every later press would go to its item.
    void listenerTakingTheRelease_data()
    {
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<int>("dragState");
        QTest::newRow("armed press") << false << 0;
        // A running drag keeps its flags.
        QTest::newRow("running drag") << true << int(KlObject::All);
    }
    // The listener accepts the event in the signal, which ends the normal handling: no onDragEnd,
    // and flags and source stay as they were. Giving up the grab is the one thing that must still
    // happen.
    void listenerTakingTheRelease()
    {
        QFETCH(bool, dragging);
        QFETCH(int, dragState);
        load("w", R"X(<Root><Group Id="panel" Size="200;200">
              <Script Function="onDragEnd(e)">log.push("end");</Script></Group>
            <Group Id="handle" X="10" Y="10" Size="30;30" Z="1" DragTarget="panel"/></Root>)X");
        KlObject *panel = find("w.panel");
        // The slot runs directly within the emission, as all objects live in one thread, so the
        // event is already accepted when the emitter looks at it again.
        connect(events(panel), &KlGraphicEventObjectBase::onMouseReleaseEvent, this,
                [](QGraphicsSceneMouseEvent *e) { e->accept(); });
        if (dragging)
            drag(QPointF(20, 20), {QPointF(60, 60)});
        else
            press(QPointF(20, 20));
        QCOMPARE(grabber(), panel->GetItem());
        release(QPointF(60, 60));
        QVERIFY(!grabber());
        QCOMPARE(events(panel)->dragState, dragState);
        QCOMPARE(events(panel)->dragSource.data(), find("w.handle"));
        QVERIFY(log().isEmpty());
        checkNextPressIsFree();
    }

    // An object that names no other form is returned as it is. A given parent is still honoured,
    // so the second call moves the card into lower, but no iconized signal is emitted.
    void iconizeWithoutOtherForm()
    {
        loadDrops();
        QSignalSpy iconized(card, &KlObject::iconized);
        QCOMPARE(card->Iconize(true, nullptr), card);
        QCOMPARE(card->Iconize(true, find("w.lower")), card);
        QCOMPARE(card->parent, find("w.lower"));
        QVERIFY(!card->getIconized());
        QCOMPARE(iconized.count(), 0);
    }

    // The icon takes over the id of the form it replaces. The expected order shows how: ask the
    // script, unload the old object, and only then load the new one, so that the name "full" is
    // free.
    void iconizeThroughScript()
    {
        writeFile("widgets/icon.xml", R"X(<Root Object="widgets/full.xml"><Group Id="face" Size="16;16"/>
            <Script Function="onLoad">log.push("icon loaded " + this.path);</Script></Root>)X");
        KlObject *full = load("full", R"X(<Root Icon="widgets/icon.xml"><Group Id="body" Size="60;60"/>
            <Script Function="onIconizing(e)">log.push("iconizing " + e.item.id + " " + (e.item === this));</Script>
            <Script Function="onUnload">log.push("unload " + this.id);</Script></Root>)X");
        QVERIFY(full);
        QList<KlObject *> results;
        connect(full, &KlObject::iconized, this, [&results](bool toIcon, KlObject *o) {
            QVERIFY(toIcon);
            results << o;
        });
        KlObject *icon = full->Iconize(true, nullptr);
        QVERIFY(icon && icon != full);
        QCOMPARE(results, QList<KlObject *>{icon});
        QCOMPARE(log(), (QStringList{"iconizing full true", "unload full", "icon loaded full"}));
        // The replaced object is only marked here and its memory is still valid, which is what
        // allows this call after the conversion.
        QVERIFY(full->markedForDeletion());
        QCOMPARE(icon->id, QStringLiteral("full"));
        QVERIFY(icon->getIconized());
        // The path now leads to the icon, though the old object has not been deleted yet.
        QCOMPARE(find("full"), icon);
        checkTables();

        // And back: the icon names the full form.
        KlObject *back = icon->Iconize(false, nullptr);
        QVERIFY(back && back != icon);
        QVERIFY(!back->getIconized());
        QCOMPARE(find("full.body"), back->children.value(0));
        checkTables();
    }

    // A native receiver of `iconizing` names the new form: the object then
    // stays, and only its drag is stopped.
    void iconizingReceiver_data()
    {
        QTest::addColumn<bool>("givesObject");
        QTest::newRow("a new id") << false;
        QTest::newRow("a new object") << true;
    }
    // The receiver answers through pointers: either an id under which the icon is loaded, or a
    // finished object. The first leaves the original in place beside its icon, the second replaces
    // it.
    void iconizingReceiver()
    {
        QFETCH(bool, givesObject);
        writeFile("widgets/icon.xml", R"X(<Root Object="widgets/full.xml" Size="16;16">
            <Script Function="onLoad">log.push("icon loaded " + this.path);</Script></Root>)X");
        KlObject *full = load("full", R"X(<Root Icon="widgets/icon.xml" Size="60;60">
            <Script Function="onIconizing(e)">log.push("iconizing");</Script>
            <Script Function="onUnload">log.push("unload " + this.id);</Script></Root>)X");
        KlObject *shelf = load("shelf", R"X(<Root Size="100;100"/>)X");
        KlObject *spare = load("spare", R"X(<Root Size="10;10"/>)X");
        QVERIFY(full && shelf && spare);
        int marker = 0;
        connect(
            full, &KlObject::iconizing, this,
            [&](bool toIcon, KlObject *o, void **userData, bool *, QString *newId, KlObject **newObj) {
                QVERIFY(toIcon);
                QCOMPARE(o, full);
                *userData = &marker;
                if (givesObject)
                    *newObj = spare;
                else
                    *newId = QStringLiteral("fullicon");
            },
            Qt::DirectConnection);
        QList<KlObject *> announced;
        connect(full, &KlObject::iconized, this, [&announced](bool, KlObject *o) { announced << o; });

        KlObject *icon = full->Iconize(true, shelf);
        QVERIFY(icon);
        QCOMPARE(announced, QList<KlObject *>{icon});
        QCOMPARE(icon->parent, shelf);
        QVERIFY(icon->getIconized());
        if (givesObject) {
            // Without a new id the object goes, as on the script path.
            QCOMPARE(icon, spare);
            QCOMPARE(find("shelf.spare"), spare);
            QCOMPARE(log(), (QStringList{"iconizing", "unload full"}));
            QVERIFY(full->markedForDeletion());
        } else {
            QCOMPARE(icon->path, QStringLiteral("shelf.fullicon"));
            // The pointer set by the receiver is passed on to the icon that is loaded under the
            // new id.
            QCOMPARE(icon->userData, static_cast<void *>(&marker));
            // The original's onIconizing is missing here: once a receiver has given an id, the
            // script is not asked.
            QCOMPARE(log(), QStringList{"icon loaded shelf.fullicon"});
            QVERIFY(!full->markedForDeletion());
            QVERIFY(!full->getIconized());
            QCOMPARE(find("full"), full);
        }
        checkTables();
    }

    // A target that turns drops back into their full form; that comes
    // before turning them into icons.
    void deIconizingDrop_data()
    {
        QTest::addColumn<bool>("alsoIconizes");
        QTest::newRow("DeIconizeDrops") << false;
        QTest::newRow("DeIconizeDrops before IconizeDrops") << true;
    }
    // Both rows expect the same result, so iconizeDrops must make no difference when
    // deIconizeDrops is set as well.
    void deIconizingDrop()
    {
        QFETCH(bool, alsoIconizes);
        writeFile("widgets/cardfull.xml", R"X(<Root Icon="widgets/cardicon.xml" Size="60;30">
            <Script Function="onLoad">log.push("full in " + this.parent.id);</Script></Root>)X");
        loadDrops();
        // Names the file of the card's other form before the drag, so the drop can find it at
        // release time.
        card->setIconizeObjectFile(QStringLiteral("widgets/cardfull.xml"), true);
        KlObject *upper = find("w.upper");
        upper->deIconizeDrops = true;
        upper->iconizeDrops = alsoIconizes;
        drag(QPointF(20, 15), {QPointF(250, 250)});
        release(QPointF(250, 250));
        QCOMPARE(log(),
                 (QStringList{"dropped upper 480,490 top", "full in upper", "drop upper path card card 480,490"}));
        KlObject *fullForm = find("w.upper.card");
        QVERIFY(fullForm);
        // Confirms that the new object in the target is the full form, since the path w.upper.card
        // alone would fit an icon too.
        QVERIFY(!fullForm->getIconized());
        // Centred on the drop point, (50, 50) in the target.
        QCOMPARE(fullForm->GetItem()->pos(), QPointF(20, 35));
        QCOMPARE(signalLog.filter("dropped on").size(), 1);
        QVERIFY(!grabber());
        checkTables();
    }

    // A new form that is already on its way out is not placed or announced.
    void newFormOnItsWayOutIsNotPlaced()
    {
        loadDrops();
        find("w.upper")->iconizeDrops = true;
        card->iconizeObjectFile = QStringLiteral("widgets/cardicon.xml");
        QPointer<KlObject> spare = load("spare", R"X(<Root Size="10;10"/>)X");
        QVERIFY(spare);
        connect(
            card, &KlObject::iconizing, this,
            [&spare, this](bool, KlObject *, void **, bool *, QString *, KlObject **newObj) {
                engine->Remove(spare, false);
                *newObj = spare;
            },
            Qt::DirectConnection);
        drag(QPointF(20, 15), {QPointF(250, 250)});
        release(QPointF(250, 250));
        QVERIFY(signalLog.filter("dropped on").isEmpty());
        QCOMPARE(log(), (QStringList{"dropped upper 480,490 top", "drop upper path card card 480,490"}));
        QVERIFY(!grabber());
        checkTables();
    }

    void iconizingDrop_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("icon loads") << "widgets/cardicon.xml"
                                    << QStringList{"icon in upper", "drop upper path card card 480,490"};
        QTest::newRow("icon does not load") << "widgets/missing.xml"
                                            << QStringList{"drop upper path card card 480,490"};
    }
    // A target with iconizeDrops replaces the card by its icon. If the icon's file is missing
    // there is no new object to announce, so the native signal is absent, yet the target's script
    // is still called with the card's path.
    void iconizingDrop()
    {
        QFETCH(QString, icon);
        QFETCH(QStringList, expected);
        writeFile("widgets/cardicon.xml", R"X(<Root Object="widgets/card.xml" Size="8;8">
            <Script Function="onLoad">log.push("icon in " + this.parent.id);</Script></Root>)X");
        loadDrops();
        find("w.upper")->iconizeDrops = true;
        card->iconizeObjectFile = icon;
        drag(QPointF(20, 15), {QPointF(250, 250)});
        QCoreApplication::processEvents();
        // Cleared just before the release, so paints from the drag cannot satisfy the check that
        // follows.
        paints.count = 0;
        release(QPointF(250, 250));
        // The area the replaced card left is repainted at once.
        QVERIFY(paints.count > 0);
        // A dropped object hears of the drop only, also when the target replaces it.
        QCOMPARE(log(), QStringList{"dropped upper 480,490 top"} + expected);
        QCOMPARE(signalLog.filter("dropped on").size(), icon == QLatin1String("widgets/missing.xml") ? 0 : 1);
        QVERIFY(!grabber());
        checkTables();
    }

    // Each create call adds a reference, also for a path the object already holds. The manager
    // finds the image by its lower-case name, while the object releases it only by the exact path
    // it was created with.
    void imageResources()
    {
        loadDrops();
        card->createImageResource("Img/A.png");
        card->createImageResource("Img/A.png");
        QCOMPARE(engine->resourceManager.imageReferences("img/a.png"), 2);
        // The path is matched as the script gave it.
        card->removeImageResource("img/a.png");
        QCOMPARE(engine->resourceManager.imageReferences("img/a.png"), 2);
        card->removeImageResource("Img/A.png");
        QCOMPARE(engine->resourceManager.imageReferences("img/a.png"), 1);
        card->createImageResource("Img/A.png");
        engine->Unload();
        // Unload leaves objects to be deleted later, and no event loop is running here to do it.
        // Sending the deferred deletions by hand makes the objects give back their references
        // before the count is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(engine->resourceManager.imageReferences("img/a.png"), 0);
    }

    // Unlike images, sounds are held by handles: two requests for one file give two different
    // numbers, each with its own reference.
    void soundResources()
    {
        loadDrops();
        const QString click = QStringLiteral("sounds/click.wav");
        // The engine may already hold the click sound, so the test compares against this starting
        // count and not against zero.
        const int before = engine->resourceManager.soundReferences(click);
        const int first = card->createSoundResource(click);
        const int second = card->createSoundResource(click);
        QVERIFY(first != 0 && second != 0 && first != second);
        QCOMPARE(engine->resourceManager.soundReferences(click), before + 2);
        card->removeSoundResource(first);
        // The second removal of the same handle must change nothing, which leaves one of the two
        // added references.
        card->removeSoundResource(first);
        QCOMPARE(engine->resourceManager.soundReferences(click), before + 1);
        // The other handle still holds the cached sound.
        QString key = click;
        Sound *cached = engine->resourceManager.GetSound(key);
        // Gives back the reference taken by GetSound on the line above, so the final count is not
        // shifted by this look into the cache.
        engine->resourceManager.RemoveSound(key);
        QVERIFY(card->resources->value(second));
        QCOMPARE(card->resources->value(second)->sound, cached);
        QVERIFY(!card->resources->contains(first));
        // This handle has been removed, so the call must do nothing; the next one plays through
        // the handle that is still valid.
        card->playSound(first);
        card->playSound(second);

        // A missing file gives no handle and leaves nothing in the cache.
        QCOMPARE(card->createSoundResource("sounds/Missing.wav"), 0);
        QVERIFY(!engine->resourceManager.soundKeys().contains("sounds/missing.wav"));
        // A number that was never given out is accepted without effect.
        card->removeSoundResource(12345);
        // The object gives back what it still holds; the engine its preloaded click.
        engine->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // One below the start: the object has returned its remaining reference and the engine its
        // own.
        QCOMPARE(engine->resourceManager.soundReferences(click), before - 1);
    }
};

// Supplies main() for this test program. The moc output is included after it because a class with
// Q_OBJECT declared in a source file needs its generated code in the same file.
QTEST_MAIN(tst_DropRelease)
#include "tst_droprelease.moc"
