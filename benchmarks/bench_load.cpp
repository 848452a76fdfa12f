// Whole processes: loads an object file (groups of ten children, or all
// objects siblings of one group), paints it once, unloads it and exits; the
// same picture built from plain graphics items runs in a paired process
// beside it. Prints the medians of the paired runs: the time of each process
// less an empty one, the time of the unload, the peak resident memory and the
// heap each object takes; then the growth of peak memory per object and of
// the unload of siblings of one parent from 10,000 to 100,000.
//
//   bench_load                      the table for 1,000, 10,000 and 100,000 objects
//   bench_load run MODE N LAYOUT    one process: MODE engine|plain, LAYOUT
//                                   grouped|siblings|norect (grouped, no scene
//                                   rectangle); N 0 is the empty process, which
//                                   loads and builds nothing

#include "BenchAppDir.h"
#include "BenchPicture.h"

#include <KlObject.h>
#include <RenderEngine.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <malloc.h>

namespace {

using namespace BenchPicture;

const int kPairs = 3;

int childrenPerGroup(const QString &layout, int objects)
{
    return layout == QLatin1String("siblings") ? objects : kChildrenPerGroup;
}

// The process's peak resident memory so far.
qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Out of line, so that callgrind can count the removal alone
// (--toggle-collect='*timedUnload*').
Q_NEVER_INLINE double timedUnload(RenderEngine &engine)
{
    QElapsedTimer timer;
    timer.start();
    engine.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsedMs(timer);
}

// One process: prints the heap bytes per object of the load, the peak
// resident kilobytes and the milliseconds of the unload (or clear).
int runOnce(const QString &mode, int objects, const QString &layout)
{
    const BenchAppDir appDir;
    QImage dotImage(4, 4, QImage::Format_ARGB32);
    dotImage.fill(Qt::red);
    dotImage.save(appDir.filePath(QStringLiteral("dot.png")));
    const int perGroup = childrenPerGroup(layout, objects);
    QTextStream out(stdout);

    if (mode == QLatin1String("plain")) {
        QPixmap dot(appDir.filePath(QStringLiteral("dot.png")));
        QGraphicsScene scene;
        scene.setSceneRect(0, 0, 480, 640);
        buildDirectly(scene, objects, perGroup, dot);
        paint(scene);
        QElapsedTimer removal;
        removal.start();
        scene.clear();
        out << 0 << " " << peakKilobytes() << " " << elapsedMs(removal) << "\n";
        return 0;
    }

    RenderEngine engine;
    if (layout != QLatin1String("norect"))
        engine.scene.setSceneRect(0, 0, 480, 640);
    double bytes = 0;
    if (objects > 0) {
        appDir.write(QStringLiteral("bench.xml"), objectFile(objects, perGroup).toUtf8());
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        engine.Load(QStringLiteral("bench.xml"), QStringLiteral("bench"), true, nullptr);
        bytes = double(mallinfo2().uordblks - before) / objects;
    }
    paint(engine.scene);
    const double removalMs = timedUnload(engine);
    out << qRound(bytes) << " " << peakKilobytes() << " " << removalMs << "\n";
    return 0;
}

struct Run {
    double ms;
    int bytesPerObject;
    double peakKilobytes;
    double removalMs;
};

Run runProcess(const QString &mode, int objects, const QString &layout)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("run"), mode, QString::number(objects), layout});
    process.waitForFinished(-1);
    const double ms = elapsedMs(timer);
    const QStringList figures = QString::fromLocal8Bit(process.readAllStandardOutput()).simplified().split(' ');
    if (figures.size() != 3)
        return {ms, 0, 0, 0};
    return {ms, figures.at(0).toInt(), figures.at(1).toDouble(), figures.at(2).toDouble()};
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The medians of kPairs runs of one kind of process.
struct Side {
    QVector<double> ms, peakKilobytes, removalMs;
    int bytesPerObject = 0;

