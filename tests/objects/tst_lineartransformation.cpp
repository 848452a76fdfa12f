/*
 * Runs linear transformations created from script and checks positions, angles, scales and reports
 * at chosen moments of their time lines. Each test gets a new engine with three rectangles;
 * scripts create and play a transformation, step() sets the time, and the object is moved
 * synchronously before step() returns. Finished key frames are noted in the script array reports,
 * as the number of key frames still ahead. Deletions are deferred, so tests that check them call
 * flushDeletions first, and cleanup ends by requiring that no message box was raised.
 */
#include "BoxJournalReader.h"
#include "EventCounter.h"
#include "RectObject.h"
#include "ScriptEval.h"

#include <LinearTransformation.h>
#include <LinearTransformationItem.h>
#include <TransformationParam.h>

#include <QGraphicsView>
#include <QPointer>
#include <QTimeLine>
#include <QtTest>

#include <climits>

// Linear transformations driven from script. Time lines are stepped with
// setCurrentTime while running, so no test waits on a clock.
class tst_LinearTransformation : public QObject
{
    Q_OBJECT

private slots:
    // The object under test is a child of group, 40 x 20 at (10, 20), and scripts reach it as o.
    // Most expected values below start from those numbers. The rectangle other sits outside the
    // group.
    void init()
    {
        BoxJournalReader::clear();
        engine = newTestEngine();
        group = newBoundRect(*engine, "group", QRectF(0, 0, 200, 200));
        object = newBoundRect(*engine, "o", QRectF(0, 0, 40, 20), group);
        object->setPos(10, 20);
        other = newBoundRect(*engine, "other", QRectF(0, 0, 10, 10));
        // param() copies the given properties onto a new parameter object, so whatever a test
        // leaves out keeps its default. A translation that gives only x, for instance, also takes
        // y to 0.
        eval("var o = group.o; var reports = [];"
             "o.onTransformFinished = function(n) { reports.push(n); };"
             "function param(props) {"
             "  var p = new TransformationParam();"
             "  for (var k in props) p[k] = props[k];"
             "  return p;"
             "}");
    }
    // Stops what still runs and flushes, so that transformations and their time lines go while the
    // engine exists. Objects a test has already unloaded are null in their QPointer and are
    // skipped, and deleting a null pointer does nothing.
    void cleanup()
    {
        for (KlObject *alive : {static_cast<KlObject *>(object), static_cast<KlObject *>(group),
                                static_cast<KlObject *>(other)}) {
            if (alive)
                alive->stopTransformation();
        }
        flushDeletions();
        delete object;
        delete group;
        delete other;
        delete engine;
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    // The end frame is duration times frames per second over 1000: 600 ms at 15 gives 9. Curve
    // names must match in letter case; "easeoutcurve" is not recognised and falls back to
    // EaseInOutCurve.
    void timeLineFromScript_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("curve");
        QTest::addColumn<int>("endFrame");
        QTest::addColumn<int>("shape");
        QTest::newRow("600 ms at 15") << 600 << 15 << "LinearCurve" << 9 << int(QTimeLine::LinearCurve);
        QTest::newRow("1000 ms at 25") << 1000 << 25 << "SineCurve" << 25 << int(QTimeLine::SineCurve);
        QTest::newRow("other letter case") << 1000 << 10 << "easeoutcurve" << 10 << int(QTimeLine::EaseInOutCurve);
        QTest::newRow("ease out") << 1000 << 10 << "EaseOutCurve" << 10 << int(QTimeLine::EaseOutCurve);
        QTest::newRow("ease in") << 1000 << 10 << "EaseInCurve" << 10 << int(QTimeLine::EaseInCurve);
        QTest::newRow("ease in and out") << 1000 << 10 << "EaseInOutCurve" << 10 << int(QTimeLine::EaseInOutCurve);
        QTest::newRow("cosine") << 1000 << 10 << "CosineCurve" << 10 << int(QTimeLine::CosineCurve);
    }
    void timeLineFromScript()
    {
        QFETCH(int, duration);
        QFETCH(int, fps);
        QFETCH(QString, curve);
        eval(QString("o.createTransformationL(param({translate: true, x: 100}), %1, %2, '%3')")
                 .arg(duration).arg(fps).arg(curve));
        QTimeLine *line = timeLine();
        QVERIFY(line);
        QCOMPARE(line->duration(), duration);
        QCOMPARE(line->startFrame(), 0);
        QTEST(line->endFrame(), "endFrame");
        QTEST(int(line->curveShape()), "shape");
        QCOMPARE(line->state(), QTimeLine::NotRunning);
        QVERIFY(RenderEngineTestAccess::liveTimeLines(*engine).contains(line));
        QCOMPARE(object->transform()->typeName(), QStringLiteral("LinearTransformation"));
        // Creating a transformation neither starts it nor moves the object, which is still at its
        // first x.
        QCOMPARE(object->x(), 10);
    }

