/*
 * Loads fixture files with numbers at the int limits into a live scene and drives each object the
 * way a user and its timers would. Each test loads one fixture by name, compares the few values
 * that have a defined result, then goes on with clamped pen drags, hand-sent timer events and
 * repaints that mainly have to run without overflow. Objects are found by their dotted path, so
 * the fixture's name is also the first part of every path used in lookups and scripts. The fixture
 * is started and stopped around each test and each data row, so no scene is carried over.
 */
#include "DragFixture.h"

#include <KlAnimation.h>
#include <KlAnimationGraphicsItem.h>
#include <KlGraphicsRoundedRectItem.h>
#include <KlLayoutGroup.h>
#include <KlMaskGroup.h>
#include <KlSpinGroup.h>
#include <TestClock.h>

#include <QAbstractEventDispatcher>

#include <climits>

// Object files whose whole numbers stand at the int limits load, play, take
// the pen and draw without fault: sums of positions, extents and gaps stop
// at the limits. The checking build with UBSan makes any overflow fatal.
class tst_Extremes : public QObject, private DragFixture
{
    Q_OBJECT

private:
    // The file's name doubles as the name of the loaded object, which is why scripts can say
    // "mask.whole" after loadFixture("mask"). A file that can't be opened gives nullptr, which the
    // callers catch with QVERIFY.
    KlObject *loadFixture(const QString &name)
    {
        QFile file(QStringLiteral(KELVANE_FIXTURES_DIR "/extremes/%1.xml").arg(name));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return load(name, file.readAll());
    }
    KlObject *child(KlObject *parent, const char *id)
    {
        return find(parent->path + QLatin1Char('.') + QLatin1String(id));
    }
    void draw() { view->viewport()->repaint(); }
    // Sends timer events straight to the receiver instead of waiting for real time, so a run of
    // 200 steps takes no longer than its handlers. It returns early once the receiver has no timer
    // left, so "times" is an upper limit.
    static void tick(QObject *receiver, int times)
    {
        for (int i = 0; i < times; ++i) {
            // Read again on each round: a handler may stop its timer or start another, and the
            // event has to carry the id of one that is still registered.
            const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(receiver);
            if (timers.isEmpty())
                return;
            QTimerEvent event(timers.first().timerId);
            QCoreApplication::sendEvent(receiver, &event);
        }
    }
    // Press on the child (or the scene's edge nearest to it), pull it across
    // and along, and let go.
    void pull(KlObject *o)
    {
        const QPointF corner = o->GetItem()->mapToScene(QPointF(1, 1));
        // The clamp keeps the whole gesture at ordinary scene positions. A child at the lowest int
        // is pressed at (60, 60) and pulled through (90, 90) to (0, 150); one at the largest is
        // pressed at (400, 500) and ends at (340, 590).
        const QPointF at(qBound(60.0, corner.x(), 400.0), qBound(60.0, corner.y(), 500.0));
        press(at);
        move(at + QPointF(30, 30));
        move(at + QPointF(-60, 90));
        release(at + QPointF(-60, 90));
    }

private slots:
    void init()
    {
        start();
        QImage sheet(40, 20, QImage::Format_ARGB32);
        sheet.fill(Qt::red);
        QDir().mkpath(appDir.filePath("images"));
        QVERIFY(sheet.save(appDir.filePath("images/sheet.png")));
    }
    void cleanup()
    {
        stop();
        TestClock::release();
    }

    void animations()
    {
        KlObject *root = loadFixture("animation");
        QVERIFY(root);
        // Every child of the fixture gets the same treatment: five timer steps, a repaint, then
        // jumps to both ends of the int range.
        for (KlObject *o : qAsConst(root->children)) {
            auto *animation = qobject_cast<KlAnimation *>(o);
            QVERIFY(animation);
            auto *item = dynamic_cast<KlAnimationGraphicsItem *>(animation->GetItem());
            tick(item, 5);
            draw();
            animation->gotoFrame(INT_MAX);
            animation->gotoFrame(INT_MIN);
        }
        auto *late = qobject_cast<KlAnimation *>(child(root, "late"));
        // Past the largest start frame the counter wraps to 0.
        QCOMPARE(late->currentFrame(), 0);
        QCOMPARE(late->fps(), INT_MAX);
        // These values are read after the jumps to INT_MAX and INT_MIN, so a current frame of 4
        // also shows that neither jump left this animation at a limit.
        auto *grid = qobject_cast<KlAnimation *>(child(root, "grid"));
        QCOMPARE(grid->duration(), INT_MAX);
        QCOMPARE(grid->currentFrame(), 4);
    }

