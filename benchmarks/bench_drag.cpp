// Drags a group of 20 children over 500 groups of a picture and a text, 300
// moves and a fling, and moves the same group of the engine by setPos, and
// plain graphics items, the same way beside it; prints median, 95th
// percentile and maximum per move and per fling tick.
//
//   bench_drag                  the figures
//   bench_drag moves KIND N     one process that makes N moves of one KIND
//                               only (drag|setpos|plain) and prints nothing,
//                               for counting instructions per move

#include "BenchAppDir.h"

#include <KlObject.h>
#include <RenderEngine.h>
#include <VelocityTransformation.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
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

// The groups stand 32 pixels apart in 15 columns and 20 rows, which fill the 480x640 view. 500
// groups need more than those 300 places, so groups 300 to 499 lie over the first 200.
const int kGroups = 500;
const int kChildren = 20;
// Each timed move is one pixel, so the plain group ends at y 300 with its lower edge at 400, still
// inside the 640-pixel view. A much larger count would move it out of sight, and the repaints
// would then cost less.
const int kMoves = 300;

QString backgroundFile()
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root>\n";
    for (int g = 0; g < kGroups; ++g) {
        // Group 316, for example, gets X = 316 % 15 * 32 = 32 and Y = 316 / 15 % 20 * 32 = 21 % 20
        // * 32 = 32. load() repeats this formula for the plain items, and the two must stay the
        // same for the pictures to match.
        out << "<Group Id=\"g" << g << "\" X=\"" << (g % 15) * 32 << "\" Y=\"" << (g / 15) % 20 * 32
            << "\" Size=\"32;32\"><Image Id=\"i\" Image=\"pic.png\"/>"
            << "<Text Id=\"t\" Y=\"20\" Text=\"W" << g << "\" Size=\"8px\" Color=\"202020\"/></Group>\n";
    }
    out << "</Root>\n";
    return xml;
}

QString draggedFile()
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root><Group Id=\"pad\" X=\"190\" Y=\"0\" Size=\"100;100\" Z=\"10\" DragTarget=\"self\" DragType=\"Y\""
           " KineticDrag=\"true\" MaxKineticVelocity=\"20\">\n"
           "<Script Function=\"onDrag(e)\">this.lastY = e.y;</Script>\n";
    // Odd children are pictures and even ones texts, in five columns and four rows 20 pixels
    // apart: child 7 is a picture at 40, 20. load() builds the plain group by the same rule.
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

// Takes the values by copy, so sorting leaves the caller's list in the order of measurement. An
// empty list, as when no fling was made, gives zeros, since there is no last element to read.
Figures figuresOf(QVector<double> ms)
{
    if (ms.isEmpty())
        return {0, 0, 0};
    std::sort(ms.begin(), ms.end());
    // For 300 sorted values the median is the one at index 150 and the 95th percentile the one at
    // index 285. With four values index 3 serves both as 95th percentile and maximum.
    return {ms.at(ms.size() / 2), ms.at(qMin(ms.size() - 1, int(ms.size() * 0.95))), ms.last()};
}

void print(const char *what, const Figures &f, int count)
{
    std::printf("%-28s %4d  median %.3f ms  p95 %.3f ms  max %.3f ms\n", what, count, f.median, f.p95, f.max);
}

void sendMouse(QGraphicsScene &scene, QEvent::Type type, QPointF at, QPointF last)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setLastScenePos(last);
    // A move reports no button as its cause but the left one as held; a release is the reverse,
    // caused by the left button with none held any more.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    // sendEvent() returns only after the scene has handled the event, so a clock around this call
    // covers the handling, and the event may live on the stack.
    QApplication::sendEvent(&scene, &event);
}

// Steps the fling by sending its timer events by hand, so the ticks follow each other without
// waiting for the interval. It ends when the transformation is gone, its timerId is -1, or after
// 1000 ticks.
QVector<double> runFling(QObject *transformation, int timerId)
{
    QVector<double> ms;
    // A tick may end the fling and delete the transformation; QPointer then becomes null, where a
    // plain pointer would dangle in the next round.
    QPointer<QObject> guarded = transformation;
    QElapsedTimer clock;
    for (int i = 0; i < 1000 && guarded; ++i) {
        auto *velocity = qobject_cast<VelocityTransformation *>(guarded.data());
        if (!velocity || velocity->timerId == -1)
            break;
        clock.start();
        QTimerEvent tick(timerId);
        QCoreApplication::sendEvent(guarded, &tick);
        // Delivers the updates the tick has scheduled, so that the time of a tick includes its
        // painting.
        QCoreApplication::processEvents();
        ms << clock.nsecsElapsed() / 1e6;
    }
    return ms;
}

