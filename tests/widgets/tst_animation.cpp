/*
 * Loads small animation objects from generated XML into a fresh engine for each test and checks
 * what the scene shows, what scripts see and which timers and images are held. One sprite sheet,
 * drawn once for the whole run, gives every cell its own colour, so the pixel at (5, 5) tells
 * which cell is painted. Most tests push the animation forward by sending timer events to its item
 * and render the scene in between; a few let the event loop or a real view do that work. Scripts
 * reach the animation as r.a and report through the global arrays log and seen, which are made
 * anew with the engine.
 */
#include "BoxJournalReader.h"
#include "RenderEngineTestAccess.h"
#include "SceneFixture.h"
#include "ScriptEval.h"

#include <KlAnimation.h>
#include <KlAnimationGraphicsItem.h>

#include <QAbstractEventDispatcher>
#include <QGraphicsView>
#include <QPainter>
#include <QScreen>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The sheet has 8 columns and 2 rows of 10x10 cells; cell (column, row)
// has colour number row * 8 + column, all of them distinct.
const int kSheetColumns = 8;
const int kSheetRows = 2;
const int kCell = 10;

// The hue steps by 22 or 23 degrees per cell and odd cells are darker, so neighbours differ
// clearly. Cell 9 has hue 9 * 360 / 16 = 202 at brightness 160. Changing the sheet's size changes
// the colours, but they stay in step, since the sheet and the checks both come from here.
QColor cellColor(int index)
{
    return QColor::fromHsv(index * 360 / (kSheetColumns * kSheetRows), 255, index % 2 ? 160 : 255);
}

// The colour number of a pixel, -1 when it is none of the sheet's.
int cellIndexOf(const QColor &color)
{
    // The first match wins, which is enough because the colours lie further apart than the
    // tolerance. Two steps per channel leave room for rounding when the screen is grabbed. White,
    // the background of a render, matches no cell and ends as -1.
    for (int i = 0; i < kSheetColumns * kSheetRows; ++i) {
        const QColor expected = cellColor(i);
        if (qAbs(color.red() - expected.red()) <= 2 && qAbs(color.green() - expected.green()) <= 2
            && qAbs(color.blue() - expected.blue()) <= 2)
            return i;
    }
    return -1;
}

// A frame source as a plug-in would write one: three frames of 12x8, one colour each.
class ColourProvider : public KlAnimatedPixmapProvider
{
public:
    // Each call is recorded, so a test can tell which frame was really painted and not just which
    // one the item counts. Frames 0 to 2 take colours 12 to 14, which the first row of the sheet
    // does not use, so a leftover sheet cell cannot pass for one of them.
    void paintFrame(int frame, QPainter *painter, QRectF target) override
    {
        painted.append(frame);
        painter->fillRect(target, cellColor(frame + 12));
    }
    int frameCount() override { return 3; }
    QSizeF frameSize() override { return QSizeF(12, 8); }

    QList<int> painted;
};

// A native script function is a plain function pointer and captures nothing, so the view it looks
// at is passed through this global. It has to be set before a script calls probe(), which
// dereferences it unchecked.
QGraphicsView *probedView = nullptr;

// probe(): what the screen shows at the animation's centre, pushed to "seen".
QScriptValue probe(QScriptContext *, QScriptEngine *engine)
{
    // The grab shows what has already been painted to the window and causes no render of the
    // scene, so a frame that is set but not yet painted still reads as the old one.
    const QImage screen = SceneFixture::onScreen(*probedView);
    QScriptValue seen = engine->globalObject().property("seen");
    // Writing at the index equal to the length appends, as push would in script.
    seen.setProperty(seen.property("length").toUInt32(), cellIndexOf(screen.pixelColor(5, 5)));
    return QScriptValue();
}

} // namespace

