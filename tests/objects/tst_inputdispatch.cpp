/*
 * Sends mouse, hover and key events into a graphics scene and checks which object's script handler
 * runs, who ends up holding the mouse grab and how many click sounds are played. The helpers build
 * the events and hand them to the scene, the items pass them to script handlers, and those
 * handlers append to a script array named log that the tests compare. One engine serves the whole
 * run, so init starts each data row with a fresh log and an empty box journal, and cleanup removes
 * the objects and puts the engine switches back. The environment variable KELVANE_TEST_SCRATCH has
 * to name a writable directory before the run starts.
 */
#include "BoxJournalReader.h"
#include "GrabWarnings.h"
#include "RenderEngineTestAccess.h"

#include <KlGraphicEventItem.h>
#include <Sound.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QScriptValueIterator>
#include <QtTest>

#include <memory>

using RectItem = KlGraphicEventItem<QGraphicsRectItem>;

namespace {

const char *const kMissingClick = "sounds/missing-click.wav";

// Lists the object's own property names; the iterator does not walk the prototype chain. The
// result is sorted so that a comparison does not depend on the order in which the properties were
// set.
QStringList propertyNames(const QScriptValue &object)
{
    QStringList names;
    QScriptValueIterator it(object);
    while (it.hasNext()) {
        // The iterator starts in front of the first property, so it has to advance before name()
        // means anything.
        it.next();
        names << it.name();
    }
    names.sort();
    return names;
}

// Takes its list by value, so callers can pass a braced list of names in any order and compare it
// with what propertyNames returns.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// Objects are built natively: a KlObject bound into script whose item is a
// rectangle with the shared input overrides. Each object's click sound names
// a missing file, so every click sound played shows up as one "Sound Error".
class tst_InputDispatch : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and shared by every test. Whatever a test changes on it,
    // including script globals, is still there in the next one unless init or cleanup resets it.
    RenderEngine *engine = nullptr;
    // The objects still alive, in order of creation. grabberId looks grabbers up here and cleanup
    // empties it from the back, so an object has to leave the list when it is deleted.
    QList<KlObject *> objects;
    QString alsaOutput;
    // Exists from init to cleanup, so it spans one data row including the removal of its objects.
    std::unique_ptr<GrabWarnings> grabWarnings;

    // Makes one object whose item also serves as its event item, puts it into the scene and
    // publishes it to scripts under its id. The rectangle is in item coordinates, and a higher z
    // puts the item in front of the others at the same spot.
    KlObject *addObject(const QString &id, const QRectF &rect, qreal z = 0)
    {
        KlObject *object = newScriptedObject(*engine, id);
        auto *item = new RectItem(object, rect);
        item->setZValue(z);
        engine->scene.addItem(item);
        object->item = item;
        object->eventItem = item;
        object->clickSound = QString::fromLatin1(kMissingClick);
        engine->scriptEngine.globalObject().setProperty(id, object->scriptValue);
        objects << object;
        return object;
    }
    // Undoes addObject. The item is reached through object->item and not through eventItem,
    // because dragTarget sets eventItem to null for one row and a failed check there would leave
    // it that way.
    void removeObject(KlObject *object)
    {
        objects.removeOne(object);
        // Setting an invalid script value removes the global property, so scripts cannot reach the
        // deleted object by its id.
        engine->scriptEngine.globalObject().setProperty(object->id, QScriptValue());
        delete static_cast<RectItem *>(object->item);
        delete object;
    }
    // A failed check here returns from this helper only. The calling test is marked as failed but
    // runs on to its next statement.
    void script(const QString &text)
    {
        engine->scriptEngine.evaluate(text);
        QVERIFY2(!engine->scriptEngine.hasUncaughtException(),
                 qPrintable(engine->scriptEngine.uncaughtException().toString()));
    }
    QStringList log() { return engine->scriptEngine.globalObject().property("log").toVariant().toStringList(); }
    QScriptValue global(const char *name) { return engine->scriptEngine.globalObject().property(name); }
    // Counts since init cleared the journal. Each comparison adds 1 or 0, so boxes with other
    // captions do not count.
    int clickSounds()
    {
        int count = 0;
        for (const JournalBox &box : BoxJournalReader::boxes())
            count += box.caption == QLatin1String("Sound Error");
        return count;
    }

