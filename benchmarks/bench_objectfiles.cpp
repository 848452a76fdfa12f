// Loads and paints object files of 1,000 and 10,000 objects and, beside them,
// the same scenes built directly from graphics items; prints times and memory.

#include <KlObject.h>
#include <RenderEngine.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>

namespace {

const int kChildrenPerGroup = 10;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

QString objectFile(int objects)
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root>\n";
    int made = 0;
    for (int group = 0; made < objects; ++group) {
        out << "<Group Id=\"g" << group << "\" X=\"" << (group % 20) * 24 << "\" Y=\"" << (group / 20) % 30 * 20
            << "\" Size=\"24;20\"><Script>this.n = " << group << ";</Script>\n";
        ++made;
        for (int child = 0; child < kChildrenPerGroup && made < objects; ++child, ++made) {
            if (child % 2)
                out << "<Image Id=\"i" << child << "\" X=\"" << child << "\" Image=\"dot.png\">";
            else
                out << "<Text Id=\"t" << child << "\" Y=\"" << child << "\" Text=\"T" << child
                    << "\" Size=\"8px\" Color=\"202020\">";
            out << "<Script>this.n = " << child << ";</Script></" << (child % 2 ? "Image" : "Text") << ">\n";
        }
        out << "</Group>\n";
    }
    out << "</Root>\n";
    return xml;
}

void buildDirectly(QGraphicsScene &scene, int objects, const QPixmap &dot)
{
    int made = 0;
    for (int group = 0; made < objects; ++group) {
        auto *groupItem = new QGraphicsRectItem(0, 0, 24, 20);
        groupItem->setPen(Qt::NoPen);
        groupItem->setPos((group % 20) * 24, (group / 20) % 30 * 20);
        scene.addItem(groupItem);
        ++made;
        for (int child = 0; child < kChildrenPerGroup && made < objects; ++child, ++made) {
            if (child % 2) {
                auto *image = new QGraphicsPixmapItem(dot, groupItem);
                image->setPos(child, 0);
            } else {
                auto *text = new QGraphicsSimpleTextItem(QStringLiteral("T%1").arg(child), groupItem);
                QFont font;
                font.setPixelSize(8);
                text->setFont(font);
                text->setBrush(QColor(0x20, 0x20, 0x20));
                text->setPos(0, child);
            }
        }
    }
}

void paint(QGraphicsScene &scene)
{
    QImage canvas(480, 640, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    scene.render(&painter, QRectF(0, 0, 480, 640), QRectF(0, 0, 480, 640));
}

struct Figures {
    double engineMs;
    double directMs;
    double bytesPerObject;
};

Figures measure(const QString &appDir, int objects)
{
    QFile file(appDir + QStringLiteral("/bench.xml"));
    file.open(QIODevice::WriteOnly);
    file.write(objectFile(objects).toUtf8());
    file.close();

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
        QPixmap dot(appDir + QStringLiteral("/dot.png"));
        QGraphicsScene scene;
        scene.setSceneRect(0, 0, 480, 640);
        QElapsedTimer timer;
        timer.start();
        buildDirectly(scene, objects, dot);
        paint(scene);
        figures.directMs = timer.nsecsElapsed() / 1e6;
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir appDir;
    QString path = appDir.path();
    RenderEngine::setAppPath(path);
    QImage dot(4, 4, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    dot.save(appDir.filePath(QStringLiteral("dot.png")));

    // A warm-up run, so that fonts and caches are loaded before anything is timed.
    measure(path, 100);

    QTextStream out(stdout);
    out << "objects  engine-ms  direct-ms  ratio  heap-bytes-per-object\n";
    const QList<int> sizes = argc > 1 ? QList<int>{QString::fromLocal8Bit(argv[1]).toInt()} : QList<int>{1000, 10000};
    for (int objects : sizes) {
        const Figures f = measure(path, objects);
        out << qSetFieldWidth(7) << objects << qSetFieldWidth(0) << "  " << qSetFieldWidth(9)
            << QString::number(f.engineMs, 'f', 1) << qSetFieldWidth(0) << "  " << qSetFieldWidth(9)
            << QString::number(f.directMs, 'f', 1) << qSetFieldWidth(0) << "  " << qSetFieldWidth(5)
            << QString::number(f.engineMs / f.directMs, 'f', 2) << qSetFieldWidth(0) << "  "
            << QString::number(f.bytesPerObject, 'f', 0) << "\n";
    }
    return 0;
}
