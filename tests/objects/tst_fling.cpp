/*
 * Tests what happens when a kinetic drag is let go: whether a velocity transformation takes over
 * the object, with which parameters, and where the object comes to rest. Each case loads a
 * one-object file, drags the pad with synthetic mouse input on a test clock, and releases it after
 * a chosen time. The checks then read the transformation attached to the pad, or send it timer
 * events by hand until it stops.
 */
#include "DragFixture.h"

#include <TestClock.h>
#include <VelocityTransformation.h>

#include <QTimerEvent>

#include <climits>

namespace {

// A 50x50 object at (100, 100) that drags itself kinetically.
QByteArray flingFile(const QString &attributes)
{
    // `%1` takes extra attributes for the Group tag, so a row can set drag type, bounds or
    // velocity cap. The script logs the position at the end of the drag, which the tests compare
    // as text such as "end 100,220".
    return QStringLiteral(R"X(<Root><Group Id="pad" X="100" Y="100" Size="50;50" DragTarget="self" KineticDrag="true" %1>
        <Script Function="onDragEnd(e)">log.push("end " + this.x + "," + this.y);</Script></Group></Root>)X")
        .arg(attributes)
        .toUtf8();
}

} // namespace

class tst_Fling : public QObject, private DragFixture
{
    Q_OBJECT

private:
    KlObject *pad = nullptr;
    bool flingRanAtDragged = false;

    // Drags the pad from (120, 120) by `by`, taking `ms` on the test clock.
    void flick(const QString &attributes, QPointF by, DWORD ms)
    {
        QVERIFY(load("w", flingFile(attributes)));
        pad = find("w.pad");
        // Samples the state inside the `dragged` signal itself, because checking after the release
        // could not tell whether the timer was started before or after the signal. A timerId of -1
        // counts as stopped.
        connect(pad, &KlObject::dragged, this, [this] {
            auto *fling = qobject_cast<VelocityTransformation *>(pad->transform());
            flingRanAtDragged = fling && fling->timerId != -1;
        });
        TestClock::advance(0);
        const QPointF from(120, 120);
        press(from);
        // A first step of +6 on each axis that `by` uses comes before the full distance. For by =
        // (-60, 0) the pointer's x goes 120, 126, 60. The whole of `ms` passes after the last
        // move, just before the release.
        move(from + QPointF(by.x() ? 6 : 0, by.y() ? 6 : 0));
        move(from + by);
        TestClock::advance(ms);
        release(from + by);
    }
    VelocityTransformation *fling() { return qobject_cast<VelocityTransformation *>(pad->transform()); }
    // Ticks the fling to its end; the number of ticks it took.
    int runToEnd()
    {
        int ticks = 0;
        // Timer events are sent directly, so no event loop or real time is needed. The QPointer
        // ends the loop if a tick deletes the transformation, and the limit of 1000 ticks keeps a
        // fling that never stops from hanging the test.
        for (const QPointer<VelocityTransformation> v = fling(); v && v->timerId != -1 && ticks < 1000; ++ticks) {
            QTimerEvent tick(v->timerId);
            QCoreApplication::sendEvent(v, &tick);
        }
        return ticks;
    }

private slots:
    void init()
    {
        start();
        flingRanAtDragged = false;
    }
    void cleanup()
    {
        stop();
        TestClock::release();
    }

    void flingTable_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("affected");
        QTest::addColumn<bool>("growing");
        QTest::addColumn<double>("endValue");
        QTest::addColumn<bool>("ignoreEndValue");
        QTest::addColumn<int>("startVelocity");

