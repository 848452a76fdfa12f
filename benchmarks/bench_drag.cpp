// Drags a group of 20 children over 500 groups of a picture and a text, 300
// moves and a fling, and moves the same group of the engine by setPos, and
// plain graphics items, the same way beside it; prints median, 95th
// percentile and maximum per move and per fling tick.

#include "BenchAppDir.h"

#include <KlObject.h>
#include <RenderEngine.h>
#include <VelocityTransformation.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QTextStream>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>

namespace {

const int kGroups = 500;
const int kChildren = 20;
const int kMoves = 300;

// Fifteen columns and twenty rows of 32 px fill the 480x640 view with 300 groups; the other 200
// lie over the first ones. Group 47 is in column 2 and row 3, at X 64, Y 96.
QString backgroundFile()
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root>\n";
    for (int g = 0; g < kGroups; ++g) {
        out << "<Group Id=\"g" << g << "\" X=\"" << (g % 15) * 32 << "\" Y=\"" << (g / 15) % 20 * 32
            << "\" Size=\"32;32\"><Image Id=\"i\" Image=\"pic.png\"/>"
            << "<Text Id=\"t\" Y=\"20\" Text=\"W" << g << "\" Size=\"8px\" Color=\"202020\"/></Group>\n";
    }
    out << "</Root>\n";
    return xml;
}

// One draggable group with texts and pictures in turn, five to a row: child 7 is a picture at X
// 40, Y 20. Z 10 puts the group above the background. The file is loaded twice under different
// names, once to be dragged and once as the twin.
QString draggedFile()
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root><Group Id=\"pad\" X=\"190\" Y=\"0\" Size=\"100;100\" Z=\"10\" DragTarget=\"self\" DragType=\"Y\""
           " KineticDrag=\"true\" MaxKineticVelocity=\"20\">\n"
           "<Script Function=\"onDrag(e)\">this.lastY = e.y;</Script>\n";
    for (int c = 0; c < kChildren; ++c) {
        if (c % 2)
            out << "<Image Id=\"c" << c << "\" X=\"" << (c % 5) * 20 << "\" Y=\"" << (c / 5) * 20
                << "\" Image=\"pic.png\"/>\n";
        else
            out << "<Text Id=\"c" << c << "\" X=\"" << (c % 5) * 20 << "\" Y=\"" << (c / 5) * 20 << "\" Text=\"c" << c
                << "\" Size=\"8px\"/>\n";
    }
    out << "</Group></Root>\n";
    return xml;
}

struct Figures {
    double median;
    double p95;
    double max;
};

// Takes a copy because it sorts. For 300 values the median is at index 150 and the 95th percentile
// at 285; qMin keeps that index within the list. An empty list gives zeros, which main checks for
// before it divides.
Figures figuresOf(QVector<double> ms)
{
    if (ms.isEmpty())
        return {0, 0, 0};
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.at(qMin(ms.size() - 1, int(ms.size() * 0.95))), ms.last()};
}

void print(const char *what, const Figures &f, int count)
{
    std::printf("%-28s %4d  median %.3f ms  p95 %.3f ms  max %.3f ms\n", what, count, f.median, f.p95, f.max);
}

// Hands the event straight to the scene, without going through a view. As in Qt's own events, a
// move names no button as its cause but has the left one held, while a release names the left
// button and has none held.
void sendMouse(QGraphicsScene &scene, QEvent::Type type, QPointF at, QPointF last)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setLastScenePos(last);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(&scene, &event);
}

