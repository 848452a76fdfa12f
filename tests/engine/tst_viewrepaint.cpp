#include "DragFixture.h"
#include "SceneFixture.h"

#include <KlAnimation.h>
#include <KlSpinGroup.h>
#include <LinearTransformation.h>

#include <QImage>
#include <QTimeLine>

namespace {

// A card with a one-pixel edge, which antialiasing spreads over two pixel
// columns, and a follower for a script to move along with it.
const char *const kCardFile = R"X(<Root>
  <Shape Type="Rectangle" Values="0;0;300;200" FillColor="ffffff" LineColor="ffffff"/>
  <Group Id="card" X="22" Y="54" Size="72;40" DragTarget="self">
    <Shape Type="Rectangle" Values="0;0;72;40" FillColor="3d7ee0" LineColor="2f68c0"/>
  </Group>
  <Shape Id="follower" X="22" Y="150" Type="Rectangle" Values="0;0;30;20" FillColor="e0803d" LineColor="c06a2c"/>
</Root>)X";

// Five balls on a ring (b4, read last, stands at the front) and a target
// that refuses them.
QByteArray ringFile()
{
    QString balls;
    for (const char *colour : {"e25545", "ef8a3a", "58b368", "3d7ee0", "8a5cd6"}) {
        balls += QStringLiteral(R"(<Shape Id="b%1" Type="Ellipse" Values="0;0;36;36" FillColor="%2"
                                   LineColor="404040" LineWidth="2" DropKey="ball"/>)")
                     .arg(balls.count(QLatin1String("<Shape")))
                     .arg(QLatin1String(colour));
    }
    return QStringLiteral(R"X(<Root>
  <SpinGroup Id="ring" X="60" Y="60" Width="160" Height="36" Size="200;80" DroppableItems="ball">%1</SpinGroup>
  <Group X="300" Y="400" Size="100;100" DroppableItems="photos"/>
</Root>)X")
        .arg(balls)
        .toUtf8();
}

// A scrolling list of rows in a mask, as the sample widgets build one, and a
// target that refuses rows.
QByteArray listFile()
{
    QString rows;
    for (const char *colour : {"c8d4e0", "a0b4c8", "7890b0", "506c98", "284880"}) {
        rows += QStringLiteral(R"(<Group Id="r%1" Size="202;24" DropKey="row"><Shape Type="Rectangle"
                                  Values="0;0;202;24" FillColor="%2" LineColor="202020"/></Group>)")
                    .arg(rows.count(QLatin1String("<Group")))
                    .arg(QLatin1String(colour));
    }
    return QStringLiteral(R"X(<Root>
  <Mask Id="window" X="10" Y="30" Rect="0;0;201;100">
    <LayoutGroup Id="rows" Rect="0;0;202;1" ItemDistance="3" ItemMargin="0" DroppableItems="row"
                 DragTarget="self" DragType="Y" DragBounds="0;0;202;100" DragBoundingMode="KeepOut|ApplyToObject">%1</LayoutGroup>
  </Mask>
  <Group X="300" Y="400" Size="100;100" DroppableItems="photos"/>
</Root>)X")
        .arg(rows)
        .toUtf8();
}

// A card in a group that clips it and takes it back when it is let go.
const char *const kClippingBoxFile = R"X(<Root>
  <Group Id="box" X="10" Y="10" Size="150;150" Clip="true" ReparentOnDrag="true">
    <Group Id="card" X="10" Y="10" Size="40;20" DropKey="card" DragTarget="self">
      <Shape Type="Rectangle" Values="0;0;40;20" FillColor="3d7ee0" LineColor="2f68c0"/>
    </Group>
  </Group>
</Root>)X";

// Where two pictures differ: the number of pixels and the rectangle round them.
QString differences(const QImage &shown, const QImage &expected)
{
    int count = 0;
    QRect where;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    if (!count)
        return QString();
    return QStringLiteral("%1 pixels differ in %2,%3 %4x%5")
        .arg(count)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height());
}

} // namespace

// Repaints at once (drag moves, drops and refusals, transformations'
// key frames and end, animation frames) leave nothing of a moved object
// where it no longer is: neither on the screen they paint, nor after the
// scene's own deferred update.
class tst_ViewRepaint : public QObject, private DragFixture
{
    Q_OBJECT

