/*
 * Checks, through script calls on a rectangle object, how a velocity-driven movement is set up,
 * advanced, finished, paused, stopped and torn down. A test evaluates a create call, usually
 * followed by playTransformation(), then lets ticks() send the timer events and compares the
 * values seen after them. Finish notifications collect in a script array that reports() joins into
 * one string. init() builds a new engine and object for each test and cleanup() destroys them, so
 * no movement carries over. One tick adds 70 to elapsed, and the time limits in the tests are
 * measured against that.
 */
#include "BoxJournalReader.h"
#include "RectObject.h"
#include "ScriptEval.h"

#include <VelocityTransformation.h>

#include <QPointer>
#include <QTimerEvent>
#include <QtTest>

#include <climits>

// Velocity transformations driven from script. Ticks are delivered by hand,
// as timer events with the transformation's own timer id, and counted.
class tst_VelocityTransformation : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Starts from an empty journal, because cleanup() fails the test if a box is left in it.
        BoxJournalReader::clear();
        engine = newTestEngine();
        object = newBoundRect(*engine, "o", QRectF(0, 0, 40, 20));
        // The handler reads x at the moment it is called, so an entry such as 0@90 holds both the
        // argument and where the object stood when the finish was announced.
        eval("var reports = [];"
             "o.onTransformFinished = function(n) { reports.push(n + '@' + this.x); };");
    }
    void cleanup()
    {
        // The QPointer is already null here when a test has unloaded the object and flushed its
        // deletion.
        if (object)
            object->stopTransformation();
        // Pending deletions go first: if the object itself was queued, the QPointer turns null and
        // the delete below does nothing.
        flushDeletions();
        delete object;
        delete engine;
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void movesByItsVelocityAndEndsAtTheEndValue()
    {
        // The connected function adds its own entry, so the expected string also fixes the order:
        // the object's handler first, then the signal.
        eval("o.transformFinished.connect(function(obj, t) { reports.push(t.typeName()); });"
             "o.createTransformation('x', true, 100, 0, 0, false, false, 30); o.playTransformation()");
        QCOMPARE(ticks(3), QStringLiteral("30,60,90"));
        QCOMPARE(reports(), QString());
        // A fourth full step would give 120, so it is cut to the end value 100. The report below
        // still says 90: the finish is announced before the final value is written.
        QCOMPARE(ticks(1), QStringLiteral("100"));
        QCOMPARE(reports(), QStringLiteral("0@90,VelocityTransformation"));
        QVERIFY(velocity()->stopped);
        QCOMPARE(velocity()->timerId, -1);
        // With the timer id back at -1, ticks() delivers nothing and returns an empty string, and
        // the finish is not reported twice.
        QCOMPARE(ticks(1), QString());
        QCOMPARE(reports(), QStringLiteral("0@90,VelocityTransformation"));
    }

    void scriptArgumentsBecomeTheMovement_data()
    {
        // Row values must match these column types exactly, hence the f suffixes: QtTest does not
        // convert a double for a float column.
        QTest::addColumn<QString>("call");
        QTest::addColumn<float>("endValue");
        QTest::addColumn<float>("accel");
        QTest::addColumn<float>("accelEndTime");
        QTest::addColumn<float>("decel");
        QTest::addColumn<float>("decelStartTime");
        QTest::addColumn<int>("minVelocity");
        QTest::addColumn<int>("maxVelocity");
        // A positive fourth argument becomes accel, the fifth its end time, and the floor is 0.
        // For x the fractions are dropped: 100.7 gives 100 and 2.5 gives 2. The unused braking
        // start is INT_MAX, which as a float is 2147483648.
        QTest::newRow("accelerating x")
            << "createTransformation('x', true, 100.7, 2.5, 300)" << 100.0f << 2.0f << 300.0f << 0.0f
            << 2147483648.0f << 0 << INT_MAX;
        // Scales keep their fractions, unlike x in the row above.
        QTest::newRow("accelerating xscale")
            << "createTransformation('xscale', true, 100.7, 2.5, 300)" << 100.7f << 2.5f << 300.0f
            << 0.0f << 2147483648.0f << 0 << INT_MAX;
        // A negative fourth argument is stored as a positive decel and the fifth becomes its start
        // time. The floor then opens to -INT_MAX instead of 0.
        QTest::newRow("braking x")
            << "createTransformation('x', true, 100.7, -2.5, 300)" << 100.0f << 0.0f << 0.0f << 2.0f << 300.0f
            << -INT_MAX << INT_MAX;
        // The last argument is the floor while braking, but the cap while accelerating, as the
        // next row shows with 12.
        QTest::newRow("braking to a floor")
            << "createTransformation('angle', true, 90, -3, 140, false, false, 20, 5)" << 90.0f << 0.0f
            << 0.0f << 3.0f << 140.0f << 5 << INT_MAX;
        QTest::newRow("capped")
            << "createTransformation('y', false, -50, 4, 700, false, false, 0, 12)" << -50.0f << 4.0f << 700.0f
            << 0.0f << 2147483648.0f << 0 << 12;
        QTest::newRow("full form")
            << "createTransformationEx('yscale', true, 2, 0.5, 100, 0.25, 400, true, true, 3, 1, 9)" << 2.0f
            << 0.5f << 100.0f << 0.25f << 400.0f << 1 << 9;
    }
    void scriptArgumentsBecomeTheMovement()
    {
        QFETCH(QString, call);
        eval("o." + call);
        VelocityTransformation *v = velocity();
        QVERIFY(v);
        QTEST(v->endValue, "endValue");
        QTEST(v->accel, "accel");
        QTEST(v->accelEndTime, "accelEndTime");
        QTEST(v->decel, "decel");
        QTEST(v->decelStartTime, "decelStartTime");
        QTEST(v->minVelocity, "minVelocity");
        QTEST(v->maxVelocity, "maxVelocity");
        QVERIFY(v->target == object);
        // Creating only stores the movement; the timer starts with playTransformation().
        QCOMPARE(v->timerId, -1);
    }

    // The shorter forms fill in: no ignoring of the end value, no stop on
    // the floor, start velocity 0, and no floor or cap.
    void shorterFormsFillInTheDefaults_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("ignoreEndValue");
        QTest::addColumn<bool>("stopOnZeroVelocity");
        QTest::addColumn<int>("startVelocity");
        QTest::addColumn<int>("minVelocity");
        QTest::addColumn<int>("maxVelocity");
        const QString ex = QStringLiteral("createTransformationEx('x', true, 100, 1, 200, 2, 300");
        QTest::newRow("ex to decelStartTime") << ex + ")" << false << false << 0 << -INT_MAX << INT_MAX;
        QTest::newRow("ex to ignoreEndValue") << ex + ", true)" << true << false << 0 << -INT_MAX << INT_MAX;
        QTest::newRow("ex to stopOnZeroVelocity") << ex + ", true, true)" << true << true << 0 << -INT_MAX
                                                  << INT_MAX;
        QTest::newRow("ex to startVelocity") << ex + ", true, true, 7)" << true << true << 7 << -INT_MAX << INT_MAX;
        QTest::newRow("ex to minVelocity") << ex + ", true, true, 7, 3)" << true << true << 7 << 3 << INT_MAX;
        // With a positive acceleration this form fills in a floor of 0, where the Ex form leaves
        // -INT_MAX.
        const QString plain = QStringLiteral("createTransformation('x', true, 100, 1, 200");
        QTest::newRow("to ignoreEndValue") << plain + ", true)" << true << false << 0 << 0 << INT_MAX;
        QTest::newRow("to stopOnZeroVelocity") << plain + ", true, true)" << true << true << 0 << 0 << INT_MAX;
    }
    void shorterFormsFillInTheDefaults()
    {
        QFETCH(QString, call);
        eval("o." + call);
        VelocityTransformation *v = velocity();
        QVERIFY(v);
        QCOMPARE(v->accel, 1.0f);
        QCOMPARE(v->accelEndTime, 200.0f);
        QTEST(v->ignoreEndValue, "ignoreEndValue");
        QTEST(v->stopOnZeroVelocity, "stopOnZeroVelocity");
        QTEST(v->startVelocity, "startVelocity");
        QTEST(v->minVelocity, "minVelocity");
        QTEST(v->maxVelocity, "maxVelocity");
    }

    // Whole-number properties written beyond the int range come to rest at
    // its ends, and a value that is not a number at 0.
    void extremeMovementsStayWithinRange_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("reports");
        // Three steps of about 2.1e9 stay far below 1e12, so no finish is reported even though x
        // is already held at its maximum.
        QTest::newRow("x past the maximum")
            << "createTransformationEx('x', true, 1e12, 0, 0, 0, 0, false, false, 2147483647, 0, 2147483647)"
            << "2147483647,2147483647,2147483647" << "";
        QTest::newRow("y past the minimum")
            << "createTransformationEx('y', false, -1e12, 0, 0, 0, 0, false, false, 2147483647, 0, 2147483647)"
            << "-2147483648,-2147483648,-2147483648" << "";
        // The second step passes 3e9 at about 4.3e9 and ends the movement, so ticks(3) returns
        // only two values.
        QTest::newRow("end value past the maximum")
            << "createTransformationEx('x', true, 3e9, 0, 0, 0, 0, false, false, 2147483647, 0, 2147483647)"
            << "2147483647,2147483647" << "0@2147483647";
        QTest::newRow("velocity not a number")
            << "createTransformation('x', true, 100, NaN, 1000, false, false, 5)" << "0,0,0" << "";
    }
    void extremeMovementsStayWithinRange()
    {
        QFETCH(QString, call);
        eval("o." + call + "; o.playTransformation()");
        QTEST(ticks(3), "values");
        QTEST(reports(), "reports");
    }

    void acceleratesUntilItsEndTime()
    {
        eval("o.createTransformation('x', true, 100.7, 2.5, 300); o.playTransformation()");
        // The velocity grows by 2 while elapsed is within 300, that is at 70, 140, 210 and 280,
        // and then stays at 8: steps of 2, 4, 6, 8, 8, 8.
        QCOMPARE(ticks(6), QStringLiteral("2,6,12,20,28,36"));
        QCOMPARE(velocity()->velocity, 8.0f);
        QCOMPARE(velocity()->elapsed, 420);
    }

    void brakesFromItsStartTime()
    {
        eval("o.createTransformation('x', true, 1000, -2.5, 300, false, false, 10); o.playTransformation()");
        // Braking first applies on the fifth tick, when elapsed is 350: four steps of 10, then 8
        // and 6.
        QCOMPARE(ticks(6), QStringLiteral("10,20,30,40,48,54"));
    }

    // Without an end value only the velocity's floor ends the movement.
    void ignoringTheEndValueStopsAtTheFloor()
    {
        eval("o.createTransformationEx('x', true, 10, 0, 0, 5, 0, true, false, 20, 0, 30);"
             "o.playTransformation()");
        // Braking comes before each step: 20 drops to 15, 10 and 5, which carries x past the
        // ignored end value 10. The fourth tick brings the velocity to the floor 0 and finishes
        // without moving x.
        QCOMPARE(ticks(3), QStringLiteral("15,25,30"));
        QCOMPARE(reports(), QString());
        QCOMPARE(ticks(1), QStringLiteral("30"));
        QCOMPARE(reports(), QStringLiteral("0@30"));
        QVERIFY(velocity()->stopped);
    }

    void startVelocityIsBoundedAndStartEqualToEndEndsAtOnce()
    {
        eval("o.createTransformationEx('x', true, 500, 0, 0, 0, 0, false, false, 100, 0, 30);"
             "o.playTransformation()");
        // The cap applies as soon as the movement is played, before a tick arrives.
        QCOMPARE(velocity()->velocity, 30.0f);
        // Replaces the movement still playing. x is still 0, which is also the new end value, so
        // the first tick finishes it.
        eval("o.createTransformation('x', false, 0, 0, 0, false, false, 5); o.playTransformation()");
        QCOMPARE(ticks(1), QStringLiteral("0"));
        QCOMPARE(reports(), QStringLiteral("0@0"));
    }

    void pauseAndPlayKeepTheMovement()
    {
        eval("o.createTransformation('x', true, 100, 2, 1000); o.playTransformation()");
        ticks(2);
        eval("o.pauseTransformation()");
        VelocityTransformation *v = velocity();
        QCOMPARE(v->timerId, -1);
        QCOMPARE(ticks(1), QString());
        eval("o.playTransformation()");
        const int timer = v->timerId;
        QVERIFY(timer != -1);
        QCOMPARE(v->elapsed, 140);
        QCOMPARE(v->velocity, 4.0f);
        // Playing a running movement must keep its timer; the third tick then adds velocity 6 to x
        // at 6.
        eval("o.playTransformation()");
        QCOMPARE(v->timerId, timer);
        QCOMPARE(ticks(1), QStringLiteral("12"));
        // Only a matching kind stops the movement, and after a stop, unlike a pause, playing does
        // not start it again.
        eval("o.stopTransformation('scaling')");
        QCOMPARE(v->timerId, timer);
        eval("o.stopTransformation('translation')");
        QCOMPARE(v->timerId, -1);
        eval("o.playTransformation()");
        QCOMPARE(v->timerId, -1);
        QCOMPARE(ticks(1), QString());
    }

    void unknownNameMovesNothing()
    {
        eval("o.createTransformation('width', true, 100, 0, 0, false, false, 30); o.playTransformation()");
        QCOMPARE(velocity()->timerId, -1);
        QCOMPARE(int(velocity()->getAffected()), 0);
        // The movement affects no property, so even naming all three kinds does not mark it
        // stopped.
        eval("o.stopTransformation('translation scaling rotation')");
        QVERIFY(!velocity()->stopped);
        QCOMPARE(object->x(), 0);
    }

    void elapsedStopsAtTheLargestInt()
    {
        eval("o.createTransformationEx('angle', true, 10, 0, 0, 0, 2147483647, true, false, 1, 0, 30);"
             "o.playTransformation()");
        // Adding 70 here would overflow an int, so elapsed must stay at INT_MAX while the angle
        // still advances by 1 per tick.
        velocity()->elapsed = INT_MAX - 10;
        ticks(1);
        QCOMPARE(velocity()->elapsed, INT_MAX);
        ticks(1);
        QCOMPARE(velocity()->elapsed, INT_MAX);
        QCOMPARE(object->angle(), 2.0);
    }

    void unloadingEndsTheMovement_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("x");
        QTest::newRow("between ticks") << "" << 60;
        // The fourth tick reports before writing 100, so unloading inside the handler leaves x at
        // 90.
        QTest::newRow("from the report") << "o.onTransformFinished = function() { unloadObject(this); };" << 90;
    }
    void unloadingEndsTheMovement()
    {
        QFETCH(QString, handler);
        eval(handler + "o.createTransformation('x', true, 100, 0, 0, false, false, 30); o.playTransformation()");
        // Kept separately because transform() returns null once the object is unloaded, while the
        // transformation itself lives until the deletions are flushed.
        const QPointer<VelocityTransformation> v = velocity();
        ticks(2);
        if (handler.isEmpty())
            eval("unloadObject(o)");
        else
            ticks(2);
        QVERIFY(object->markedForDeletion());
        QCOMPARE(v->timerId, -1);
        QVERIFY(!object->transform());
        QTEST(object->x(), "x");
        flushDeletions();
        QVERIFY(!object && !v);
    }

