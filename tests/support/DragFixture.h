/*
 * Runs a render engine and its scene in a real window, feeds the scene synthetic mouse events and
 * checks the object tables afterwards. A test calls start(), loads widgets from XML it supplies,
 * sends events through press(), move() and release(), and ends with stop(). The widgets' scripts
 * report back through a global array `log`, which start() creates and log() reads. The send()
 * method remembers the last position, so the order of events shapes what each one carries.
 */
#ifndef KELVANE_DRAGFIXTURE_H
#define KELVANE_DRAGFIXTURE_H

#include "BoxJournalReader.h"
#include "EventCounter.h"
#include "GrabWarnings.h"
#include "RenderEngineTestAccess.h"

#include <KlGraphicEventObjectBase.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A 480x640 scene in a frameless view, object files written by the test
// itself, and scene mouse events that carry their last positions, as the
// view sends them.
class DragFixture
{
public:
    // Owned by the fixture, like the view: start() creates both and stop() deletes them. No
    // destructor does this, so each start() needs its stop().
    RenderEngine *engine = nullptr;
    QGraphicsView *view = nullptr;
    // Removed with the fixture, not by stop(), so written files outlast a stop().
    QTemporaryDir appDir;
    QPointF lastPos;
    // Paints of the view; between two events of the loop only a synchronous repaint paints.
    EventCounter paints{QEvent::Paint};
    // No test leaves Qt a grab to warn about, in its steps or its teardown.
    std::unique_ptr<GrabWarnings> grabWarnings;

    void start()
    {
        // Installed before the engine exists, so that warnings from setup are caught too.
        grabWarnings = std::make_unique<GrabWarnings>();
        BoxJournalReader::clear();
        engine = newTestEngine();
        QString app = appDir.path();
        RenderEngine::setAppPath(app);
        RenderEngine::getAppPath();
        engine->scene.setSceneRect(0, 0, 480, 640);
        view = new QGraphicsView(&engine->scene);
        // Without a frame or scroll bars, the 480x640 view shows the scene rectangle one to one:
        // scene point (475, 635) is viewport pixel (475, 635).
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setWindowFlags(Qt::FramelessWindowHint);
        view->setGeometry(0, 0, 480, 640);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // The viewport gets the view's paint events. Paints before the window was exposed are not
        // counted.
        view->viewport()->installEventFilter(&paints);
        engine->scriptEngine.evaluate(QStringLiteral("var log = [];"));
    }

    // The checks come after the teardown because a failed QVERIFY2 returns at once and would leave
    // the engine and view behind.
    void stop()
    {
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        delete view;
        view = nullptr;
        engine->Unload();
        // Runs pending deleteLater() deletions while the engine still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete engine;
        engine = nullptr;
        // Read once the engine is gone, so that warnings raised by its destruction count.
        const QStringList warnings = GrabWarnings::lines();
        grabWarnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        // Every fixture script runs cleanly.
        for (const JournalBox &box : boxes)
            QVERIFY2(box.caption != QLatin1String("Script Error"), qPrintable(box.text));
    }