    // "places" lists x,y of a, b and c in that order, separated by blanks; "extent" is the group's
    // size along its layout direction, so it is a height for vertical groups and a width for
    // horizontal ones.
    void layoutGroups_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("places");
        QTest::addColumn<qreal>("extent");
        QTest::newRow("fixed size, largest") << "fixedLargest" << "0,2147483647 0,2147483647 0,2147483647"
                                             << qreal(INT_MAX);
        QTest::newRow("fixed size, lowest") << "fixedLowest" << "-2147483648,2147483647 -2147483648,2147483647 "
                                                                "-2147483648,2147483647"
                                            << qreal(INT_MAX);
        QTest::newRow("variable size, largest")
            << "variableLargest" << "-1073741824,2147483647 -5,2147483647 -5,2147483647" << qreal(INT_MAX);
        QTest::newRow("variable size, lowest")
            << "variableLowest" << "-2147483648,-2147483648 -2147483648,-2147483648 -2147483648,-2147483648"
            << qreal(1);
    }
    void layoutGroups()
    {
        QFETCH(QString, group);
        QFETCH(QString, places);
        QFETCH(qreal, extent);
        KlObject *root = loadFixture("layoutgroup");
        QVERIFY(root);
        auto *list = qobject_cast<KlLayoutGroup *>(child(root, qPrintable(group)));
        QVERIFY(list);
        QStringList found;
        for (const char *id : {"a", "b", "c"})
            found << QStringLiteral("%1,%2").arg(child(list, id)->x()).arg(child(list, id)->y());
        QCOMPARE(found.join(QLatin1Char(' ')), places);
        const QRectF rect = list->GetItem()->boundingRect();
        QCOMPARE(list->layout() == KlLayoutGroup::Vertical ? rect.height() : rect.width(), extent);
        draw();

        // Places and extent are compared before this point because everything below rearranges the
        // list. From here on no position is checked: the calls have to get through without
        // overflow and leave checkTables() satisfied.
        pull(child(list, "b"));
        engine->Remove(child(list, "a"), true);
        // Switching to the other direction makes the same extreme numbers run through the sums of
        // the other axis as well.
        list->setLayout(list->layout() == KlLayoutGroup::Vertical ? KlLayoutGroup::Horizontal
                                                                   : KlLayoutGroup::Vertical);
        // Doubles far outside the int range come first, then an ordinary point.
        list->centerClosestOn(1e300, -1e300);
        list->centerClosestOn(0, 0);
        list->setMinimumSize(INT_MAX, INT_MAX);
        list->setMinimumSize(INT_MIN, INT_MIN);
        list->AddItem(load("extra", R"(<Root Size="10;10"/>)"), QPointF(INT_MAX, INT_MIN));
        draw();
        checkTables();
    }

    void shapes()
    {
        KlObject *root = loadFixture("shape");
        QVERIFY(root);
        draw();
        const auto rectOf = [&](const char *id) {
            return dynamic_cast<KlGraphicsRoundedRectItem *>(child(root, id)->GetItem())->rect;
        };
        // The far edge of a rectangle, x + width - 1, stays within the range.
        QCOMPARE(rectOf("roundedLargest"), QRect(QPoint(INT_MAX, INT_MAX), QPoint(INT_MAX, INT_MAX)));
        QCOMPARE(rectOf("roundedLowest"), QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN, INT_MIN)));
        // Starting at INT_MIN, a width of INT_MAX ends at -2147483648 + 2147483647 - 1 = -2, the
        // widest rectangle whose width still fits an int.
        QCOMPARE(rectOf("roundedAcross"), QRect(QPoint(INT_MIN, INT_MIN), QPoint(-2, -2)));
        QCOMPARE(rectOf("roundedAcross").width(), INT_MAX);
    }

    // The mask of the whole int range is 2^32 wide; a transformation across
    // the range steps without overflow.
    void masks()
    {
        KlObject *root = loadFixture("mask");
        QVERIFY(root);
        KlObject *whole = child(root, "whole");
        QCOMPARE(whole->GetItem()->boundingRect(), QRectF(INT_MIN, INT_MIN, 4294967296.0, 4294967296.0));
        // Here the left edge is INT_MAX and the right one INT_MIN, so the width is -2147483648 -
        // 2147483647 + 1 = -4294967294. The size stays negative and is not normalized.
        QCOMPARE(child(root, "reversed")->GetItem()->boundingRect(),
                 QRectF(INT_MAX, INT_MAX, -4294967294.0, -4294967294.0));
        script(QStringLiteral("mask.whole.setArea(0, 0, 2147483647, -2147483648);"
                              "mask.whole.doMaskTransformation(-2147483648, 2147483647, 1000, 4);"));
        tick(whole, 10);
        // The result matches four whole steps, with 4294967295 / 4 cut to 1073741823. The width
        // goes from 2147483647 down by 4294967292 to -2147483645, the height from -2147483648 up
        // to 2147483644, each three short of the requested value. Ten ticks are more than those
        // steps need.
        QCOMPARE(whole->GetItem()->boundingRect(), QRectF(0, 0, -2147483645.0, 2147483644.0));
        script(QStringLiteral("mask.reversed.doMaskTransformation(2147483647, 2147483647, 1000, 4);"));
        tick(child(root, "reversed"), 10);
        draw();

        // A plug-in's rectangle across the whole range.
        QRect across(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
        // This replaces the area the transformation left behind. The true width, 2^32, doesn't fit
        // the int that QRect::width() returns, so the expected size is given in doubles.
        qobject_cast<KlMaskGroup *>(whole)->setArea(across);
        QCOMPARE(whole->GetItem()->boundingRect(), QRectF(INT_MIN, INT_MIN, 4294967296.0, 4294967296.0));
    }

    void spinGroups_data()
    {
        QTest::addColumn<QString>("group");
        QTest::newRow("lowest") << "lowest";
        QTest::newRow("lowest, vertical") << "lowestVertical";
        QTest::newRow("largest") << "largest";
        QTest::newRow("lowest size") << "lowestSize";
    }
    void spinGroups()
    {
        QFETCH(QString, group);
        KlObject *root = loadFixture("spingroup");
        QVERIFY(root);
        KlObject *ring = child(root, qPrintable(group));
        QVERIFY(qobject_cast<KlSpinGroup *>(ring));
        draw();
        TestClock::advance(0);
        const QPointF corner = ring->GetItem()->mapToScene(QPointF(2, 2));
        // The lower bound of 200 leaves room for the pull of -120 on both axes, so the pen stays
        // at 80 or more.
        const QPointF at(qBound(200.0, corner.x(), 400.0), qBound(200.0, corner.y(), 500.0));
        press(at);
        // Time is moved by hand between press and move, so the drag doesn't depend on how fast the
        // machine runs.
        TestClock::advance(100);
        move(at + QPointF(-120, -120));
        release(at + QPointF(-120, -120));
        // Plays what the release set going, for up to 200 timer events, before the pen takes hold
        // of a child of the same ring.
        tick(ring, 200);
        pull(child(ring, "c"));
        tick(ring, 200);
        draw();
        checkTables();
    }

    // Read last, c stands at the front: on a ring whose radii are the
    // lowest, the sums of its place stop at the lowest int.
    void aRingOfTheLowestWidth()
    {
        KlObject *root = loadFixture("spingroup");
        QVERIFY(root);
        // The limit shows on a different axis in each ring: y for "lowest", x for
        // "lowestVertical".
        KlObject *front = find("spingroup.lowest.c");
        QCOMPARE(front->y(), INT_MIN);
        QCOMPARE(find("spingroup.lowestVertical.c")->x(), INT_MIN);
    }
};

// The generated .moc file is included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(tst_Extremes)
#include "tst_extremes.moc"