    // Stepped as its timer steps it. At Qt's default 40 ms the first key
    // frame's frame would be skipped: the rotation-only segment after it
    // would take over with the object short of (110, 70), at 101 or 106.
    void keyFrameIsReachedAtTheTimeLinesOwnPace_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("curve");
        QTest::newRow("25 a second, default curve") << 25 << "EaseInOutCurve";
        QTest::newRow("50 a second, linear") << 50 << "LinearCurve";
        QTest::newRow("50 a second, ease in") << 50 << "EaseInCurve";
    }
    // Steps by the update interval that the time line itself was given, so the frames visited are
    // those of a real run. The translation has to finish at 500 ms and the turn fills the rest.
    void keyFrameIsReachedAtTheTimeLinesOwnPace()
    {
        QFETCH(int, fps);
        QFETCH(QString, curve);
        eval(QString("o.createTransformationL(param({translate: true, x: 110, y: 70}), 1000, %1, '%2');"
                     "o.setTransformationPoint(param({rotate: true, angle: 90, time: 500}));"
                     "o.playTransformation()")
                 .arg(fps).arg(curve));
        const int interval = timeLine()->updateInterval();
        for (int time = interval; time < 1000; time += interval)
            step(time);
        // The loop stops short of 1000, and the end is stepped to explicitly, so it is reached
        // even if the interval does not divide 1000.
        step(1000);
        QCOMPARE(object->item->pos(), QPointF(110, 70));
        QCOMPARE(object->angle(), 90.0);
    }

    void nonParameterKeepsTheCurrentOne_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("number") << "3";
        QTest::newRow("widget object") << "other";
        QTest::newRow("null") << "null";
    }
    // A first argument that is no transformation parameter leaves the current transformation in
    // place and must not register a second time line with the engine.
    void nonParameterKeepsTheCurrentOne()
    {
        QFETCH(QString, argument);
        eval("o.createTransformationL(param({translate: true, x: 100}), 1000, 10, 'LinearCurve')");
        KlObjectTransformation *current = object->transform();
        eval(QString("o.createTransformationL(%1, 500, 10, 'LinearCurve')").arg(argument));
        QCOMPARE(object->transform(), current);
        QCOMPARE(RenderEngineTestAccess::liveTimeLines(*engine).size(), 1);
    }

    // Values whose flag is off never reach the object.
    void oneKeyFrameTranslatesStraightAndTouchesNothingElse()
    {
        object->rotate(30);
        const QTransform before = object->item->transform();
        eval("o.createTransformationL(param({translate: true, x: 110, y: 70, angle: 90, xscale: 3,"
             "  yscale: 3, hshear: 2, vshear: 2}), 1000, 10, 'LinearCurve'); o.playTransformation()");
        QCOMPARE(timeLine()->state(), QTimeLine::Running);
        // 3 stands for x and y together; nothing else is affected, although the parameter also
        // holds an angle, scales and shears.
        QCOMPARE(linear()->getAffected(), KlObjectTransformation::AffectedProperties(3));
        // Halfway gives (10 + 100 / 2, 20 + 50 / 2) = (60, 45), and at 900 ms nine tenths of the
        // way gives (100, 65).
        step(500);
        QCOMPARE(object->item->pos(), QPointF(60, 45));
        step(900);
        QCOMPARE(object->item->pos(), QPointF(100, 65));
        step(1000);
        QCOMPARE(object->item->pos(), QPointF(110, 70));
        QCOMPARE(object->angle(), 30.0);
        QCOMPARE(object->xscale(), 1.0);
        QCOMPARE(object->hshear(), 0.0);
        QCOMPARE(object->item->transform(), before);
        // One report at the end, with no key frame left ahead.
        QCOMPARE(reports(), QStringLiteral("0"));
    }

    // The time of an appended key frame says when the one before it is to be reached. The
    // translation first aimed at the end of the line and now ends at 500 ms, while the appended
    // rotation takes over the last frame.
    void appendedKeyFrameSplitsTheTimeLine()
    {
        object->rotate(45);
        eval("o.createTransformationL(param({translate: true, x: 110, y: 70}), 1000, 10, 'LinearCurve');"
             "o.setTransformationPoint(param({rotate: true, angle: 90, time: 500}))");
        // endFrame is the target of the current segment and queue holds the ones after it, here
        // just the rotation at frame 10.
        QCOMPARE(linear()->endFrame->frame, timeLine()->frameForTime(500));
        QCOMPARE(linear()->queue.size(), 1);
        QCOMPARE(linear()->queue.first()->frame, 10);
        eval("o.playTransformation()");
        step(500);
        QCOMPARE(object->item->pos(), QPointF(110, 70));
        QCOMPARE(object->angle(), 45.0);
        // The second segment turns from the first key frame's angle, 0.
        step(600);
        // Frame 6 is one fifth of the way from frame 5 to frame 10, so the angle is 90 / 5 = 18.
        // The 45 degrees set beforehand are dropped as soon as this segment starts.
        QCOMPARE(object->angle(), 18.0);
        QCOMPARE(object->item->pos(), QPointF(110, 70));
        QCOMPARE(reports(), QStringLiteral("1"));
        step(1000);
        QCOMPARE(object->angle(), 90.0);
        QCOMPARE(reports(), QStringLiteral("1,0"));
    }

    // While running or paused, a key frame is refused. A velocity transformation takes none at
    // all; its 1 is the bit for x alone.
    void keyFrameIsAppendedOnlyWhileNotRunning_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<int>("affected");
        QTest::newRow("running") << "o.playTransformation()" << 3;
        QTest::newRow("paused") << "o.playTransformation(); o.pauseTransformation()" << 3;
        QTest::newRow("velocity") << "o.createTransformation('x', true, 100, 0, 0)" << 1;
    }
    void keyFrameIsAppendedOnlyWhileNotRunning()
    {
        QFETCH(QString, setUp);
        eval("o.createTransformationL(param({translate: true, x: 110}), 1000, 10, 'LinearCurve');" + setUp);
        eval("o.setTransformationPoint(param({rotate: true, angle: 90, time: 500}))");
        // An accepted rotation would show up as a further bit, so unchanged flags mean that it was
        // refused. For the velocity row linear() is null and there is no queue to look at.
        QTEST(int(object->transform()->getAffected()), "affected");
        if (LinearTransformation *current = linear())
            QVERIFY(current->queue.isEmpty());
    }

    // The times shift back by one key frame: x is 40 at 300 ms, 70 at 600 and 100 at 1000. At 400
    // ms a third of the second segment is done, so x is 40 + 30 / 3 = 50. The handler on the
    // object reports before the connected signal handler does.
    void reportsCountTheKeyFramesAhead()
    {
        eval("o.transformFinished.connect(function(obj, t) { reports.push(obj.id + ':' + t.typeName()); });"
             "o.createTransformationL(param({translate: true, x: 40}), 1000, 10, 'LinearCurve');"
             "o.setTransformationPoint(param({translate: true, x: 70, time: 300}));"
             "o.setTransformationPoint(param({translate: true, x: 100, time: 600}));"
             "o.playTransformation()");
        step(400);
        QCOMPARE(reports(), QStringLiteral("2,o:LinearTransformation"));
        QCOMPARE(object->x(), 50);
        step(700);
        step(1000);
        QCOMPARE(reports(),
                 QStringLiteral("2,o:LinearTransformation,1,o:LinearTransformation,0,o:LinearTransformation"));
        QCOMPARE(object->x(), 100);
    }

    // Several key frames passed in one frame: all but the last are reported
    // during the advance, the last after the new values are applied.
    void oneFramePassingTwoKeyFramesReportsBoth()
    {
        eval("o.onTransformFinished = function(n) { reports.push(n + '@' + this.x); };"
             "o.createTransformationL(param({translate: true, x: 40}), 1000, 10, 'LinearCurve');"
             "o.setTransformationPoint(param({translate: true, x: 70, time: 300}));"
             "o.setTransformationPoint(param({translate: true, x: 100, time: 600}));"
             "o.playTransformation()");
        // Jumps over the key frames at 300 and 600 ms. The first report still sees the object at x
        // 10; the second sees 70 + 30 / 2 = 85, the value for 800 ms.
        step(800);
        QCOMPARE(reports(), QStringLiteral("2@10,1@85"));
    }

    // Each action runs inside the object's own report. kept tells whether the old time line
    // survives the deletions, replaced whether a new transformation takes over, and removed
    // whether the object itself goes.
    void stoppingFromTheFirstReport_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("removed");
        QTest::newRow("drop") << "this.stopTransformation()" << false << false << false;
        // Releasing every affected property stops the run but keeps the transformation, unlike a
        // call without words, which drops it.
        QTest::newRow("release all") << "this.stopTransformation('translation rotation')" << true << false << false;
        QTest::newRow("replace") << "this.createTransformationL(param({translate: true, x: 0, y: 0}), 1000, 10,"
                                    " 'LinearCurve'); this.playTransformation()"
                                 << false << true << false;
        QTest::newRow("unload itself") << "unloadObject(this)" << false << false << true;
        QTest::newRow("unload ancestor") << "unloadObject(this.parent)" << false << false << true;
    }
    void stoppingFromTheFirstReport()
    {
        QFETCH(QString, action);
        QFETCH(bool, kept);
        QFETCH(bool, replaced);
        QFETCH(bool, removed);
        eval("var first = true;"
             "o.onTransformFinished = function(n) {"
             "  reports.push(n);"
             "  if (first) { first = false; " + action + "; }"
             "};"
             "o.createTransformationL(param({translate: true, x: 40}), 1000, 10, 'LinearCurve');"
             "o.setTransformationPoint(param({translate: true, x: 70, time: 300}));"
             "o.setTransformationPoint(param({translate: true, x: 100, time: 600}));"
             "o.playTransformation()");
        // Held apart from timeLine(), which may return another line or null once the action has
        // run. The old line is deleted later, so it can still be used until flushDeletions.
        const QPointer<QTimeLine> stopped = timeLine();
        step(400);
        QCOMPARE(reports(), QStringLiteral("2"));
        QCOMPARE(object->x(), 50);
        QCOMPARE(stopped->state(), QTimeLine::NotRunning);

        // The stopped one moves and reports nothing more.
        stopped->setCurrentTime(900);
        QCOMPARE(object->x(), 50);
        QCOMPARE(reports(), QStringLiteral("2"));

        if (replaced) {
            QCOMPARE(timeLine()->state(), QTimeLine::Running);
            step(500);
            // y had already reached 0 with the first key frame, so the replacement starts at (50,
            // 0) and is at (25, 0) halfway to the origin.
            QCOMPARE(object->item->pos(), QPointF(25, 0));
            step(1000);
            QCOMPARE(object->item->pos(), QPointF(0, 0));
            QCOMPARE(reports(), QStringLiteral("2,0"));
        }
        flushDeletions();
        QCOMPARE(bool(stopped), kept);
        QCOMPARE(bool(object), !removed);
        // One line remains in the registry if the old one was kept or a new one was made; dropping
        // or unloading must leave none.
        QCOMPARE(RenderEngineTestAccess::liveTimeLines(*engine).size(), kept || replaced ? 1 : 0);
    }

    // A key frame that halves the object at (10, 20), 40 x 20, re-anchors it
    // on the start (10, 20), the centre (30, 30) or the far edges (50, 40).
    // One that also moves it to (110, 70) does so after the position lock.
    void scaleAnchors_data()
    {
        // The rows treat fixedMode as bits: 1 anchors x and 2 anchors y, and with these 4 picks
        // the far edge and 8 the centre. Mode 5 keeps the right edge at 50, so the halved width of
        // 20 puts x at 30; mode 9 keeps the centre at 30, which puts x at 20.
        QTest::addColumn<int>("fixedMode");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<QPointF>("position");
        QTest::newRow("none") << 0 << false << QPointF(10, 20);
        QTest::newRow("left x") << 1 << false << QPointF(10, 20);
        QTest::newRow("right edge") << 5 << false << QPointF(30, 20);
        QTest::newRow("horizontal centre") << 9 << false << QPointF(20, 20);
        QTest::newRow("bottom edge") << 6 << false << QPointF(10, 30);
        QTest::newRow("both centres") << 11 << false << QPointF(20, 25);
        QTest::newRow("moving, both, start") << 3 << true << QPointF(10, 20);
        QTest::newRow("moving, both, centres") << 11 << true << QPointF(20, 25);
        QTest::newRow("moving, both, edges") << 7 << true << QPointF(30, 30);
        QTest::newRow("moving, x, start") << 1 << true << QPointF(10, 70);
        QTest::newRow("moving, x, centre") << 9 << true << QPointF(20, 70);
        QTest::newRow("moving, x, edge") << 5 << true << QPointF(30, 70);
        QTest::newRow("moving, y, start") << 2 << true << QPointF(110, 20);
        QTest::newRow("moving, y, centre") << 10 << true << QPointF(110, 25);
        QTest::newRow("moving, y, edge") << 6 << true << QPointF(110, 30);
        // 4 picks an edge but names no axis, so nothing is anchored and the move goes through in
        // full.
        QTest::newRow("moving, neither") << 4 << true << QPointF(110, 70);
    }
    void scaleAnchors()
    {
        QFETCH(int, fixedMode);
        QFETCH(bool, moving);
        eval(QString("o.createTransformationL(param({scale: true, xscale: 0.5, yscale: 0.5, fixedMode: %1%2}),"
                     " 1000, 10, 'LinearCurve'); o.playTransformation()")
                 .arg(fixedMode)
                 .arg(moving ? ", translate: true, x: 110, y: 70" : ""));
        // Goes to the end in a single step, where the scaled width must be 40 * 0.5 = 20.
        step(1000);
        QCOMPARE(object->xscale(), 0.5);
        QCOMPARE(object->swidth(), 20);
        QTEST(object->item->pos(), "position");
    }

    // Bit 1 holds x, else bit 2 holds y, while the other one moves.
    void fixedModeLocksThePosition_data()
    {
        // With both bits set only x is held and y still moves. In scaleAnchors the same mode 3
        // ends at (10, 20), because a scaling key frame anchors y as well.
        QTest::addColumn<int>("fixedMode");
        QTest::addColumn<QPointF>("halfway");
        QTest::addColumn<QPointF>("end");
        QTest::newRow("free") << 0 << QPointF(60, 45) << QPointF(110, 70);
        QTest::newRow("x held") << 1 << QPointF(10, 45) << QPointF(10, 70);
        QTest::newRow("y held") << 2 << QPointF(60, 20) << QPointF(110, 20);
        QTest::newRow("bit 1 wins") << 3 << QPointF(10, 45) << QPointF(10, 70);
        QTest::newRow("other bits") << 12 << QPointF(60, 45) << QPointF(110, 70);
    }
    void fixedModeLocksThePosition()
    {
        QFETCH(int, fixedMode);
        eval(QString("o.createTransformationL(param({translate: true, x: 110, y: 70, fixedMode: %1}),"
                     " 1000, 10, 'LinearCurve'); o.playTransformation()")
                 .arg(fixedMode));
        step(500);
        QTEST(object->item->pos(), "halfway");
        step(1000);
        QTEST(object->item->pos(), "end");
    }

    // The first segment anchors on the object's scaled size at creation, a
    // later one on its unscaled size at the key frame.
    void scaledObjectAnchorsItsSegments_data()
    {
        // Both rows use mode 7, the far edges on both axes, with an object that is already doubled
        // when its transformation is created.
        QTest::addColumn<QString>("keyFrames");
        QTest::addColumn<QPointF>("position");
        // Right and bottom edges 10 + 80 and 20 + 40; then 40 x 20 wide.
        QTest::newRow("first segment") << "o.createTransformationL(param({scale: true, fixedMode: 7}), 1000, 10,"
                                          " 'LinearCurve')"
                                       << QPointF(50, 40);
        // Edges 30 + 40 and 20 + 20 from the first key frame; then 20 x 10.
        QTest::newRow("later segment")
            << "o.createTransformationL(param({translate: true, x: 30, y: 20}), 1000, 10, 'LinearCurve');"
               "o.setTransformationPoint(param({scale: true, xscale: 0.5, yscale: 0.5, fixedMode: 7, time: 500}))"
            << QPointF(50, 30);
    }
    void scaledObjectAnchorsItsSegments()
    {
        QFETCH(QString, keyFrames);
        // The scale must be set before the key frames are created, since the first segment takes
        // the object's size at that moment.
        eval("o.xscale = 2; o.yscale = 2;" + keyFrames + "; o.playTransformation()");
        step(500);
        step(1000);
        QTEST(object->item->pos(), "position");
    }

    // Script reads the property back as 1 for any value like 3, yet the transformation receives
    // the full 3. Code that copies the mode through script would lose the upper bits.
    void fixedModeReadsBackAsAFlag()
    {
        QCOMPARE(eval("var p = param({fixedMode: 3}); p.fixedMode").toInt32(), 1);
        eval("o.createTransformationL(p, 1000, 10, 'LinearCurve')");
        QCOMPARE(linear()->endFrame->fixedMode, 3);
    }

    // Values are cut to whole numbers towards zero and not rounded: 10.7 becomes 10 where rounding
    // would give 11.
    void valuesAreAppliedWhole_data()
    {
        QTest::addColumn<QString>("props");
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<qreal>("hshear");
        QTest::addColumn<qreal>("vshear");
        QTest::newRow("angle 10.7") << "rotate: true, angle: 10.7" << 10.0 << 0.0 << 0.0;
        QTest::newRow("shear 0.4") << "shear: true, hshear: 0.4, vshear: 0.4" << 0.0 << 0.0 << 0.0;
        // The vertical shear goes first, into the value kept as horizontal.
        QTest::newRow("vshear first") << "shear: true, vshear: 2" << 0.0 << 2.0 << 0.0;
    }
    void valuesAreAppliedWhole()
    {
        QFETCH(QString, props);
        eval("o.createTransformationL(param({" + props + "}), 1000, 10, 'LinearCurve'); o.playTransformation()");
        step(1000);
        QTEST(object->angle(), "angle");
        QTEST(object->hshear(), "hshear");
        QTEST(object->vshear(), "vshear");
    }

    // Values far outside the int range come to rest at its ends, and a
    // value that is not a number at 0.
    void extremeKeyFramesStayWithinRange_data()
    {
        QTest::addColumn<QString>("props");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QPoint>("axis");
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<qreal>("hshear");
        const QPointF start(10, 20);
        // INT_MAX has no exact single precision form and becomes 2147483648. The limited angles
        // and shears are expected with that value, which is one more than INT_MAX.
        const qreal largest = qreal(float(INT_MAX));
        QTest::newRow("axis at the int maximum")
            << "rotate: true, angle: 90, axisX: 2147483647, axisY: 2147483647" << start << QPoint(INT_MAX, INT_MAX)
            << 90.0 << 0.0;
        QTest::newRow("axis at the int minimum")
            << "rotate: true, angle: 90, axisX: -2147483648, axisY: -2147483648" << start
            << QPoint(INT_MIN, INT_MIN) << 90.0 << 0.0;
        // A shear or a scale uses its axis without storing it as the object's rotation axis, so
        // the expected axis stays (0, 0) in this row and the next.
        QTest::newRow("shear about extreme axis")
            << "shear: true, vshear: 2, axisX: -2147483648, axisY: 2147483647" << start << QPoint() << 0.0 << 2.0;
        QTest::newRow("scale about extreme axis")
            << "scale: true, xscale: 0.5, axisX: 2147483647, axisY: -2147483648" << start << QPoint() << 0.0
            << 0.0;
        QTest::newRow("position at the int limits")
            << "translate: true, x: 2147483647, y: -2147483648" << QPointF(INT_MAX, INT_MIN) << QPoint() << 0.0
            << 0.0;
        QTest::newRow("angle beyond the int range") << "rotate: true, angle: 1e10" << start << QPoint() << largest
                                                    << 0.0;
        QTest::newRow("angle not a number") << "rotate: true, angle: NaN" << start << QPoint() << 0.0 << 0.0;
        QTest::newRow("shear beyond the int range")
            << "shear: true, vshear: -1e10, hshear: 1e10" << start << QPoint() << 0.0 << -largest;
        // The far edges are held while the size grows out of all bounds, so the start corner is
        // pushed towards minus infinity and rests at INT_MIN on both axes.
        QTest::newRow("anchored scale beyond the int range")
            << "scale: true, xscale: 1e30, yscale: 1e30, fixedMode: 7" << QPointF(INT_MIN, INT_MIN) << QPoint()
            << 0.0 << 0.0;
    }
    void extremeKeyFramesStayWithinRange()
    {
        QFETCH(QString, props);
        eval("o.createTransformationL(param({" + props + "}), 1000, 10, 'LinearCurve'); o.playTransformation()");
        step(500);
        step(1000);
        QTEST(object->item->pos(), "position");
        QTEST(object->getRotationAxis(), "axis");
        QTEST(object->angle(), "angle");
        QTEST(object->hshear(), "hshear");
        // The position the object reports must agree with its item's, even at the limits.
        QCOMPARE(QPointF(object->x(), object->y()), object->item->pos());
    }

    // Frame counts beyond the int range, and key frames timed outside the
    // time line. A key frame on frame 0 is passed before it is reached, and
    // one on the end frame is never passed.
    void extremeTimeLinesStayWithinRange_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("endFrame");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<qreal>("angle");
        QTest::addColumn<QString>("reports");
        // The time equals the duration, which puts the first key frame on the end frame. It is
        // reached but not passed: the move completes, the rotation does not begin and the final
        // report still counts one ahead.
        QTest::newRow("largest") << INT_MAX << INT_MAX << INT_MAX << INT_MAX << QPointF(110, 70) << 0.0 << "1";
        QTest::newRow("twice the largest") << 2000 << INT_MAX << 1000 << INT_MAX << QPointF(110, 70) << 90.0
                                           << "1,0";
        // The product of two negative numbers is positive and too large, so the end frame is
        // INT_MAX. The first key frame falls on frame 0 and is passed at once, which leaves the
        // object at (10, 20).
        QTest::newRow("smallest") << INT_MIN << INT_MIN << INT_MIN << INT_MAX << QPointF(10, 20) << 90.0 << "1,0";
        QTest::newRow("negative frames") << 1000 << INT_MIN << INT_MAX << INT_MIN << QPointF(10, 20) << 90.0
                                         << "1,0";
    }
    void extremeTimeLinesStayWithinRange()
    {
        QFETCH(int, duration);
        QFETCH(int, fps);
        QFETCH(int, time);
        eval(QString("o.createTransformationL(param({translate: true, x: 110, y: 70}), %1, %2, 'LinearCurve');"
                     "o.setTransformationPoint(param({rotate: true, angle: 90, time: %3}));"
                     "o.playTransformation()")
                 .arg(duration).arg(fps).arg(time));
        QTEST(timeLine()->endFrame(), "endFrame");
        // Asks the time line for its duration instead of using the row's, because QTimeLine
        // refuses a duration that is not positive and keeps the one it had.
        step(timeLine()->duration() / 2);
        step(timeLine()->duration());
        QTEST(object->item->pos(), "position");
        QTEST(object->angle(), "angle");
        QTEST(reports(), "reports");
    }

    // The axis is in item coordinates. The point (20, 10) of an item at (10, 20) lies at (30, 30)
    // in the parent and must still lie there after the quarter turn.
    void keyFrameAxisTurnsAboutIt()
    {
        eval("o.createTransformationL(param({rotate: true, angle: 90, axisX: 20, axisY: 10}), 1000, 10,"
             " 'LinearCurve'); o.playTransformation()");
        step(1000);
        QCOMPARE(object->getRotationAxis(), QPoint(20, 10));
        QCOMPARE(object->item->mapToParent(QPointF(20, 10)), QPointF(30, 30));
    }

    // The flags add up: translation is 3, scaling 12 and rotation 16, so all three give 31, and
    // releasing translation from 19 leaves 16. Words must match in letter case, and a number is
    // not read as flags. With nothing left the time line stops.
    void releasingWords_data()
    {
        QTest::addColumn<QString>("props");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("affected");
        QTest::addColumn<bool>("running");
        QTest::newRow("translation") << "translate: true, x: 110, rotate: true, angle: 90" << "'translation'" << 16
                                     << true;
        QTest::newRow("rotation only") << "rotate: true, angle: 90" << "'rotation'" << 0 << false;
        QTest::newRow("rotation and scaling") << "translate: true, rotate: true, scale: true"
                                              << "'rotation|scaling'" << 3 << true;
        QTest::newRow("number") << "translate: true, rotate: true, scale: true" << "3" << 31 << true;
        QTest::newRow("no word") << "translate: true, rotate: true" << "'Rotation'" << 19 << true;
    }
    void releasingWords()
    {
        QFETCH(QString, props);
        QFETCH(QString, words);
        QFETCH(bool, running);
        eval("o.createTransformationL(param({" + props + "}), 1000, 10, 'LinearCurve'); o.playTransformation()");
        step(500);
        eval("o.stopTransformation(" + words + ")");
        QTEST(int(object->transform()->getAffected()), "affected");
        QCOMPARE(timeLine()->state() == QTimeLine::Running, running);
    }

    // Releasing one property of a running transformation leaves x at 60 for good, while the angle
    // goes on to 90. The release itself reports nothing; the end still reports once.
    void releasedTranslationFreezesWhileTheAngleGoesOn()
    {
        eval("o.createTransformationL(param({translate: true, x: 110, rotate: true, angle: 90}), 1000, 10,"
             " 'LinearCurve'); o.playTransformation()");
        step(500);
        QCOMPARE(object->x(), 60);
        eval("o.stopTransformation('translation')");
        step(700);
        QCOMPARE(object->x(), 60);
        QCOMPARE(reports(), QString());
        step(1000);
        QCOMPARE(object->x(), 60);
        QCOMPARE(object->angle(), 90.0);
        QCOMPARE(reports(), QStringLiteral("0"));
    }

    void releasedRotationStopsWithoutReport()
    {
        eval("o.createTransformationL(param({rotate: true, angle: 90}), 1000, 10, 'LinearCurve');"
             "o.playTransformation()");
        step(500);
        eval("o.stopTransformation('rotation')");
        QCOMPARE(timeLine()->state(), QTimeLine::NotRunning);
        // Sets the time although the line has stopped, to show that it no longer drives the
        // object: the angle stays at 90 / 2 = 45.
        timeLine()->setCurrentTime(1000);
        QCOMPARE(object->angle(), 45.0);
        QCOMPARE(reports(), QString());
    }

    // Two transformations share one time line that belongs to other. Playing the synchronised one
    // must not start it; only the owner does, and both objects then move in step.
    void synchronisedObjectFollowsTheOthersTimeLine()
    {
        other->setPos(0, 0);
        eval("other.createTransformationL(param({translate: true, x: 100}), 1000, 10, 'LinearCurve');"
             "o.createTransformationLSynch(param({translate: true, y: 120}), other);"
             "o.playTransformation()");
        QTimeLine *shared = qobject_cast<LinearTransformation *>(other->transform())->timeLine;
        QCOMPARE(linear()->timeLine.data(), shared);
        QCOMPARE(shared->state(), QTimeLine::NotRunning);

        eval("other.playTransformation()");
        shared->setCurrentTime(500);
        QCOMPARE(other->x(), 50);
        // The parameter gives no x, which therefore runs to 0: halfway, x is 5 and y is 20 + 100 /
        // 2 = 70.
        QCOMPARE(object->item->pos(), QPointF(5, 70));
        shared->setCurrentTime(1000);
        QCOMPARE(object->item->pos(), QPointF(0, 120));
        QCOMPARE(reports(), QStringLiteral("0"));
    }

    void droppedSynchronisedOneLeavesTheSharedTimeLine()
    {
        eval("other.createTransformationL(param({translate: true, x: 100}), 1000, 10, 'LinearCurve');"
             "o.createTransformationLSynch(param({translate: true, y: 120}), other);"
             "other.playTransformation()");
        // Taken through the synchronised object while it still has its transformation; after the
        // stop below timeLine() would return null.
        QTimeLine *shared = timeLine();
        shared->setCurrentTime(500);
        QCOMPARE(object->item->pos(), QPointF(5, 70));
        eval("o.stopTransformation()");
        shared->setCurrentTime(1000);
        // The owner goes on to its end, while the object that left stays where it was and reports
        // nothing.
        QCOMPARE(other->x(), 100);
        QCOMPARE(object->item->pos(), QPointF(5, 70));
        QCOMPARE(reports(), QString());
    }

    void synchronisedObjectStaysInertOnceTheOwnerIsReplaced()
    {
        eval("other.createTransformationL(param({translate: true, x: 100}), 1000, 10, 'LinearCurve');"
             "o.createTransformationLSynch(param({translate: true, y: 120}), other);"
             "other.createTransformationL(param({translate: true, x: 50}), 1000, 10, 'LinearCurve');"
             "other.playTransformation()");
        // The replaced owner's time line is deleted only here, and with that the synchronised
        // transformation's pointer to it becomes null.
        flushDeletions();
        QVERIFY(!linear()->timeLine);
        // Without a time line, play, pause and a new key frame must all do nothing.
        eval("o.playTransformation(); o.pauseTransformation();"
             "o.setTransformationPoint(param({translate: true, y: 0, time: 500})); o.playTransformation()");
        QVERIFY(linear()->queue.isEmpty());
        qobject_cast<LinearTransformation *>(other->transform())->timeLine->setCurrentTime(1000);
        QCOMPARE(other->x(), 50);
        QCOMPARE(object->item->pos(), QPointF(10, 20));
        QCOMPARE(reports(), QString());
    }

    // Synchronising is refused, and the current transformation kept, both with the object itself
    // and with one that has no transformation to follow.
    void synchronisingWithItselfKeepsItsOwn()
    {
        eval("o.createTransformationL(param({translate: true, x: 100}), 1000, 10, 'LinearCurve')");
        KlObjectTransformation *own = object->transform();
        eval("o.createTransformationLSynch(param({translate: true, y: 120}), o)");
        QCOMPARE(object->transform(), own);
        eval("o.createTransformationLSynch(param({translate: true, y: 120}), other)");
        QCOMPARE(object->transform(), own);
    }

    // A pause keeps the time at 400 ms and play resumes from there. After the end, play goes back
    // to time 0 and puts the object at its starting x of 10 at once.
    void pauseGoesOnAndPlayAfterTheEndStartsOver()
    {
        eval("o.createTransformationL(param({translate: true, x: 110}), 1000, 10, 'LinearCurve');"
             "o.playTransformation()");
        step(400);
        eval("o.pauseTransformation()");
        QCOMPARE(timeLine()->state(), QTimeLine::Paused);
        eval("o.playTransformation()");
        QCOMPARE(timeLine()->state(), QTimeLine::Running);
        QCOMPARE(timeLine()->currentTime(), 400);
        QCOMPARE(object->x(), 50);
        step(1000);
        QCOMPARE(timeLine()->state(), QTimeLine::NotRunning);
        QCOMPARE(object->x(), 110);
        eval("o.playTransformation()");
        QCOMPARE(timeLine()->state(), QTimeLine::Running);
        QCOMPARE(timeLine()->currentTime(), 0);
        QCOMPARE(object->x(), 10);
        step(500);
        QCOMPARE(object->x(), 60);
    }

    // A time line of no frames puts both key frames on frame 0.
    void segmentOnOneFrameAppliesTheEndKeyFrame()
    {
        // Zero frames per second makes start and end the same frame, so there is no distance to
        // interpolate over and the end values have to be applied directly.
        eval("o.createTransformationL(param({translate: true, x: 110, y: 70, rotate: true, angle: 30}), 1000, 0,"
             " 'LinearCurve'); o.playTransformation()");
        QCOMPARE(timeLine()->endFrame(), 0);
        // Called by hand, because a time line that stays on frame 0 has no change of frame to
        // announce.
        linear()->frameChanged(0);
        QCOMPARE(object->item->pos(), QPointF(110, 70));
        QCOMPARE(object->angle(), 30.0);
    }

    // Unloading the parent stops the child's run immediately, while object and time line are
    // deleted later. That is why the line can still be set to 1000 here, and the object must not
    // follow.
    void unloadingDuringTheRunEndsIt()
    {
        eval("o.createTransformationL(param({translate: true, x: 110}), 1000, 10, 'LinearCurve');"
             "o.playTransformation()");
        const QPointer<QTimeLine> line = timeLine();
        step(500);
        eval("unloadObject(group)");
        QCOMPARE(line->state(), QTimeLine::NotRunning);
        line->setCurrentTime(1000);
        QCOMPARE(object->x(), 60);
        QCOMPARE(reports(), QString());
        flushDeletions();
        QVERIFY(!object && !line);
        QVERIFY(RenderEngineTestAccess::liveTimeLines(*engine).isEmpty());
    }

    // A child's "onUnload" runs after its parent's transformation was stopped.
    void transformationStartedDuringRemovalIsDropped()
    {
        eval("o.onUnload = function() {"
             "  this.parent.createTransformationL(param({translate: true, x: 50}), 1000, 10, 'LinearCurve');"
             "  this.parent.playTransformation();"
             "};"
             "unloadObject(group)");
        // An object marked for deletion accepts no new transformation, whether linear or by
        // velocity. Otherwise the one started in onUnload would leave a time line behind.
        QVERIFY(group->markedForDeletion());
        QVERIFY(!group->transform());
        eval("o.createTransformation('x', true, 100, 0, 0)");
        QVERIFY(!object->transform());
        flushDeletions();
        QVERIFY(!group && !object);
        QVERIFY(RenderEngineTestAccess::liveTimeLines(*engine).isEmpty());
    }

    // Covers a running transformation and one that was never played: unloading the engine must
    // release the time lines of both. The engine object itself remains for cleanup to delete.
    void engineUnloadGivesBackEveryTimeLine()
    {
        eval("o.createTransformationL(param({translate: true, x: 110}), 1000, 10, 'LinearCurve');"
             "other.createTransformationL(param({translate: true, x: 110}), 1000, 10, 'LinearCurve');"
             "o.playTransformation()");
        const QPointer<QTimeLine> line = timeLine();
        engine->Unload();
        flushDeletions();
        QVERIFY(!object && !other && !line);
        QVERIFY(RenderEngineTestAccess::liveTimeLines(*engine).isEmpty());
    }

    // Key frames passed and the end repaint at once; with repaint-each-frame
    // every frame does.
    void repaintsAtOnceInTheView()
    {
        QGraphicsView view(&engine->scene);
        view.resize(240, 240);
        view.show();
        // Lets the first paints of the new window happen before the counter is installed, so they
        // are not counted.
        QCoreApplication::processEvents();
        EventCounter paints(QEvent::Paint);
        view.viewport()->installEventFilter(&paints);
        eval("o.createTransformationL(param({translate: true, x: 40}), 1000, 10, 'LinearCurve');"
             "o.setTransformationPoint(param({translate: true, x: 70, time: 500}));"
             "o.playTransformation()");
        step(200);
        // An ordinary frame only schedules an update, and no events are processed here, so nothing
        // has been painted yet. The key frame at 500 ms, passed in the next step, paints before
        // step() returns.
        QCOMPARE(paints.count, 0);
        step(600);
        QVERIFY(paints.count > 0);
        paints.count = 0;
        linear()->repaintEachFrame = true;
        step(700);
        QVERIFY(paints.count > 0);
        paints.count = 0;
        linear()->repaintEachFrame = false;
        step(1000);
        QVERIFY(paints.count > 0);
        QCOMPARE(object->x(), 70);
    }

    // Scripts can call the report slot themselves, with anything.
    void scriptCalledReportCountsOnlyALinearOne_data()
    {
        // The second argument is null in each row, so the report gives 0, even in the row where a
        // linear transformation has a key frame waiting.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("call");
        QTest::newRow("no transformation") << "" << "o.tFinished(o, null)";
        QTest::newRow("no object") << "" << "o.tFinished(null, null)";
        QTest::newRow("null transformation")
            << "o.createTransformationL(param({translate: true}), 1000, 10, 'LinearCurve');"
               "o.setTransformationPoint(param({translate: true, time: 500}))"
            << "o.tFinished(o, null)";
        QTest::newRow("velocity transformation")
            << "o.createTransformation('x', true, 100, 0, 0)" << "o.tFinished(o, null)";
    }
    void scriptCalledReportCountsOnlyALinearOne()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, call);
        eval(setUp);
        eval(call);
        QCOMPARE(reports(), QStringLiteral("0"));
    }

    void transformationOutlivingItsEngineIsHarmless()
    {
        eval("o.createTransformationL(param({translate: true, x: 110}), 1000, 10, 'LinearCurve')");
        QPointer<LinearTransformation> kept = linear();
        // Detached first, so that deleting the object does not take the transformation with it.
        object->transformation = nullptr;
        delete object;
        delete group;
        delete other;
        delete engine;
        // The old engine is gone, and cleanup deletes whatever this member points to, so it needs
        // a new one.
        engine = newTestEngine();
        QVERIFY(kept && !kept->target);
        // With neither target nor engine left, these calls have nothing to act on and must simply
        // return.
        kept->play();
        kept->frameChanged(5);
        delete kept;
    }

