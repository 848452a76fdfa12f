// 100 top-level groups, each with a 32x32 picture and a text, moved by their
// own linear transformations in a 480x640 view: (a) the time per stepped
// frame and paint beside the same plain items moved by a loop, (b) the frames
// each time line delivers when all play for one second, (c) the time per
// velocity tick.
//
//   bench_transformations                 the figures
//   bench_transformations frames KIND N   one process that shows frames 1 to N
//                                         (at most 25) of one KIND only
//                                         (transformations|engine-loop|plain-loop)
//                                         and prints nothing, for counting
//                                         instructions per frame

#include "BenchAppDir.h"

#include <KlObject.h>
#include <LinearTransformation.h>
#include <RenderEngine.h>
#include <TransformationParam.h>
#include <VelocityTransformation.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QTextStream>
#include <QTimeLine>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>

namespace {

// startOf lays these out ten to a row, so 100 objects fill ten rows and the last one starts at
// (396, 540), inside the 480x640 view.
const int kObjects = 100;
// Both the frame count given to each transformation and the number of steps timed. Over 1000 ms
// one frame is 40 ms.
const int kFrames = 25;

// Takes the list by value, so the caller's order stays as it was. An even count gives the upper of
// the two middle values: 100 values yield the one at index 50, 25 values the one at index 12. An
// empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Has to run before loadObjects and before the plain pixmap is read, as both use pic.png. The
// sizes in the XML (32x48 root, text at Y 34, 10px) are repeated in plainItems, and the two must
// change together for the comparison to hold.
void writeFixture(const BenchAppDir &dir)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    picture.save(dir.filePath(QStringLiteral("pic.png")));
    dir.write(QStringLiteral("item.xml"),
              "<Root Size=\"32;48\"><Image Id=\"p\" Image=\"pic.png\"/>"
              "<Text Id=\"t\" Y=\"34\" Text=\"Label\" Size=\"10px\" Color=\"202020\"/></Root>\n");
}

// Object 37 stands in column 7 of row 3, at (308, 180).
QPoint startOf(int i)
{
    return QPoint((i % 10) * 44, (i / 10) * 60);
}

// The ids o0 to o99 must be free at top level: Load returns null for one already taken there, and
// the result is used at once.
QList<KlObject *> loadObjects(RenderEngine &engine)
{
    QList<KlObject *> objects;
    for (int i = 0; i < kObjects; ++i) {
        KlObject *object = engine.Load(QStringLiteral("item.xml"), QStringLiteral("o%1").arg(i), true, nullptr);
        object->setPos(startOf(i).x(), startOf(i).y());
        objects << object;
    }
    return objects;
}

// Targets are relative to where each object stands now, so the objects have to be at their start
// places. The shift of 20 and 10 and the 90 degrees are the same numbers movedByLoop uses. The
// returned time lines are borrowed from the transformations, and nothing here deletes them.
QList<QTimeLine *> startLinear(const QList<KlObject *> &objects)
{
    QList<QTimeLine *> timeLines;
    for (KlObject *object : objects) {
        TransformationParam param;
        param.setTranslate(true);
        param.setX(object->x() + 20);
        param.setY(object->y() + 10);
        param.setRotate(true);
        param.setAngle(90);
        object->createTransformation(&param, 1000, kFrames, QStringLiteral("LinearCurve"), true);
        object->playTransformation();
        timeLines << qobject_cast<LinearTransformation *>(object->transform())->timeLine;
    }
    return timeLines;
}

// Builds the same parts as item.xml from stock Qt items. The scene owns the groups, and each group
// owns its picture and text.
QList<QGraphicsItem *> plainItems(QGraphicsScene &scene, const QPixmap &picture)
{
    QList<QGraphicsItem *> items;
    QFont font;
    font.setPixelSize(10);
    for (int i = 0; i < kObjects; ++i) {
        auto *group = new QGraphicsRectItem(0, 0, 32, 48);
        // Without a pen, and with no brush by default, the group paints nothing itself, so only
        // the picture and the text cost time.
        group->setPen(Qt::NoPen);
        scene.addItem(group);
        new QGraphicsPixmapItem(picture, group);
        auto *text = new QGraphicsSimpleTextItem(QStringLiteral("Label"), group);
        text->setFont(font);
        text->setPos(0, 34);
        group->setPos(startOf(i));
        items << group;
    }
    return items;
}