private:
    QScriptValue eval(const QString &script) { return evaluateLogged(*engine, script); }
    QString reports() { return eval("reports.join(',')").toString(); }
    VelocityTransformation *velocity() { return qobject_cast<VelocityTransformation *>(object->transform()); }
    // Deferred deletions otherwise wait for an event loop, which the tests do not run; a null
    // receiver covers all objects.
    static void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Delivers up to n ticks while the timer runs; returns the value after
    // each.
    QString ticks(int n)
    {
        QStringList seen;
        const QPointer<VelocityTransformation> v = velocity();
        // Checked before each tick, since a tick may finish the movement and reset its timer id.
        for (int i = 0; i < n && v && v->timerId != -1; ++i) {
            QTimerEvent tick(v->timerId);
            QCoreApplication::sendEvent(v, &tick);
            const KlObjectTransformation::AffectedProperties moved = v->getAffected();
            // Angle and y are recognised by an exact match and anything else is read as x, so this
            // helper suits movements of a single one of these.
            if (moved == KlObjectTransformation::Angle)
                seen << QString::number(object->angle());
            else
                seen << QString::number(moved == KlObjectTransformation::Y ? object->y() : object->x());
        }
        return seen.join(',');
    }

    RenderEngine *engine = nullptr;
    QPointer<RectObject> object;
};

QTEST_MAIN(tst_VelocityTransformation)
#include "tst_velocitytransformation.moc"