// Animations from sprite sheets: frames, passes, script slots, suspend and
// resume, and removal while they play. Frame ticks are sent to the item as
// its own timer events, so no test waits on the clock.
class tst_Animation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        // The object files are created as temporary files in the widgets folder, and creating one
        // fails when that folder does not exist.
        QDir().mkpath(appDir.filePath("widgets"));
        QDir().mkpath(appDir.filePath("images"));
        QImage sheet(kSheetColumns * kCell, kSheetRows * kCell, QImage::Format_ARGB32);
        QPainter painter(&sheet);
        for (int row = 0; row < kSheetRows; ++row) {
            for (int column = 0; column < kSheetColumns; ++column)
                painter.fillRect(column * kCell, row * kCell, kCell, kCell, cellColor(row * kSheetColumns + column));
        }
        // The painter has to let go of the image before it is written to the file.
        painter.end();
        QVERIFY(sheet.save(appDir.filePath("images/sheet.png")));
    }

    void init()
    {
        BoxJournalReader::clear();
        engine = newTestEngine();
        // The engine is built with the build's directory as its application path, and only then
        // does the path move to the temporary directory, where images/sheet.png is found. In the
        // other order the engine would look for its click sound in the temporary directory.
        QString app = appDir.path();
        RenderEngine::setAppPath(app);
        // A scene rectangle as large as the 40 pixel views keeps scene and view coordinates equal;
        // a rectangle that grew with the items would let the view centre its content elsewhere.
        engine->scene.setSceneRect(0, 0, 40, 40);
        engine->scriptEngine.evaluate("var log = []; var seen = [];");
    }

    void cleanup()
    {
        engine->Unload();
        // Deferred deletes still posted after the unload are carried out while the engine exists,
        // so no object is destroyed after the engine it points to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete engine;
        engine = nullptr;
    }

    // The first number in each list is what shows right after loading, and each further one
    // follows a tick. Endless rows therefore hold ten numbers, one from loading and nine from
    // ticks.
    void loopCounting_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("playingAtTheEnd");
        QTest::newRow("one pass stops on the last frame") << "LoopTimes='1'" << "0,1,2,3" << false;
        QTest::newRow("one pass by default") << "" << "0,1,2,3" << false;
        QTest::newRow("two passes") << "LoopTimes='2'" << "0,1,2,3,0,1,2,3" << false;
        QTest::newRow("Infinit") << "LoopTimes='Infinit'" << "0,1,2,3,0,1,2,3,0,1" << true;
        QTest::newRow("a word that is no number") << "LoopTimes='infinite'" << "0,1,2,3,0,1,2,3,0,1" << true;
        QTest::newRow("zero passes") << "LoopTimes='0'" << "0,1,2,3,0,1,2,3,0,1" << true;
        QTest::newRow("start frame") << "LoopTimes='1' StartFrame='2'" << "2,3" << false;
        // Frame 9 of 4 lies outside the sheet, so nothing is drawn at first. The first tick wraps
        // to 0 without using up the single pass, and frames 0 to 3 still follow in full.
        QTest::newRow("start frame beyond the last wraps") << "LoopTimes='1' StartFrame='9'" << "-1,0,1,2,3"
                                                          << false;
        // This is the largest int, so adding one to it would overflow; the row holds the step to a
        // wrap to 0 like any other frame past the end.
        QTest::newRow("the largest start frame wraps") << "LoopTimes='1' StartFrame='2147483647'" << "-1,0,1,2,3"
                                                       << false;
    }

    void loopCounting()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, shown);
        QFETCH(bool, playingAtTheEnd);
        KlAnimation *animation = loadAnimation("Frames='4' Playing='true' " + attributes);
        QVERIFY(animation);
        QVERIFY(animation->isPlaying());

        QStringList frames = {QString::number(shownCell())};
        // A finite animation stops in the very tick that shows its last frame, so that frame is
        // still appended before the loop ends. The limit of nine ticks ends the endless rows.
        for (int tick = 0; tick < 9 && animation->isPlaying(); ++tick) {
            sendTick(animation);
            QCOMPARE(shownCell(), animation->currentFrame());
            frames.append(QString::number(shownCell()));
        }
        QCOMPARE(frames.join(','), shown);
        QCOMPARE(animation->isPlaying(), playingAtTheEnd);
        // A stopped item must hold no timer, or it would go on waking the event loop for nothing.
        QCOMPARE(itemOf(animation)->timerId != 0, playingAtTheEnd);
    }

    void aRunOutAnimationPlaysOnWithoutEnd()
    {
        KlAnimation *animation = loadAnimation("Frames='2' Playing='true' LoopTimes='1'");
        // With two frames one tick reaches the last frame, and the single pass is over.
        sendTick(animation);
        QVERIFY(!animation->isPlaying());
        animation->play();
        // Six ticks are three more passes, so an item that still counted LoopTimes after play()
        // would have stopped by then.
        for (int tick = 0; tick < 6; ++tick)
            sendTick(animation);
        QVERIFY(animation->isPlaying());
    }

    void theFrameTimerRuns_data()
    {
        QTest::addColumn<QString>("fps");
        QTest::addColumn<int>("interval");
        QTest::newRow("FPS 100") << "100" << 10;
        // 1000 / 5000 is 0 in whole milliseconds, and a timer of 0 would fire whenever the event
        // loop is idle; the interval is held at 1.
        QTest::newRow("FPS above 1000 ticks every millisecond") << "5000" << 1;
    }

    void theFrameTimerRuns()
    {
        QFETCH(QString, fps);
        QFETCH(int, interval);
        KlAnimation *animation = loadAnimation("Frames='4' Playing='true' FPS='" + fps + "'");
        const QList<QAbstractEventDispatcher::TimerInfo> timers =
            QAbstractEventDispatcher::instance()->registeredTimers(itemOf(animation));
        // Exactly one timer may belong to the item, since a second one would double the speed.
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers[0].interval, interval);
        // Here the event loop delivers the ticks. LoopTimes is not given, so the animation makes
        // one pass and stops on frame 3 by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!animation->isPlaying(), 10000);
        QCOMPARE(animation->currentFrame(), 3);
        QCOMPARE(shownCell(), 3);
    }

    void stopPlayAndGotoFromScript()
    {
        KlAnimation *animation = loadAnimation("Frames='4' Playing='true' LoopTimes='Infinit'");
        sendTick(animation);
        QCOMPARE(evaluateLogged(*engine, "r.a.stop(); [r.a.isPlaying(), r.a.currentFrame].join()").toString(),
                 QStringLiteral("false,1"));
        QCOMPARE(itemOf(animation)->timerId, 0);

        // Playing goes on from the frame shown.
        evaluateLogged(*engine, "r.a.play();");
        QVERIFY(animation->isPlaying());
        sendTick(animation);
        QCOMPARE(animation->currentFrame(), 2);
        QCOMPARE(shownCell(), 2);

        // A stopped animation moves to the frame without playing.
        QCOMPARE(evaluateLogged(*engine, "r.a.stop(); r.a.gotoFrame(0); [r.a.isPlaying(), r.a.currentFrame].join()")
                     .toString(),
                 QStringLiteral("false,0"));
        QCOMPARE(shownCell(), 0);
        QCOMPARE(itemOf(animation)->timerId, 0);

        // Frames out of range change nothing.
        evaluateLogged(*engine, "r.a.gotoFrame(4); r.a.gotoFrame(-1); r.a.gotoFrame(100);");
        // Frames count from 0 to 3, so 4 is the first one out of range.
        QCOMPARE(animation->currentFrame(), 0);
        QCOMPARE(shownCell(), 0);

        // While playing, the next frame comes a full interval after the jump.
        evaluateLogged(*engine, "r.a.play();");
        evaluateLogged(*engine, "r.a.gotoFrame(2);");
        QVERIFY(animation->isPlaying());
        QVERIFY(itemOf(animation)->timerId != 0);
        sendTick(animation);
        QCOMPARE(animation->currentFrame(), 3);

        // setStartFrame is stored only.
        evaluateLogged(*engine, "r.a.stop(); r.a.setStartFrame(1); r.a.play();");
        QCOMPARE(itemOf(animation)->pendingStartFrame, 1);
        QCOMPARE(animation->currentFrame(), 3);
    }

    // Expected are FPS, frames and duration. The duration is frames times the whole milliseconds
    // of one frame, not frames divided by FPS: at FPS 3 a frame lasts 333 ms, and ten frames last
    // 3330 ms.
    void scriptFaces_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FPS 3 and 10 frames") << "FPS='3' Frames='10'" << "3,10,3330";
        QTest::newRow("FPS 30") << "FPS='30' Frames='2'" << "30,2,66";
        QTest::newRow("defaults") << "" << "1,1,1000";
        // The reported FPS stays 2000 although a frame cannot last less than 1 ms, so five frames
        // last 5 ms.
        QTest::newRow("FPS above 1000") << "FPS='2000' Frames='5'" << "2000,5,5";
        // At 1000 ms a frame the product exceeds an int, and the duration is held at the largest
        // one.
        QTest::newRow("the most frames") << "Frames='2147483647'" << "1,2147483647,2147483647";
        QTest::newRow("FPS 0 counts as 1") << "FPS='0' Frames='4'" << "1,4,4000";
        QTest::newRow("FPS that is no number") << "FPS='fast' Frames='4'" << "1,4,4000";
        QTest::newRow("negative FPS") << "FPS='-5' Frames='4'" << "1,4,4000";
    }

    void scriptFaces()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, expected);
        KlAnimation *animation = loadAnimation(attributes);
        QVERIFY(animation);
        QCOMPARE(QStringLiteral("%1,%2,%3").arg(animation->fps()).arg(animation->frames()).arg(animation->duration()),
                 expected);
        // In script the read-only properties hide the slots of the same names.
        QCOMPARE(evaluateLogged(*engine, "r.a.fps = 99; [r.a.fps, r.a.frames, r.a.duration()].join()").toString(),
                 expected);
        QCOMPARE(evaluateLogged(*engine, "r.a.currentFrame").toInt32(), 0);
    }

    void frameSizes_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("width and height") << "FrameSize='10;10'" << QRectF(0, 0, 10, 10);
        QTest::newRow("empty height counts as 0") << "FrameSize='10;'" << QRectF(0, 0, 10, 0);
        QTest::newRow("empty width counts as 0") << "FrameSize=';7'" << QRectF(0, 0, 0, 7);
        QTest::newRow("a third part is not read") << "FrameSize='4;5;6'" << QRectF(0, 0, 4, 5);
        // A single part sets no size at all, so the bounds are those of a default QSizeF, -1 by
        // -1, just as without the attribute. An empty part between separators is different and
        // counts as 0.
        QTest::newRow("one part is ignored") << "FrameSize='10'" << QRectF(0, 0, -1, -1);
        QTest::newRow("no frame size") << "" << QRectF(0, 0, -1, -1);
    }

    void frameSizes()
    {
        QFETCH(QString, attributes);
        QFETCH(QRectF, bounds);
        // This goes through load because loadAnimation writes a FrameSize of its own, and XML
        // allows an attribute only once per element.
        KlObject *root = load("<Animation Id='a' Image='images/sheet.png' " + attributes + "/>");
        QVERIFY(root);
        QCOMPARE(root->children[0]->GetItem()->boundingRect(), bounds);
    }

    void sheetThatCannotBeLoaded()
    {
        KlAnimation *animation =
            loadAnimation("Frames='4' Playing='true' LoopTimes='Infinit'", "images/none.png");
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        // The journal is cleared before each test, so the single box comes from this load and a
        // failure reported twice would show.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Image Error"));
        QCOMPARE(boxes[0].text, QStringLiteral("Could not load images/none.png"));
        QVERIFY(animation->isPlaying());
        sendTick(animation);
        QCOMPARE(animation->currentFrame(), 1);
        QCOMPARE(shownCell(), -1);
        // A cell number of -1 would also fit some stray colour; white proves that nothing was
        // drawn.
        QCOMPARE(render().pixelColor(5, 5), QColor(Qt::white));
    }

    void zeroFpsAndColumnsOnAGrid()
    {
        KlAnimation *animation = loadAnimation("Frames='6' Rows='2' Columns='0' FPS='0' Playing='true' "
                                               "LoopTimes='Infinit'");
        QVERIFY(animation);
        QCOMPARE(animation->fps(), 1);
        // One column: frame n is the first cell of row n.
        QCOMPARE(shownCell(), 0);
        sendTick(animation);
        // Frame 1 is the first cell of the second row, colour 1 * 8 + 0 = 8.
        QCOMPARE(shownCell(), kSheetColumns);
        // These ticks pass through frames 2 to 5, whose rows lie below the two of the sheet, and
        // wrap to 0 and 1. Rendering after each one makes the item paint those positions too.
        for (int tick = 0; tick < 6; ++tick) {
            sendTick(animation);
            render();
        }
        QVERIFY(animation->isPlaying());
    }

    void withoutImageThereIsNoItem()
    {
        KlObject *root = load("<Animation Id='a' FrameSize='10;10' Frames='4' FPS='5' Playing='true'/>");
        auto *animation = qobject_cast<KlAnimation *>(root->children[0]);
        QVERIFY(animation);
        // Without an image the object has no graphics item, so its slots and getters have to cope
        // with a null item: commands do nothing and values read as 0.
        QVERIFY(!animation->GetItem());
        QCOMPARE(evaluateLogged(*engine, "r.a.play(); r.a.gotoFrame(1); r.a.setStartFrame(2); r.a.stop();"
                                         "[r.a.isPlaying(), r.a.frames, r.a.fps, r.a.duration(),"
                                         " r.a.currentFrame, r.a.width, r.a.x].join()")
                     .toString(),
                 QStringLiteral("false,0,0,0,0,0,0"));
        animation->setAnimation("images/sheet.png", QSizeF(10, 10), 4, 1, 1, 1, true, 0, 10);
        QVERIFY(!animation->GetItem());
        QVERIFY(!animation->isPlaying());
        // An object without an item must not keep the image referenced, since nothing would ever
        // show it.
        QCOMPARE(engine->resourceManager.imageReferences("images/sheet.png"), 0);
    }

    void suspendAndResume_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("removeWhileSuspended");
        QTest::addColumn<bool>("playingWhileSuspended");
        QTest::addColumn<bool>("playingAfterResume");
        QTest::newRow("finite and playing") << "LoopTimes='1' Playing='true'" << false << false << true;
        // With LoopTimes 0 the animation plays without end, yet before its first pass is over
        // suspending stops it like a finite one. Infinit, in contrast, plays on through a suspend.
        QTest::newRow("zero passes before its first pass") << "LoopTimes='0' Playing='true'" << false << false
                                                           << true;
        QTest::newRow("endless") << "LoopTimes='Infinit' Playing='true'" << false << true << true;
        QTest::newRow("stopped") << "LoopTimes='1'" << false << false << false;
        // Resuming restarts what the suspend stopped, but must pass over an animation removed in
        // between.
        QTest::newRow("removed while suspended") << "LoopTimes='1' Playing='true'" << true << false << false;
    }

    void suspendAndResume()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, removeWhileSuspended);
        QFETCH(bool, playingWhileSuspended);
        QFETCH(bool, playingAfterResume);
        KlAnimation *animation = loadAnimation("Frames='4' " + attributes);
        QPointer<KlAnimationGraphicsItem> item = itemOf(animation);

        engine->Suspend();
        QCOMPARE(item->isPlaying(), playingWhileSuspended);
        QCOMPARE(item->timerId != 0, playingWhileSuspended);
        if (removeWhileSuspended)
            engine->Remove(animation, true);
        engine->Resume();
        // No events have run since the removal, so the item is expected to exist still and its
        // state can be read below.
        QVERIFY(item);
        QCOMPARE(item->isPlaying(), playingAfterResume);
        QCOMPARE(item->timerId != 0, playingAfterResume);
        if (playingAfterResume) {
            sendTick(animation);
            // The item was on frame 0 when suspended, and resuming goes on from there.
            QCOMPARE(animation->currentFrame(), 1);
        }
    }

    void cellPlacement_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QList<int>>("frames");
        QTest::addColumn<QList<int>>("cells");
        QTest::newRow("strip") << "Frames='8'" << QList<int>{0, 1, 5, 7, 0} << QList<int>{0, 1, 5, 7, 0};
        // With a single row the column count is ignored: frame 5 is the sixth cell, not the third
        // cell of a second row.
        QTest::newRow("strip whatever the columns") << "Frames='8' Rows='1' Columns='3'"
                                                    << QList<int>{5, 2, 6} << QList<int>{5, 2, 6};
        QTest::newRow("grid of three columns")
            << "Frames='6' Rows='2' Columns='3'" << QList<int>{4, 0, 2, 3, 5} << QList<int>{9, 0, 2, 8, 10};
        QTest::newRow("same frame twice") << "Frames='6' Rows='2' Columns='3'" << QList<int>{4, 4}
                                          << QList<int>{9, 9};
    }

    void cellPlacement()
    {
        QFETCH(QString, attributes);
        QFETCH(QList<int>, frames);
        QFETCH(QList<int>, cells);
        KlAnimation *animation = loadAnimation(attributes);
        for (int i = 0; i < frames.size(); ++i) {
            animation->gotoFrame(frames[i]);
            QCOMPARE(shownCell(), cells[i]);
        }
    }

    // gotoFrame paints the screen during the call, so the script's next
    // statement sees the frame, but not while an object file is loading.
    void instantUpdate_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<bool>("whileLoading");
        QTest::addColumn<int>("seen");
        QTest::newRow("instant update") << "" << false << 2;
        QTest::newRow("instant update off") << "InstantUpdate='false'" << false << 0;
        QTest::newRow("while a file loads") << "" << true << 0;
    }

    void instantUpdate()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, whileLoading);
        QFETCH(int, seen);
        KlAnimation *animation = loadAnimation("Frames='4' " + attributes);
        QGraphicsView view(&engine->scene);
        SceneFixture::showView(view, 40);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        probedView = &view;
        engine->scriptEngine.globalObject().setProperty("probe", engine->scriptEngine.newFunction(probe));
        // An exposed window may not have been painted yet, so the probe is repeated until frame 0
        // is on the screen. Otherwise an old or empty screen could be taken for the effect of
        // gotoFrame.
        QTRY_COMPARE(evaluateLogged(*engine, "seen = []; probe(); seen[0]").toInt32(), 0);
        evaluateLogged(*engine, "seen = [];");

        if (whileLoading)
            load("<Script>r.a.gotoFrame(2); probe();</Script>", "other");
        else
            evaluateLogged(*engine, "r.a.gotoFrame(2); probe();");
        // The frame itself changes at once in every row; only the moment it reaches the screen
        // differs.
        QCOMPARE(animation->currentFrame(), 2);
        QCOMPARE(evaluateLogged(*engine, "seen[0]").toInt32(), seen);
        // The scene's own update follows.
        QTRY_COMPARE(evaluateLogged(*engine, "seen = []; probe(); seen[0]").toInt32(), 2);
        // The view is local to this test, so the global must not go on pointing to it.
        probedView = nullptr;
        engine->Unload();
    }

    // No script runs from the animation itself, but scripts holding it may
    // remove it, or an ancestor, while its timer runs.
    void removalWhilePlaying_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("log");
        QTest::newRow("own object from a timer")
            << ""
            << "setTimeout(function() { unloadObject(a); a.gotoFrame(1); log.push(a.frames + ',' + a.duration()); }, 0);"
            << "unload:a|0,0";
        QTest::newRow("ancestor from a timer")
            << ""
            << "setTimeout(function() { unloadObject(r.g); a.gotoFrame(1); a.play(); log.push(a.frames); }, 0);"
            << "unload:a|0";
        // The handler asks for the removal of the parent while the animation's own removal is
        // under way. The single unload:a in the log shows that onUnload is not run a second time.
        QTest::newRow("its onUnload removes an ancestor")
            << "removeAncestor = true;"
            << "setTimeout(function() { unloadObject(a); log.push(a.duration()); }, 0);" << "unload:a|0";
        QTest::newRow("a sibling removes it while the file loads") << "removeFromSibling = true;"
                                                                    << "" << "unload:a";
    }

    void removalWhilePlaying()
    {
        QFETCH(QString, flags);
        QFETCH(QString, script);
        QFETCH(QString, log);
        // The flags are globals and not part of the file, so they have to be set before the load,
        // where the onLoad script already reads them.
        evaluateLogged(*engine, "var removeAncestor = false; var removeFromSibling = false; var held = null;" + flags);
        // FPS 5000 gives a tick every millisecond, so the frame timer is really running when the
        // scripts remove the object. The onUnload handler also calls gotoFrame and play on the
        // object being removed, which must not set it going again.
        KlObject *root = load("<Group Id='g'>"
                              "  <Animation Id='a' Image='images/sheet.png' FrameSize='10;10' Frames='4' FPS='5000'"
                              "             LoopTimes='Infinit' Playing='true'>"
                              "    <Script Function='onUnload'>log.push('unload:a');"
                              "      if (removeAncestor) unloadObject(this.parent);"
                              "      this.gotoFrame(2); this.play();</Script>"
                              "  </Animation>"
                              "  <Group Id='b'><Script Function='onLoad'>"
                              "    if (removeFromSibling) { held = this.parent.a; unloadObject(held); }</Script></Group>"
                              "</Group>");
        QVERIFY(root);
        // The sibling row has already removed the animation, so it is taken from held; in the
        // other rows it is still found under its parent.
        evaluateLogged(*engine, "var a = held || r.g.a;");
        QPointer<KlAnimation> animation =
            qobject_cast<KlAnimation *>(KlObject::fromScriptValue(engine->scriptEngine.globalObject().property("a")));
        // Even the animation removed during the load exists here, because its deletion waits for
        // the event loop, which first runs in the wait below.
        QVERIFY(animation);
        QPointer<KlAnimationGraphicsItem> item = itemOf(animation);
        evaluateLogged(*engine, script);

        QTRY_VERIFY(animation.isNull());
        QVERIFY(item.isNull());
        // The zeros in the log come from calls made after the removal: the script's reference
        // stays usable, and reading through it throws nothing.
        QCOMPARE(evaluateLogged(*engine, "log.join('|')").toString(), log);
        QCOMPARE(engine->resourceManager.imageReferences("images/sheet.png"), 0);
        // Suspend and resume reach no removed item.
        engine->Suspend();
        engine->Resume();
        // At one tick per millisecond this leaves time for a timer that outlived its item to fire.
        QTest::qWait(20);
    }

    void setAnimationReplacesTheSheet()
    {
        KlAnimation *animation = loadAnimation("Frames='4' Playing='true'");
        sendTick(animation);
        // The sheet is now read as 3 frames of 20x10, endless but not playing, starting at frame 2
        // with FPS 40.
        animation->setAnimation("images/sheet.png", QSizeF(20, 10), 3, 1, 1, -1, false, 2, 40);
        QCOMPARE(animation->GetItem()->boundingRect(), QRectF(0, 0, 20, 10));
        QVERIFY(!animation->isPlaying());
        QCOMPARE(animation->currentFrame(), 2);
        QCOMPARE(animation->fps(), 40);
        // A frame lasts 1000 / 40 = 25 ms, so three last 75 ms.
        QCOMPARE(animation->duration(), 75);
        // Cells of 20 wide: frame 2 starts at x 40, colour 4.
        QCOMPARE(shownCell(), 4);
        // Setting the same image again must release the earlier reference as it takes the new one;
        // a count of 2 would keep the image loaded after the animation is gone.
        QCOMPARE(engine->resourceManager.imageReferences("images/sheet.png"), 1);

        animation->setAnimation("images/sheet.png", QSizeF(10, 10), 4, 1, 1, 1, true, 0, 0);
        QVERIFY(animation->isPlaying());
        QCOMPARE(animation->fps(), 1);
        QCOMPARE(engine->resourceManager.imageReferences("images/sheet.png"), 1);
    }

    void takesPenInput()
    {
        QVERIFY(loadAnimation("Frames='4'"));
        evaluateLogged(*engine, "r.a.onMouseDown = function(e) { log.push('down:' + Math.floor(e.xmouse)); return true; };");
        QGraphicsView view(&engine->scene);
        SceneFixture::showView(view, 40);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 5));
        // This point lies in the scene but outside the 10x10 item, so the log must hold only the
        // first click.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(evaluateLogged(*engine, "log.join('|')").toString(), QStringLiteral("down:4"));
    }

    void aDerivedProviderPlays()
    {
        // The sheet is loaded only to obtain an item, whose provider is then replaced.
        KlAnimation *animation = loadAnimation("Frames='4'");
        KlAnimationGraphicsItem *item = itemOf(animation);
        ColourProvider colours;
        item->setAnimation(&colours, -1, true, 1, 10);
        QCOMPARE(item->boundingRect(), QRectF(0, 0, 12, 8));
        QCOMPARE(item->frames(), 3);
        QCOMPARE(item->duration(), 300);
        QStringList shown;
        for (int tick = 0; tick < 4; ++tick) {
            shown.append(QString::number(shownCell()));
            sendTick(animation);
        }
        // Starting at frame 1 of three, the item shows frames 1, 2, 0 and 1, which are colours 13,
        // 14, 12 and 13.
        QCOMPARE(shown.join(','), QStringLiteral("13,14,12,13"));
        // The fourth tick moved on to frame 2, but nothing has been rendered since, so the last
        // frame painted is 1.
        QCOMPARE(colours.painted.last(), 1);

        // The base class has no frames: the item plays on at frame 0 and draws nothing.
        KlAnimatedPixmapProvider none;
        item->setAnimation(&none, -1, true, 0, 10);
        QCOMPARE(item->boundingRect(), QRectF(0, 0, -1, -1));
        sendTick(animation);
        sendTick(animation);
        QVERIFY(item->isPlaying());
        QCOMPARE(item->currentFrame(), 0);
        QCOMPARE(render().pixelColor(5, 5), QColor(Qt::white));
        // Both providers are local and the item lives on until cleanup, so it has to let go of
        // them before they go out of scope.
        item->setAnimation(nullptr, 1, false, 0, 1);
    }

    // No frames: the counter wraps on 0, so the animation never runs out and
    // suspending and resuming stop and start it like any finite one.
    void withoutFramesItPlaysOn()
    {
        // The start frame 2 does not exist either, and the first tick brings the counter to 0.
        KlAnimation *animation = loadAnimation("Frames='0' Playing='true' StartFrame='2'");
        for (int tick = 0; tick < 3; ++tick)
            sendTick(animation);
        QVERIFY(animation->isPlaying());
        QCOMPARE(animation->currentFrame(), 0);
        QCOMPARE(shownCell(), -1);
        engine->Suspend();
        QVERIFY(!animation->isPlaying());
        engine->Resume();
        QVERIFY(animation->isPlaying());
        sendTick(animation);
        QVERIFY(animation->isPlaying());
    }

    // A provider that is gone leaves nothing to step through: the next tick stops the item.
    void aTickWithoutProviderStops()
    {
        KlAnimation *animation = loadAnimation("Frames='4' Playing='true' LoopTimes='Infinit'");
        KlAnimationGraphicsItem *item = itemOf(animation);
        auto *gone = new ColourProvider;
        // The item plays endlessly, so running out of passes cannot be what stops it below.
        item->setAnimation(gone, -1, true, 1, 10);
        // Nothing tells the item that its provider is deleted; it has to notice that by itself
        // when the tick arrives.
        delete gone;
        sendTick(animation);
        QVERIFY(!animation->isPlaying());
        QCOMPARE(item->timerId, 0);
        // The frame stays at the start frame 1, since a tick without provider does not step.
        QCOMPARE(animation->currentFrame(), 1);
    }

