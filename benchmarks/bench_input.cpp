// Presses and releases to a group whose "onMouseDown" returns true, and to a
// group without handlers, beside a plain item's press; RaiseEvent per
// registered handler beside a bare call of the same function; the processor
// time of 100 running intervals of 20 ms. Prints medians of rounds.

#include "BenchAppDir.h"

#include <KlObject.h>
#include <RenderEngine.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace {

// Each round averages kPresses clicks into one number, and the printed figure is the median of
// kRounds such averages, so one disturbed round does not move it.
const int kPresses = 5000;
const int kRounds = 5;
const int kHandlers = 100;
const int kRaises = 200;

// The baseline item. It has to accept the press: the default handler of an item that is neither
// movable nor selectable ignores it, and the scene would then not send it the release.
class PlainItem : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    // Public here, though protected in the base class, so that main can also call it without the
    // scene.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override {}
};

// Sends both events straight to the scene, so each is handled before sendEvent returns. They
// belong together: the press makes an item the mouse grabber and the release frees it, so the next
// press is again delivered by position.
void click(QGraphicsScene &scene, const QPointF &at)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setScenePos(at);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    press.setButtonDownScenePos(Qt::LeftButton, at);
    QApplication::sendEvent(&scene, &press);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setScenePos(at);
    // The held buttons stay at their default of none, which tells the scene that the last button
    // is up and the grab can end.
    release.setButton(Qt::LeftButton);
    QApplication::sendEvent(&scene, &release);
}

// Sorts its own copy. The vector must not be empty; five values give index 2, the middle one.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Microseconds per click, median of the rounds.
double clicks(QGraphicsScene &scene, const QPointF &at)
{
    QVector<double> rounds;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kPresses; ++i)
            click(scene, at);
        // Nanoseconds to microseconds, then per click: 50,000,000 ns over 5,000 clicks is 10 us.
        rounds.append(timer.nsecsElapsed() / 1e3 / kPresses);
    }
    return median(rounds);
}

// Processor time of all threads of the process. It stands still while the process sleeps, and only
// the difference of two readings is used.
double processorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const BenchAppDir appDir;
    appDir.write(QStringLiteral("input.xml"),
                 "<Root><Group Id=\"handled\" X=\"0\" Y=\"0\" Size=\"50;50\">"
                 "<Script Function=\"onMouseDown(e)\">return true;</Script></Group>"
                 "<Group Id=\"bare\" X=\"100\" Y=\"0\" Size=\"50;50\"/></Root>");

    QTextStream out(stdout);
    RenderEngine engine;
    engine.scene.setSceneRect(0, 0, 480, 640);
    engine.setPlaySounds(false);
    engine.setHapticOnClick(false);
    engine.Load(QStringLiteral("input.xml"), QStringLiteral("input"), true, nullptr);

    QGraphicsScene plainScene;
    plainScene.setSceneRect(0, 0, 480, 640);
    // The scene takes ownership. This stays its only item, which the cast of the first item
    // further down relies on.
    plainScene.addItem(new PlainItem(0, 0, 50, 50));

    // A warm-up whose result is dropped, so first-time costs stay out of the figures.
    clicks(engine.scene, QPointF(10, 10));
    const double handled = clicks(engine.scene, QPointF(10, 10));
    const double bare = clicks(engine.scene, QPointF(110, 10));
    const double plain = clicks(plainScene, QPointF(10, 10));
    // The plain item's own handler alone, without the scene's delivery.
    auto *direct = static_cast<PlainItem *>(plainScene.items().first());
    QVector<double> directRounds;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kPresses; ++i) {
            QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
            press.setButton(Qt::LeftButton);
            direct->mousePressEvent(&press);
        }
        directRounds.append(timer.nsecsElapsed() / 1e3 / kPresses);
    }
    out << "press and release through the scene, us: to a handler " << QString::number(handled, 'f', 2)
        << ", without handlers " << QString::number(bare, 'f', 2) << ", plain item " << QString::number(plain, 'f', 2)
        << "; ratio " << QString::number(handled / plain, 'f', 2) << " (goal 4); the plain item's press alone "
        << QString::number(median(directRounds), 'f', 3) << "\n";

    // One handler per object, each the same empty function.
    QString handlers;
    // The ids run from h0 to h99, and the script below looks the objects up by the same names.
    for (int i = 0; i < kHandlers; ++i)
        handlers += QStringLiteral("<Group Id=\"h%1\"/>").arg(i);
    appDir.write(QStringLiteral("events.xml"), ("<Root>" + handlers + "</Root>").toUtf8());
    engine.Load(QStringLiteral("events.xml"), QStringLiteral("events"), true, nullptr);
    engine.scriptEngine.evaluate(QStringLiteral("var count = 0; function handler() { ++count; }"
                                                "for (var i = 0; i < %1; ++i)"
                                                "  registerEventHandler(events['h' + i], handler, 'Ping');")
                                     .arg(kHandlers));
    const QScriptValue function = engine.scriptEngine.globalObject().property(QStringLiteral("handler"));
    const QScriptValue thisObject = engine.scriptEngine.evaluate(QStringLiteral("events.h0"));
    QString ping = QStringLiteral("Ping");
    QVector<double> raised, called;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRaises; ++i)
            engine.RaiseEvent(ping, {});
        raised.append(timer.nsecsElapsed() / 1e3 / (kRaises * kHandlers));
        // call() is not a const method, so it needs a copy; the copy still refers to the same
        // script function.
        QScriptValue call = function;
        // Restarted so that the time of the raises is not counted again.
        timer.restart();
        for (int i = 0; i < kRaises * kHandlers; ++i)
            call.call(thisObject, QScriptValueList());
        called.append(timer.nsecsElapsed() / 1e3 / (kRaises * kHandlers));
    }
    out << "RaiseEvent per handler, us: " << QString::number(median(raised), 'f', 3) << ", bare call "
        << QString::number(median(called), 'f', 3) << "; ratio " << QString::number(median(raised) / median(called), 'f', 2)
        << " (goal 4)\n";

    // 100 intervals at 50 ticks a second for two seconds give at most about 10,000 ticks; the
    // printed count shows how far the timers kept up.
    engine.scriptEngine.evaluate(QStringLiteral("var ticks = 0; for (var i = 0; i < 100; ++i)"
                                                "  setInterval(function() { ++ticks; }, 20);"));
    const double cpuBefore = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    // Processor seconds per elapsed second: 0.1 s of work in 2 s is 0.05, printed as 5.00 %.
    const double busy = (processorSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
    out << "100 intervals of 20 ms: " << QString::number(busy * 100, 'f', 2) << " % of a core, "
        << engine.scriptEngine.evaluate(QStringLiteral("ticks")).toInt32() << " ticks\n";
    engine.Unload();
    return 0;
}