// Both pictures, the engine's (with the dragged group and its twin) and the
// plain items', each shown in a view of its own.
struct Pictures {
    // The order of members matters. The directory comes first because its constructor sets the
    // application path before the engine exists, and it is removed last. Each view follows its
    // scene and so is destroyed before it.
    const BenchAppDir dir;
    RenderEngine engine;
    QGraphicsView view{&engine.scene};
    KlObject *pad = nullptr;
    KlObject *twin = nullptr;
    QGraphicsScene scene{0, 0, 480, 640};
    QGraphicsView plainView{&scene};
    QGraphicsRectItem *plain = nullptr;
    // Where the pointer is, in scene coordinates: at first the middle of the pad, which covers x
    // 190 to 290 and y 0 to 100. pressPad() and dragMove() advance it, and releasePad() lets go
    // there.
    QPointF at{240, 50};

    // Must succeed before any move is made: on failure it returns before the plain items are
    // built, and plain stays null.
    bool load()
    {
        QImage picture(32, 20, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        picture.save(dir.filePath("pic.png"));
        dir.write(QStringLiteral("background.xml"), backgroundFile().toUtf8());
        dir.write(QStringLiteral("dragged.xml"), draggedFile().toUtf8());

        engine.scene.setSceneRect(0, 0, 480, 640);
        view.setFrameShape(QFrame::NoFrame);
        view.setGeometry(0, 0, 480, 640);
        view.show();
        engine.Load("background.xml", "background", true, nullptr);
        KlObject *root = engine.Load("dragged.xml", "dragged", true, nullptr);
        // The same file under a second name gives a second pad, found as "twin.pad". It starts in
        // the same place as the first and is shifted to x 0 at the end of load(), away from the
        // pointer at x 240.
        KlObject *twinRoot = engine.Load("dragged.xml", "twin", true, nullptr);
        QString padPath = QStringLiteral("dragged.pad");
        pad = engine.FindObject(padPath);
        QString twinPath = QStringLiteral("twin.pad");
        twin = engine.FindObject(twinPath);
        if (!root || !pad || !twinRoot || !twin)
            return false;
        QCoreApplication::processEvents();

        // Plain items, the same scene built directly, in the texts' font.
        const QPixmap pixmap = QPixmap::fromImage(picture);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(8);
        for (int g = 0; g < kGroups; ++g) {
            auto *group = new QGraphicsRectItem(0, 0, 32, 32);
            group->setPen(Qt::NoPen);
            group->setPos((g % 15) * 32, (g / 15) % 20 * 32);
            scene.addItem(group);
            // The parent given to the constructor puts the item into the parent's scene and owns
            // it, so neither picture nor text needs an addItem() or a delete of its own.
            new QGraphicsPixmapItem(pixmap, group);
            auto *text = new QGraphicsSimpleTextItem(QStringLiteral("W%1").arg(g), group);
            text->setFont(font);
            text->setBrush(QColor(0x20, 0x20, 0x20));
            text->setPos(0, 20);
        }
        plain = new QGraphicsRectItem(0, 0, 100, 100);
        plain->setPen(Qt::NoPen);
        plain->setPos(190, 0);
        plain->setZValue(10);
        scene.addItem(plain);
        for (int c = 0; c < kChildren; ++c) {
            QGraphicsItem *child = nullptr;
            if (c % 2) {
                child = new QGraphicsPixmapItem(pixmap, plain);
            } else {
                auto *text = new QGraphicsSimpleTextItem(QStringLiteral("c%1").arg(c), plain);
                text->setFont(font);
                child = text;
            }
            child->setPos((c % 5) * 20, (c / 5) * 20);
        }
        plainView.setFrameShape(QFrame::NoFrame);
        plainView.setGeometry(0, 0, 480, 640);
        plainView.show();
        QCoreApplication::processEvents();
        // The twin of the dragged group is moved by setPos with the same
        // repaint: what the widget kinds cost without the drag engine.
        twin->setX(0);
        return true;
    }

    // The first 6 pixels, from y 50 to 56, are moved here, so the start of the drag stays out of
    // the times taken around dragMove().
    void pressPad()
    {
        sendMouse(engine.scene, QEvent::GraphicsSceneMousePress, at, at);
        sendMouse(engine.scene, QEvent::GraphicsSceneMouseMove, at + QPointF(0, 6), at);
        at += QPointF(0, 6);
    }
    void dragMove()
    {
        const QPointF next = at + QPointF(0, 1);
        sendMouse(engine.scene, QEvent::GraphicsSceneMouseMove, next, at);
        at = next;
    }
    void releasePad() { sendMouse(engine.scene, QEvent::GraphicsSceneMouseRelease, at, at); }

    void twinMove()
    {
        // The old area has to be read before setPos(), because both the place left and the place
        // entered need painting. repaint() paints at once, where update() would leave the work to
        // the event loop, outside the clock.
        const QRectF twinBefore = twin->GetItem()->mapToScene(twin->fullBoundingRect()).boundingRect();
        twin->setPos(twin->x(), twin->y() + 1);
        const QRectF twinAfter = twin->GetItem()->mapToScene(twin->fullBoundingRect()).boundingRect();
        view.viewport()->repaint(view.mapFromScene(twinBefore | twinAfter).boundingRect());
    }

    void plainMove()
    {
        // The children count too, as they reach beyond the group: the picture at x 80 is 32 wide
        // and ends at 112. The first move therefore repaints 112 by 101 pixels, the union of y 0
        // to 100 and y 1 to 101.
        const QRectF before = plain->mapToScene(plain->childrenBoundingRect() | plain->boundingRect()).boundingRect();
        plain->setPos(plain->x(), plain->y() + 1);
        const QRectF after = plain->mapToScene(plain->childrenBoundingRect() | plain->boundingRect()).boundingRect();
        plainView.viewport()->repaint(plainView.mapFromScene(before | after).boundingRect());
    }

    ~Pictures()
    {
        engine.Unload();
        // No event loop runs here any more, so objects waiting for deleteLater() are deleted by
        // hand while the engine and its scene still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Moves of one kind only, nothing timed.
int movesOnly(Pictures &pictures, const QString &kind, int moves)
{
    if (kind == QLatin1String("drag")) {
        pictures.pressPad();
        for (int i = 0; i < moves; ++i)
            pictures.dragMove();
        pictures.releasePad();
    } else if (kind == QLatin1String("setpos")) {
        for (int i = 0; i < moves; ++i)
            pictures.twinMove();
    } else if (kind == QLatin1String("plain")) {
        for (int i = 0; i < moves; ++i)
            pictures.plainMove();
    } else {
        std::fprintf(stderr, "no such kind of move: %s\n", qPrintable(kind));
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which chooses its platform plugin on construction. It
    // replaces a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared after the application, since widgets need one, and so destroyed before it on every
    // return from main().
    Pictures pictures;
    if (!pictures.load()) {
        std::fprintf(stderr, "the object files did not load\n");
        return 1;
    }
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("moves"))
        return movesOnly(pictures, args.at(2), args.at(3).toInt());

    // One engine move, then one plain move, so that the load of the machine
    // weighs on both alike.
    QVector<double> moves;
    QVector<double> twinMoves;
    QVector<double> plainMoves;
    QElapsedTimer clock;
    pictures.pressPad();
    for (int i = 0; i < kMoves; ++i) {
        clock.start();
        pictures.dragMove();
        moves << clock.nsecsElapsed() / 1e6;

        clock.start();
        pictures.twinMove();
        twinMoves << clock.nsecsElapsed() / 1e6;

        clock.start();
        pictures.plainMove();
        plainMoves << clock.nsecsElapsed() / 1e6;
    }
    pictures.releasePad();
    // The fling: a quick stroke upwards, well within its time limit.
    KlObject *pad = pictures.pad;
    QGraphicsScene &engineScene = pictures.engine.scene;
    // Takes the pad's present place, so that the press hits its middle wherever the drag has left
    // it.
    const QPointF flickFrom(240, pad->y() + 50);
    sendMouse(engineScene, QEvent::GraphicsSceneMousePress, flickFrom, flickFrom);
    // Four moves of 40 pixels each: from 0 to 40, 80, 120 and 160 pixels above the press, each
    // naming the point before it as the last one.
    for (int i = 1; i <= 4; ++i)
        sendMouse(engineScene, QEvent::GraphicsSceneMouseMove, flickFrom - QPointF(0, 40 * i),
                  flickFrom - QPointF(0, 40 * (i - 1)));
    sendMouse(engineScene, QEvent::GraphicsSceneMouseRelease, flickFrom - QPointF(0, 160), flickFrom);
    // The scene's deferred updates of the drag are painted before the fling.
    QCoreApplication::processEvents();
    // The cast gives null when the pad has no transformation of this kind after the release. The
    // list of ticks then stays empty, the figures are zeros and the last ratio is not printed.
    auto *fling = qobject_cast<VelocityTransformation *>(pad->transform());
    const QVector<double> flingTicks = fling ? runFling(fling, fling->timerId) : QVector<double>();
    std::printf("engine: dragged to y %d, fling %s\n", pad->y(), fling ? "made" : "not made");
    QGraphicsRectItem *plain = pictures.plain;
    QVector<double> plainTicks;
    // As many plain ticks as the fling took, each painted through the event loop as in runFling(),
    // so both lists have the same length.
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
    // The plain figures are the divisors, so a ratio is printed only if both are above zero.
    if (plainDrag.median > 0 && plainDrag.p95 > 0)
        std::printf("drag move / plain: median %.2f, p95 %.2f (goals 1.2 and 1.5)\n", drag.median / plainDrag.median,
                    drag.p95 / plainDrag.p95);
    if (twinDrag.median > 0 && twinDrag.p95 > 0)
        std::printf("drag move / engine items: median %.2f, p95 %.2f\n", drag.median / twinDrag.median,
                    drag.p95 / twinDrag.p95);
    if (plainTick.median > 0 && plainTick.p95 > 0)
        std::printf("fling tick / plain: median %.2f, p95 %.2f\n", ticks.median / plainTick.median,
                    ticks.p95 / plainTick.p95);
    return 0;
}