// Sends the timer events by hand, one after another, so it measures what a tick costs and not the
// time between ticks. A tick may delete the transformation, hence the guarded pointer that is
// tested each round. A timerId of -1 ends the run, and 1000 ticks are the limit for a fling that
// does not stop.
QVector<double> runFling(QObject *transformation, int timerId)
{
    QVector<double> ms;
    QPointer<QObject> guarded = transformation;
    QElapsedTimer clock;
    for (int i = 0; i < 1000 && guarded; ++i) {
        auto *velocity = qobject_cast<VelocityTransformation *>(guarded.data());
        if (!velocity || velocity->timerId == -1)
            break;
        clock.start();
        QTimerEvent tick(timerId);
        QCoreApplication::sendEvent(guarded, &tick);
        // Inside the timed span, so that the repaint caused by the tick is counted with it.
        QCoreApplication::processEvents();
        ms << clock.nsecsElapsed() / 1e6;
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication reads this variable when it is constructed, so it has to be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchAppDir dir;
    QImage picture(32, 20, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    picture.save(dir.filePath("pic.png"));
    dir.write(QStringLiteral("background.xml"), backgroundFile().toUtf8());
    dir.write(QStringLiteral("dragged.xml"), draggedFile().toUtf8());

    // The widget engine.
    RenderEngine engine;
    engine.scene.setSceneRect(0, 0, 480, 640);
    QGraphicsView view(&engine.scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setGeometry(0, 0, 480, 640);
    view.show();
    engine.Load("background.xml", "background", true, nullptr);
    KlObject *root = engine.Load("dragged.xml", "dragged", true, nullptr);
    KlObject *twinRoot = engine.Load("dragged.xml", "twin", true, nullptr);
    QString padPath = QStringLiteral("dragged.pad");
    KlObject *pad = engine.FindObject(padPath);
    QString twinPath = QStringLiteral("twin.pad");
    KlObject *twin = engine.FindObject(twinPath);
    if (!root || !pad || !twinRoot || !twin) {
        std::fprintf(stderr, "the object files did not load\n");
        return 1;
    }
    // Handles the pending events of loading and showing now, so that they do not fall into the
    // first measured move.
    QCoreApplication::processEvents();

    // Plain items, the same scene built directly.
    QGraphicsScene scene(0, 0, 480, 640);
    const QPixmap pixmap = QPixmap::fromImage(picture);
    // Uses the formulas of backgroundFile, so both scenes have the same groups in the same places.
    for (int g = 0; g < kGroups; ++g) {
        auto *group = new QGraphicsRectItem(0, 0, 32, 32);
        group->setPen(Qt::NoPen);
        group->setPos((g % 15) * 32, (g / 15) % 20 * 32);
        scene.addItem(group);
        new QGraphicsPixmapItem(pixmap, group);
        auto *text = new QGraphicsSimpleTextItem(QStringLiteral("W%1").arg(g), group);
        text->setPos(0, 20);
    }
    auto *plain = new QGraphicsRectItem(0, 0, 100, 100);
    plain->setPen(Qt::NoPen);
    plain->setPos(190, 0);
    plain->setZValue(10);
    scene.addItem(plain);
    for (int c = 0; c < kChildren; ++c) {
        // The cast gives both branches a common type. The plain group owns its children, which
        // take the places they have in draggedFile.
        QGraphicsItem *child = c % 2 ? static_cast<QGraphicsItem *>(new QGraphicsPixmapItem(pixmap, plain))
                                     : new QGraphicsSimpleTextItem(QStringLiteral("c%1").arg(c), plain);
        child->setPos((c % 5) * 20, (c / 5) * 20);
    }
    QGraphicsView plainView(&scene);
    plainView.setFrameShape(QFrame::NoFrame);
    plainView.setGeometry(0, 0, 480, 640);
    plainView.show();
    QCoreApplication::processEvents();

    // One engine move, then one plain move, so that the load of the machine
    // weighs on both alike.
    // The twin of the dragged group is moved by setPos with the same repaint:
    // what the widget kinds cost without the drag engine.
    twin->setX(0);
    QVector<double> moves;
    QVector<double> twinMoves;
    QVector<double> plainMoves;
    QElapsedTimer clock;
    // The middle of the dragged group, which covers x 190 to 290 and y 0 to 100.
    QPointF at(240, 50);
    sendMouse(engine.scene, QEvent::GraphicsSceneMousePress, at, at);
    // The first 6 px are moved before any clock starts, so what the beginning of a drag costs is
    // not in the figures.
    sendMouse(engine.scene, QEvent::GraphicsSceneMouseMove, at + QPointF(0, 6), at);
    at += QPointF(0, 6);
    for (int i = 0; i < kMoves; ++i) {
        const QPointF next = at + QPointF(0, 1);
        clock.start();
        sendMouse(engine.scene, QEvent::GraphicsSceneMouseMove, next, at);
        moves << clock.nsecsElapsed() / 1e6;
        at = next;

        clock.start();
        // The old and the new area are united, so one repaint both clears the place left and draws
        // the new one. repaint() paints at once, unlike update(), so the drawing falls within the
        // measured time.
        const QRectF twinBefore = twin->GetItem()->mapToScene(twin->fullBoundingRect()).boundingRect();
        twin->setPos(twin->x(), twin->y() + 1);
        const QRectF twinAfter = twin->GetItem()->mapToScene(twin->fullBoundingRect()).boundingRect();
        view.viewport()->repaint(view.mapFromScene(twinBefore | twinAfter).boundingRect());
        twinMoves << clock.nsecsElapsed() / 1e6;

        clock.start();
        // The children's rectangle is needed as well because they stick out of the group: a
        // picture at x 80 is 32 px wide and reaches 112, past the group's 100.
        const QRectF before = plain->mapToScene(plain->childrenBoundingRect() | plain->boundingRect()).boundingRect();
        plain->setPos(plain->x(), plain->y() + 1);
        const QRectF after = plain->mapToScene(plain->childrenBoundingRect() | plain->boundingRect()).boundingRect();
        plainView.viewport()->repaint(plainView.mapFromScene(before | after).boundingRect());
        plainMoves << clock.nsecsElapsed() / 1e6;
    }
    sendMouse(engine.scene, QEvent::GraphicsSceneMouseRelease, at, at);
    // The fling: a quick stroke upwards, well within its time limit.
    const QPointF flickFrom(240, pad->y() + 50);
    sendMouse(engine.scene, QEvent::GraphicsSceneMousePress, flickFrom, flickFrom);
    // Four steps of 40 px upwards, each beginning where the one before ended: from 0 to 40, then
    // to 80, 120 and 160.
    for (int i = 1; i <= 4; ++i)
        sendMouse(engine.scene, QEvent::GraphicsSceneMouseMove, flickFrom - QPointF(0, 40 * i),
                  flickFrom - QPointF(0, 40 * (i - 1)));
    sendMouse(engine.scene, QEvent::GraphicsSceneMouseRelease, flickFrom - QPointF(0, 160), flickFrom);
    // The scene's deferred updates of the drag are painted before the fling.
    QCoreApplication::processEvents();
    // The cast gives null if the release left no velocity transformation on the group. Then there
    // are no ticks to measure, and the line printed below says "not made".
    auto *fling = qobject_cast<VelocityTransformation *>(pad->transform());
    const QVector<double> flingTicks = fling ? runFling(fling, fling->timerId) : QVector<double>();
    std::printf("engine: dragged to y %d, fling %s\n", pad->y(), fling ? "made" : "not made");
    QVector<double> plainTicks;
    // As many plain ticks as the fling had, each with its repaint, so both lists have the same
    // length. Without a fling both stay empty.
    for (int i = 0; i < flingTicks.size(); ++i) {
        clock.start();
        plain->setPos(plain->x(), plain->y() + 1);
        QCoreApplication::processEvents();
        plainTicks << clock.nsecsElapsed() / 1e6;
    }

    const Figures drag = figuresOf(moves);
    const Figures plainDrag = figuresOf(plainMoves);
    const Figures twinDrag = figuresOf(twinMoves);
    const Figures ticks = figuresOf(flingTicks);
    const Figures plainTick = figuresOf(plainTicks);
    print("drag move (engine)", drag, moves.size());
    print("move (engine items, setPos)", twinDrag, twinMoves.size());
    print("move (plain items)", plainDrag, plainMoves.size());
    print("fling tick (engine)", ticks, flingTicks.size());
    print("tick (plain items)", plainTick, plainTicks.size());
    // A list without values has a median of 0, so the test avoids a division by zero and leaves
    // the line out. The other two ratios below follow the same rule.
    if (plainDrag.median > 0 && plainDrag.p95 > 0)
        std::printf("drag move / plain: median %.2f, p95 %.2f (goals 1.2 and 1.5)\n", drag.median / plainDrag.median,
                    drag.p95 / plainDrag.p95);
    if (twinDrag.median > 0 && twinDrag.p95 > 0)
        std::printf("drag move / engine items: median %.2f, p95 %.2f\n", drag.median / twinDrag.median,
                    drag.p95 / twinDrag.p95);
    if (plainTick.median > 0 && plainTick.p95 > 0)
        std::printf("fling tick / plain: median %.2f, p95 %.2f\n", ticks.median / plainTick.median,
                    ticks.p95 / plainTick.p95);
    engine.Unload();
    // No event loop runs after this point, so objects waiting for deleteLater() are deleted here,
    // while the application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
