// Relayout of a long layout group and the ticks of a flung spin group, each
// with the repaint of a 480x640 view, beside plain pixmap items moved alike.

#include "BenchAppDir.h"

#include <KlLayoutGroup.h>
#include <KlObject.h>
#include <RenderEngine.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const int kRuns = 20;

// Takes the sample at index n * p of a sorted copy, held to the last one: 20 samples give index 10
// for 0.5, and index 19 for 1.0 instead of 20. At least one sample is needed, as none would give
// index -1.
double percentile(QVector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(std::min(int(samples.size() * p), int(samples.size()) - 1));
}

// Runs the work at once and returns milliseconds. Callers repaint inside the work, so painting is
// part of the sample.
double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// One engine with its view and pictures. Each side of a comparison makes its own, so neither
// paints or carries the items of the other. The folder is a plain member and therefore outlives
// the engine, which the destructor body deletes.
struct Bench {
    const BenchAppDir appDir;
    RenderEngine *engine = nullptr;
    QGraphicsView *view = nullptr;

    Bench()
    {
        // The baselines repeat these sizes as bare numbers (30 and 100 for a row, 50 for half a
        // card), so a change here must be made there too.
        for (const auto &picture : {qMakePair(QStringLiteral("row.png"), QSize(100, 30)),
                                    qMakePair(QStringLiteral("card.png"), QSize(100, 100))}) {
            QImage image(picture.second, QImage::Format_ARGB32);
            // Alpha 200 makes the pictures blend with what lies behind them.
            image.fill(QColor(40, 90, 160, 200));
            image.save(appDir.filePath(picture.first));
        }
        engine = new RenderEngine;
        engine->scene.setSceneRect(0, 0, 480, 640);
        view = new QGraphicsView(&engine->scene);
        view->setGeometry(0, 0, 480, 640);
        view->show();
        // Handles the events of showing the view now, before anything is timed.
        QCoreApplication::processEvents();
    }
    // The order matters: the view goes before the scene it shows, and objects queued with
    // deleteLater go while the engine still exists. No event loop runs here that would delete
    // them.
    ~Bench()
    {
        delete view;
        engine->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete engine;
    }
    // Paints before it returns, where update() would only queue the painting and leave it out of
    // the sample.
    void repaint() { view->viewport()->repaint(); }
    // The name serves both as file name and as the first part of object paths such as "w.list".
    KlObject *load(const QString &name, const QString &xml)
    {
        appDir.write(name + ".xml", xml.toUtf8());
        return engine->Load(name + ".xml", name, true, nullptr);
    }
};

QString listFile(int rows)
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root><LayoutGroup Id=\"list\" Rect=\"0;0;480;1\">";
    for (int i = 0; i < rows; ++i)
        out << "<Image Id=\"r" << i << "\" Image=\"row.png\"/>";
    out << "</LayoutGroup></Root>";
    return xml;
}