// Moves and turns the items as the transformations would at that frame.
double movedByLoop(QGraphicsView &view, const QList<QGraphicsItem *> &items, int frame)
{
    QElapsedTimer timer;
    timer.start();
    // Frame 10 of 25 gives 0.4: a shift of (8, 4) and a turn of 36 degrees.
    const qreal step = qreal(frame) / kFrames;
    for (int i = 0; i < items.size(); ++i) {
        items[i]->setPos(startOf(i) + QPointF(20 * step, 10 * step));
        // Replaces the previous transform instead of adding to it, so frames may come in any
        // order. The angle is cut to whole degrees: frame 1 gives 3.6, hence 3.
        items[i]->setTransform(QTransform().rotate(int(90 * step)));
    }
    // repaint() paints before it returns, so the time read next includes it; update() would only
    // queue the painting.
    view.viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

QString figure(double ms)
{
    return QString::number(ms, 'f', 2);
}

// Keeps the order of the objects, because movedByLoop finds an item's start place from its index.
QList<QGraphicsItem *> itemsOf(const QList<KlObject *> &objects)
{
    QList<QGraphicsItem *> items;
    for (KlObject *object : objects)
        items << object->GetItem();
    return items;
}

// Renders every angle once, so that no timed frame rasterises new glyphs.
void warmUp(QGraphicsView &engineView, const QList<KlObject *> &objects, QGraphicsView &plainView,
            const QList<QGraphicsItem *> &plain)
{
    const QList<QGraphicsItem *> engineItems = itemsOf(objects);
    for (int frame = 0; frame <= kFrames; ++frame) {
        movedByLoop(engineView, engineItems, frame);
        movedByLoop(plainView, plain, frame);
    }
    // Back to frame 0, so that both sets stand unturned at their grid places before any measured
    // frame.
    movedByLoop(engineView, engineItems, 0);
    movedByLoop(plainView, plain, 0);
}

// Sets the time by hand, without waiting for the clock: frame 7 becomes 280 ms. The 1000 must
// match the duration in startLinear, and multiplying first keeps the integer division from giving
// 0 for every frame but the last.
void stepTransformations(const QList<QTimeLine *> &timeLines, int frame)
{
    for (QTimeLine *line : timeLines)
        line->setCurrentTime(frame * 1000 / kFrames);
}

void steppedFrames(QGraphicsView &engineView, const QList<KlObject *> &objects, const QList<QTimeLine *> &timeLines,
                   QGraphicsView &plainView, const QList<QGraphicsItem *> &plain, QTextStream &out)
{
    const QList<QGraphicsItem *> engineItems = itemsOf(objects);
    QList<double> engineMs, stepMs, plainMs, sameItemsMs;
    QElapsedTimer timer;
    for (int frame = 1; frame <= kFrames; ++frame) {
        timer.start();
        stepTransformations(timeLines, frame);
        // The timer runs on, so the engine figure read after the repaint includes this share: 2 ms
        // of stepping and 3 ms of painting are noted as 2 and 5.
        stepMs << timer.nsecsElapsed() / 1e6;
        engineView.viewport()->repaint();
        engineMs << timer.nsecsElapsed() / 1e6;
        plainMs << movedByLoop(plainView, plain, frame);
        // The engine's own items put where the frame left them, to tell the
        // transformations' share from the widget kinds' painting.
        sameItemsMs << movedByLoop(engineView, engineItems, frame);
    }
    out << "(a) per frame, medians: transformations " << figure(median(engineMs)) << " ms (stepping "
        << figure(median(stepMs)) << "), plain Qt items by a loop " << figure(median(plainMs))
        << " ms, ratio " << figure(median(engineMs) / median(plainMs)) << "; the engine's items by a loop "
        << figure(median(sameItemsMs)) << " ms, ratio " << figure(median(engineMs) / median(sameItemsMs)) << "\n";
}

void playedForOneSecond(const QList<QTimeLine *> &timeLines, QTextStream &out)
{
    QList<int> frames;
    for (QTimeLine *line : timeLines) {
        line->stop();
        // Rewound before the counter is connected, so the jump back to frame 0 is not counted.
        line->setCurrentTime(0);
        // The lambda keeps an index, not a reference to the entry, since the list still grows and
        // may move its entries.
        const int index = frames.size();
        frames << 0;
        QObject::connect(line, &QTimeLine::frameChanged, [&frames, index] { ++frames[index]; });
    }
    // Started in a loop of its own, once every counter is connected.
    for (QTimeLine *line : timeLines)
        line->start();
    QEventLoop loop;
    // Leaves 200 ms beyond the 1000 ms duration for late last frames.
    QTimer::singleShot(1200, &loop, &QEventLoop::quit);
    loop.exec();
    QList<double> counts;
    for (int n : frames)
        counts << n;
    std::sort(counts.begin(), counts.end());
    out << "(b) frames per time line over one second: min " << counts.first() << ", median " << median(counts)
        << ", max " << counts.last() << " of " << kFrames << "\n";
}

// Gives each object a new transformation in place of the linear one, so it comes after everything
// that uses the time lines.
void velocityTicks(const QList<KlObject *> &objects, QTextStream &out)
{
    QList<VelocityTransformation *> movements;
    for (KlObject *object : objects) {
        object->createTransformationEx(QStringLiteral("x"), true, 1e9, 1, 10000, 0, 2147483647, true, false, 1, 0,
                                       30);
        object->playTransformation();
        movements << qobject_cast<VelocityTransformation *>(object->transform());
    }
    const int rounds = 50;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (VelocityTransformation *movement : movements) {
            // Sent straight to the movement with its own timer id, so a tick costs no waiting. No
            // event loop runs between rounds, which keeps the real timers from adding ticks.
            QTimerEvent tick(movement->timerId);
            QCoreApplication::sendEvent(movement, &tick);
        }
    }
    // 50 rounds over 100 movements are 5000 ticks, so 3 ms in all would print as 0.60 us.
    out << "(c) velocity tick: " << QString::number(timer.nsecsElapsed() / 1e3 / (rounds * movements.size()), 'f', 2)
        << " us per tick\n";
}