    void add(const Run &run)
    {
        ms << run.ms;
        peakKilobytes << run.peakKilobytes;
        removalMs << run.removalMs;
        bytesPerObject = run.bytesPerObject;
    }
    double medianMs(double subtracted) const
    {
        QVector<double> work;
        for (double value : ms)
            work << value - subtracted;
        return median(work);
    }
};

struct Row {
    Side engine, plain;
};

// One engine process, then one plain process, so that the load of the
// machine weighs on both alike.
Row measure(int objects, const QString &layout)
{
    Row row;
    for (int i = 0; i < kPairs; ++i) {
        row.engine.add(runProcess(QStringLiteral("engine"), objects, layout));
        row.plain.add(runProcess(QStringLiteral("plain"), objects, layout));
    }
    return row;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("run"))
        return runOnce(args.at(2), args.at(3).toInt(), args.at(4));

    // The empty processes: the plain one is subtracted from both sides, so
    // the ratio compares the work beside a bare Qt program; the engine's own
    // is subtracted in "own-ms", so its start does not count as load work.
    const Row empty = measure(0, QStringLiteral("grouped"));
    const double emptyPlainMs = median(empty.plain.ms);
    const double emptyEngineMs = median(empty.engine.ms);

    QTextStream out(stdout);
    out << "(empty processes subtracted: plain " << fixed(emptyPlainMs, 1) << " ms from both sides, engine "
        << fixed(emptyEngineMs, 1) << " ms in own-ms)\n"
        << "layout    objects  engine-ms  plain-ms  ratio  own-ms  own-ratio  unload-ms  clear-ms  peak-MB  plain-MB"
           "  heap-bytes-per-object\n";
    const QList<QPair<QString, int>> rows = {
        {QStringLiteral("grouped"), 1000},   {QStringLiteral("grouped"), 10000},   {QStringLiteral("grouped"), 100000},
        {QStringLiteral("siblings"), 10000}, {QStringLiteral("siblings"), 100000}, {QStringLiteral("norect"), 10000},
    };
    QMap<QPair<QString, int>, Row> measured;
    for (const auto &key : rows) {
        const Row r = measure(key.second, key.first);
        measured.insert(key, r);
        const double engineMs = r.engine.medianMs(emptyPlainMs);
        const double plainMs = r.plain.medianMs(emptyPlainMs);
        const double ownMs = r.engine.medianMs(emptyEngineMs);
        out << QString::asprintf("%-8s  %7d  %9.1f  %8.1f  %5.2f  %6.1f  %9.2f  %9.1f  %8.1f  %7.1f  %8.1f  %d\n",
                                 qPrintable(key.first), key.second, engineMs, plainMs, engineMs / plainMs, ownMs,
                                 ownMs / plainMs, median(r.engine.removalMs), median(r.plain.removalMs),
                                 median(r.engine.peakKilobytes) / 1024, median(r.plain.peakKilobytes) / 1024,
                                 r.engine.bytesPerObject);
        out.flush();
    }

    // Peak memory grows by so much for each object between 1,000 and 10,000.
    const auto slope = [&](const Side Row::*side) {
        const Row small = measured.value({QStringLiteral("grouped"), 1000});
        const Row large = measured.value({QStringLiteral("grouped"), 10000});
        return (median((large.*side).peakKilobytes) - median((small.*side).peakKilobytes)) / 9000;
    };
    out << "peak memory per object, grouped 1,000 to 10,000: engine " << fixed(slope(&Row::engine), 2)
        << " KB, plain items " << fixed(slope(&Row::plain), 2) << " KB\n";
    const double siblings10k = median(measured.value({QStringLiteral("siblings"), 10000}).engine.removalMs);
    const double siblings100k = median(measured.value({QStringLiteral("siblings"), 100000}).engine.removalMs);
    out << "unloading siblings of one parent: 100,000 " << fixed(siblings100k, 1) << " ms, 10,000 "
        << fixed(siblings10k, 1) << " ms, " << fixed(siblings100k / siblings10k, 1) << " times\n";
    return 0;
}
