// Whole processes: loads an object file (groups of ten children, or all
// objects siblings of one group), paints it once, unloads it and exits; the
// same picture built from plain graphics items runs in a paired process
// beside it. Prints the median of the paired runs.
//
//   bench_load                      the table for 1,000, 10,000 and 100,000 objects
//   bench_load run MODE N LAYOUT    one process: MODE engine|plain, LAYOUT
//                                   grouped|siblings|norect (grouped, no scene rectangle)

#include "BenchAppDir.h"
#include "BenchPicture.h"

#include <KlObject.h>
#include <RenderEngine.h>

#include <QApplication>
#include <QElapsedTimer>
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

// One process: prints the heap bytes per object of the load.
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
        scene.clear();
        out << 0 << "\n";
        return 0;
    }

    appDir.write(QStringLiteral("bench.xml"), objectFile(objects, perGroup).toUtf8());
    RenderEngine engine;
    if (layout != QLatin1String("norect"))
        engine.scene.setSceneRect(0, 0, 480, 640);
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    engine.Load(QStringLiteral("bench.xml"), QStringLiteral("bench"), true, nullptr);
    const double bytes = double(mallinfo2().uordblks - before) / objects;
    paint(engine.scene);
    engine.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    out << qRound(bytes) << "\n";
    return 0;
}

struct Run {
    double ms;
    int bytesPerObject;
};

Run runProcess(const QString &mode, int objects, const QString &layout)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("run"), mode, QString::number(objects), layout});
    process.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    return {ms, QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed().toInt()};
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Row {
    double engineMs;
    double plainMs;
    int bytesPerObject;
};

// An empty process is subtracted from both sides, so the ratio compares the work.
Row measure(int objects, const QString &layout, double emptyMs)
{
    QVector<double> engine, plain, ratios;
    int bytes = 0;
    for (int i = 0; i < kPairs; ++i) {
        const Run e = runProcess(QStringLiteral("engine"), objects, layout);
        const Run p = runProcess(QStringLiteral("plain"), objects, layout);
        engine.append(e.ms - emptyMs);
        plain.append(p.ms - emptyMs);
        bytes = e.bytesPerObject;
    }
    return {median(engine), median(plain), bytes};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("run"))
        return runOnce(args.at(2), args.at(3).toInt(), args.at(4));

    QVector<double> empty;
    for (int i = 0; i < kPairs; ++i)
        empty.append(runProcess(QStringLiteral("plain"), 1, QStringLiteral("grouped")).ms);
    const double emptyMs = median(empty);

    QTextStream out(stdout);
    out << "layout    objects  engine-ms  plain-ms  ratio  heap-bytes-per-object  (process start "
        << QString::number(emptyMs, 'f', 1) << " ms subtracted)\n";
    const QList<QPair<QString, int>> rows = {
        {QStringLiteral("grouped"), 1000},   {QStringLiteral("grouped"), 10000}, {QStringLiteral("grouped"), 100000},
        {QStringLiteral("siblings"), 10000}, {QStringLiteral("norect"), 10000},
    };
    for (const auto &row : rows) {
        const Row r = measure(row.second, row.first, emptyMs);
        out << qSetFieldWidth(8) << Qt::left << row.first << qSetFieldWidth(0) << Qt::right << "  " << qSetFieldWidth(7)
            << row.second << qSetFieldWidth(0) << "  " << qSetFieldWidth(9) << QString::number(r.engineMs, 'f', 1)
            << qSetFieldWidth(0) << "  " << qSetFieldWidth(8) << QString::number(r.plainMs, 'f', 1)
            << qSetFieldWidth(0) << "  " << qSetFieldWidth(5) << QString::number(r.engineMs / r.plainMs, 'f', 2)
            << qSetFieldWidth(0) << "  " << r.bytesPerObject << "\n";
        out.flush();
    }
    return 0;
}