    // Sends one scene event and tells whether it was still accepted after dispatch, which for a
    // press means that an item took it. A last position of (0, 0) counts as not given and is
    // replaced by scenePos, so that exact point cannot be passed on purpose.
    bool sendMouse(QEvent::Type type, QPointF scenePos, Qt::MouseButton button = Qt::LeftButton,
                   QPointF lastScenePos = QPointF())
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(scenePos);
        event.setScreenPos(scenePos.toPoint());
        event.setLastScenePos(lastScenePos.isNull() ? scenePos : lastScenePos);
        event.setButton(button);
        // buttons() lists what is still held after the event. It has to be empty on a release,
        // since the scene gives up the grab that came with the press only when no button is left
        // down.
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
        event.setButtonDownScenePos(button, scenePos);
        QApplication::sendEvent(&engine->scene, &event);
        return event.isAccepted();
    }
    bool press(QPointF at, Qt::MouseButton button = Qt::LeftButton, QPointF last = QPointF())
    {
        return sendMouse(QEvent::GraphicsSceneMousePress, at, button, last);
    }
    // Names the left button whatever was pressed. As no button remains held, this also ends a
    // press made with the right or middle button, as mouseEventObject needs.
    void release(QPointF at) { sendMouse(QEvent::GraphicsSceneMouseRelease, at); }
    // Moves the mouse with no button held. With no grabber present, the scene turns such a move
    // into hover events.
    void hoverTo(QPointF at)
    {
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseMove);
        event.setScenePos(at);
        event.setScreenPos(at.toPoint());
        event.setLastScenePos(at);
        QApplication::sendEvent(&engine->scene, &event);
    }
    // Returns "none" without a grabber and "unknown" when the grabber belongs to no listed object,
    // so a stray grab shows up in the comparison instead of passing for no grab.
    QString grabberId()
    {
        QGraphicsItem *grabber = engine->scene.mouseGrabberItem();
        if (!grabber)
            return QStringLiteral("none");
        for (KlObject *object : qAsConst(objects)) {
            if (object->item == grabber)
                return object->id;
        }
        return QStringLiteral("unknown");
    }