// Times three operations on the engine's list, then the same three on plain items moved by hand.
// The 20 drops are followed by 20 removals, so the axis changes run on the original number of rows
// again.
void relayout(QTextStream &report, int rows)
{
    QVector<double> drop, removal, axis, baseDrop, baseRemoval, baseAxis;
    {
        Bench bench;
        bench.load("w", listFile(rows));
        QString path = "w.list";
        auto *list = qobject_cast<KlLayoutGroup *>(bench.engine->FindObject(path));
        for (int run = 0; run < kRuns; ++run) {
            // Loaded outside the timed part, under a new name each run, so only the drop itself is
            // measured.
            KlObject *extra = bench.load(QStringLiteral("x%1").arg(run), "<Root><Image Id=\"p\" Image=\"row.png\"/></Root>");
            drop << timed([&] {
                list->AddItem(extra, QPointF(50, 0));
                bench.repaint();
            });
        }
        for (int run = 0; run < kRuns; ++run) {
            KlObject *first = list->children.last();
            removal << timed([&] {
                bench.engine->Remove(first, true);
                bench.repaint();
            });
            // Carries out deferred deletions between the samples, so they neither count nor pile
            // up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        for (int run = 0; run < kRuns; ++run) {
            // Alternates, so no run asks for the mode that the run before it has set.
            const auto mode = run % 2 ? KlLayoutGroup::Vertical : KlLayoutGroup::Horizontal;
            axis << timed([&] {
                list->setLayout(mode);
                bench.repaint();
            });
        }
    }
    {
        Bench bench;
        const QPixmap pixmap(bench.appDir.filePath("row.png"));
        auto *parent = new QGraphicsRectItem(0, 0, 480, 1);
        bench.engine->scene.addItem(parent);
        QList<QGraphicsPixmapItem *> items;
        for (int i = 0; i < rows; ++i) {
            auto *item = new QGraphicsPixmapItem(pixmap, parent);
            // Rows are 30 high with a gap of 20, so they start at y 20, 70, 120 and so on.
            item->setPos(20, 20 + i * 50);
            items << item;
        }
        for (int run = 0; run < kRuns; ++run) {
            baseDrop << timed([&] {
                // Moves every row down by one step of 50 and puts the new one at the freed place,
                // y 20. Prepending keeps the list in order from the top, which the removal below
                // needs.
                for (QGraphicsPixmapItem *item : qAsConst(items))
                    item->setPos(item->x(), item->y() + 50);
                auto *item = new QGraphicsPixmapItem(pixmap, parent);
                item->setPos(20, 20);
                items.prepend(item);
                bench.repaint();
            });
        }
        for (int run = 0; run < kRuns; ++run) {
            baseRemoval << timed([&] {
                // Deleting the item also takes it out of its parent and the scene; the rest then
                // move up by 50 to close the gap.
                delete items.takeFirst();
                for (QGraphicsPixmapItem *item : qAsConst(items))
                    item->setPos(item->x(), item->y() - 50);
                bench.repaint();
            });
        }
        for (int run = 0; run < kRuns; ++run) {
            baseAxis << timed([&] {
                // Running position along the axis, picture plus gap: x 20, 140, 260 on even runs,
                // y 20, 70, 120 on odd ones.
                int pos = 20;
                for (QGraphicsPixmapItem *item : qAsConst(items)) {
                    item->setPos(run % 2 ? 20 : pos, run % 2 ? pos : 20);
                    pos += (run % 2 ? 30 : 100) + 20;
                }
                bench.repaint();
            });
        }
    }
    const auto line = [&](const char *what, const QVector<double> &ours, const QVector<double> &base) {
        const double a = percentile(ours, 0.5);
        const double b = percentile(base, 0.5);
        report << rows << " rows, " << what << ": " << a << " ms, baseline " << b << " ms, ratio " << a / b << "\n";
    };
    line("drop at the top", drop, baseDrop);
    line("removal of the first", removal, baseRemoval);
    line("setLayout", axis, baseAxis);
}

QString ringFile(int cards)
{
    QString xml;
    QTextStream out(&xml);
    out << "<Root>";
    // A backdrop of 20 columns and 25 lines, 24 apart: picture 21 lies at 24, 24. The pictures are
    // larger than the step, so they overlap, and Z -1 keeps them behind the ring.
    for (int i = 0; i < 500; ++i)
        out << "<Image Id=\"o" << i << "\" X=\"" << (i % 20) * 24 << "\" Y=\"" << (i / 20) * 24
            << "\" Z=\"-1\" Image=\"row.png\"/>";
    out << "<SpinGroup Id=\"ring\" X=\"40\" Y=\"200\" Width=\"400\" Height=\"120\">";
    for (int i = 0; i < cards; ++i)
        out << "<Image Id=\"c" << i << "\" Image=\"card.png\"/>";
    out << "</SpinGroup></Root>";
    return xml;
}

// A move has no button that caused it but still reports the left one as held; a release is the
// reverse.
void sendMouse(RenderEngine *engine, QEvent::Type type, QPointF at, QPointF last)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setLastScenePos(last);
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(&engine->scene, &event);
}

