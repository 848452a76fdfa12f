/*
 * Writes small XML files into a temporary application directory, loads them into one shared engine
 * and compares the objects' fields, script values, graphics items and painted pixels with expected
 * ones. A row of a _data slot supplies the attributes, loadGroup() or load() turns them into an
 * object, and the slot of the same name checks it. The engine lives for the whole run, so
 * cleanup() empties it after a row and the ids "t" and "w" can be used again.
 */
#include "RenderEngineTestAccess.h"

#include <KlImage.h>
#include <KlText.h>

#include <QGraphicsItem>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// The common attributes of object elements and the value rules of the kinds.
class tst_Attributes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        engine = newTestEngine();
        QString app = appDir.path();
        RenderEngine::setAppPath(app);
        RenderEngine::getAppPath();
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(appDir.filePath("pic.png")));
    }
    void cleanupTestCase()
    {
        engine->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete engine;
    }
    void cleanup() { unloadAll(); }

    // The modes add up from bits: KeepIn 1, KeepOut 2, Elastic 4. The drag flags are 4 without a
    // DragType; X gives 1 and Y gives 2 instead, KineticDrag adds 8 and CenterOnDrag adds 16, so
    // kinetic along x is 1 + 8 = 9 and centred along y is 2 + 16 = 18.
    void dragSettings_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("boundingMode");
        QTest::addColumn<int>("dragFlags");
        QTest::newRow("nothing") << "" << 0 << 4;
        // DragBoundingMode starts from 0 and so wipes what the threshold set before it. In the
        // other order the threshold adds 12 to KeepIn's 1, giving 13.
        QTest::newRow("threshold then KeepIn") << "ElasticDragThreshold='5' DragBoundingMode='KeepIn'" << 1 << 4;
        QTest::newRow("KeepIn then threshold") << "DragBoundingMode='KeepIn' ElasticDragThreshold='5'" << 13 << 4;
        QTest::newRow("NoBoundingRect ends the words, the earlier ones count")
            << "DragBoundingMode='KeepIn|NoBoundingRect|KeepOut'" << 1 << 4;
        QTest::newRow("NoBoundingRect first")
            << "ElasticDragThreshold='5' DragBoundingMode='NoBoundingRect|KeepIn'" << 0 << 4;
        QTest::newRow("words before NoBoundingRect") << "DragBoundingMode='KeepOut|Elastic|Bogus|'" << 6 << 4;
        // Four bounds with no mode set turn KeepIn on, but a mode already there stays as it is:
        // Elastic remains 4 and does not become 5.
        QTest::newRow("bounds alone") << "DragBounds='0;0;10;10'" << 1 << 4;
        QTest::newRow("bounds keep a mode") << "DragBoundingMode='Elastic' DragBounds='0;0;10;10'" << 4 << 4;
        QTest::newRow("too few bounds are ignored") << "DragBounds='0;0;10'" << 0 << 4;
        QTest::newRow("kinetic alone") << "KineticDrag='true'" << 0 << 12;
        QTest::newRow("kinetic along x") << "KineticDrag='true' DragType='X'" << 0 << 9;
        QTest::newRow("centre on drag") << "TargetDragType='Y' CenterOnDrag='true'" << 0 << 18;
        QTest::newRow("unknown drag type") << "DragType='Sideways'" << 0 << 4;
    }

    void dragSettings()
    {
        QFETCH(QString, attributes);
        QFETCH(int, boundingMode);
        QFETCH(int, dragFlags);
        KlObject *object = loadGroup(attributes);
        QVERIFY(object);
        QCOMPARE(object->dragBoundingMode, boundingMode);
        QCOMPARE(object->dragFlags, dragFlags);
    }

    void valueRules_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("visible false") << "Visible='false'" << "visible" << "false";
        // The comparison with 'true' is exact, so a capital letter is enough to hide the object.
        QTest::newRow("visible capitalised") << "Visible='True'" << "visible" << "false";
        QTest::newRow("visible empty") << "Visible=''" << "visible" << "false";
        QTest::newRow("visible true") << "Visible='true'" << "visible" << "true";
        // A position must be a whole number: '12.5' is not cut to 12 but read as 0, and the Y
        // after it still counts.
        QTest::newRow("number with fraction") << "X='12.5' Y='7'" << "x + ',' + y" << "0,7";
        QTest::newRow("opacity") << "Opacity='0.25'" << "opacity" << "0.25";
        QTest::newRow("angle zero makes no turn") << "Angle='0'" << "angle" << "0";
        QTest::newRow("angle") << "Angle='30'" << "angle" << "30";
        QTest::newRow("no z") << "" << "zIndex" << "0";
        QTest::newRow("z absent value") << "Z='2147483648'" << "zIndex" << "0";
        QTest::newRow("ZIndex later wins") << "Z='4' ZIndex='6'" << "zIndex" << "6";
        QTest::newRow("scale") << "ScaleX='2' ScaleY='0.5'" << "xscale + ',' + yscale" << "2,0.5";
    }

    void valueRules()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QVERIFY(loadGroup(attributes));
        // The with statement puts the properties of t.g in scope, so an expression can name them
        // bare. Comparing text lets one column hold booleans, numbers and pairs.
        QCOMPARE(engine->scriptEngine.evaluate("(function() { with (t.g) return " + expression + "; })()").toString(),
                 expected);
    }

    // The order of attributes matters. DroppableItems switches acceptsDrop on, so a later
    // AcceptsDrop='false' wins in the first file and an earlier one is overridden in the second.
    // Data key 0 of the graphics item follows the result: unset in the first case, 1 in the
    // second.
    void fieldRules()
    {
        KlObject *object = loadGroup("MaxKineticVelocity='-1' GestureOnWidth='-5' GestureOnHeight='30'"
                                     " DroppableItems='card' AcceptsDrop='false' ChecksGestures='true'"
                                     " Icon='icon.xml' IgnoreDragLock='true'");
        // A negative velocity is replaced by 40, while the 0 of the second file is kept; a
        // negative gesture width becomes 0.
        QCOMPARE(object->maxKineticVelocity, 40);
        QCOMPARE(object->gestureOnWidth, 0);
        QCOMPARE(object->gestureOnHeight, 30);
        QCOMPARE(object->droppableItems, QStringLiteral("card"));
        QVERIFY(!object->acceptsDrop);
        QVERIFY(object->checksGestures);
        QCOMPARE(object->iconizeObjectFile, QStringLiteral("icon.xml"));
        QVERIFY(!object->isIconized);
        QVERIFY(object->ignoreDragLock());
        QVERIFY(!object->GetItem()->data(0).isValid());

        unloadAll();
        object = loadGroup("AcceptsDrop='false' DroppableItems='card' MaxKineticVelocity='0'");
        QVERIFY(object->acceptsDrop);
        QCOMPARE(object->maxKineticVelocity, 0);
        QCOMPARE(object->GetItem()->data(0).toInt(), 1);
    }

    // On a root element X, Y and Z have no effect, but Angle, Opacity and Visible do. The id given
    // to load() beats the Id attribute, and an empty one yields the generated KLO0 instead of
    // 'own'.
    void rootIgnoresItsPosition()
    {
        KlObject *root = load("<Root X='5' Y='6' Z='7' Angle='45' Opacity='0.5' Visible='false' Id='own'/>", "given");
        QCOMPARE(root->id, QStringLiteral("given"));
        QCOMPARE(root->GetItem()->pos(), QPointF(0, 0));
        QCOMPARE(root->GetItem()->zValue(), 0.0);
        QCOMPARE(root->angle(), 45.0);
        QCOMPARE(root->GetItem()->opacity(), 0.5);
        QVERIFY(!root->GetItem()->isVisible());

        unloadAll();
        KlObject *emptyId = load("<Root Id='own'/>", QString(""));
        QCOMPARE(emptyId->id, QStringLiteral("KLO0"));
    }

    // A drag target may be self, root, or a path such as a.b, also with 'main' or 'root' in front.
    // The name is looked up while the file is being read: 'after' is declared behind 'later', so
    // that target stays null.
    void dragTargets()
    {
        KlObject *root = load("<Root><Group Id='a'><Group Id='b'/></Group>"
                              "<Group Id='self' DragTarget='self'/><Group Id='up' DragTarget='root'/>"
                              "<Group Id='rel' DragTarget='a.b'/><Group Id='viaMain' DragTarget='main.a.b'/>"
                              "<Group Id='viaRoot' DragTarget='root.a'/><Group Id='later' DragTarget='after'/>"
                              "<Group Id='after'/></Root>",
                              "w");
        auto target = [this](const char *id) {
            QString path = QStringLiteral("w.") + QLatin1String(id);
            KlObject *object = engine->FindObject(path);
            KlObject *target = object ? object->dragTarget : nullptr;
            return target;
        };
        QString b = QStringLiteral("w.a.b");
        QString a = QStringLiteral("w.a");
        QString self = QStringLiteral("w.self");
        QCOMPARE(target("self"), engine->FindObject(self));
        QCOMPARE(target("up"), root);
        QCOMPARE(target("rel"), engine->FindObject(b));
        QCOMPARE(target("viaMain"), engine->FindObject(b));
        QCOMPARE(target("viaRoot"), engine->FindObject(a));
        QCOMPARE(target("later"), static_cast<KlObject *>(nullptr));
    }

    void clickSoundHoldsAReference()
    {
        QFile::copy(QStringLiteral(KELVANE_APP_DIR "/sounds/click.wav"), appDir.filePath("tap.wav"));
        KlObject *object = loadGroup("ClickSound='Tap.WAV'");
        QCOMPARE(object->clickSound, QStringLiteral("tap.wav"));
        QCOMPARE(engine->resourceManager.soundReferences("tap.wav"), 1);
        // Unloading must give the reference back; the count is read after the deferred deletions
        // have run.
        unloadAll();
        QCOMPARE(engine->resourceManager.soundReferences("tap.wav"), 0);
    }

    // QFont returns -1 for the unit that is not in use, so a pixel size goes with point size -1
    // and the other way round. A missing Size counts as 1 point.
    void textValues_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("no size") << "" << -1 << 1 << 50;
        QTest::newRow("px") << "Size='12px'" << 12 << -1 << 50;
        QTest::newRow("PX") << "Size='12PX'" << 12 << -1 << 50;
        QTest::newRow("Px") << "Size='12Px'" << 12 << -1 << 50;
        QTest::newRow("points") << "Size='12'" << -1 << 12 << 50;
        QTest::newRow("pt") << "Size='9pt' Weight='Black'" << -1 << 9 << 87;
        // The leading digits of a weight count, so '63abc' is 63; an unknown word has none and
        // gives 0 rather than the normal 50.
        QTest::newRow("numeric weight") << "Weight='63abc'" << -1 << 1 << 63;
        QTest::newRow("unknown weight") << "Weight='Heavy'" << -1 << 1 << 0;
    }

    void textValues()
    {
        QFETCH(QString, attributes);
        QFETCH(int, pixelSize);
        QFETCH(int, pointSize);
        QFETCH(int, weight);
        auto *text = qobject_cast<KlText *>(load("<Root><Text Id='t' Text='Hi' " + attributes + "/></Root>", "w")
                                                ->children.first());
        QVERIFY(text);
        QCOMPARE(text->getFont().pixelSize(), pixelSize);
        QCOMPARE(text->getFont().pointSize(), pointSize);
        QCOMPARE(text->getFont().weight(), weight);
    }

    // Digits are read in pairs as red, green, blue and alpha, with alpha 255 when the fourth pair
    // is absent. A hash is not skipped: '#FF0000' splits into '#F', 'F0', '00' and '0', so red
    // fails to 0, green is 0xF0 and alpha is 0.
    void colours_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("opaque red") << "FF0000" << QColor(255, 0, 0, 255);
        QTest::newRow("alpha") << "FF000080" << QColor(255, 0, 0, 128);
        QTest::newRow("hash prefix") << "#FF0000" << QColor(0, 0xF0, 0, 0);
        QTest::newRow("bad digits") << "zz00GG" << QColor(0, 0, 0, 255);
    }

    // Paints one large glyph on a cleared canvas. At 40 pixels the strokes are thick enough for
    // some pixels to be fully covered, while blended edge pixels have a lower alpha.
    void colours()
    {
        QFETCH(QString, value);
        QFETCH(QColor, colour);
        KlObject *text = load("<Root><Text Id='t' Text='M' Size='40px' Color='" + value + "'/></Root>", "w")
                             ->children.first();
        // The strongest pixel of the drawn glyph carries the pen's colour.
        QImage canvas(text->GetItem()->boundingRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        text->GetItem()->paint(&painter, nullptr, nullptr);
        painter.end();
        QColor strongest(0, 0, 0, 0);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QColor pixel = canvas.pixelColor(x, y);
                if (pixel.alpha() > strongest.alpha())
                    strongest = pixel;
            }
        }
        QVERIFY2(qAbs(strongest.alpha() - colour.alpha()) <= 2, qPrintable(strongest.name(QColor::HexArgb)));
        // With alpha 0 nothing visible is drawn and strongest keeps its starting value, so there
        // is no colour to compare.
        if (colour.alpha() > 0) {
            QVERIFY2(qAbs(strongest.red() - colour.red()) <= 2, qPrintable(strongest.name(QColor::HexArgb)));
            QVERIFY(qAbs(strongest.green() - colour.green()) <= 2);
            QVERIFY(qAbs(strongest.blue() - colour.blue()) <= 2);
        }
    }

    // A script's setSize() reads a bare '12' as pixels, whereas the attribute Size='12' in
    // textValues_data() means points; the suffix pt selects points here.
    void scriptSizesArePixels()
    {
        auto *text = qobject_cast<KlText *>(load("<Root><Text Id='t' Text='Hi'/></Root>", "w")->children.first());
        engine->scriptEngine.evaluate("w.t.setSize('12')");
        QCOMPARE(text->getFont().pixelSize(), 12);
        engine->scriptEngine.evaluate("w.t.setSize('14pt')");
        QCOMPARE(text->getFont().pointSize(), 14);
        engine->scriptEngine.evaluate("w.t.setFamily('DejaVu Sans'); w.t.text = 'Changed'");
        QCOMPARE(text->getFont().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(text->getText(), QStringLiteral("Changed"));
        QCOMPARE(text->width(), QFontMetrics(text->getFont()).horizontalAdvance("Changed"));
    }

    void textBoxes()
    {
        KlObject *root = load("<Root><Text Id='one' Text='a&#10;b' Size='10px'/>"
                              "<Text Id='grows' RectSize='100;20' Flags='TextWordWrap|TextDontClip' Size='12px'/>"
                              "<Text Id='fixed' RectSize='100;20' Flags='TextWordWrap' Size='12px'/>"
                              "<Text Id='centred' Flags='AlignHCenter||AlignVCenter|Nonsense'/></Root>",
                              "w");
        auto text = [root](const char *id) {
            for (KlObject *child : root->children) {
                if (child->id == QLatin1String(id))
                    return qobject_cast<KlText *>(child);
            }
            return static_cast<KlText *>(nullptr);
        };
        QCOMPARE(text("one")->height(), QFontMetrics(text("one")->getFont()).height());

        const QString longText = QString("word ").repeated(60);
        // The long text has 300 characters, far too many for 100 by 20 pixels. With TextDontClip
        // the box grows to fit and does not shrink again for a shorter text; without that flag it
        // keeps its RectSize.
        KlText *grows = text("grows");
        QCOMPARE(grows->height(), 20);
        grows->setText(longText);
        const int grown = grows->height();
        QVERIFY(grown > 20);
        grows->setText("short");
        QCOMPARE(grows->height(), grown);

        KlText *fixed = text("fixed");
        fixed->setText(longText);
        QCOMPARE(fixed->height(), 20);
        QCOMPARE(fixed->width(), 100);
    }

    void images()
    {
        KlObject *root = load("<Root><Image Id='empty'/><Image Id='blank' Image=''/>"
                              "<Image Id='pic' Image='Pic.png' Clip='false'/></Root>",
                              "w");
        // The checks rely on the last declared element being first in children: index 0 is 'pic'
        // and index 1 is 'blank'.
        auto *pic = qobject_cast<KlImage *>(root->children[0]);
        auto *blank = qobject_cast<KlImage *>(root->children[1]);
        QVERIFY(pic && blank);
        QCOMPARE(pic->GetItem()->boundingRect().size(), QSizeF(8, 6));
        QVERIFY(pic->clipsContent);
        QVERIFY(!(pic->GetItem()->flags() & QGraphicsItem::ItemClipsChildrenToShape));
        QCOMPARE(blank->GetItem()->boundingRect().size(), QSizeF(0, 0));
        QCOMPARE(engine->resourceManager.imageReferences("pic.png"), 1);

        // Taking an image adds a reference, setting the same one again does not, and clearing it
        // gives the reference back: the count goes 1, 2, 2, 1.
        blank->setImage("pic.png");
        QCOMPARE(engine->resourceManager.imageReferences("pic.png"), 2);
        blank->setImage("pic.png");
        QCOMPARE(engine->resourceManager.imageReferences("pic.png"), 2);
        blank->setImage("");
        QCOMPARE(engine->resourceManager.imageReferences("pic.png"), 1);
        QCOMPARE(blank->GetItem()->boundingRect().size(), QSizeF(0, 0));
        QCOMPARE(pic->GetItem()->boundingRect().size(), QSizeF(8, 6));
    }

private:
    // No event loop runs between two loads in one test, so objects queued with deleteLater() would
    // live on into the next load without the second call.
    void unloadAll()
    {
        engine->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Writes the XML to a new numbered file, starting with case1.xml, and loads it by its bare
    // name, relative to the path set in initTestCase(). Returns null if the file cannot be opened.
    KlObject *load(const QString &xml, const QString &id)
    {
        QFile file(appDir.filePath(QStringLiteral("case%1.xml").arg(++files)));
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(xml.toUtf8());
        file.close();
        return engine->Load(QFileInfo(file).fileName(), id, true, nullptr);
    }

    KlObject *loadGroup(const QString &attributes)
    {
        KlObject *root = load("<Root><Group Id='g' " + attributes + "/></Root>", "t");
        return root && !root->children.isEmpty() ? root->children.first() : nullptr;
    }

    QTemporaryDir appDir;
    RenderEngine *engine = nullptr;
    int files = 0;
};

QTEST_MAIN(tst_Attributes)
#include "tst_attributes.moc"