private slots:
    void initTestCase()
    {
        // Sounds played through the platform land in a file of this test.
        const QString scratch = QString::fromLocal8Bit(qgetenv("KELVANE_TEST_SCRATCH"));
        // A failure in initTestCase keeps Qt Test from running the test functions, so a missing
        // directory shows up as this one failure.
        QVERIFY(!scratch.isEmpty());
        alsaOutput = scratch + QStringLiteral("/alsa-output.raw");
        QFile config(scratch + QStringLiteral("/asound.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Redefines the default device as a file writer on top of the null device: the samples
        // land in alsaOutput and no sound hardware is involved.
        const QString pcm = QStringLiteral("pcm.!default {\n type file\n slave.pcm \"null\"\n"
                                           " file \"%1\"\n format \"raw\"\n}\n");
        config.write(pcm.arg(alsaOutput).toUtf8());
        config.close();
        // ALSA loads the colon-separated files in order, so the override has to follow the system
        // file. It is set before the engine is built, so it is in place by the time the engine
        // could open a device.
        qputenv("ALSA_CONFIG_PATH", QByteArray("/usr/share/alsa/alsa.conf:") + config.fileName().toLocal8Bit());

        engine = newTestEngine();
        // The same size as the view in pressThroughAView, so the scene fits that view without
        // scrolling.
        engine->scene.setSceneRect(0, 0, 480, 640);
    }
    void cleanupTestCase() { delete engine; }
    // Runs before every data row. The warning collector comes first so that it covers the rest of
    // the set-up as well.
    void init()
    {
        grabWarnings = std::make_unique<GrabWarnings>();
        BoxJournalReader::clear();
        script(QStringLiteral("var log = [];"));
    }
    // Runs after every data row, also after a failed one, so it must cope with objects in whatever
    // state the test left them.
    void cleanup()
    {
        while (!objects.isEmpty())
            removeObject(objects.last());
        // The switches live in the shared engine. A test that turned on the drag lock or turned
        // off sounds would otherwise change the results of the tests after it.
        engine->setDragLock(false);
        engine->setPlaySounds(true);
        engine->setHapticOnClick(true);
        // Every grab given back was held, every one taken could be.
        const QStringList warnings = GrabWarnings::lines();
        // The lines are already copied. The collector goes before the check, because a failing
        // QVERIFY2 returns at once and would leave it active.
        grabWarnings.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The rows pin down who keeps a press. A handler keeps it unless it returns the boolean false
    // or throws; an object without handlers lets it through. Each onMouseDown that runs costs one
    // click sound, even if it then declines the press.
    void pressResult_data()
    {
        QTest::addColumn<QString>("handlers");
        QTest::addColumn<QString>("releaseNeeds");
        QTest::addColumn<bool>("objectBelow");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::addColumn<QString>("grabber");
        QTest::addColumn<int>("clicks");

        // The %1 takes the return or throw statement of the row, after the log entry, so a call is
        // recorded whatever its outcome.
        const QString down = QStringLiteral("this.onMouseDown = function(e) { log.push('top:down'); %1 };");
        const QStringList topOnly{QStringLiteral("top:down")};
        const QStringList both{QStringLiteral("top:down"), QStringLiteral("below:down")};
        QTest::newRow("no callbacks") << QString() << QString() << false << QStringList() << "none" << 0;
        QTest::newRow("no callbacks, object below")
            << QString() << QString() << true << QStringList{"below:down"} << "below" << 1;
        QTest::newRow("returns nothing") << down.arg(QString()) << QString() << true << topOnly << "top" << 1;
        QTest::newRow("returns true") << down.arg("return true;") << QString() << true << topOnly << "top" << 1;
        // Zero is falsy in script but still keeps the press: only a real false passes it on.
        QTest::newRow("returns a number") << down.arg("return 0;") << QString() << true << topOnly << "top" << 1;
        QTest::newRow("returns false") << down.arg("return false;") << QString() << true << both << "below" << 2;
        QTest::newRow("returns false, nothing below")
            << down.arg("return false;") << QString() << false << topOnly << "none" << 1;
        // An exception counts like false. Both handlers ran, hence two clicks, and the object
        // below ends up with the grab.
        QTest::newRow("throws") << down.arg("throw new Error('bad press');") << QString() << true << both << "below"
                                << 2;
        // The press is kept so that the release can arrive later. No onMouseDown ran, so there is
        // no click sound.
        QTest::newRow("only onMouseUp") << QStringLiteral("this.onMouseUp = function(e) { log.push('top:up'); };")
                                        << QString() << true << QStringList() << "top" << 0;
        // From here on releaseNeeds names the one field that pressResult sets on the top object.
        // Each of the three is enough to keep the press without any handler.
        QTest::newRow("checks gestures") << QString() << "checksGestures" << true << QStringList() << "top" << 0;
        QTest::newRow("gesture width") << QString() << "gestureOnWidth" << true << QStringList() << "top" << 0;
        QTest::newRow("gesture height") << QString() << "gestureOnHeight" << true << QStringList() << "top" << 0;
    }
    void pressResult()
    {
        QFETCH(QString, handlers);
        QFETCH(QString, releaseNeeds);
        QFETCH(bool, objectBelow);
        QFETCH(QStringList, expectedLog);
        QFETCH(QString, grabber);
        QFETCH(int, clicks);

        if (objectBelow) {
            KlObject *below = addObject(QStringLiteral("below"), QRectF(0, 0, 200, 200), 0);
            RenderEngineTestAccess::Execute(*engine, below,
                                            "this.onMouseDown = function(e) { log.push('below:down'); };");
        }
        // Lies in front of "below" with z 1 against 0. Both rectangles cover the point (40.5,
        // 30.25), so the object below sees the press only if this one lets it through.
        KlObject *top = addObject(QStringLiteral("top"), QRectF(0, 0, 100, 100), 1);
        RenderEngineTestAccess::Execute(*engine, top, handlers);
        top->checksGestures = releaseNeeds == QLatin1String("checksGestures");
        top->gestureOnWidth = releaseNeeds == QLatin1String("gestureOnWidth") ? 50 : 0;
        top->gestureOnHeight = releaseNeeds == QLatin1String("gestureOnHeight") ? 50 : 0;

        const QPointF at(40.5, 30.25);
        QCOMPARE(press(at), grabber != QLatin1String("none"));
        QCOMPARE(log(), expectedLog);
        QCOMPARE(grabberId(), grabber);
        QCOMPARE(clickSounds(), clicks);
        // The flag follows whether top's own onMouseDown ran and not whether it kept the press: it
        // is also true in the rows that return false or throw.
        QCOMPARE(top->eventItem->pressFeedbackGiven, expectedLog.contains(QStringLiteral("top:down")));
        if (grabber == QLatin1String("top"))
            QCOMPARE(top->eventItem->pressScenePos, at);

        release(at);
        QCOMPARE(grabberId(), QStringLiteral("none"));
    }

    void mouseEventObject_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("lbutton");
        QTest::addColumn<bool>("rbutton");
        QTest::newRow("left") << int(Qt::LeftButton) << true << false;
        QTest::newRow("right") << int(Qt::RightButton) << false << true;
        QTest::newRow("middle") << int(Qt::MiddleButton) << false << false;
    }
    // Compares every value of the object passed to onMouseDown. The item is moved and scaled so
    // that item and scene coordinates differ: scene x 30.1 becomes (30.1 - 10.5) / 2 = 9.8, and
    // the last x 28.25 becomes (28.25 - 10.5) / 2 = 8.875.
    void mouseEventObject()
    {
        QFETCH(int, button);
        QFETCH(bool, lbutton);
        QFETCH(bool, rbutton);

        KlObject *object = addObject(QStringLiteral("pad"), QRectF(0, 0, 50, 50));
        object->item->setPos(10.5, 20.25);
        object->item->setTransform(QTransform::fromScale(2, 2));
        // Assigning to the undeclared name seen creates a script global, which the test reads
        // back. It outlives the test, so a later reader must first know that its own handler ran.
        RenderEngineTestAccess::Execute(*engine, object, "this.onMouseDown = function(e) { seen = e; };");

        press(QPointF(30.1, 40.5), Qt::MouseButton(button), QPointF(28.25, 39.75));
        const QScriptValue e = global("seen");
        // Compares the complete set of names, so an added property fails here just as a missing
        // one does.
        QCOMPARE(propertyNames(e),
                 sorted({"xmouse", "ymouse", "xmouse_scene", "ymouse_scene", "oxmouse", "oymouse", "oxmouse_scene",
                         "oymouse_scene", "lbutton", "rbutton"}));
        // Single precision, as the device's event coordinates have it.
        QCOMPARE(e.property("xmouse_scene").toNumber(), double(30.1f));
        // This value and the rest are exact in single precision, so they need no cast: (40.5 -
        // 20.25) / 2 is exactly 10.125.
        QCOMPARE(e.property("ymouse_scene").toNumber(), 40.5);
        QCOMPARE(e.property("xmouse").toNumber(), double(9.8f));
        QCOMPARE(e.property("ymouse").toNumber(), 10.125);
        QCOMPARE(e.property("oxmouse_scene").toNumber(), 28.25);
        QCOMPARE(e.property("oymouse_scene").toNumber(), 39.75);
        QCOMPARE(e.property("oxmouse").toNumber(), 8.875);
        QCOMPARE(e.property("oymouse").toNumber(), 9.75);
        QCOMPARE(e.property("lbutton").toBool(), lbutton);
        QCOMPARE(e.property("rbutton").toBool(), rbutton);
        release(QPointF(30.1, 40.5));
    }

    // A key counts as handled only if the callback returns the boolean true; the number 1 and no
    // return value leave it unhandled. Key 0 and Key_unknown do not reach the script, and a native
    // listener that accepts the key keeps it from the script too.
    void keys_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("returns");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<bool>("called");
        QTest::addColumn<bool>("handled");

        const int none = Qt::NoModifier;
        QTest::newRow("true") << true << int(Qt::Key_A) << "a" << none << "true" << false << true << true;
        QTest::newRow("false") << true << int(Qt::Key_A) << "a" << none << "false" << false << true << false;
        QTest::newRow("number 1") << true << int(Qt::Key_A) << "a" << none << "1" << false << true << false;
        QTest::newRow("nothing") << true << int(Qt::Key_A) << "a" << none << "" << false << true << false;
        QTest::newRow("ctrl shift") << true << int(Qt::Key_B) << "B" << int(Qt::ControlModifier | Qt::ShiftModifier)
                                    << "true" << false << true << true;
        QTest::newRow("alt") << true << int(Qt::Key_Return) << "\r" << int(Qt::AltModifier) << "true" << false
                             << true << true;
        QTest::newRow("key up") << false << int(Qt::Key_Up) << "" << none << "true" << false << true << true;
        QTest::newRow("key up, false") << false << int(Qt::Key_Up) << "" << none << "false" << false << true << false;
        QTest::newRow("key 0") << true << 0 << "x" << none << "true" << false << false << false;
        QTest::newRow("unknown key") << true << int(Qt::Key_unknown) << "x" << none << "true" << false << false
                                     << false;
        QTest::newRow("native listener") << true << int(Qt::Key_A) << "a" << none << "false" << true << false << true;
        QTest::newRow("native listener, key up")
            << false << int(Qt::Key_A) << "a" << none << "false" << true << false << true;
    }
    void keys()
    {
        QFETCH(bool, pressed);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(QString, returns);
        QFETCH(bool, listener);
        QFETCH(bool, called);
        QFETCH(bool, handled);

        KlObject *object = addObject(QStringLiteral("field"), QRectF(0, 0, 50, 50));
        const QString callback = pressed ? QStringLiteral("onKeyDown") : QStringLiteral("onKeyUp");
        RenderEngineTestAccess::Execute(
            *engine, object,
            QStringLiteral("this.%1 = function(e) { seen = e; log.push('%1'); return %2; };").arg(callback, returns));
        const auto accept = [](QKeyEvent *e) { e->accept(); };
        // Both signals are connected, whichever kind of event the row sends, so one lambda serves
        // the press and the release rows.
        if (listener) {
            connect(object->eventItem, &KlGraphicEventObjectBase::onKeyPressEvent, this, accept);
            connect(object->eventItem, &KlGraphicEventObjectBase::onKeyReleaseEvent, this, accept);
        }

        QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
        // Goes straight to the item, so the object needs no keyboard focus. A new event starts out
        // accepted; the rows expecting false therefore show that the item ignored it.
        engine->scene.sendEvent(object->item, &event);
        QCOMPARE(event.isAccepted(), handled);
        QCOMPARE(log(), called ? QStringList{callback} : QStringList());
        // Without a call, seen would still hold the event object of an earlier row.
        if (!called)
            return;
        const QScriptValue e = global("seen");
        QCOMPARE(propertyNames(e), sorted({"key", "text", "alt", "ctrl", "shift"}));
        QCOMPARE(e.property("key").toInt32(), key);
        QCOMPARE(e.property("text").toString(), text);
        QCOMPARE(e.property("alt").toBool(), bool(modifiers & Qt::AltModifier));
        QCOMPARE(e.property("ctrl").toBool(), bool(modifiers & Qt::ControlModifier));
        QCOMPARE(e.property("shift").toBool(), bool(modifiers & Qt::ShiftModifier));
    }

    void hover()
    {
        KlObject *object = addObject(QStringLiteral("spot"), QRectF(0, 0, 40, 40));
        object->item->setPos(100, 100);
        // Qt sends hover events only to items that ask for them.
        object->item->setAcceptHoverEvents(true);
        RenderEngineTestAccess::Execute(*engine, object, R"(
            var record = function(kind) {
                return function(e) { hovers.push(e); log.push(kind + ' ' + e.xmouse + ',' + e.ymouse + ' '
                                                              + e.xmouse_scene + ',' + e.ymouse_scene); };
            };
            this.onHoverEnter = record('enter');
            this.onHoverMove = record('move');
            this.onHoverLeave = record('leave');
        )");
        script(QStringLiteral("var hovers = [];"));

        // The first move onto the item yields both enter and move at the same point. Item
        // coordinates are the scene ones less the position (100, 100), so leaving at (300, 300)
        // reports 200,200, far outside the 40 x 40 rectangle.
        hoverTo(QPointF(110.5, 120.25));
        hoverTo(QPointF(111.5, 121.25));
        hoverTo(QPointF(300, 300));
        QCOMPARE(log(), (QStringList{"enter 10.5,20.25 110.5,120.25", "move 10.5,20.25 110.5,120.25",
                                     "move 11.5,21.25 111.5,121.25", "leave 200,200 300,300"}));
        QCOMPARE(propertyNames(global("hovers").property(0)),
                 sorted({"xmouse", "ymouse", "xmouse_scene", "ymouse_scene"}));
    }

    // Only the boolean true ends the matter. With any other result in these rows the same event is
    // handled once more as a press, which adds the second "down".
    void doubleClick_data()
    {
        QTest::addColumn<QString>("returns");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::newRow("true") << "true" << QStringList{"down", "double"};
        QTest::newRow("false: Qt makes it a press") << "false" << QStringList{"down", "double", "down"};
        QTest::newRow("number: a press") << "1" << QStringList{"down", "double", "down"};
    }
    void doubleClick()
    {
        QFETCH(QString, returns);
        QFETCH(QStringList, expectedLog);

        KlObject *object = addObject(QStringLiteral("button"), QRectF(0, 0, 50, 50));
        RenderEngineTestAccess::Execute(
            *engine, object,
            QStringLiteral("this.onMouseDown = function(e) { log.push('down'); };"
                           "this.onDoubleClick = function(e) { seen = e; log.push('double'); return %1; };")
                .arg(returns));
        const QPointF at(10, 10);
        press(at);
        release(at);
        // A real double click arrives as press, release, double click, release: the double click
        // takes the place of the second press, so no press is sent before it.
        sendMouse(QEvent::GraphicsSceneMouseDoubleClick, at);
        release(at);
        QCOMPARE(log(), expectedLog);
        QCOMPARE(propertyNames(global("seen")).size(), 10);
        QCOMPARE(global("seen").property("lbutton").toBool(), true);
    }

    // The object "top" is pressed and hands the drag to its dragTarget. The column armed names the
    // object whose item gets the drag state, empty for none, and grabber the one that holds the
    // mouse. ignoresLock names the object whose own flag is set while the drag lock may be on.
    void dragTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("hasMouseDown");
        QTest::addColumn<bool>("hasMouseUp");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QString>("ignoresLock");
        QTest::addColumn<bool>("called");
        QTest::addColumn<QString>("armed");
        QTest::addColumn<QString>("grabber");
        QTest::addColumn<int>("clicks");

        QTest::newRow("armed after onMouseDown")
            << "other" << true << false << false << "" << true << "target" << "target" << 1;
        QTest::newRow("armed without onMouseDown")
            << "other" << false << false << false << "" << false << "target" << "target" << 0;
        // The lock is checked before the script: onMouseDown is not called and there is no click
        // sound.
        QTest::newRow("lock blocks the target")
            << "other" << true << false << true << "" << false << "" << "none" << 0;
        QTest::newRow("lock, press kept for onMouseUp")
            << "other" << true << true << true << "" << false << "" << "top" << 0;
        // The flag that counts is the target's. With the flag on the pressed object instead, as in
        // the row after this one, the drag stays blocked.
        QTest::newRow("target ignores the lock")
            << "other" << true << false << true << "target" << true << "target" << "target" << 1;
        QTest::newRow("lock flag of the pressed object does not count")
            << "other" << true << false << true << "top" << false << "" << "none" << 0;
        QTest::newRow("self") << "self" << true << false << false << "" << true << "top" << "top" << 1;
        // In this row and the ones below the target cannot be dragged. onMouseDown still runs and
        // top simply keeps the press as if it had no drag target.
        QTest::newRow("target gone") << "gone" << true << false << false << "" << true << "" << "top" << 1;
        QTest::newRow("target being removed") << "marked" << true << false << false << "" << true << "" << "top" << 1;
        QTest::newRow("target without event item")
            << "no event item" << true << false << false << "" << true << "" << "top" << 1;
        QTest::newRow("hidden target") << "hidden" << true << false << false << "" << true << ""
                                       << "top" << 1;
        QTest::newRow("target outside the scene") << "outside" << true << false << false << "" << true << ""
                                                  << "top" << 1;
    }
    void dragTarget()
    {
        QFETCH(QString, target);
        QFETCH(bool, hasMouseDown);
        QFETCH(bool, hasMouseUp);
        QFETCH(bool, lock);
        QFETCH(QString, ignoresLock);
        QFETCH(bool, called);
        QFETCH(QString, armed);
        QFETCH(QString, grabber);
        QFETCH(int, clicks);

        KlObject *top = addObject(QStringLiteral("top"), QRectF(0, 0, 50, 50));
        KlObject *other = addObject(QStringLiteral("target"), QRectF(0, 0, 50, 50));
        // Moved away from the pressed point, so the target can receive the press only through
        // dragTarget and not by lying under the mouse.
        other->item->setPos(100, 5);
        top->dragFlags = KlObject::X | KlObject::Kinetic;
        top->dragTarget = target == QLatin1String("self") ? top : other;
        if (hasMouseDown)
            RenderEngineTestAccess::Execute(*engine, top, "this.onMouseDown = function(e) { log.push('down'); };");
        if (hasMouseUp)
            RenderEngineTestAccess::Execute(*engine, top, "this.onMouseUp = function(e) { log.push('up'); };");
        top->ignoresDragLock = ignoresLock == QLatin1String("top");
        other->ignoresDragLock = ignoresLock == QLatin1String("target");
        engine->setDragLock(lock);

        // Fetched before the row's change, as eventItem may be set to null below. In the "gone"
        // row it points to a deleted item and must not be used; armed is empty there, so it is
        // not.
        RectItem *otherItem = static_cast<RectItem *>(other->eventItem);
        if (target == QLatin1String("gone")) {
            removeObject(other);
            other = nullptr;
            // The drag target becomes null by itself once the object is deleted.
            QVERIFY(!top->dragTarget);
        } else if (target == QLatin1String("marked")) {
            other->deletionMarked = true;
        } else if (target == QLatin1String("no event item")) {
            other->eventItem = nullptr;
        } else if (target == QLatin1String("hidden")) {
            other->item->setVisible(false);
        } else if (target == QLatin1String("outside")) {
            // The scene gives up ownership of the item here, but object->item still leads to it,
            // so cleanup can delete it even if the test stops early.
            engine->scene.removeItem(other->item);
        }

        QStringList moves;
        // Goes through object->item because eventItem is null in one row. The id is captured by
        // copy, so moves lists which object's item received each move.
        for (KlObject *object : qAsConst(objects)) {
            const QString id = object->id;
            connect(static_cast<RectItem *>(object->item), &KlGraphicEventObjectBase::onMouseMoveEvent, this,
                    [&moves, id] { moves << id; });
        }

        const QPointF at(20.5, 10.25);
        press(at);
        QCOMPARE(log(), called ? QStringList{"down"} : QStringList());
        QCOMPARE(grabberId(), grabber);
        QCOMPARE(clickSounds(), clicks);
        // An armed item does not have this flag set. When the target is armed, top still has it,
        // because its own onMouseDown ran.
        QCOMPARE(top->eventItem->pressFeedbackGiven, called && armed != QLatin1String("top"));

        KlGraphicEventObjectBase *armedItem = armed == QLatin1String("top") ? top->eventItem
                                              : armed == QLatin1String("target") ? otherItem
                                                                                 : nullptr;
        for (KlObject *object : qAsConst(objects)) {
            auto *events = static_cast<RectItem *>(object->item);
            // The armed item carries the drag flags of top plus 32, even when it belongs to the
            // target, whose own flags were not set. Every other item must stay at 0.
            QCOMPARE(events->dragState, events == armedItem ? KlObject::X + KlObject::Kinetic + 32 : 0);
        }
        if (armedItem) {
            QCOMPARE(armedItem->pressScenePos, at);
            // The starting position is that of the item being dragged, (100, 5) for the target,
            // while dragSource stays the object that was pressed.
            QCOMPARE(armedItem->startItemPos, armedItem->item->pos());
            QCOMPARE(armedItem->dragSource.data(), top);
            QVERIFY(!armedItem->pressFeedbackGiven);
        }

        // A move goes to the grabber alone. Without a grabber it reaches no item, although a
        // button is held.
        sendMouse(QEvent::GraphicsSceneMouseMove, at + QPointF(3, 0));
        QCOMPARE(moves, grabber == QLatin1String("none") ? QStringList() : QStringList{grabber});

        // The release ends an armed press and the scene's input is free again.
        release(at + QPointF(3, 0));
        QCOMPARE(grabberId(), QStringLiteral("none"));
        if (armedItem)
            QCOMPARE(armedItem->dragState, 0);
        // Put back what the row took away, so that cleanup finds the object as addObject made it.
        if (target == QLatin1String("no event item"))
            other->eventItem = otherItem;
        if (target == QLatin1String("outside"))
            engine->scene.addItem(other->item);
    }

    // A native listener that accepts the press takes all of it: no script call, no click sound and
    // no drag passed to the target, yet the object still gets the grab.
    void nativeListenerKeepsThePressFromScripts()
    {
        KlObject *top = addObject(QStringLiteral("top"), QRectF(0, 0, 50, 50));
        KlObject *other = addObject(QStringLiteral("target"), QRectF(100, 0, 50, 50));
        top->dragTarget = other;
        RenderEngineTestAccess::Execute(*engine, top, "this.onMouseDown = function(e) { log.push('down'); };");
        connect(top->eventItem, &KlGraphicEventObjectBase::onMousePressEvent, this,
                [](QGraphicsSceneMouseEvent *e) { e->accept(); });

        QVERIFY(press(QPointF(10, 10)));
        QVERIFY(log().isEmpty());
        QCOMPARE(clickSounds(), 0);
        QCOMPARE(other->eventItem->dragState, 0);
        QCOMPARE(grabberId(), QStringLiteral("top"));
        release(QPointF(10, 10));
    }

    void clickSoundFollowsTheSoundSwitch()
    {
        KlObject *object = addObject(QStringLiteral("button"), QRectF(0, 0, 50, 50));
        RenderEngineTestAccess::Execute(*engine, object, "this.onMouseDown = function(e) { log.push('down'); };");
        const QPointF at(10, 10);
        for (int tap = 1; tap <= 2; ++tap) {
            press(at);
            release(at);
            QCOMPARE(clickSounds(), tap);
        }
        // Each click gives its reference back at once.
        QVERIFY(engine->resourceManager.soundKeys().contains(QStringLiteral("sounds/click.wav")));
        // The missing file must not stay behind as an entry either, although it was requested
        // twice.
        QVERIFY(!engine->resourceManager.soundKeys().contains(QString::fromLatin1(kMissingClick)));

        engine->setPlaySounds(false);
        press(at);
        release(at);
        // Two taps before and one now: the handler still runs with sounds off, and only the sound
        // is left out.
        QCOMPARE(log().size(), 3);
        QCOMPARE(clickSounds(), 2);

        // Without a click sound of its own the object uses the preloaded one.
        engine->setPlaySounds(true);
        object->clickSound.clear();
        press(at);
        release(at);
        // The preloaded file exists, so playing it adds no error box. The count of 1 below is the
        // preload's own reference, which shows that the click returned its own.
        QCOMPARE(clickSounds(), 2);
        QCOMPARE(engine->resourceManager.soundReferences(QStringLiteral("sounds/click.wav")), 1);
    }

    // Takes the whole way from a widget's mouse event through the view to the script. The item
    // sits at (30, 50), so the scene point (40, 60) is x 10 inside it.
    void pressThroughAView()
    {
        KlObject *object = addObject(QStringLiteral("button"), QRectF(0, 0, 60, 40));
        object->item->setPos(30, 50);
        RenderEngineTestAccess::Execute(*engine, object,
                                        "this.onMouseDown = function(e) { seen = e; log.push('down'); };");
        QGraphicsView view(&engine->scene);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(480, 640);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QPoint at = view.mapFromScene(QPointF(40, 60));
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(log(), QStringList{"down"});
        QCOMPARE(global("seen").property("xmouse").toNumber(), 10.0);
        QCOMPARE(global("seen").property("ymouse_scene").toNumber(), 60.0);
        QCOMPARE(grabberId(), QStringLiteral("button"));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(grabberId(), QStringLiteral("none"));
    }

    void clickSoundReachesThePlatform()
    {
        QString click = QStringLiteral("sounds/click.wav");
        Sound *preloaded = engine->resourceManager.GetSound(click);
        const bool backEnd = preloaded->handle != nullptr;
        // GetSound took a reference just to look at the handle. It is returned before the possible
        // skip, since the shared engine would otherwise keep a raised count.
        engine->resourceManager.RemoveSound(click);
        if (!backEnd)
            QSKIP("the platform has no sound back end");

        KlObject *object = addObject(QStringLiteral("button"), QRectF(0, 0, 50, 50));
        object->clickSound.clear();
        RenderEngineTestAccess::Execute(*engine, object, "this.onMouseDown = function(e) { log.push('down'); };");
        press(QPointF(10, 10));
        release(QPointF(10, 10));
        QCOMPARE(log(), QStringList{"down"});
        // Samples are written some time after the click, so this polls for up to 20 seconds. A new
        // QFileInfo on each try avoids a cached size, and a file that does not exist yet counts as
        // 0.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(alsaOutput).size() > 0, 20000);
    }
};

QTEST_MAIN(tst_InputDispatch)
#include "tst_inputdispatch.moc"