    // What the screen shows against what a full repaint of the view draws.
    QString tracesNow()
    {
        const QImage shown = SceneFixture::onScreen(*view);
        view->viewport()->repaint();
        return differences(shown, SceneFixture::onScreen(*view));
    }
    // The same once the event loop has run.
    QString traces()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        return tracesNow();
    }

private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    // Moves follow each other without the event loop between them, as a
    // burst of pen events arrives.
    void dragMoves_data()
    {
        QTest::addColumn<QString>("onDrag");
        QTest::addColumn<bool>("paintedAtOnce");
        QTest::newRow("card") << "" << true;
        // The follower's last move waits for the scene's update.
        QTest::newRow("card with a follower") << "w.follower.setPos(this.x + 100, this.y + 96);" << false;
    }
    void dragMoves()
    {
        QFETCH(QString, onDrag);
        QFETCH(bool, paintedAtOnce);
        QVERIFY(load("w", kCardFile));
        script(QStringLiteral("w.card.onDrag = function() { %1 };").arg(onDrag));
        QCOMPARE(traces(), QString());
        drag(QPointF(40, 70), {QPointF(60, 80), QPointF(90, 100), QPointF(91, 103)});
        QCOMPARE(find("w.card")->x(), 73);
        if (paintedAtOnce)
            QCOMPARE(tracesNow(), QString());
        move(QPointF(120, 90));
        QCOMPARE(traces(), QString());
        release(QPointF(120, 90));
        QCOMPARE(traces(), QString());
    }

    // Objects dragged out of their groups that go back: refused by a
    // target (the group takes them back and lays itself out again), dropped
    // on their group, or let go anywhere else when they were lifted out.
    // The last two go under a parent that clips them.
    void objectsGoBack_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<QPointF>("releaseAt");
        QTest::addColumn<QString>("parent");
        // A refusal repaints at once; the other ways leave it to the scene.
        QTest::addColumn<bool>("atOnce");
        const QPointF refusing(350, 450);
        QTest::newRow("ball refused, back on the ring")
            << ringFile() << "w.ring.b4" << QList<QPointF>{{0, 30}, {-40, 60}} << refusing << "w.ring" << true;
        QTest::newRow("row refused, back in the list")
            << listFile() << "w.window.rows.r1" << QList<QPointF>{{-40, 0}, {-60, 140}} << refusing << "w.window.rows"
            << true;
        QTest::newRow("row dropped on the list, partly beside it")
            << listFile() << "w.window.rows.r1" << QList<QPointF>{{-40, 0}, {-60, 140}} << QPointF(150, 60)
            << "w.window.rows" << false;
        QTest::newRow("card lifted out of a clipping group, let go")
            << QByteArray(kClippingBoxFile) << "w.box.card" << QList<QPointF>{{6, 6}, {220, 220}} << QPointF(300, 300)
            << "w.box" << false;
    }
    void objectsGoBack()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, dragged);
        QFETCH(QList<QPointF>, moves);
        QFETCH(QPointF, releaseAt);
        QFETCH(QString, parent);
        QFETCH(bool, atOnce);
        QVERIFY(load("w", file));
        KlObject *object = find(dragged);
        const QPointF at = object->GetItem()->mapToScene(QPointF(18, 12));
        QCOMPARE(traces(), QString());

        press(at);
        for (const QPointF &by : moves)
            move(at + by);
        QVERIFY(!object->parent);
        move(releaseAt);
        QCOMPARE(traces(), QString());
        release(releaseAt);
        QCOMPARE(object->parent, find(parent));
        if (atOnce)
            QCOMPARE(tracesNow(), QString());
        QCOMPARE(traces(), QString());
    }

    // A card dropped on the ring is replaced by its icon, which joins the
    // ring at the front.
    void dropReplacedByItsIcon()
    {
        writeFile("widgets/icon.xml", R"X(<Root Object="widgets/card.xml" DropKey="ball">
            <Shape Type="Ellipse" Values="0;0;20;20" FillColor="202020" LineColor="404040"/></Root>)X");
        QVERIFY(load("w", ringFile()));
        QVERIFY(load("card", R"X(<Root><Group Id="card" X="300" Y="300" Size="40;30" DragTarget="self" DropKey="ball"
            Icon="widgets/icon.xml"><Shape Type="Rectangle" Values="0;0;40;30" FillColor="3d7ee0" LineColor="2f68c0"/>
            </Group></Root>)X"));
        KlObject *card = find("card.card");
        KlObject *ring = find("w.ring");
        QCOMPARE(traces(), QString());
        drag(QPointF(320, 315), {QPointF(250, 200), QPointF(150, 90)});
        QCOMPARE(traces(), QString());
        release(QPointF(150, 90));
        QVERIFY(card->markedForDeletion());
        QCOMPARE(ring->children.size(), 6);
        QCOMPARE(tracesNow(), QString());
        QCOMPARE(traces(), QString());
    }

    // The sample's lap, for two squares at once: four key frames that move
    // and turn each, reached at their own times. The time lines' frames come
    // as their timers do, both of one tick before the event loop runs again.
    void keyFrameLaps()
    {
        QVERIFY(load("w", R"X(<Root>
  <Shape Id="upper" X="10" Y="30" Type="Rectangle" Values="0;0;24;24" FillColor="e0803d" LineColor="c06a2c"/>
  <Shape Id="lower" X="10" Y="130" Type="Rectangle" Values="0;0;24;24" FillColor="3d7ee0" LineColor="2f68c0"/>
</Root>)X"));
        script(QStringLiteral(R"(
            function lap(square) {
                var corners = [[188, 0], [188, 48], [10, 48], [10, 0]];
                for (var i = 0; i < corners.length; ++i) {
                    var frame = new TransformationParam();
                    frame.translate = true;
                    frame.x = corners[i][0];
                    frame.y = square.y + corners[i][1];
                    frame.rotate = true;
                    frame.angle = 90 * (i + 1);
                    frame.axisX = 12;
                    frame.axisY = 12;
                    if (i == 0) {
                        square.createTransformationL(frame, 2400, 25, "LinearCurve");
                    } else {
                        frame.time = 600 * i;
                        square.setTransformationPoint(frame);
                    }
                }
                square.playTransformation();
            }
            lap(w.upper);
            lap(w.lower);)"));
        QList<QTimeLine *> lines;
        for (const char *path : {"w.upper", "w.lower"}) {
            auto *linear = qobject_cast<LinearTransformation *>(find(path)->transform());
            QVERIFY(linear);
            lines << linear->timeLine;
        }
        QCOMPARE(traces(), QString());
        for (int ms = 40; ms < 2400; ms += 40) {
            for (QTimeLine *line : qAsConst(lines))
                line->setCurrentTime(ms);
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(tracesNow(), QString());
        for (QTimeLine *line : qAsConst(lines))
            line->setCurrentTime(2400);
        QCOMPARE(lines.first()->state(), QTimeLine::NotRunning);
        QCOMPARE(find("w.lower")->y(), 130);
        QCOMPARE(tracesNow(), QString());
        QCOMPARE(traces(), QString());
    }

    // A script that moves an object and then shows another frame.
    void animationFrameAfterAMove()
    {
        QImage sheet(40, 10, QImage::Format_ARGB32);
        QPainter painter(&sheet);
        for (int frame = 0; frame < 4; ++frame)
            painter.fillRect(frame * 10, 0, 10, 10, QColor(60 * frame, 200 - 40 * frame, 120));
        painter.end();
        QDir().mkpath(appDir.filePath("images"));
        QVERIFY(sheet.save(appDir.filePath("images/sheet.png")));
        QVERIFY(load("w", R"X(<Root>
  <Animation Id="a" X="100" Y="100" Image="images/sheet.png" FrameSize="10;10" Frames="4"/>
  <Shape Id="box" X="40" Y="95" Type="Rectangle" Values="0;0;30;20" FillColor="e0803d" LineColor="c06a2c"/>
</Root>)X"));
        QCOMPARE(traces(), QString());
        script(QStringLiteral("w.box.setPos(w.box.x + 30, w.box.y + 40); w.a.gotoFrame(2);"));
        QCOMPARE(static_cast<KlAnimation *>(find("w.a"))->currentFrame(), 2);
        QCOMPARE(tracesNow(), QString());
        QCOMPARE(traces(), QString());
    }
};

QTEST_MAIN(tst_ViewRepaint)
#include "tst_viewrepaint.moc"
