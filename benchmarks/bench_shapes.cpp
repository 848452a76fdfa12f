// Repaints 1,000 shapes (rectangles, ellipses, polygons and rounded
// rectangles, solid and gradient fills, outlines 2 wide) in full on a
// 480x640 view and, beside them, the same plain Qt items on a view with
// antialiasing on. Prints the median of 20 repaints. Run it offscreen, with
// boxes going to a journal:
//   tests/run-test.sh build/benchmarks/bench_shapes

#include "BenchAppDir.h"

#include <KlObject.h>
#include <RenderEngine.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QLinearGradient>
#include <QTextStream>

#include <algorithm>

namespace {

const int kShapes = 1000;
const int kRepaints = 20;
const char *const kTypes[] = {"Rectangle", "Ellipse", "Polygon", "RoundedRectangle"};

// Spreads the shapes by fixed strides, so that both views get the same geometry on each run. x is
// at most 439 and the width at most 39, y at most 599 and the height at most 39, so no shape
// leaves the 480x640 view. Index 41 gives x 197, y 373, 21 wide and 31 high.
QRect placeOf(int index)
{
    return QRect((index * 37) % 440, (index * 53) % 600, 20 + index % 20, 15 + index % 25);
}

// Odd indexes get the gradient. As the type follows index % 4, that means the ellipses and rounded
// rectangles; rectangles and polygons are solid.
bool gradientFill(int index)
{
    return index % 2;
}

QColor fillOf(int index)
{
    return QColor::fromHsv((index * 17) % 360, 200, 230);
}

QString shapeFile()
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root>\n";
    for (int i = 0; i < kShapes; ++i) {
        const QRect r = placeOf(i);
        const char *type = kTypes[i % 4];
        out << "<Shape Id=\"s" << i << "\" Type=\"" << type << "\" LineWidth=\"2\" LineColor=\"202020\" FillColor=\""
            << fillOf(i).name().mid(1) << "\"";
        if (gradientFill(i))
            out << " FillPattern=\"LinearGradient\" GradientVector=\"" << r.x() << ";0;" << r.right() << ";0\"";
        // A polygon lists its corners, the other types x, y, width and height. Index 2 is at (74,
        // 106), 22 by 17, and writes 74;122;84;106;95;122: right() and bottom() are the last pixel
        // inside, one less than x + width and y + height.
        if (qstrcmp(type, "Polygon") == 0)
            out << " Values=\"" << r.x() << ";" << r.bottom() << ";" << r.center().x() << ";" << r.y() << ";"
                << r.right() << ";" << r.bottom() << "\"/>\n";
        else
            out << " Values=\"" << r.x() << ";" << r.y() << ";" << r.width() << ";" << r.height() << "\"/>\n";
    }
    out << "</Root>\n";
    return xml;
}

// Builds the baseline from the same placeOf, fillOf and gradientFill, so its items match the
// file's by index. The scene takes ownership of the items.
void buildDirectly(QGraphicsScene &scene)
{
    for (int i = 0; i < kShapes; ++i) {
        const QRect r = placeOf(i);
        QAbstractGraphicsShapeItem *item;
        switch (i % 4) {
        case 1:
            item = new QGraphicsEllipseItem(r);
            break;
        case 2:
            item = new QGraphicsPolygonItem(QPolygonF(QPolygon({r.bottomLeft(), QPoint(r.center().x(), r.y()),
                                                                 r.bottomRight()})));
            break;
        // Takes both 0 and 3: a rounded rectangle is drawn here with square corners.
        default:
            item = new QGraphicsRectItem(r);
            break;
        }
        if (gradientFill(i)) {
            QLinearGradient gradient(r.x(), 0, r.right(), 0);
            gradient.setColorAt(0, fillOf(i));
            gradient.setColorAt(1, Qt::white);
            item->setBrush(gradient);
        } else {
            item->setBrush(fillOf(i));
        }
        item->setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
        scene.addItem(item);
    }
}

double medianRepaintMs(QGraphicsView &view)
{
    view.setFrameShape(QFrame::NoFrame);
    view.resize(480, 640);
    view.show();
    // Lets the show and first paint events run before timing starts.
    QCoreApplication::processEvents();
    QVector<double> times;
    for (int i = 0; i < kRepaints; ++i) {
        QElapsedTimer timer;
        timer.start();
        // repaint() paints at once instead of queueing as update() would, so the timer spans the
        // painting.
        view.viewport()->repaint();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Of 20 sorted times this is index 10, the upper of the two middle ones.
    return times.at(kRepaints / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const BenchAppDir appDir;
    appDir.write(QStringLiteral("shapes.xml"), shapeFile().toUtf8());

    double engineMs;
    {
        RenderEngine engine;
        engine.scene.setSceneRect(0, 0, 480, 640);
        engine.Load(QStringLiteral("shapes.xml"), QStringLiteral("bench"), true, nullptr);
        QGraphicsView view(&engine.scene);
        engineMs = medianRepaintMs(view);
        engine.Unload();
        // No event loop runs here, so pending deleteLater requests are carried out by this call,
        // while the engine still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    double baselineMs;
    {
        QGraphicsScene scene;
        scene.setSceneRect(0, 0, 480, 640);
        buildDirectly(scene);
        QGraphicsView view(&scene);
        view.setRenderHint(QPainter::Antialiasing);
        baselineMs = medianRepaintMs(view);
    }
    QTextStream(stdout) << "shapes " << kShapes << "  engine " << QString::number(engineMs, 'f', 2)
                        << " ms  baseline " << QString::number(baselineMs, 'f', 2) << " ms  ratio "
                        << QString::number(engineMs / baselineMs, 'f', 2) << "\n";
    return 0;
}
