/*
 * Loads XML object files through a RenderEngine and checks what comes of them: the object tree,
 * the script calls, the error reports and what is left after removal. One temporary application
 * directory, filled once, serves the whole run, while every test and data row gets a new engine.
 * Scripts push short words to a global array named log, so joining it shows which callbacks ran
 * and in what order. The engine's tables are read through RenderEngineTestAccess, error boxes
 * through BoxJournalReader and log lines through CoreLogCapture. Deleted objects go through Qt's
 * deferred deletion, so several tests send those events themselves before looking for what is
 * gone.
 */
#include "BoxJournalReader.h"
#include "CoreLogCapture.h"
#include "LedFolder.h"
#include "RenderEngineTestAccess.h"

#include <IObjectCreator.h>
#include <KlGroup.h>
#include <KlImage.h>
#include <KlMaskGroup.h>
#include <KlObjectFactory.h>
#include <KlQGroupGraphicsItem.h>
#include <KlText.h>

#include <QDirIterator>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QXmlAttributes>
#include <QtTest>

namespace {

// The iterator's paths begin with the text of from, so cutting that many characters leaves the
// relative part with its leading slash: from /f/app, the file /f/app/widgets/w.xml becomes to plus
// /widgets/w.xml. For this, from must not end in a slash, or the separator would be cut off too.
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        // QFile::copy creates no directories, so the target's folder has to exist before the copy.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}

void writeImage(const QString &path, const QSize &size, const QColor &color)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    // QVERIFY works by returning from the function it stands in. A failure here marks the running
    // test as failed but leaves only this helper; the caller carries on.
    QVERIFY(image.save(path));
}

// What the engine's tables still hold, or an empty text when they are empty.
QString leftInTables(RenderEngine &engine)
{
    // A text rather than a bool lets a failing QCOMPARE print what stayed behind. Counts of zero
    // add nothing, so an engine with empty tables gives an empty text, while two paths and one
    // timer would end in something like "r,r.kept,1 timers".
    QStringList left;
    left << RenderEngineTestAccess::topLevelObjects(engine).keys();
    left << RenderEngineTestAccess::objectsByPath(engine).keys();
    if (const int timers = RenderEngineTestAccess::timerCount(engine))
        left << QStringLiteral("%1 timers").arg(timers);
    if (const int handlers = RenderEngineTestAccess::handlerCount(engine))
        left << QStringLiteral("%1 handlers").arg(handlers);
    return left.join(QLatin1Char(','));
}

// The texts of the reader's error items in the scene.
QStringList errorTexts(QGraphicsScene &scene)
{
    QStringList texts;
    for (QGraphicsItem *item : scene.items()) {
        // qgraphicsitem_cast compares the item's type() value, not its C++ class, so items that
        // report another type are passed over.
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
            texts << text->toPlainText();
    }
    return texts;
}

// A plug-in kind: it reads "Needle", a name the engine does not know.
class Gauge : public KlObject
{
public:
    using KlObject::KlObject;
    // Returns the rectangle made in BeginLoadFromXML; the engine places it, as the test of the
    // plug-in kind shows by finding it at X 5.
    QGraphicsItem *GetItem() override { return item; }
    void BeginLoadFromXML(const QXmlAttributes &attributes) override
    {
        needle = attributes.value(QStringLiteral("Needle"));
        // The item hangs under the parent's item where there is a parent. Without one it starts
        // with no parent item and belongs to no scene yet.
        item = new QGraphicsRectItem(0, 0, 10, 10, parent ? parent->GetItem() : nullptr);
    }
    QString needle;
};

// Hands the factory new Gauge objects for one engine. The kind's name passed to create is ignored,
// because this creator is registered under a single name.
class GaugeCreator : public IObjectCreator
{
public:
    explicit GaugeCreator(RenderEngine *engine)
        : engine(engine)
    {
    }
    KlObject *create(QString) override { return new Gauge(engine); }

private:
    // Borrowed, not owned: the creator must not be used after the test's engine is deleted.
    RenderEngine *engine;
};

