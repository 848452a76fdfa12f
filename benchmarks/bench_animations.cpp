// Plays 100 and then 400 sprite-sheet animations of 64x64 cells at 30 frames
// a second on a 480x640 view and, beside them, as many plain items that step
// a cell of one shared sheet on their own precise 33 ms timers. Prints the
// frames a second of each animation, the intervals between frames and the
// share of time the GUI thread was busy. The animations run twice: playing
// from the object file, so their timers start one by one as the file loads,
// and loaded stopped and then started together by play(), as the baseline's
// timers are. Run it offscreen, with boxes going to a journal:
//   tests/run-test.sh build/benchmarks/bench_animations [seconds]

#include "BenchAppDir.h"

#include <KlObject.h>
#include <RenderEngine.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <ctime>

namespace {

const int kCell = 64;
const int kFrames = 8;
const int kFps = 30;
const int kNominalMs = 1000 / kFps;

double threadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QPointF placeOf(int index)
{
    // 7 by 10 cells fill the view; later animations lie over earlier ones, shifted.
    const int slot = index % 70;
    const int layer = index / 70;
    return QPointF((slot % 7) * kCell + layer * 3, (slot / 7) * kCell + layer * 3);
}

// Counts the timer events each item receives: one event, one frame.
class FrameCounter : public QObject
{
public:
    explicit FrameCounter(QElapsedTimer &clock)
        : clock(clock)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            const qint64 now = clock.nsecsElapsed();
            qint64 &last = lastTick[watched];
            if (last)
                intervalsMs.append((now - last) / 1e6);
            last = now;
            ++ticks[watched];
        }
        return false;
    }

    QElapsedTimer &clock;
    QHash<QObject *, qint64> lastTick;
    QHash<QObject *, int> ticks;
    QVector<double> intervalsMs;
};

// The baseline: a plain item with its own timer, drawing one cell of a shared sheet.
class PlainAnimation : public QGraphicsObject
{
public:
    explicit PlainAnimation(const QPixmap &sheet)
        : sheet(sheet)
    {
        startTimer(kNominalMs, Qt::PreciseTimer);
    }

    QRectF boundingRect() const override { return QRectF(0, 0, kCell, kCell); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->drawPixmap(boundingRect(), sheet, QRectF(frame * kCell, 0, kCell, kCell));
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        frame = (frame + 1) % kFrames;
        update();
    }

private:
    const QPixmap &sheet;
    int frame = 0;
};

struct Figures {
    double minFps;
    double medianFps;
    double medianIntervalMs;
    double p95IntervalMs;
    double busyShare;
};

double percentile(QVector<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<int>(values.size() - 1, int(share * values.size())));
}

Figures run(QGraphicsScene &scene, const QList<QObject *> &items, int seconds)
{
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(480, 640);
    view.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    FrameCounter counter(clock);
    for (QObject *item : items)
        item->installEventFilter(&counter);
    const double cpuBefore = threadCpuMs();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double wallMs = clock.nsecsElapsed() / 1e6;
    const double cpuMs = threadCpuMs() - cpuBefore;
    for (QObject *item : items)
        item->removeEventFilter(&counter);

    QVector<double> fps;
    for (QObject *item : items)
        fps.append(counter.ticks.value(item) * 1000.0 / wallMs);
    Figures figures;
    figures.minFps = percentile(fps, 0);
    figures.medianFps = percentile(fps, 0.5);
    figures.medianIntervalMs = percentile(counter.intervalsMs, 0.5);
    figures.p95IntervalMs = percentile(counter.intervalsMs, 0.95);
    figures.busyShare = cpuMs / wallMs;
    return figures;
}

QString animationFile(int count, bool playing)
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root>\n";
    for (int i = 0; i < count; ++i) {
        const QPointF at = placeOf(i);
        out << "<Animation Id=\"a" << i << "\" X=\"" << at.x() << "\" Y=\"" << at.y()
            << "\" Image=\"sheet.png\" FrameSize=\"64;64\" Frames=\"" << kFrames << "\" FPS=\"" << kFps
            << "\" StartFrame=\"" << i % kFrames << "\" LoopTimes=\"Infinit\" Playing=\"" << (playing ? "true" : "false") << "\"/>\n";
    }
    out << "</Root>\n";
    return xml;
}

Figures measureEngine(const BenchAppDir &appDir, int count, int seconds, bool startTogether)
{
    appDir.write(QStringLiteral("animations.xml"), animationFile(count, !startTogether).toUtf8());

    RenderEngine engine;
    engine.scene.setSceneRect(0, 0, 480, 640);
    KlObject *root = engine.Load(QStringLiteral("animations.xml"), QStringLiteral("bench"), true, nullptr);
    QList<QObject *> items;
    for (KlObject *child : root->children) {
        items.append(dynamic_cast<QObject *>(child->GetItem()));
        if (startTogether)
            QMetaObject::invokeMethod(child, "play");
    }
    const Figures figures = run(engine.scene, items, seconds);
    engine.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return figures;
}

Figures measureBaseline(const BenchAppDir &appDir, int count, int seconds)
{
    const QPixmap sheet(appDir.filePath(QStringLiteral("sheet.png")));
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 480, 640);
    QList<QObject *> items;
    for (int i = 0; i < count; ++i) {
        auto *item = new PlainAnimation(sheet);
        item->setPos(placeOf(i));
        scene.addItem(item);
        items.append(item);
    }
    return run(scene, items, seconds);
}

void print(QTextStream &out, const char *what, int count, const Figures &f)
{
    out << what << "  " << count << "  fps min " << QString::number(f.minFps, 'f', 1) << " median "
        << QString::number(f.medianFps, 'f', 1) << "  interval median " << QString::number(f.medianIntervalMs, 'f', 1)
        << " ms p95 " << QString::number(f.p95IntervalMs, 'f', 1) << " ms (nominal " << kNominalMs
        << ")  busy " << QString::number(f.busyShare * 100, 'f', 1) << " %\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    const BenchAppDir appDir;
    QImage sheet(kCell * kFrames, kCell, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    for (int frame = 0; frame < kFrames; ++frame)
        painter.fillRect(frame * kCell, 0, kCell, kCell, QColor::fromHsv(frame * 45, 200, 230));
    painter.end();
    sheet.save(appDir.filePath(QStringLiteral("sheet.png")));

    QTextStream out(stdout);
    for (int count : {100, 400}) {
        const Figures loaded = measureEngine(appDir, count, seconds, false);
        print(out, "engine, playing from the file", count, loaded);
        const Figures together = measureEngine(appDir, count, seconds, true);
        print(out, "engine, started together     ", count, together);
        const Figures baseline = measureBaseline(appDir, count, seconds);
        print(out, "baseline                     ", count, baseline);
        out << "busy ratio to the baseline: playing from the file "
            << QString::number(loaded.busyShare / baseline.busyShare, 'f', 2) << ", started together "
            << QString::number(together.busyShare / baseline.busyShare, 'f', 2) << "\n";
    }
    return 0;
}
