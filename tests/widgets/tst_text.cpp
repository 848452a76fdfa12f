/*
 * Loads a widget holding one text from markup, changes it through scripts and compares the outcome
 * at three levels: reported size, scene index and painted pixels. Qt Test calls init() and
 * cleanup() around every data row, so each row starts with a fresh engine and scene, while the
 * temporary directory is shared. Test bodies go through loadText() first, because evaluate()
 * reaches the text as w.t.
 */
#include "RenderEngineTestAccess.h"
#include "SceneFixture.h"

#include <KlText.h>

#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QtTest>

// The box of a text: what scripts and Qt read after each change of text or
// font, what the scene's index finds there and what reaches the screen.
class tst_Text : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        QVERIFY(QDir(appDir.path()).mkpath("widgets"));
    }
    void init()
    {
        engine = newTestEngine();
        QString app = appDir.path();
        RenderEngine::setAppPath(app);
        RenderEngine::getAppPath();
        // With a fixed scene rectangle, the area that the index divides does not depend on the
        // items.
        engine->scene.setSceneRect(0, 0, 200, 200);
    }
    void cleanup()
    {
        engine->Unload();
        // Deletions requested with deleteLater() wait for an event loop; delivering them here
        // destroys those objects while the engine still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete engine;
        engine = nullptr;
    }

    void boxFollowsTextAndFont_data()
    {
        QTest::addColumn<QString>("changes");
        QTest::newRow("as loaded") << "";
        QTest::newRow("new text") << "w.t.text = 'Longer words';";
        QTest::newRow("empty text") << "w.t.text = '';";
        // C++ leaves \n for the script to unescape, so the text holds a real line break, yet the
        // expected height stays that of one line.
        QTest::newRow("line break, one line") << "w.t.text = 'a\\nb';";
        QTest::newRow("script size") << "w.t.setSize('20');";
        QTest::newRow("family, then text") << "w.t.setFamily('DejaVu Sans'); w.t.text = 'Changed';";
        // A size remembered at one of these reads would be stale after the next assignment.
        QTest::newRow("read between changes")
            << "w.t.width; w.t.text = 'Wide text'; w.t.height; w.t.setSize('30'); w.t.text = 'x';";
    }
    void boxFollowsTextAndFont()
    {
        QFETCH(QString, changes);
        KlText *text = loadText("Text='Hi' Size='10px'");
        QVERIFY(text);
        evaluate(changes);
        // Measured with the font as it is after the script, so no row needs pixel sizes that
        // depend on installed fonts.
        const QFontMetrics metrics(text->getFont());
        const QRectF box(0, 0, metrics.horizontalAdvance(text->getText()), metrics.height());
        QCOMPARE(text->GetItem()->boundingRect(), box);
        QCOMPARE(text->width(), int(box.width()));
        QCOMPARE(text->height(), int(box.height()));
        QCOMPARE(evaluate("w.t.width").toInt32(), int(box.width()));
        QCOMPARE(evaluate("w.t.height").toInt32(), int(box.height()));
    }

    // The index finds the item in its new box: every change of geometry was
    // announced to it before it happened.
    void indexFindsTheNewBox_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("change");
        // A scene position that must lie outside the box as loaded and inside the changed one.
        QTest::addColumn<QPointF>("inNewBox");
        // Loaded at (10, 10), 10 px high and a few pixels wide.
        QTest::newRow("longer text") << "Text='Hi' Size='10px'" << "w.t.text = 'Hi there, a longer text';"
                                     << QPointF(80, 15);
        QTest::newRow("larger font") << "Text='Hi' Size='10px'" << "w.t.setSize('40');" << QPointF(12, 40);
        // From y = 10, a height of 12 ends at y = 22, so y = 40 is reached only when the box takes
        // in the spilling lines.
        QTest::newRow("text grows a spilling box")
            << "Text='Hi' Size='10px' RectSize='60;12' Flags='TextWordWrap|TextDontClip'"
            << "w.t.text = 'many words that wrap over several lines';" << QPointF(12, 40);
        QTest::newRow("font grows a spilling box")
            << "Text='one two three four' Size='10px' RectSize='60;12' Flags='TextWordWrap|TextDontClip'"
            << "w.t.setSize('20');" << QPointF(12, 40);
    }
    void indexFindsTheNewBox()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, change);
        QFETCH(QPointF, inNewBox);
        // Small leaves, so that an item filed under its old box is not found in its new one.
        engine->scene.setBspTreeDepth(6);
        KlText *text = loadText(attributes);
        QVERIFY(text);
        // These queries also make the scene index the item under its old box. If it were first
        // indexed after the change, it would be found even without an announcement.
        QVERIFY(engine->scene.items(QPointF(12, 15)).contains(text->GetItem()));
        QVERIFY(!engine->scene.items(inNewBox).contains(text->GetItem()));
        evaluate(change);
        // Checked apart from the index, so a failure shows whether the box or the lookup is wrong.
        QVERIFY(text->GetItem()->sceneBoundingRect().contains(inNewBox));
        QVERIFY(engine->scene.items(inNewBox).contains(text->GetItem()));
    }

    // A new text shows at once in a view, also beyond the box it had.
    void newTextReachesTheScreen()
    {
        KlText *text = loadText("Text='i' Size='20px'");
        QVERIFY(text);
        QGraphicsView view(&engine->scene);
        SceneFixture::showView(view, 200);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(inkIn(SceneFixture::onScreen(view), QRect(10, 10, 10, 24)));
        // Blank before the change, so ink found here later can come only from the new text.
        QVERIFY(!inkIn(SceneFixture::onScreen(view), QRect(40, 10, 100, 24)));
        evaluate("w.t.text = 'iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii';");
        QTRY_VERIFY(inkIn(SceneFixture::onScreen(view), QRect(40, 10, 100, 24)));
    }

private:
    KlText *loadText(const QString &attributes)
    {
        KlObject *root =
            SceneFixture::loadBody(*engine, appDir.path(), "<Text Id='t' X='10' Y='10' " + attributes + "/>", "w");
        // Null when loading fails, the root has no children or the first one is not a KlText;
        // callers check this before running scripts.
        return root && !root->children.isEmpty() ? qobject_cast<KlText *>(root->children.first()) : nullptr;
    }

    QScriptValue evaluate(const QString &script)
    {
        const QScriptValue result = engine->scriptEngine.evaluate(script);
        // A script error is only logged and the test goes on, so the checks after the call have to
        // catch its effect.
        if (engine->scriptEngine.hasUncaughtException())
            qWarning() << engine->scriptEngine.uncaughtException().toString();
        return result;
    }

    // Expects dark text on a light background, and an area within the image. QRect's right() and
    // bottom() are inclusive: x = 10 with width 10 scans 10 to 19.
    static bool inkIn(const QImage &screen, const QRect &area)
    {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qGray(screen.pixel(x, y)) < 128)
                    return true;
            }
        }
        return false;
    }

    QTemporaryDir appDir;
    RenderEngine *engine = nullptr;
};

QTEST_MAIN(tst_Text)
#include "tst_text.moc"
