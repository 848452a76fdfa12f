// Loads and paints object files of 1,000 and 10,000 objects and, beside them,
// the same scenes built directly from graphics items; prints times and memory.

#include "BenchAppDir.h"
#include "BenchPicture.h"

#include <KlObject.h>
#include <RenderEngine.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QTextStream>

#include <malloc.h>

namespace {

using namespace BenchPicture;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

struct Figures {
    double engineMs;
    double directMs;
    double bytesPerObject;
};

Figures measure(const BenchAppDir &appDir, int objects)
{
    appDir.write(QStringLiteral("bench.xml"), objectFile(objects, kChildrenPerGroup).toUtf8());

    Figures figures;
    {
        RenderEngine engine;
        // As the host does once it knows its size; without it every object's
        // read of the scene rectangle walks all items.
        engine.scene.setSceneRect(0, 0, 480, 640);
        malloc_trim(0);
        const size_t before = heapInUse();
        QElapsedTimer timer;
        timer.start();
        KlObject *root = engine.Load(QStringLiteral("bench.xml"), QStringLiteral("bench"), true, nullptr);
        paint(engine.scene);
        figures.engineMs = timer.nsecsElapsed() / 1e6;
        figures.bytesPerObject = double(heapInUse() - before) / objects;
        Q_UNUSED(root)
        engine.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        QPixmap dot(appDir.filePath(QStringLiteral("dot.png")));
        QGraphicsScene scene;
        scene.setSceneRect(0, 0, 480, 640);
        QElapsedTimer timer;
        timer.start();
        buildDirectly(scene, objects, kChildrenPerGroup, dot);
        paint(scene);
        figures.directMs = timer.nsecsElapsed() / 1e6;
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const BenchAppDir appDir;
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    dot.save(appDir.filePath(QStringLiteral("dot.png")));

    // A warm-up run, so that fonts and caches are loaded before anything is timed.
    measure(appDir, 100);

    QTextStream out(stdout);
    out << "objects  engine-ms  direct-ms  ratio  heap-bytes-per-object\n";
    const QList<int> sizes = argc > 1 ? QList<int>{QString::fromLocal8Bit(argv[1]).toInt()} : QList<int>{1000, 10000};
    for (int objects : sizes) {
        const Figures f = measure(appDir, objects);
        out << qSetFieldWidth(7) << objects << qSetFieldWidth(0) << "  " << qSetFieldWidth(9)
            << QString::number(f.engineMs, 'f', 1) << qSetFieldWidth(0) << "  " << qSetFieldWidth(9)
            << QString::number(f.directMs, 'f', 1) << qSetFieldWidth(0) << "  " << qSetFieldWidth(5)
            << QString::number(f.engineMs / f.directMs, 'f', 2) << qSetFieldWidth(0) << "  "
            << QString::number(f.bytesPerObject, 'f', 0) << "\n";
    }
    return 0;
}