// Frames of one kind only, nothing timed.
int framesOnly(QGraphicsView &engineView, const QList<KlObject *> &objects, QGraphicsView &plainView,
               const QList<QGraphicsItem *> &plain, const QString &kind, int frames)
{
    // 40 becomes 25 and -3 becomes 0. Text that is no number arrives as 0 too, which leaves the
    // setup alone to be counted.
    frames = qBound(0, frames, kFrames);
    if (kind == QLatin1String("transformations")) {
        // Created in this branch only, so the two loop kinds carry no transformation work in their
        // counts.
        const QList<QTimeLine *> timeLines = startLinear(objects);
        for (int frame = 1; frame <= frames; ++frame) {
            stepTransformations(timeLines, frame);
            engineView.viewport()->repaint();
        }
    } else if (kind == QLatin1String("engine-loop")) {
        const QList<QGraphicsItem *> engineItems = itemsOf(objects);
        for (int frame = 1; frame <= frames; ++frame)
            movedByLoop(engineView, engineItems, frame);
    } else if (kind == QLatin1String("plain-loop")) {
        for (int frame = 1; frame <= frames; ++frame)
            movedByLoop(plainView, plain, frame);
    } else {
        std::fprintf(stderr, "no such kind of frame: %s\n", qPrintable(kind));
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const BenchAppDir appDir;
    writeFixture(appDir);
    QTextStream out(stdout);

    RenderEngine engine;
    engine.scene.setSceneRect(0, 0, 480, 640);
    // Declared after the engine, so the view is destroyed before the scene it shows.
    QGraphicsView engineView(&engine.scene);
    engineView.resize(480, 640);
    engineView.show();
    const QList<KlObject *> objects = loadObjects(engine);

    QGraphicsScene plainScene(0, 0, 480, 640);
    QGraphicsView plainView(&plainScene);
    plainView.resize(480, 640);
    plainView.show();
    const QList<QGraphicsItem *> plain = plainItems(plainScene, QPixmap(appDir.filePath(QStringLiteral("pic.png"))));

    // Warm up fonts and caches before anything is timed.
    QCoreApplication::processEvents();
    warmUp(engineView, objects, plainView, plain);
    const QStringList args = app.arguments();
    // The program name counts as the first of the four; any other set of arguments runs the full
    // figures.
    if (args.size() == 4 && args.at(1) == QLatin1String("frames")) {
        const int result = framesOnly(engineView, objects, plainView, plain, args.at(2), args.at(3).toInt());
        engine.Unload();
        // No event loop runs after this point, so pending deferred deletions are delivered by hand
        // while the engine still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }

    const QList<QTimeLine *> timeLines = startLinear(objects);
    steppedFrames(engineView, objects, timeLines, plainView, plain, out);
    playedForOneSecond(timeLines, out);
    velocityTicks(objects, out);

    engine.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