void ring(QTextStream &report, int cards)
{
    QVector<double> ticks, baseTicks;
    {
        Bench bench;
        bench.load("w", ringFile(cards));
        QString path = "w.ring";
        KlObject *spin = bench.engine->FindObject(path);
        // A quick swipe to the left along the front of the ring.
        const QPointF from(240, 315);
        sendMouse(bench.engine, QEvent::GraphicsSceneMousePress, from, from);
        sendMouse(bench.engine, QEvent::GraphicsSceneMouseMove, from - QPointF(100, 0), from);
        sendMouse(bench.engine, QEvent::GraphicsSceneMouseRelease, from - QPointF(100, 0), from - QPointF(100, 0));
        for (int n = 0; n < 1000; ++n) {
            // A registered timer means the ring is still turning. It is looked up anew before each
            // tick, and the loop ends once none is left or after 1,000 ticks.
            const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(spin);
            if (timers.isEmpty())
                break;
            QTimerEvent tick(timers.first().timerId);
            ticks << timed([&] {
                // Delivers the tick by hand, so the frames follow each other without waiting for
                // the timer's interval.
                QCoreApplication::sendEvent(spin, &tick);
                bench.repaint();
            });
        }
    }
    {
        Bench bench;
        const QPixmap row(bench.appDir.filePath("row.png"));
        const QPixmap card(bench.appDir.filePath("card.png"));
        for (int i = 0; i < 500; ++i) {
            auto *item = bench.engine->scene.addPixmap(row);
            item->setPos((i % 20) * 24, (i / 20) * 24);
            item->setZValue(-1);
        }
        auto *parent = new QGraphicsRectItem(0, 0, 400, 120);
        parent->setPos(40, 200);
        bench.engine->scene.addItem(parent);
        QList<QGraphicsPixmapItem *> items;
        for (int i = 0; i < cards; ++i)
            items << new QGraphicsPixmapItem(card, parent);
        float turn = 0;
        // As many frames as the engine side had ticks, so both percentiles rest on equally many
        // samples.
        for (int n = 0; n < ticks.size(); ++n) {
            turn += 0.1f;
            baseTicks << timed([&] {
                for (int i = 0; i < items.size(); ++i) {
                    // Spreads the cards evenly over a full turn: 12 cards stand about 0.52 radians
                    // apart.
                    const float angle = turn + float(6.28318531 / items.size()) * i;
                    const int dx = int(200 * double(float(std::cos(angle))));
                    const int dy = int(60 * double(float(std::sin(angle))));
                    // Scale grows from 0.7 at the back (dy -60) to 1.0 at the front (dy 60).
                    const float s = 0.7f + float(dy + 60) * 0.0025f;
                    items.at(i)->setTransform(QTransform::fromScale(s, s));
                    // From the ring's centre to the parent's corner, less half a card: the front
                    // card, dx 0 and dy 60, lands at 150, 70.
                    items.at(i)->setPos(dx + 200 - 50, dy + 60 - 50);
                    // Cards further to the front get a higher Z and cover those behind.
                    items.at(i)->setZValue(dy + 10);
                }
                bench.repaint();
            });
        }
    }
    report << cards << " cards, " << ticks.size() << " ticks: median " << percentile(ticks, 0.5) << " ms (95th "
           << percentile(ticks, 0.95) << "), baseline " << percentile(baseTicks, 0.5) << " ms (95th "
           << percentile(baseTicks, 0.95) << "), ratio " << percentile(ticks, 0.5) / percentile(baseTicks, 0.5)
           << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the QApplication is made, since that picks the platform. A value set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Boxes (the missing click sound) go to a journal instead of waiting for a press.
    QTemporaryDir journal;
    if (qEnvironmentVariableIsEmpty("KELVANE_BOX_JOURNAL"))
        qputenv("KELVANE_BOX_JOURNAL", journal.filePath("boxes").toUtf8());
    QApplication app(argc, argv);
    QTextStream report(stdout);
    // Tenfold sizes show how the cost grows with the number of rows.
    for (int rows : {1000, 10000})
        relayout(report, rows);
    for (int cards : {12, 48, 192})
        ring(report, cards);
    return 0;
}