// The attribute names that docs/widgets.md lists for each element, by the
// heading of its section ("Common attributes (every kind)", "Group", ...).
QHash<QString, QStringList> documentedAttributes()
{
    // When the guide cannot be opened the result is an empty hash. documentedAttributes's caller
    // then fails at its check for the common section instead of passing with nothing to compare.
    QFile file(QStringLiteral(KELVANE_DOCS_DIR "/widgets.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QStringList> names;
    QString section;
    static const QRegularExpression quoted(QStringLiteral("`(\\w+)`"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A "### " heading opens a section and a "## " heading closes it, so tables outside a "###
        // " section are ignored. The two tests cannot be confused, since the third character is a
        // space in one and a hash in the other. Rows of the Script section are left out, and
        // header and separator rows drop out because they do not begin with a bar and a backquote.
        if (line.startsWith(QLatin1String("## ")))
            section.clear();
        else if (line.startsWith(QLatin1String("### ")))
            section = line.mid(4);
        else if (!section.isEmpty() && section != QLatin1String("Script") && line.startsWith(QLatin1String("| `"))) {
            // The row begins with a bar, so field 0 is the empty text before it and field 1 is the
            // first cell. From a row that begins "| `X`, `Y` | ..." the cell is " `X`, `Y` ", and
            // the pattern then takes both X and Y out of it.
            const QString firstCell = line.section(QLatin1Char('|'), 1, 1);
            QRegularExpressionMatchIterator matches = quoted.globalMatch(firstCell);
            while (matches.hasNext())
                names[section] << matches.next().captured(1);
        }
    }
    return names;
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot without that ending, and init and cleanup run around each row.
// Engines are therefore not shared between rows, but files written into appDir stay there for the
// tests that follow.
class tst_ObjectFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Everything below writes into this directory, so a failure here ends the setup, and
        // QtTest then runs none of the test functions.
        QVERIFY(appDir.isValid());
        copyTree(QStringLiteral(KELVANE_FIXTURES_DIR "/app"), appDir.path());
        // The two pictures differ in size so that a bounding rectangle tells which one was loaded:
        // 10 by 20 for the red one, 30 by 40 for the blue one. Many expected widths further down
        // rest on these numbers.
        writeImage(appDir.filePath("images/red.png"), QSize(10, 20), Qt::red);
        writeImage(appDir.filePath("images/blue.png"), QSize(30, 40), Qt::blue);
        // Every engine of this test finds a vibration motor.
        makeLeds({"vibrator"});
    }

    void init()
    {
        // Boxes recorded in an earlier row would otherwise count in the tests that expect none or
        // exactly one.
        BoxJournalReader::clear();
        engine = newTestEngine();
        QString app = appDir.path();
        RenderEngine::setAppPath(app);
        RenderEngine::getAppPath();
        // The fixture scripts push to this global while they load, so it must exist before the
        // first Load; without it their pushes would throw and show up as script errors.
        engine->scriptEngine.evaluate("var log = [];");
    }

    // QtTest calls this after failed tests too. The order matters: Unload schedules the objects
    // for deletion, sending the deferred deletes destroys them while the engine still exists, and
    // only then does the engine go. No event loop runs between tests that would do the middle
    // step.
    void cleanup()
    {
        engine->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete engine;
        engine = nullptr;
    }

    void loadsTheTree()
    {
        KlObject *root = engine->Load("widgets/w.xml", "w", true, nullptr);
        QVERIFY(root);
        QVERIFY(qobject_cast<KlGroup *>(root));
        QCOMPARE(root->id, QStringLiteral("w"));
        QCOMPARE(root->GetItem()->pos(), QPointF(0, 0));
        QCOMPARE(root->GetItem()->opacity(), 0.5);
        QCOMPARE(root->children.size(), 2);
        // Children are listed newest first. The script order in the next test shows that main is
        // loaded before label, yet label stands at index 0 and main at index 1; in the same way
        // badge comes before icon inside main.
        QCOMPARE(root->children[0]->id, QStringLiteral("label"));
        QCOMPARE(root->children[1]->id, QStringLiteral("main"));

        QString path = QStringLiteral("w.main");
        KlObject *main = engine->FindObject(path);
        QVERIFY(main);
        QCOMPARE(main->GetItem()->pos(), QPointF(10, 20));
        QCOMPARE(main->GetItem()->zValue(), 3.0);
        QCOMPARE(main->GetItem()->boundingRect(), QRectF(0, 0, 100, 50));
        // The graphics items mirror the object tree, so positions are relative to the parent's
        // item.
        QCOMPARE(main->GetItem()->parentItem(), root->GetItem());
        QCOMPARE(main->children[0]->id, QStringLiteral("badge"));

        path = QStringLiteral("w.main.icon");
        KlObject *icon = engine->FindObject(path);
        QVERIFY(qobject_cast<KlImage *>(icon));
        QCOMPARE(icon->GetItem()->pos(), QPointF(1, 2));
        // No size is given by the test: 10 by 20 is the natural size of red.png, and the badge
        // below gets 30 by 40 from blue.png.
        QCOMPARE(icon->GetItem()->boundingRect().size(), QSizeF(10, 20));
        QCOMPARE(icon->GetItem()->zValue(), 1.0);

        path = QStringLiteral("w.main.badge");
        KlObject *badge = engine->FindObject(path);
        QCOMPARE(badge->GetItem()->zValue(), 2.0);
        QVERIFY(!badge->acceptsDrop);
        QCOMPARE(badge->GetItem()->boundingRect().size(), QSizeF(30, 40));

        path = QStringLiteral("w.label");
        auto *label = qobject_cast<KlText *>(engine->FindObject(path));
        QVERIFY(label);
        QCOMPARE(label->getText(), QStringLiteral("Hello"));
        QCOMPARE(label->GetItem()->pos(), QPointF(4, 6));
        const QFont font = label->getFont();
        QCOMPARE(font.pixelSize(), 12);
        // On Qt 5's weight scale 75 is QFont::Bold.
        QCOMPARE(font.weight(), 75);
        QVERIFY(font.italic());
        // QFont::family() returns the requested name, so this holds even on a machine where the
        // font is not installed. The width and height below are measured with the same QFont for
        // the same reason: a substituted font changes both sides alike.
        QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(label->width(), QFontMetrics(font).horizontalAdvance("Hello"));
        QCOMPARE(label->height(), QFontMetrics(font).height());

        // A top-level object is reachable from scripts as a global of its id, and its descendants
        // as properties named by theirs.
        QCOMPARE(engine->scriptEngine.evaluate("w.main.icon.path").toString(), QStringLiteral("w.main.icon"));
        QCOMPARE(engine->scriptEngine.evaluate("w.label.greet('you')").toString(), QStringLiteral("Hello, you"));
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void runsScriptsInDocumentOrderAndOnLoadChildrenFirst()
    {
        // Scripts run where they stand in the file, whereas an object's onLoad waits until its
        // element is complete. So icon and badge report before main, and w comes last although its
        // own inline script ran first.
        engine->Load("widgets/w.xml", "w", true, nullptr);
        const QStringList expected = {"script:w",      "load:w.main.icon",  "load:w.main.badge",
                                      "script:main:object:object", "load:w.main", "file:label:Hello",
                                      "load:w.label",  "load:w"};
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), expected.join('|'));
        // QtScript returns an invalid value for a property that does not exist. A script's own
        // variable must not end up as a global, where files loaded later would see it.
        QVERIFY(!engine->scriptEngine.globalObject().property("privateToTheFile").isValid());
    }

    void withoutRaiseOnLoadNoOnLoadRuns()
    {
        // The third argument decides whether onLoad is raised. The log is searched for "load:"
        // rather than compared as a whole, because the other scripts of the file are outside this
        // check.
        engine->Load("widgets/w.xml", "w", false, nullptr);
        QVERIFY(!engine->scriptEngine.evaluate("log.join('|')").toString().contains("load:"));
    }

    void scriptTextArrivesWhole()
    {
        // An XML reader may deliver character data in pieces around an entity or a CDATA section.
        // The log holds the ampersand, the CDATA part and what follows it, so the pieces were put
        // together before the script ran.
        KlObject *root = engine->Load("widgets/scripts.xml", "s", true, nullptr);
        QVERIFY(root);
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), QStringLiteral("first & |cdata|after"));
        QCOMPARE(engine->scriptEngine.evaluate("s.g.onTap(3, 4)").toInt32(), 12);
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void idsOfLoads()
    {
        // An empty id asks the engine to make one from a running number, giving KLO0 and then
        // KLO1. An id that is already taken and an undefined parent both make loadObject return
        // null, and neither refused load adds a table entry or leaves the engine in its loading
        // state.
        QCOMPARE(engine->scriptEngine.evaluate("loadObject('widgets/scripts.xml', null, '').id").toString(),
                 QStringLiteral("KLO0"));
        QCOMPARE(engine->scriptEngine.evaluate("loadObject('widgets/scripts.xml', null, '').id").toString(),
                 QStringLiteral("KLO1"));
        QVERIFY(engine->scriptEngine.evaluate("loadObject('widgets/scripts.xml', null, 'KLO0')").isNull());
        QVERIFY(engine->scriptEngine.evaluate("loadObject('widgets/scripts.xml', undefined, 'x')").isNull());
        QCOMPARE(RenderEngineTestAccess::topLevelObjects(*engine).size(), 2);
        QVERIFY(!engine->loading());
    }

    void partialLoadBuildsOnlyTheTarget()
    {
        // The text after the arrow is a path inside the file, counted from below the Root, so
        // main.icon needs no root id. The target takes the id passed to Load, has no parent, and
        // is its own root and main, as if it had been a file by itself. No script of the elements
        // around it appears in the log.
        KlObject *icon = engine->Load("widgets/w.xml->main.icon", "solo", true, nullptr);
        QVERIFY(qobject_cast<KlImage *>(icon));
        QCOMPARE(icon->id, QStringLiteral("solo"));
        QCOMPARE(icon->root, icon);
        QCOMPARE(icon->main, icon);
        QVERIFY(!icon->parent);
        QCOMPARE(RenderEngineTestAccess::objectsByPath(*engine).keys(), QList<QString>{"solo"});
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), QStringLiteral("load:solo"));

        // A path that leads to no element gives null, not the nearest object found on the way.
        QVERIFY(!engine->Load("widgets/w.xml->main.nothing", "none", true, nullptr));
    }

    void partialLoadUnderAParent()
    {
        KlObject *host = engine->Load("widgets/scripts.xml", "host", true, nullptr);
        KlObject *label = engine->Load("widgets/w.xml->label", "copy", true, nullptr);
        QVERIFY(label);
        // The same element is first loaded at the top level and then under a parent, with the same
        // id. The second load must not be disturbed by the removed object, which still waits for
        // its deferred deletion.
        engine->Remove(label, false);
        label = engine->Load("widgets/w.xml->label", host, "copy", true, nullptr);
        QCOMPARE(label->parent, host);
        QCOMPARE(label->main, host->main);
        QCOMPARE(label->path, QStringLiteral("host.copy"));
        QCOMPARE(label->GetItem()->parentItem(), host->GetItem());
    }

    void picturesLoadAsUnboundImages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("png") << "images/red.png";
        // Whether a file is an object file is decided by its suffix, and the case counts: RED.XML
        // is treated as a picture. It is a plain copy of red.png, so the expected size is the same
        // in both rows.
        QTest::newRow("upper-case suffix is no object file") << "images/RED.XML";
    }

    void picturesLoadAsUnboundImages()
    {
        QFETCH(QString, file);
        if (file.endsWith(".XML"))
            QFile::copy(appDir.filePath("images/red.png"), appDir.filePath("images/RED.XML"));
        KlObject *host = engine->Load("widgets/scripts.xml", "host", true, nullptr);
        const QScriptValue result = engine->scriptEngine.evaluate("loadObject('" + file + "', host, 'pic')");
        // Loading a picture gives the script no object back. That is why the test looks through
        // the scene for an item whose owner has the id pic.
        QVERIFY(!result.isValid() || result.isUndefined());

        QObject *found = nullptr;
        for (QGraphicsItem *item : engine->scene.items()) {
            if (auto *image = dynamic_cast<KlGraphicEventObjectBase *>(item)) {
                if (image->owner && image->owner->id == QLatin1String("pic"))
                    found = image->owner;
            }
        }
        auto *picture = qobject_cast<KlImage *>(found);
        QVERIFY(picture);
        // The link goes one way: the picture knows its parent, but the parent does not list it as
        // a child and its item has no parent item. Walking the children will not find such a
        // picture.
        QCOMPARE(picture->parent, host);
        QVERIFY(!host->children.contains(picture));
        QVERIFY(!picture->GetItem()->parentItem());
        QCOMPARE(picture->GetItem()->boundingRect().size(), QSizeF(10, 20));
        engine->Remove(picture, false);
    }

    void removalOrderAndCleanUp()
    {
        KlObject *root = engine->Load("widgets/unload.xml", "u", true, nullptr);
        KlObject *other = engine->Load("widgets/scripts.xml", "other", true, nullptr);
        QVERIFY(root && other);
        // Sets up what the removal has to clear: a handler on an object inside u, a handler on an
        // unrelated object, and a repeating timer of 5 ms that runs with the removed object as
        // this. Only the handler on other may survive.
        engine->scriptEngine.evaluate(
            "registerEventHandler(u.parent, function() { log.push('handler:parent'); }, 'Ping');"
            "registerEventHandler(other, function() { log.push('handler:other'); }, 'Ping');"
            "var holder = u.parent; holder.tick = function() { log.push('tick'); };"
            "setInterval(function() { this.tick(); }, 5, false, u.parent);");
        QCOMPARE(RenderEngineTestAccess::handlerCount(*engine), 2);

        // The pointers are collected before the removal, while the children can still be reached.
        // QPointer turns null when its object is destroyed, which separates marked objects from
        // deleted ones.
        QList<QPointer<KlObject>> removed = {root, root->children[0], root->children[0]->children[0],
                                             root->children[0]->children[1]};
        engine->scriptEngine.evaluate("log = []; unloadObject(u);");
        // onUnload runs from the outside in, the reverse of onLoad: the parent reports before its
        // children, and among siblings the newer one comes first.
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(),
                 QStringLiteral("unload:root|unload:parent|unload:newer|unload:older"));
        // Removal takes effect in two steps. Right after the call the objects still exist and are
        // merely marked, but their paths, their script global and their handlers are already gone.
        for (const QPointer<KlObject> &object : removed)
            QVERIFY(object && object->markedForDeletion());
        for (const QString &path : RenderEngineTestAccess::objectsByPath(*engine).keys())
            QVERIFY2(!path.startsWith("u"), qPrintable(path));
        QVERIFY(!engine->scriptEngine.globalObject().property("u").isValid());
        QCOMPARE(RenderEngineTestAccess::handlerCount(*engine), 1);

        // Forty milliseconds would let a surviving 5 ms timer fire several times and log "tick".
        // QTest::qWait also handles deferred deletes, so the four objects are destroyed by the
        // time it returns.
        QTest::qWait(40);
        QString ping = QStringLiteral("Ping");
        engine->RaiseEvent(ping, {});
        // The first four entries are the unload lines compared above. Slicing them off leaves what
        // the wait and the event added.
        QCOMPARE(engine->scriptEngine.evaluate("log.slice(4).join('|')").toString(), QStringLiteral("handler:other"));
        for (const QPointer<KlObject> &object : removed)
            QVERIFY(object.isNull());

        // This timer is far from due, so Unload has to drop it itself for the timer count to reach
        // zero.
        engine->scriptEngine.evaluate("setTimeout(function() {}, 100000);");
        engine->Unload();
        QVERIFY(RenderEngineTestAccess::topLevelObjects(*engine).isEmpty());
        QVERIFY(RenderEngineTestAccess::objectsByPath(*engine).isEmpty());
        QCOMPARE(RenderEngineTestAccess::timerCount(*engine), 0);
        QCOMPARE(RenderEngineTestAccess::handlerCount(*engine), 0);
        QCOMPARE(engine->resourceManager.soundReferences("sounds/click.wav"), 0);
    }

    void removalWithoutOnUnloadRunsNoScript()
    {
        KlObject *root = engine->Load("widgets/unload.xml", "u", true, nullptr);
        engine->scriptEngine.evaluate("log = [];");
        // The second argument decides whether onUnload is raised. The later call asks for it on
        // the same object, which is already marked but not yet deleted, and must still run
        // nothing: an object is removed once.
        engine->Remove(root, false);
        QCOMPARE(engine->scriptEngine.evaluate("log.length").toInt32(), 0);
        engine->Remove(root, true);
        QCOMPARE(engine->scriptEngine.evaluate("log.length").toInt32(), 0);
    }

    void removedByItsOwnOnLoad_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("log");
        QTest::newRow("whole file") << "widgets/removed-on-load.xml" << "load:icon|load:r";
        // In the partial load the icon is the loaded object and takes the id r, so its own onLoad
        // logs load:r and the surrounding elements log nothing.
        QTest::newRow("partial load") << "widgets/removed-on-load.xml->main.icon" << "load:r";
    }

    void removedByItsOwnOnLoad()
    {
        QFETCH(QString, file);
        QFETCH(QString, log);

        // When the object's own onLoad removes it, Load returns null instead of a pointer to an
        // object that is about to be deleted.
        QVERIFY(!engine->Load(file, "r", true, nullptr));
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), log);
        QCOMPARE(leftInTables(*engine), QString());
        // The script entry point has to agree with Load: it returns null as well, not a wrapper
        // around the removed object.
        QVERIFY(engine->scriptEngine.evaluate("loadObject('" + file + "', null, 'again')").isNull());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The id was never taken, and removing everything touches no freed object.
        QVERIFY(engine->Load("widgets/scripts.xml", "r", true, nullptr));
        engine->Unload();
        QCOMPARE(leftInTables(*engine), QString());
    }

    void removedWhileLoading_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("groups by an inline script, a child's onLoad, a script file; a sibling")
            << "widgets/removed-group.xml" << "run:byScript|load:child|file:byFile|load:kept|load:r"
            << QStringList{"r", "r.kept"};
        QTest::newRow("root by a child's onLoad") << "widgets/removed-root.xml" << "load:child" << QStringList();
    }

    void removedWhileLoading()
    {
        QFETCH(QString, file);
        QFETCH(QString, log);
        QFETCH(QStringList, paths);

        KlObject *root = engine->Load(file, "r", true, nullptr);
        // The expected paths also tell whether the root survives: no paths means that Load must
        // return null.
        QCOMPARE(root != nullptr, !paths.isEmpty());
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), log);
        QStringList registered = RenderEngineTestAccess::objectsByPath(*engine).keys();
        // Sorting makes the comparison independent of the order in which the table returns its
        // keys.
        registered.sort();
        QCOMPARE(registered, paths);
        if (root) {
            QCOMPARE(root->children.size(), 1);
            QCOMPARE(root->children[0]->id, QStringLiteral("kept"));
        }
        // The elements after the removal were never built, so their timers never run.
        QCOMPARE(RenderEngineTestAccess::timerCount(*engine), 0);
        // Gives a timer or callback of a removed object time to run; the log must read the same as
        // before the wait.
        QTest::qWait(20);
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), log);

        engine->Unload();
        QCOMPARE(leftInTables(*engine), QString());
    }

    void loadsIntoAnObjectOnItsWayOutAreRefused_data()
    {
        QTest::addColumn<bool>("byUnload");
        QTest::newRow("unloadObject") << false;
        QTest::newRow("Unload") << true;
    }

    void loadsIntoAnObjectOnItsWayOutAreRefused()
    {
        QFETCH(bool, byUnload);

        // While it is being removed, holder tries to load into its parent and into itself from a
        // script. Both attempts are logged as null, whether the removal comes from unloadObject or
        // from Unload.
        KlObject *root = engine->Load("widgets/reload-on-unload.xml", "r", true, nullptr);
        QVERIFY(root);
        QPointer<KlObject> holder = root->children[0];
        if (byUnload)
            engine->Unload();
        else
            engine->scriptEngine.evaluate("unloadObject(r.holder);");
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), QStringLiteral("parent:null|self:null"));
        QVERIFY(holder && holder->markedForDeletion());
        // The refusal also holds after the scripts have finished, for as long as the marked object
        // waits to be deleted. Object files and pictures are both tried, since a picture is bound
        // to its parent in a different way.
        QVERIFY(!engine->Load("widgets/scripts.xml", holder, "later", true, nullptr));
        QVERIFY(!engine->Load("images/red.png", holder, "picture", true, nullptr));
        // unloadObject took away holder alone, so r stays registered; Unload removed r as well.
        QCOMPARE(RenderEngineTestAccess::objectsByPath(*engine).keys(),
                 byUnload ? QList<QString>() : QList<QString>{"r"});

        engine->Unload();
        QCOMPARE(leftInTables(*engine), QString());
    }

    void topLevelLoadsDuringUnloadAreRefused()
    {
        engine->scriptEngine.evaluate("log = [];");
        QVERIFY(engine->Load("widgets/load-on-unload.xml", "r", true, nullptr));
        // An onUnload script asks for a new top-level object in the middle of Unload. If that were
        // granted, the object could outlive the call meant to empty the engine, so the script gets
        // null. The next load shows that the refusal ends with Unload.
        engine->Unload();
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), QStringLiteral("top:null"));
        QCOMPARE(leftInTables(*engine), QString());
        QVERIFY(engine->Load("widgets/scripts.xml", "after", true, nullptr));
        engine->Unload();
    }

    void malformedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<bool>("sceneText");
        QTest::addColumn<QString>("survivor");
        // survivor is the path of an object that must exist despite the error. With broken XML
        // that is the element read before the error, with an unknown element the one after it.
        // Errors of the reader appear as text in the scene; script and picture errors appear as a
        // box.
        QTest::newRow("xml error") << "widgets/bad-xml.xml" << "" << "" << true << "m.before";
        QTest::newRow("missing file") << "widgets/nowhere.xml" << "" << "" << true << "";
        QTest::newRow("unknown element") << "widgets/unknown.xml" << "" << "" << false << "m.after";
        QTest::newRow("script throws") << "widgets/throws.xml" << "Script Error" << "Error: broken widget\n" << false
                                       << "m.still";
        QTest::newRow("missing picture") << "widgets/missing-image.xml" << "Image Error"
                                         << "Could not load images/none.png" << false << "m.ghost";
    }

    void malformedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, box);
        QFETCH(QString, boxText);
        QFETCH(bool, sceneText);
        QFETCH(QString, survivor);

        engine->Load(file, "m", true, nullptr);
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        if (box.isEmpty()) {
            QVERIFY(boxes.isEmpty());
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].caption, box);
            // Only the beginning is compared, so further text after the message does not matter.
            QVERIFY2(boxes[0].text.startsWith(boxText), qPrintable(boxes[0].text));
        }
        bool hasText = false;
        for (QGraphicsItem *item : engine->scene.items())
            hasText = hasText || qgraphicsitem_cast<QGraphicsTextItem *>(item);
        QCOMPARE(hasText, sceneText);
        if (!survivor.isEmpty())
            QVERIFY(engine->FindObject(survivor));

        // The engine goes on working.
        QVERIFY(engine->Load("widgets/scripts.xml", "next", true, nullptr));
        QCOMPARE(engine->scriptEngine.evaluate("next.g.onTap(2, 5)").toInt32(), 10);
    }

    void deepFilesAreRefused_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("refused");
        // Unknown elements build nothing, so only the reader's own bound counts.
        QTest::newRow("5000 levels") << "Gadget" << 5000 << true;
        QTest::newRow("5000 levels of sections") << "Section" << 5000 << true;
        // levels counts the Root. The test writes levels minus 1 nested elements inside it, so
        // this row has 1000 of them and is refused, while the row of 1000 levels has 999 and
        // loads. The limit thus lies at 1000 open elements, the Root included.
        QTest::newRow("1001 levels") << "Gadget" << 1001 << true;
        QTest::newRow("1000 levels") << "Gadget" << 1000 << false;
    }

    void deepFilesAreRefused()
    {
        QFETCH(QString, element);
        QFETCH(int, levels);
        QFETCH(bool, refused);

        QFile file(appDir.filePath("widgets/deep.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<Root><Script Function=\"onLoad\">log.push('load:' + this.id);</Script>");
        file.write(QString("<%1>").arg(element).repeated(levels - 1).toUtf8());
        file.write(QString("</%1>").arg(element).repeated(levels - 1).toUtf8());
        file.write("</Root>");
        file.close();

        KlObject *root = engine->Load("widgets/deep.xml", "deep", true, nullptr);
        // Even a refused file returns its Root, since that was built before the limit was reached;
        // the error shows in the scene and in the absent onLoad.
        QVERIFY(root);
        QCOMPARE(errorTexts(engine->scene), refused ? QStringList{"elements nested too deeply"} : QStringList());
        // A refused file leaves its Root open, so it gets no "onLoad".
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(),
                 refused ? QString() : QStringLiteral("load:deep"));

        QVERIFY(engine->Load("widgets/scripts.xml", "next", true, nullptr));
        QCOMPARE(engine->scriptEngine.evaluate("next.g.onTap(2, 5)").toInt32(), 10);
    }

    void nestedRootIsSkipped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("paths");
        // r.after shows that reading goes on in the outer Root once the inner one has been
        // skipped, so the depth must be tracked correctly across it.
        QTest::newRow("root inside the root") << "widgets/nested-root.xml" << QStringList{"r", "r.after", "r.first"};
        QTest::newRow("second root in a section") << "widgets/two-roots.xml" << QStringList{"r", "r.first"};
    }

    void nestedRootIsSkipped()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, paths);

        KlObject *root = engine->Load(file, "r", true, nullptr);
        QVERIFY(root);
        QCOMPARE(root->id, QStringLiteral("r"));
        QStringList registered = RenderEngineTestAccess::objectsByPath(*engine).keys();
        registered.sort();
        QCOMPARE(registered, paths);
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), QString());

        // Nothing of the file stays on the screen.
        engine->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(engine->scene.items().isEmpty());
    }

    void errorTextsDoNotPileUp()
    {
        // Six failing loads of two files leave two texts, so a repeated failure does not add
        // another copy. Unload takes the remaining two away.
        for (int i = 0; i < 3; ++i) {
            engine->Load("widgets/bad-xml.xml", "", true, nullptr);
            engine->Load("widgets/nowhere.xml", "", true, nullptr);
        }
        QCOMPARE(errorTexts(engine->scene).size(), 2);
        engine->Unload();
        QCOMPARE(errorTexts(engine->scene), QStringList());
    }

    void badValuesReadAsZero()
    {
        engine->Load("widgets/unknown.xml", "m", true, nullptr);
        QString path = QStringLiteral("m.strange");
        // An unknown element is skipped together with its content, so neither it nor the object
        // inside it gets a path, while the element after it is built and stands at 0,0.
        QVERIFY(!engine->FindObject(path));
        path = QStringLiteral("m.strange.inside");
        QVERIFY(!engine->FindObject(path));
        path = QStringLiteral("m.after");
        QCOMPARE(engine->FindObject(path)->GetItem()->pos(), QPointF(0, 0));
    }

    void unknownElementIsLoggedWhenAsked_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("category off by default") << false << QStringList();
        QTest::newRow("category on") << true
                                     << QStringList{R"(Unknown element skipped with its content: "Gadget")"};
    }
    void unknownElementIsLoggedWhenAsked()
    {
        QFETCH(bool, enabled);
        QFETCH(QStringList, logged);
        // The capture covers the time this object lives, so it has to be made before the load.
        CoreLogCapture log(enabled);
        engine->Load("widgets/unknown.xml", "m", true, nullptr);
        QCOMPARE(CoreLogCapture::lines(), logged);
        // The file loads as it does without the log.
        QString path = QStringLiteral("m.strange");
        QVERIFY(!engine->FindObject(path));
        path = QStringLiteral("m.after");
        QVERIFY(engine->FindObject(path));
    }

    // A name that neither the common attributes nor the kind read is logged
    // once, with its element and file, and still does nothing.
    void unknownAttributesAreLogged_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("known");
        QTest::addColumn<QString>("misspelt");
        QTest::addColumn<QString>("unknownName");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("whenKnown");
        QTest::addColumn<QString>("whenMisspelt");

        // Filled in two stages. The call child.arg("Group", "%1") replaces both places in one pass
        // and puts a literal %1 where the attribute goes; the test then fills that with the right
        // or the misspelt attribute. Chained single arg calls would replace the inserted %1 too
        // early.
        const QString child = QStringLiteral("<Root><%1 Id=\"o\" X=\"5\" %2/></Root>");
        const QString childState = QStringLiteral("r.o.x + ',' + r.o.%1");
        QTest::newRow("Root") << "Root"
                              << "<Root Opacity=\"0.5\" %1/>"
                              << "Size=\"40;30\""
                              << "Sise=\"40;30\""
                              << "Sise"
                              << "r.opacity + ',' + r.width"
                              << "0.5,40"
                              << "0.5,1";
        QTest::newRow("Group") << "Group" << child.arg("Group", "%1") << "Size=\"40;30\""
                               << "Sise=\"40;30\""
                               << "Sise" << childState.arg("width") << "5,40"
                               << "5,1";
        // The last two numbers of a mask's Rect are its inclusive far corner, so 0 to 39 is 40
        // wide. The LayoutGroup row below differs: there 200 is the width itself.
        QTest::newRow("Mask") << "Mask" << child.arg("Mask", "%1") << "Rect=\"0;0;39;29\""
                              << "Rec=\"0;0;39;29\""
                              << "Rec" << childState.arg("width") << "5,40"
                              << "5,1";
        QTest::newRow("Image") << "Image" << child.arg("Image", "%1") << "Image=\"images/red.png\""
                               << "Img=\"images/red.png\""
                               << "Img" << childState.arg("width") << "5,10"
                               << "5,0";
        // Color does not show in the expression, so both outcomes are the same here and the row
        // tests the log line alone. The next row misspells Text and sees the text disappear.
        QTest::newRow("Text") << "Text" << child.arg("Text", "Text=\"hi\" %1") << "Color=\"ff0000\""
                              << "Colour=\"ff0000\""
                              << "Colour" << childState.arg("text") << "5,hi"
                              << "5,hi";
        QTest::newRow("Text, the text misspelt") << "Text" << child.arg("Text", "%1") << "Text=\"hi\""
                                                 << "Txt=\"hi\""
                                                 << "Txt" << childState.arg("text") << "5,hi"
                                                 << "5,";
        // The picture is 10 by 20 and a frame 5 by 20, so two frames fit. Without a Frames
        // attribute that is read, the animation has one.
        QTest::newRow("Animation") << "Animation"
                                   << child.arg("Animation", "Image=\"images/red.png\" FrameSize=\"5;20\" %1")
                                   << "Frames=\"2\""
                                   << "Frame=\"2\""
                                   << "Frame" << childState.arg("frames") << "5,2"
                                   << "5,1";
        QTest::newRow("Shape") << "Shape" << child.arg("Shape", "Type=\"Rectangle\" LineWidth=\"0\" %1")
                               << "Values=\"0;0;40;30\""
                               << "Value=\"0;0;40;30\""
                               << "Value" << childState.arg("width") << "5,40"
                               << "5,0";
        QTest::newRow("LayoutGroup") << "LayoutGroup" << child.arg("LayoutGroup", "%1") << "Rect=\"0;0;200;50\""
                                     << "Rects=\"0;0;200;50\""
                                     << "Rects" << childState.arg("width") << "5,200"
                                     << "5,1";
        QTest::newRow("SpinGroup") << "SpinGroup" << child.arg("SpinGroup", "Height=\"100\" %1")
                                   << "Width=\"200\""
                                   << "Widht=\"200\""
                                   << "Widht" << childState.arg("width") << "5,200"
                                   << "5,0";
        // With Function the script text becomes the body of r.onTap and does not run, so ran is
        // undefined. When the name is misspelt, the element is a plain script that runs at once,
        // which sets ran and defines no onTap.
        QTest::newRow("Script") << "Script"
                                << "<Root><Script %1>this.ran = true;</Script></Root>"
                                << "Function=\"onTap()\""
                                << "Funtion=\"onTap()\""
                                << "Funtion"
                                << "typeof r.onTap + ',' + r.ran"
                                << "function,undefined"
                                << "undefined,true";
    }
    void unknownAttributesAreLogged()
    {
        QFETCH(QString, element);
        QFETCH(QString, content);
        QFETCH(QString, known);
        QFETCH(QString, misspelt);
        QFETCH(QString, unknownName);
        QFETCH(QString, expression);
        QFETCH(QString, whenKnown);
        QFETCH(QString, whenMisspelt);

        struct Run {
            const char *what;
            bool misspelt;
            bool logging;
        };
        // The first run proves that the right name logs nothing, the second that the wrong one
        // logs a single line, and the third that switching the log off changes the output but not
        // the resulting object.
        for (const Run &run : {Run{"known", false, true}, Run{"misspelt", true, true}, Run{"log off", true, false}}) {
            QVERIFY(writeWidget("widgets/attributes.xml", content.arg(run.misspelt ? misspelt : known)));

            QStringList logged;
            {
                CoreLogCapture log(run.logging);
                QVERIFY2(engine->Load("widgets/attributes.xml", "r", true, nullptr), run.what);
                // The lines are fetched while the capture is alive and compared after it has
                // ended, so what Unload may log does not count.
                logged = CoreLogCapture::lines();
            }
            QStringList expected;
            if (run.misspelt && run.logging)
                expected << QStringLiteral(R"(Unknown attribute ignored: "%1" on %2 in "%3")")
                                .arg(unknownName, element, appDir.filePath("widgets/attributes.xml"));
            QCOMPARE(logged, expected);
            QCOMPARE(engine->scriptEngine.evaluate(expression).toString(), run.misspelt ? whenMisspelt : whenKnown);
            QVERIFY(BoxJournalReader::boxes().isEmpty());
            // The next run loads under the id r again, and a taken id would be refused.
            engine->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Only the plug-in knows the names its kind reads: none is logged.
    void pluginKindLogsNoAttribute()
    {
        GaugeCreator creator(engine);
        KlObjectFactory::creators.insert(QStringLiteral("Gauge"), &creator);
        // The factory keeps a pointer to a creator on this stack. Declared after the creator, the
        // guard is destroyed before it, also when a QVERIFY returns early, so no later load meets
        // a dangling pointer.
        const auto forget = qScopeGuard([] { KlObjectFactory::creators.remove(QStringLiteral("Gauge")); });
        QVERIFY(writeWidget("widgets/gauge.xml", R"(<Root><Gauge Id="g" X="5" Needle="3" Colour="ff0000"/></Root>)"));

        CoreLogCapture log(true);
        QVERIFY(engine->Load("widgets/gauge.xml", "r", true, nullptr));
        QCOMPARE(CoreLogCapture::lines(), QStringList());
        QString path = QStringLiteral("r.g");
        auto *gauge = dynamic_cast<Gauge *>(engine->FindObject(path));
        QVERIFY(gauge);
        QCOMPARE(gauge->needle, QStringLiteral("3"));
        // X is applied although the plug-in reads Needle alone: the common attributes are handled
        // outside its BeginLoadFromXML.
        QCOMPARE(gauge->GetItem()->pos(), QPointF(5, 0));
    }

    // The scene shows the reader's words alone; the log, on by default,
    // adds the file and the line.
    void xmlErrorsAreLoggedWithFileAndLine_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("line");
        QTest::newRow("unclosed element") << "widgets/unclosed.xml"
                                          << "<Root>\n  <Group Id=\"before\">\n</Root>\n" << 3;
        QTest::newRow("broken attribute") << "widgets/attribute.xml"
                                          << "<Root>\n\n\n  <Group Id=before/>\n</Root>\n" << 4;
        QTest::newRow("missing file") << "widgets/nowhere.xml" << QString() << 1;
    }

    void xmlErrorsAreLoggedWithFileAndLine()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(int, line);
        if (!content.isNull())
            QVERIFY(writeWidget(file, content));

        // The capture does not switch the extra category on, so the lines compared below come from
        // what is logged by default.
        CoreLogCapture log(false);
        engine->Load(file, "x", true, nullptr);
        const QStringList texts = errorTexts(engine->scene);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(!texts[0].contains(QLatin1String(".xml")), qPrintable(texts[0]));
        QCOMPARE(CoreLogCapture::lines(), QStringList{QStringLiteral(R"(Object file error: "%1" in "%2" line %3)")
                                                          .arg(texts[0], appDir.filePath(file))
                                                          .arg(line)});
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    // The box shows QtScript's words alone; the log adds where the text that
    // does not parse stands. Exceptions of code that ran are no syntax errors.
    void scriptSyntaxErrorsAreLoggedWithWhere_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("scriptFile");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("line");

        const QString objectFile = QStringLiteral("widgets/syntax.xml");
        // Lines count from the top of the object file, not from the start of the script: Root is
        // 1, the Script tag 2, the good statement 3 and the bad one 4. The Root has no Id in the
        // file, so the message names it by the id given to Load.
        QTest::newRow("inline script of the Root")
            << "<Root>\n  <Script>\nvar fine = 1;\n  fine fine;\n</Script>\n</Root>\n" << QString()
            << QStringLiteral(R"(the Script of Root "s" in "%1")").arg(appDir.filePath(objectFile)) << 4;
        QTest::newRow("inline function of an image")
            << "<Root>\n  <Image Id=\"pic\" Image=\"images/red.png\">\n    <Script Function=\"onTap(x, y)\">\n"
               "      return x y;\n    </Script>\n  </Image>\n</Root>\n"
            << QString() << QStringLiteral(R"(the Script of Image "pic" in "%1")").arg(appDir.filePath(objectFile))
            << 4;
        QTest::newRow("inline script on the start tag's line")
            << "<Root>\n  <Group Id=\"g\"><Script>var = 2;</Script></Group>\n</Root>\n" << QString()
            << QStringLiteral(R"(the Script of Group "g" in "%1")").arg(appDir.filePath(objectFile)) << 2;
        QTest::newRow("script file") << "<Root>\n  <Script Source=\"scripts/bad.js\"/>\n</Root>\n"
                                     << "var fine = 1;\n\nfine fine;\n"
                                     << QStringLiteral(R"("%1")").arg(appDir.filePath("scripts/bad.js")) << 3;
        QTest::newRow("function file") << "<Root>\n  <Script Source=\"scripts/bad.js\" Function=\"f\"/>\n</Root>\n"
                                       << "var fine = 1;\nif (fine) {\n"
                                       << QStringLiteral(R"("%1")").arg(appDir.filePath("scripts/bad.js")) << 3;
        // An empty where means that no log line is expected, and the 0 is then not used. In the
        // eval row the text does not parse either, but the error comes from code that was already
        // running.
        QTest::newRow("throw") << "<Root>\n  <Script>throw new Error('ran');</Script>\n</Root>\n" << QString()
                               << QString() << 0;
        QTest::newRow("eval of bad text") << "<Root>\n  <Script>eval('fine fine');</Script>\n</Root>\n" << QString()
                                          << QString() << 0;
    }

    void scriptSyntaxErrorsAreLoggedWithWhere()
    {
        QFETCH(QString, content);
        QFETCH(QString, scriptFile);
        QFETCH(QString, where);
        QFETCH(int, line);
        QVERIFY(writeWidget("widgets/syntax.xml", content));
        if (!scriptFile.isNull())
            QVERIFY(writeWidget("scripts/bad.js", scriptFile));

        CoreLogCapture log(false);
        QVERIFY(engine->Load("widgets/syntax.xml", "s", true, nullptr));
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].caption, QStringLiteral("Script Error"));
        QVERIFY2(!boxes[0].text.contains(QLatin1String("syntax.xml")), qPrintable(boxes[0].text));
        QStringList expected;
        if (!where.isEmpty())
            expected << QStringLiteral(R"(Script syntax error: "%1" in %2 line %3)")
                            .arg(boxes[0].text.section(QLatin1Char('\n'), 0, 0), where)
                            .arg(line);
        QCOMPARE(CoreLogCapture::lines(), expected);
    }

    // Every attribute the guide lists for an element is read by it: a file
    // that uses each of them once logs nothing.
    void documentedAttributesAreRead()
    {
        const QHash<QString, QStringList> documented = documentedAttributes();
        const QString common = QStringLiteral("Common attributes (every kind)");
        QStringList kinds = documented.keys();
        // Takes the common section out, leaving the element kinds. It returns false when the
        // section is absent, which also covers a guide that could not be read.
        QVERIFY(kinds.removeOne(common));
        kinds.sort();
        // A kind added to or dropped from the guide fails here until this list is brought into
        // line.
        QCOMPARE(kinds,
                 QStringList({"Animation", "Group", "Image", "LayoutGroup", "Mask", "Shape", "SpinGroup", "Text"}));
        QVERIFY(documented.value(common).contains("ClickSound"));

        // Values that load nothing missing and show no box.
        const auto attributes = [](const QStringList &names) {
            QString text;
            for (const QString &name : names) {
                QString value = QStringLiteral("1");
                if (name == QLatin1String("Image"))
                    value = QStringLiteral("images/red.png");
                else if (name == QLatin1String("ClickSound"))
                    value.clear();
                // The leading space lets the result follow an element name directly, as in <Root
                // X="1" Y="1">.
                text += QStringLiteral(" %1=\"%2\"").arg(name, value);
            }
            return text;
        };
        // The Root gets the common and the Group attributes in one tag. XML forbids the same
        // attribute twice in a tag, so a name listed in both sections of the guide would break
        // this file.
        QString content = QStringLiteral("<Root%1%2>")
                              .arg(attributes(documented.value(common)), attributes(documented.value("Group")));
        for (const QString &kind : qAsConst(kinds))
            content += QStringLiteral("<%1 Id=\"%1\"%2/>").arg(kind, attributes(documented.value(kind)));
        content += QStringLiteral("</Root>");
        QVERIFY(writeWidget("widgets/documented.xml", content));

        CoreLogCapture log(true);
        KlObject *root = engine->Load("widgets/documented.xml", "r", true, nullptr);
        QVERIFY(root);
        QCOMPARE(CoreLogCapture::lines(), QStringList());
        QCOMPARE(root->children.size(), kinds.size());
    }

    void fileWithoutRoot()
    {
        KlObject *host = engine->Load("widgets/scripts.xml", "host", true, nullptr);
        KlObject *loose = engine->Load("widgets/no-root.xml", host, "", true, nullptr);
        QVERIFY(loose);
        QCOMPARE(loose->id, QStringLiteral("loose"));
        // host was passed as the parent, yet an object from a file without a Root stays
        // unattached: it has no parent, main or drag target, keeps its own id and becomes a script
        // global.
        QVERIFY(!loose->parent);
        QVERIFY(!loose->main);
        QVERIFY(!loose->dragTarget);
        QCOMPARE(loose->children.size(), 1);
        QCOMPARE(KlObject::fromScriptValue(engine->scriptEngine.globalObject().property("loose")), loose);
    }

    // Objects of a file without a Root and pictures loaded under a parent
    // stand in no table's top; Unload still removes every one of them.
    void unloadRemovesWhatNoTableHolds()
    {
        KlObject *host = engine->Load("widgets/scripts.xml", "host", true, nullptr);
        // Loaded twice, the two share one path: one shadows the other.
        QList<QPointer<KlObject>> loaded;
        loaded << engine->Load("widgets/loose-unload.xml", host, "", true, nullptr);
        loaded << engine->Load("widgets/loose-unload.xml", host, "", true, nullptr);
        loaded << engine->Load("images/red.png", host, "pic", true, nullptr);
        for (const QPointer<KlObject> &object : loaded)
            QVERIFY(object);
        QVERIFY(loaded[0] != loaded[1]);

        engine->scriptEngine.evaluate("log = [];");
        engine->Unload();
        // Four entries for two loads: the object whose path is shadowed by its twin is unloaded
        // too, and neither is unloaded twice.
        QCOMPARE(engine->scriptEngine.evaluate("log.join()").toString(),
                 QStringLiteral("unload:loose,unload:loose.inner,unload:loose,unload:loose.inner"));
        QCOMPARE(leftInTables(*engine), QString());
        // The items leave the scene during Unload, before the objects themselves are destroyed by
        // the deferred deletes sent next.
        QCOMPARE(engine->scene.items().size(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<KlObject> &object : loaded)
            QVERIFY(object.isNull());
        // The count is looked up by the full path in the application directory, and it must fall
        // to zero once the picture is gone.
        QCOMPARE(engine->resourceManager.imageReferences(appDir.filePath("images/red.png")), 0);
    }

    // A picture loaded under a parent goes with it, rather than outliving
    // the parent it points to.
    void loosePictureGoesWithItsParent()
    {
        KlObject *host = engine->Load("widgets/scripts.xml", "host", true, nullptr);
        KlObject *group = host->children.first();
        QPointer<KlObject> picture = engine->Load("images/red.png", group, "pic", true, nullptr);
        QVERIFY(picture && picture->parent == group);
        engine->Remove(group, true);
        // The group does not list the picture among its children, so the removal has to find it by
        // its parent link. It is marked like the rest and can still be read here because its
        // deletion is deferred.
        QVERIFY(picture->markedForDeletion());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(picture.isNull());
    }

    void loadedObjectsAnswerTaps()
    {
        // Scene rectangle and view have the same size and the view has no frame, so scene points
        // map to the viewport without scaling or scrolling.
        engine->scene.setSceneRect(0, 0, 480, 640);
        QVERIFY(engine->Load("widgets/tap.xml", "tap", true, nullptr));
        QGraphicsView view(&engine->scene);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(480, 640);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The image sits at 30,40 in the scene; the text at 70,40 declines its press.
        LedWrites motor({"vibrator"});
        const auto tap = [&view](const QPointF &at) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.mapFromScene(at));
        };
        tap(QPointF(33, 45));
        tap(QPointF(75, 45));
        tap(QPointF(400, 400));
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(),
                 QStringLiteral("down:button:3,45|down:caption"));
        // Each press that reached a script switched the motor on and off once.
        QCOMPARE(motor.count("vibrator"), 4);
        QCOMPARE(brightness("vibrator"), QByteArray("0"));

        engine->setHapticOnClick(false);
        tap(QPointF(33, 45));
        QCOMPARE(motor.count("vibrator"), 4);
    }

    // Large files: every object carries a script; a load before any scene
    // rectangle exists and ten thousand siblings of one group must finish, and
    // a large removal must leave the scene answering for what stays.
    void largeFiles_data()
    {
        QTest::addColumn<int>("perGroup");
        QTest::addColumn<bool>("sceneRect");
        QTest::newRow("groups of ten, no scene rectangle") << 10 << false;
        QTest::newRow("ten thousand siblings") << 10000 << true;
    }

    void largeFiles()
    {
        QFETCH(int, perGroup);
        QFETCH(bool, sceneRect);
        const int objects = 10000;
        if (sceneRect)
            engine->scene.setSceneRect(0, 0, 480, 640);
        QFile file(appDir.filePath("widgets/large.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        out << "<Root>";
        // Groups and images both count towards the 10000 objects, so the last group may be cut
        // short. With ten images per group each full group uses 11 objects: 909 groups make 9999,
        // and group 910 is the last object, without images.
        for (int made = 0, group = 0; made < objects; ++group) {
            out << "<Group Id=\"g" << group << "\" X=\"" << group % 20 * 24 << "\"><Script>this.n = " << group
                << ";</Script>";
            ++made;
            for (int child = 0; child < perGroup && made < objects; ++child, ++made)
                out << "<Image Id=\"i" << child << "\" X=\"" << child % 10 << "\" Image=\"images/red.png\">"
                    << "<Script>this.n = " << child << "; this.onUnload = function() { ++unloaded; };</Script></Image>";
            out << "</Group>";
        }
        out << "</Root>";
        // The stream keeps its own buffer, so it must be flushed before the file under it is
        // closed, or the end of the XML would be missing.
        out.flush();
        file.close();

        QVERIFY(engine->Load("widgets/keep.xml", "keep", true, nullptr));
        KlObject *root = engine->Load("widgets/large.xml", "large", true, nullptr);
        QVERIFY(root);
        // Rounds the division up to count a partial last group: (10000 + 10) / 11 is 910, and
        // (10000 + 10000) / 10001 is 1.
        const int groups = (objects + perGroup) / (perGroup + 1);
        QCOMPARE(root->children.size(), groups);
        // The image adds its own number 7 and its group adds 0, so the sum shows that both scripts
        // ran on the right objects.
        QCOMPARE(engine->scriptEngine.evaluate("large.g0.i7.n + large.g0.i7.parent.n").toInt32(), 7);
        QVERIFY(engine->scriptEngine.evaluate("large.g0.i7.root === large && large.g0.main === large").toBool());
        // The three extra paths are the large root, keep and keep.picture.
        QCOMPARE(RenderEngineTestAccess::objectsByPath(*engine).size(), objects + 3);

        // Painted once, so the scene's index holds every item before the removal.
        QImage canvas(480, 640, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        engine->scene.render(&painter);
        painter.end();

        engine->scriptEngine.evaluate("var unloaded = 0; unloadObject(large);");
        // Only the images have an onUnload, so the groups are subtracted: 10000 minus 910 gives
        // 9090 calls in the first row, 9999 in the second.
        QCOMPARE(engine->scriptEngine.evaluate("unloaded").toInt32(), objects - groups);
        QCOMPARE(RenderEngineTestAccess::objectsByPath(*engine).size(), 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The scene must end up with its BSP index in use, and the index must answer correctly:
        // the kept picture is found at its place, and nothing is found where the removed images
        // were.
        QCOMPARE(engine->scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
        QString kept = QStringLiteral("keep.picture");
        QCOMPARE(engine->scene.items(QPointF(305, 305)), QList<QGraphicsItem *>{engine->FindObject(kept)->GetItem()});
        QCOMPARE(engine->scene.items(QPointF(5, 5)), QList<QGraphicsItem *>());
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    // An animation without picture has no item: only the kinds that go by
    // the parent item, a picture and a text, put theirs into the scene.
    void childrenOfAParentWithoutItem_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("inScene");
        QTest::newRow("group") << "<Group Id='c' Size='10;10'/>" << false;
        QTest::newRow("mask") << "<Mask Id='c' Rect='0;0;9;9'/>" << false;
        QTest::newRow("shape") << "<Shape Id='c' Values='0;0;10;10'/>" << false;
        QTest::newRow("animation") << "<Animation Id='c' Image='images/red.png' FrameSize='10;10'/>" << false;
        QTest::newRow("layout group") << "<LayoutGroup Id='c' Rect='0;0;10;10'/>" << false;
        QTest::newRow("spin group") << "<SpinGroup Id='c' Width='10' Height='10'/>" << false;
        QTest::newRow("image") << "<Image Id='c' Image='images/red.png'/>" << true;
        QTest::newRow("text") << "<Text Id='c' Text='MMMM' Size='20px'/>" << true;
    }

    void childrenOfAParentWithoutItem()
    {
        QFETCH(QString, element);
        QFETCH(bool, inScene);
        // The Animation p has no picture and therefore no item, which makes it the parent to test.
        // Its group stands at 50,50, so a child drawn at 5,5 shows that it did not take over the
        // group's offset.
        QVERIFY(writeWidget("widgets/itemless.xml",
                            "<Root><Group Id='g' X='50' Y='50' Size='10;10'><Animation Id='p'>" + element
                                + "</Animation></Group></Root>"));
        QVERIFY(engine->Load("widgets/itemless.xml", "w", true, nullptr));
        QString path = QStringLiteral("w.g.p");
        QVERIFY(!engine->FindObject(path)->GetItem());
        path = QStringLiteral("w.g.p.c");
        KlObject *child = engine->FindObject(path);
        QVERIFY(child && child->GetItem());
        QVERIFY(!child->GetItem()->parentItem());
        QCOMPARE(child->GetItem()->scene() == &engine->scene, inScene);
        QCOMPARE(engine->scene.items(QPointF(5, 5)).contains(child->GetItem()), inScene);

        // Moved to the top level, it is drawn there like any top-level object.
        engine->Reparent(child, nullptr);
        QCOMPARE(child->GetItem()->scene(), &engine->scene);
        QVERIFY(engine->scene.items(QPointF(5, 5)).contains(child->GetItem()));
    }

    void maskGroupAnimation()
    {
        // The template ends in a lower-case .xml, since the suffix decides that the file is read
        // as an object file. The file is deleted when the test returns.
        QTemporaryFile file(appDir.path() + "/widgets/XXXXXX.xml");
        QVERIFY(file.open());
        file.write("<Root><Mask Id=\"mask\" Rect=\"0;0;99;49\"/><Mask Id=\"tiny\" Rect=\"1;2\"/></Root>");
        file.close();
        const QString name = "widgets/" + QFileInfo(file).fileName();
        KlObject *root = engine->Load(name, "r", true, nullptr);
        // Children are listed newest first, so the mask written first in the file is at index 1
        // and tiny at index 0.
        auto *mask = qobject_cast<KlMaskGroup *>(root->children[1]);
        QVERIFY(mask);
        QCOMPARE(mask->GetItem()->boundingRect(), QRectF(0, 0, 100, 50));
        QVERIFY(mask->GetItem()->flags() & QGraphicsItem::ItemClipsChildrenToShape);
        // A Rect of two numbers instead of four leaves the mask at 1 by 1.
        QCOMPARE(root->children[0]->GetItem()->boundingRect(), QRectF(0, 0, 1, 1));

        // None of these three calls may change the area; after the wait it is still 100 by 50.
        mask->doMaskTransformation(200, 100, 0, 1000);
        mask->doMaskTransformation(200, 100, 2000, 1000);
        mask->doMaskTransformation(200, 100, 10, 50);
        QTest::qWait(30);
        QCOMPARE(mask->GetItem()->boundingRect(), QRectF(0, 0, 100, 50));

        mask->doMaskTransformation(200, 100, 100, 200);
        // The change takes time, so the value is polled for up to five seconds instead of being
        // read once.
        QTRY_COMPARE_WITH_TIMEOUT(mask->GetItem()->boundingRect(), QRectF(0, 0, 200, 90), 5000);
        // setArea takes a width and a height, not an inclusive corner as Rect does: 10 and 20 give
        // exactly 10 by 20, and at once.
        mask->setArea(5, 5, 10, 20);
        QCOMPARE(mask->GetItem()->boundingRect(), QRectF(5, 5, 10, 20));
    }

private:
    // Writes an object file into the application directory; false when it cannot.
    bool writeWidget(const QString &name, const QString &content)
    {
        QFile file(appDir.filePath(name));
        // write returns -1 on failure, so testing for 0 or more accepts empty content. The file is
        // closed when it goes out of scope, so the text is complete on disk once this returns. The
        // folder must exist already, because opening a file creates none.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content.toUtf8()) >= 0;
    }

    // Deleted with its files when the test object is destroyed. Files written by one test remain
    // visible to the later ones.
    QTemporaryDir appDir;
    // Owned by this class: init creates it, cleanup deletes it and sets it back to null.
    RenderEngine *engine = nullptr;
};

// Creates the QApplication that the fonts, the scene and the view need. The moc output is included
// below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(tst_ObjectFiles)
#include "tst_objectfiles.moc"