        const int y = KlObjectTransformation::Y;
        const int x = KlObjectTransformation::X;
        // The expected start velocities fit distance * 50 / ms, cut to the cap: 120 * 50 / 100 =
        // 60 becomes 40, but stays 60 under a cap of 100, and 120 over 599 ms gives 10. With no
        // elapsed time the cap itself is expected.
        QTest::newRow("120 in 100 ms, capped at 40") << "DragType=\"Y\"" << QPointF(0, 120) << 100 << y << true << 0.0
                                                     << true << 40;
        QTest::newRow("a higher cap") << "DragType=\"Y\" MaxKineticVelocity=\"100\"" << QPointF(0, 120) << 100 << y
                                      << true << 0.0 << true << 60;
        QTest::newRow("slow, 599 ms") << "DragType=\"Y\"" << QPointF(0, 120) << 599 << y << true << 0.0 << true << 10;
        QTest::newRow("no time at all") << "DragType=\"Y\"" << QPointF(0, -20) << 0 << y << false << 0.0 << true
                                        << 40;
        QTest::newRow("keep in, right") << "DragType=\"X\" DragBounds=\"10;20;300;400\"" << QPointF(30, 0) << 100 << x
                                        << true << 300.0 << false << 15;
        QTest::newRow("keep in, left") << "DragType=\"X\" DragBounds=\"10;20;300;400\"" << QPointF(-30, 0) << 100
                                       << x << false << 10.0 << false << 15;
        QTest::newRow("keep in, down") << "DragType=\"Y\" DragBounds=\"10;20;300;400\"" << QPointF(0, 30) << 100 << y
                                       << true << 400.0 << false << 15;
        // Not keeping in pins a pointer to the far edge: the object jumps right.
        QTest::newRow("keep out, growing")
            << "DragType=\"X\" DragBoundingMode=\"KeepOut\" DragBounds=\"10;20;300;400\"" << QPointF(30, 0) << 100
            << x << true << 10.0 << false << 40;
        // An object larger than its bounds, held so that it covers them.
        QTest::newRow("keep out, shrinking along x")
            << "DragType=\"X\" Size=\"400;500\" DragBoundingMode=\"KeepOut|ApplyToObject\" DragBounds=\"10;20;300;400\""
            << QPointF(-30, 0) << 100 << x << false << -90.0 << false << 40;
        // The end value is the near edge plus the bounds' extent less the object's size: 20 + 400
        // - 500 = -80 here, and 10 + 300 - 400 = -90 in the row before.
        QTest::newRow("keep out, shrinking along y")
            << "DragType=\"Y\" Size=\"400;500\" DragBoundingMode=\"KeepOut|ApplyToObject\" DragBounds=\"10;20;300;400\""
            << QPointF(0, -30) << 100 << y << false << -80.0 << false << 40;
    }
    void flingTable()
    {
        QFETCH(QString, attributes);
        QFETCH(QPointF, by);
        QFETCH(int, ms);
        QFETCH(int, affected);
        QFETCH(bool, growing);
        QFETCH(double, endValue);
        QFETCH(bool, ignoreEndValue);
        QFETCH(int, startVelocity);

        flick(attributes, by, DWORD(ms));
        VelocityTransformation *v = fling();
        QVERIFY(v);
        QCOMPARE(int(v->getAffected()), affected);
        QCOMPARE(v->direction, growing);
        QCOMPARE(double(v->endValue), endValue);
        QCOMPARE(v->ignoreEndValue, ignoreEndValue);
        QCOMPARE(v->startVelocity, startVelocity);
        QVERIFY(v->stopOnZeroVelocity);
        QCOMPARE(v->decel, 2.0f);
        QCOMPARE(v->accel, 0.0f);
        QCOMPARE(v->minVelocity, 0);
        QCOMPARE(v->maxVelocity, INT_MAX);
        // "onDragEnd" and `dragged` come with the fling already running.
        QVERIFY(flingRanAtDragged);
        QCOMPARE(log().size(), 1);
        QVERIFY(!grabber());
        QCOMPARE(events(pad)->dragState, 0);
    }

    void noFling_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("ms");
        QTest::newRow("600 ms") << "DragType=\"Y\"" << 600;
        QTest::newRow("type All keeps no start time") << "" << 100;
    }
    void noFling()
    {
        QFETCH(QString, attributes);
        QFETCH(int, ms);
        flick(attributes, QPointF(0, 120), DWORD(ms));
        QVERIFY(!pad->transform());
        QCOMPARE(log(), QStringList{"end 100,220"});
        QVERIFY(!grabber());
    }

    void keepInFlingEndsOnTheEdge_data()
    {
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<int>("edge");
        QTest::newRow("right") << QPointF(30, 0) << 300;
        QTest::newRow("left") << QPointF(-30, 0) << 10;
    }
    void keepInFlingEndsOnTheEdge()
    {
        QFETCH(QPointF, by);
        QFETCH(int, edge);
        // 30 in 10 ms is far above what the cap of 100 lets through, so the fling has speed enough
        // to reach the edge; the drag alone leaves the pad at 130 or 70.
        flick("DragType=\"X\" DragBounds=\"10;20;300;400\" MaxKineticVelocity=\"100\"", by, 10);
        QVERIFY(fling());
        QVERIFY(runToEnd() >= 1);
        QCOMPARE(pad->x(), edge);
    }

    void withoutBoundsTheEndValueIsIgnored()
    {
        flick("DragType=\"X\"", QPointF(-60, 0), 100);
        QVERIFY(fling());
        runToEnd();
        // 60 in 100 ms starts at 30; past 0 until the velocity has run
        // down, braking from the first step: 28 + 26 + ... + 2.
        QCOMPARE(pad->x(), 40 - 210);
    }

    void elasticOrViewAreaPlaysTheObjectsTransformation_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("elastic") << "Elastic";
        QTest::newRow("view area") << "ViewArea";
    }
    void elasticOrViewAreaPlaysTheObjectsTransformation()
    {
        QFETCH(QString, mode);
        QVERIFY(load("w", flingFile("DragType=\"Y\"")));
        pad = find("w.pad");
        pad->dragBoundingMode = mode == QLatin1String("Elastic") ? KlObject::Elastic : KlObject::ViewArea;
        // A turn, which the drag leaves alone, created stopped.
        pad->createTransformation(QStringLiteral("angle"), true, 90, 5, 0);
        QPointer<KlObjectTransformation> turn = pad->transform();
        QVERIFY(turn);
        TestClock::advance(0);
        press(QPointF(120, 120));
        move(QPointF(120, 126));
        move(QPointF(120, 240));
        TestClock::advance(100);
        release(QPointF(120, 240));
        // The release must start the transformation the pad already has instead of replacing it
        // with a fling.
        QCOMPARE(pad->transform(), turn.data());
        QVERIFY(qobject_cast<VelocityTransformation *>(turn.data())->timerId != -1);
        // Neither mode keeps the pointer in: it is pinned to the bottom edge.
        QCOMPARE(log(), QStringList{"end 100,620"});
    }

    void flingStopsWithItsObject()
    {
        flick("DragType=\"Y\"", QPointF(0, 120), 100);
        QPointer<VelocityTransformation> v = fling();
        QVERIFY(v && v->timerId != -1);
        script("unloadObject(w);");
        checkTables();
        // Deletion may be deferred, so a surviving transformation only has to have its timer
        // stopped here; the QTRY below runs the event loop until it is gone.
        QVERIFY(!v || v->timerId == -1);
        QTRY_VERIFY(!v);
    }
};

QTEST_MAIN(tst_Fling)
#include "tst_fling.moc"