private:
    // The default id makes the loaded root the script global r, the name the test scripts use. A
    // second file loaded beside it needs another id.
    KlObject *load(const QString &body, const QString &id = QStringLiteral("r"))
    {
        return SceneFixture::loadBody(*engine, appDir.path(), body, id);
    }

    // Returns null when the load fails or the first child is not an animation. Id, Image and
    // FrameSize are written here, so the given attributes must not repeat them.
    KlAnimation *loadAnimation(const QString &attributes, const QString &image = QStringLiteral("images/sheet.png"))
    {
        KlObject *root = load("<Animation Id='a' Image='" + image + "' FrameSize='10;10' " + attributes + "/>");
        return root && !root->children.isEmpty() ? qobject_cast<KlAnimation *>(root->children[0]) : nullptr;
    }

    static KlAnimationGraphicsItem *itemOf(KlAnimation *animation)
    {
        // An animation without item gives null here, as a dynamic_cast of null is null.
        return dynamic_cast<KlAnimationGraphicsItem *>(animation->GetItem());
    }

    // One tick of the frame timer, as the event loop would deliver it.
    static void sendTick(KlAnimation *animation)
    {
        KlAnimationGraphicsItem *item = itemOf(animation);
        // A stopped animation has no timer to tick, so the check fails the test. It returns only
        // from this helper, and the calling test runs on.
        QVERIFY(item->timerId != 0);
        QTimerEvent tick(item->timerId);
        // The event is handled before sendEvent returns, so callers can check the new frame at
        // once.
        QCoreApplication::sendEvent(item, &tick);
    }

    QImage render() { return SceneFixture::render(*engine, 40); }

    // Each call renders the scene anew, so it reads the item's present state whether or not a view
    // has been updated. The pixel lies in the middle of a 10x10 cell, away from its edges.
    int shownCell() { return cellIndexOf(render().pixelColor(5, 5)); }

    // One directory serves all tests, which is why the sheet is drawn only once; it is deleted
    // together with the test object.
    QTemporaryDir appDir;
    RenderEngine *engine = nullptr;
};

// The test class is declared in a source file and not in a header, so the moc output for its
// Q_OBJECT is included below, after the class is complete.
QTEST_MAIN(tst_Animation)
#include "tst_animation.moc"