private:
    QScriptValue eval(const QString &script) { return evaluateLogged(*engine, script); }
    // An empty array joins to an empty string, which compares equal to the QString() that tests
    // expect for no reports.
    QString reports() { return eval("reports.join(',')").toString(); }
    // Null if the object is gone, has no transformation or has one of another kind, such as a
    // velocity transformation.
    LinearTransformation *linear()
    {
        return object ? qobject_cast<LinearTransformation *>(object->transform()) : nullptr;
    }
    QTimeLine *timeLine() { return linear() ? linear()->timeLine.data() : nullptr; }
    // Needs a current linear transformation with a live time line. The frame change is delivered
    // during the call, so values and reports can be checked right after it.
    void step(int ms) { timeLine()->setCurrentTime(ms); }
    // Twice: a deleted transformation hands its time line to deleteLater.
    static void flushDeletions()
    {
        // No event loop runs between the statements of a test, so deferred deletions have to be
        // sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RenderEngine *engine = nullptr;
    // Guarded pointers, as scripts can unload these objects: tests read them as null afterwards,
    // and cleanup relies on that.
    QPointer<RectObject> group;
    QPointer<RectObject> object;
    QPointer<RectObject> other;
};

QTEST_MAIN(tst_LinearTransformation)
#include "tst_lineartransformation.moc"