    void writeFile(const QString &name, const QByteArray &text)
    {
        const QString path = appDir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Writes "widgets/<name>.xml" and loads it at top level under `name`.
    KlObject *load(const QString &name, const QByteArray &xml)
    {
        writeFile(QStringLiteral("widgets/%1.xml").arg(name), xml);
        return engine->Load(QStringLiteral("widgets/%1.xml").arg(name), name, true, nullptr);
    }

    KlObject *find(const QString &path)
    {
        QString key = path;
        return engine->FindObject(key);
    }

    void script(const QString &text)
    {
        engine->scriptEngine.evaluate(text);
        // A failure returns from this function only; the calling test goes on unless it checks
        // QTest::currentTestFailed().
        QVERIFY2(!engine->scriptEngine.hasUncaughtException(),
                 qPrintable(engine->scriptEngine.uncaughtException().toString()));
    }

    QScriptValue global(const char *name) { return engine->scriptEngine.globalObject().property(name); }
    QStringList log() { return engine->scriptEngine.globalObject().property("log").toVariant().toStringList(); }

    bool send(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setScreenPos(at.toPoint());
        // The position of the event before: after a press at (10, 10), a move to (16, 16) carries
        // (10, 10) here. Hence lastPos changes only further down.
        event.setLastScenePos(lastPos);
        event.setLastScreenPos(lastPos.toPoint());
        // As in Qt's own events, a move names no button but lists the held one, while a release
        // names its button and lists none.
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
        event.setButtonDownScenePos(button, at);
        lastPos = at;
        QApplication::sendEvent(&engine->scene, &event);
        return event.isAccepted();
    }
    bool press(QPointF at)
    {
        // Makes the press carry no movement, wherever the previous gesture ended.
        lastPos = at;
        return send(QEvent::GraphicsSceneMousePress, at);
    }
    void move(QPointF at) { send(QEvent::GraphicsSceneMouseMove, at); }
    void release(QPointF at) { send(QEvent::GraphicsSceneMouseRelease, at); }
    // Press, a move that starts the drag, then the moves given.
    void drag(QPointF from, const QList<QPointF> &moves)
    {
        // The moves are scene positions, not offsets: from (100, 100) with {(150, 120)}, the moves
        // go to (106, 106) and (150, 120). The button stays down until the caller sends release().
        press(from);
        move(from + QPointF(6, 6));
        for (const QPointF &at : moves)
            move(at);
    }

    static KlGraphicEventObjectBase *events(KlObject *object) { return object ? object->eventItem : nullptr; }

    QGraphicsItem *grabber() { return engine->scene.mouseGrabberItem(); }

    // The registry holds only live objects, each under its own path and id,
    // and every child is listed under the parent it names.
    void checkTables()
    {
        // Objects already due for deletion go first, so that they are not mistaken for stale
        // entries.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto &byPath = RenderEngineTestAccess::objectsByPath(*engine);
        for (auto it = byPath.constBegin(); it != byPath.constEnd(); ++it) {
            KlObject *object = it.value();
            QVERIFY2(!object->markedForDeletion(), qPrintable(it.key()));
            QCOMPARE(object->path, it.key());
            if (object->parent)
                QVERIFY2(object->parent->children.contains(object), qPrintable(it.key()));
            for (KlObject *child : qAsConst(object->children)) {
                QCOMPARE(child->parent, object);
                // A path that is not registered yields null here, so a child missing from the
                // registry fails as well.
                QVERIFY2(byPath.value(child->path) == child, qPrintable(child->path));
            }
        }
        const auto &topLevel = RenderEngineTestAccess::topLevelObjects(*engine);
        for (auto it = topLevel.constBegin(); it != topLevel.constEnd(); ++it) {
            QVERIFY2(!it.value()->markedForDeletion(), qPrintable(it.key()));
            QVERIFY(!it.value()->parent);
            QCOMPARE(it.value()->id, it.key());
            // A top-level object's id doubles as its registry path.
            QCOMPARE(byPath.value(it.key()), it.value());
        }
    }

    // After a release nothing holds the pen: a press reaches a fresh object.
    void checkNextPressIsFree()
    {
        QVERIFY(!grabber());
        // The pad fills the scene's bottom right corner, from (470, 630) to (480, 640), and the
        // press below hits its centre.
        KlObject *probe = load(QStringLiteral("probe"), R"X(<Root><Group Id="pad" X="470" Y="630" Size="10;10" Z="1000">
            <Script Function="onMouseDown(e)">log.push("probe");</Script></Group></Root>)X");
        QVERIFY(probe);
        engine->BringToFront(probe);
        press(QPointF(475, 635));
        release(QPointF(475, 635));
        QVERIFY(log().contains(QStringLiteral("probe")));
        QVERIFY(!grabber());
    }
};

#endif
