/*
 * Loads small Shape elements into a live render engine and checks the graphics item each one
 * produces, its geometry, brush and pen, and the pixels it paints. Every test function and data
 * row runs against a newly created engine, while one temporary directory serves the whole run.
 * Markup goes through the load helpers, which hand back engine objects, and tests then inspect the
 * item behind an object, render the scene to an image, or show it in a real view for repainting
 * and mouse input. Several tests also replace an item through setValues and check what carries
 * over to the new one. Pixel checks rely on a 60 by 60 scene rendered at 60 pixels, so scene
 * coordinates double as pixel coordinates.
 */
#include "RenderEngineTestAccess.h"
#include "SceneFixture.h"

#include <KlGraphicsLineItem.h>
#include <KlGraphicsPolygonItem.h>
#include <KlGraphicsRectItem.h>
#include <KlGraphicsRoundedRectItem.h>
#include <KlShape.h>

#include <QGraphicsView>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Opaque white is what an unpainted pixel must read. Alpha is compared as well, so a transparent
// pixel would not count as background.
const QColor kBackground(Qt::white);

// Channels within a small distance, for antialiased and blended pixels.
bool near(const QColor &actual, const QColor &expected, int slack = 3)
{
    return qAbs(actual.red() - expected.red()) <= slack && qAbs(actual.green() - expected.green()) <= slack
        && qAbs(actual.blue() - expected.blue()) <= slack && qAbs(actual.alpha() - expected.alpha()) <= slack;
}

// Turns a sampled colour into text for QVERIFY2, since a failed boolean check would not show the
// channel values.
QString describe(const QColor &color)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace

// Shapes from object files: their items, fills, pens and painted pixels.
class tst_Shape : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. A failed QVERIFY here makes Qt Test skip the rest, so no test
    // runs without a usable directory.
    void initTestCase()
    {
        QVERIFY(appDir.isValid());
        QDir().mkpath(appDir.filePath("widgets"));
    }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // objects or script variables left by the one before.
    void init()
    {
        engine = newTestEngine();
        QString app = appDir.path();
        RenderEngine::setAppPath(app);
        engine->scene.setSceneRect(0, 0, 60, 60);
    }

    // Runs after each row, also when a check failed half way, so tests need not tidy up on early
    // return.
    void cleanup()
    {
        engine->Unload();
        // No event loop runs between tests, so deletions queued with deleteLater are delivered by
        // hand. This has to come before the engine is deleted, so that those objects are destroyed
        // while it still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete engine;
        engine = nullptr;
    }

    // Each attribute string is appended to a rectangle spanning 10 to 40 on both axes. The inside
    // colour is the one expected at its middle, which is the background when there is no brush.
    void fillAndPen_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("brushStyle");
        QTest::addColumn<QColor>("inside");
        QTest::addColumn<QColor>("penColor");
        QTest::addColumn<int>("penWidth");

        QTest::newRow("line colour alone: outline, no brush")
            << "LineColor='FF0000' LineWidth='4'" << int(Qt::NoBrush) << kBackground << QColor(Qt::red) << 4;
        QTest::newRow("fill colour alone: black one-unit pen")
            << "FillColor='00FF00'" << int(Qt::SolidPattern) << QColor(Qt::green) << QColor(Qt::black) << 1;
        QTest::newRow("start colour fills like the fill colour")
            << "StartColor='0000FF'" << int(Qt::SolidPattern) << QColor(Qt::blue) << QColor(Qt::black) << 1;
        QTest::newRow("any fill pattern but a gradient: solid black")
            << "FillPattern='Dense'" << int(Qt::SolidPattern) << QColor(Qt::black) << QColor(Qt::black) << 1;
        QTest::newRow("end colour alone fills with the fill colour")
            << "EndColor='FF0000'" << int(Qt::SolidPattern) << QColor(Qt::black) << QColor(Qt::black) << 1;
        QTest::newRow("gradient vector alone: no fill")
            << "GradientVector='0;0;20;0'" << int(Qt::NoBrush) << kBackground << QColor(Qt::black) << 1;
        // The last pair is alpha: 0x80 is 128 of 255, so blue over white leaves 255 - 128 = 127 in
        // red and green.
        QTest::newRow("eight digits carry alpha")
            << "FillColor='0000FF80'" << int(Qt::SolidPattern) << QColor(127, 127, 255) << QColor(Qt::black) << 1;
        // Only the bad pair becomes 0 and the others keep their value: GG,00,FF gives (0,0,255)
        // and FF,zz,00 gives (255,0,0).
        QTest::newRow("a pair that is not hexadecimal reads as 0")
            << "FillColor='GG00FF' LineColor='FFzz00'" << int(Qt::SolidPattern) << QColor(0, 0, 255)
            << QColor(255, 0, 0) << 1;
        // Well-formed XML does not allow a repeated attribute, so this row also depends on the
        // loader accepting one.
        QTest::newRow("later attribute wins")
            << "FillColor='00FF00' FillColor='FF0000'" << int(Qt::SolidPattern) << QColor(Qt::red)
            << QColor(Qt::black) << 1;
    }

    void fillAndPen()
    {
        QFETCH(QString, attributes);
        QFETCH(int, brushStyle);
        QFETCH(QColor, inside);
        QFETCH(QColor, penColor);
        QFETCH(int, penWidth);

        KlShape *shape = loadShape("Values='10;10;30;30' " + attributes);
        auto *rect = dynamic_cast<KlGraphicsRectItem *>(shape->GetItem());
        QVERIFY(rect);
        QCOMPARE(int(rect->brush().style()), brushStyle);
        QCOMPARE(rect->pen().color(), penColor);
        QCOMPARE(rect->pen().width(), penWidth);

        // The item's properties were checked above; the image shows that they also reach the paint
        // code. Pixel (25,25) is far enough inside to be clear of even the four-unit outline,
        // which ends at 12.
        const QImage image = render();
        QVERIFY2(near(image.pixelColor(25, 25), inside), qPrintable(describe(image.pixelColor(25, 25))));
        // The outline straddles the rectangle's left edge at x 10.
        if (penWidth == 4)
            QVERIFY2(near(image.pixelColor(9, 25), penColor), qPrintable(describe(image.pixelColor(9, 25))));
        // The shape ends at 40 plus half the pen, so (50,50) has to stay unpainted.
        QVERIFY(near(image.pixelColor(50, 50), kBackground));
    }

    // With no vector and no end colour, the gradient runs from the fill colour at x 0 to white at
    // x 10, in item coordinates and not scaled to the 40-unit width.
    void linearGradientBlendsToWhite()
    {
        // The line colour's last pair is alpha 00, so the outline is invisible and cannot tint the
        // sampled pixels. The rectangle covers y 2 to 12, which puts row 7 well inside.
        KlShape *shape = loadShape("Values='0;2;40;10' FillPattern='LinearGradient' FillColor='FF0000' "
                                   "LineColor='FF000000'");
        auto *rect = dynamic_cast<KlGraphicsRectItem *>(shape->GetItem());
        QVERIFY(rect);
        const QBrush brush = rect->brush();
        QCOMPARE(brush.style(), Qt::LinearGradientPattern);
        // The cast is only valid because the style was compared first: QCOMPARE leaves the
        // function when the brush is not a linear gradient.
        const auto *gradient = static_cast<const QLinearGradient *>(brush.gradient());
        QCOMPARE(gradient->start(), QPointF(0, 0));
        QCOMPARE(gradient->finalStop(), QPointF(10, 0));
        QCOMPARE(gradient->spread(), QGradient::PadSpread);
        QCOMPARE(gradient->stops(), (QGradientStops{{0, QColor(Qt::red)}, {1.0, QColor(Qt::white)}}));

        const QImage image = render();
        // Pixel 5 is sampled at x 5.5: 55 % of the way from red to white.
        QVERIFY2(near(image.pixelColor(5, 7), QColor(255, 140, 140), 4),
                 qPrintable(describe(image.pixelColor(5, 7))));
        QVERIFY(image.pixelColor(2, 7).green() < image.pixelColor(5, 7).green());
        // Past x 10 the pad spread holds the last stop, so the fill is plain white here. A
        // repeating spread would make pixel 15 look like pixel 5, about (255,140,140).
        QVERIFY(near(image.pixelColor(15, 7), kBackground));
        QVERIFY(near(image.pixelColor(35, 7), kBackground));
    }

    // A complete vector of four numbers turns a fill colour into a gradient even without a fill
    // pattern. A shorter one is dropped whole: the fill stays solid, or a requested gradient keeps
    // its end at (10,0).
    void gradientVectorAndShortTuples_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("brushStyle");
        QTest::addColumn<QPointF>("finalStop");
        QTest::newRow("vector moves the end") << "FillColor='FF0000' GradientVector='0;0;30;0'"
                                              << int(Qt::LinearGradientPattern) << QPointF(30, 0);
        QTest::newRow("vector of three numbers is ignored")
            << "FillColor='FF0000' GradientVector='0;0;30'" << int(Qt::SolidPattern) << QPointF();
        QTest::newRow("short vector keeps the default end")
            << "FillPattern='LinearGradient' GradientVector='5;5'" << int(Qt::LinearGradientPattern)
            << QPointF(10, 0);
    }

    void gradientVectorAndShortTuples()
    {
        QFETCH(QString, attributes);
        QFETCH(int, brushStyle);
        QFETCH(QPointF, finalStop);
        auto *rect = dynamic_cast<KlGraphicsRectItem *>(loadShape("Values='0;0;40;10' " + attributes)->GetItem());
        QVERIFY(rect);
        QCOMPARE(int(rect->brush().style()), brushStyle);
        // A solid brush has no gradient object to read, so the end point is compared for gradient
        // rows only and the solid row leaves it empty.
        if (brushStyle == Qt::LinearGradientPattern)
            QCOMPARE(static_cast<const QLinearGradient *>(rect->brush().gradient())->finalStop(), finalStop);
    }

    void lineIgnoresFills()
    {
        KlShape *shape = loadShape("Type='Line' Values='0;20;60;20' LineWidth='2' LineColor='0000FF' "
                                   "FillColor='FF0000' FillPattern='LinearGradient' EndColor='00FF00'");
        auto *line = dynamic_cast<KlGraphicsLineItem *>(shape->GetItem());
        QVERIFY(line);
        QCOMPARE(line->line(), QLineF(0, 20, 60, 20));
        QCOMPARE(line->pen().color(), QColor(Qt::blue));
        const QImage image = render();
        // A two-unit pen on y 20 covers y 19 to 21, so row 20 is fully painted, while rows 10 and
        // 30 would show any stray fill.
        QVERIFY(near(image.pixelColor(30, 20), QColor(Qt::blue)));
        QVERIFY(near(image.pixelColor(30, 30), kBackground));
        QVERIFY(near(image.pixelColor(30, 10), kBackground));
    }

    // Numbers are taken in pairs as points, so the seventh has no partner and is dropped instead
    // of making a fourth corner.
    void polygonIgnoresAnOddNumber()
    {
        KlShape *shape = loadShape("Type='Polygon' Values='0;0;40;0;0;40;7' FillColor='00FF00' LineColor='00FF00'");
        auto *polygon = dynamic_cast<KlGraphicsPolygonItem *>(shape->GetItem());
        QVERIFY(polygon);
        QCOMPARE(polygon->polygon(), QPolygonF(QVector<QPointF>{{0, 0}, {40, 0}, {0, 40}}));
        const QImage image = render();
        // The slanted side runs along x + y = 40: (5,5) lies inside it and (35,35) well outside.
        QVERIFY(near(image.pixelColor(5, 5), QColor(Qt::green)));
        QVERIFY(near(image.pixelColor(35, 35), kBackground));
    }

    // Bounds include half the pen on every side. With the default one-unit pen a rectangle
    // 0;0;20;10 is reported as (-0.5,-0.5,21,11), and with width 0 the numbers come back
    // unchanged. Missing numbers count as 0.
    void typesAndMissingNumbers_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("itemClass");
        QTest::addColumn<QRectF>("bounds");
        QTest::newRow("default type") << "Values='1;2;3;4' LineWidth='0'" << "rect" << QRectF(1, 2, 3, 4);
        QTest::newRow("ellipse") << "Type='Ellipse' Values='0;0;20;10'" << "ellipse" << QRectF(-0.5, -0.5, 21, 11);
        QTest::newRow("no values") << "" << "rect" << QRectF(-0.5, -0.5, 1, 1);
        QTest::newRow("two numbers") << "Values='5;6'" << "rect" << QRectF(4.5, 5.5, 1, 1);
        // The missing fourth number makes the end point (3,0). The line from (1,0) then grows by
        // half a unit each way, giving x 0.5 to 3.5 and y -0.5 to 0.5.
        QTest::newRow("line of three numbers") << "Type='Line' Values='1;0;3'" << "line"
                                               << QRectF(0.5, -0.5, 3, 1);
        QTest::newRow("rounded rectangle without values")
            << "Type='RoundedRectangle'" << "rounded" << QRectF(-0.5, -0.5, 1, 1);
        // An empty part is removed and later numbers move up, so this reads as 1,2,3,4. Unlike
        // that, an unreadable part in the next row keeps its place as 0.
        QTest::newRow("empty parts dropped") << "Values='1;;2;;3;4'" << "rect" << QRectF(0.5, 1.5, 4, 5);
        // Both x and 3.5 become 0, since only whole numbers are read. The rectangle is 0,2,0,4
        // before the pen is added.
        QTest::newRow("a number that is not decimal reads as 0")
            << "Values='x;2;3.5;4'" << "rect" << QRectF(-0.5, 1.5, 1, 5);
        QTest::newRow("unknown type") << "Type='Star' Values='0;0;5;5'" << "" << QRectF();
        QTest::newRow("type names are case-sensitive") << "Type='ellipse' Values='0;0;5;5'" << "" << QRectF();
    }

    // An empty class name marks rows where the type is unknown: the object is still created, but
    // it has neither an item nor an event item.
    void typesAndMissingNumbers()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, itemClass);
        QFETCH(QRectF, bounds);
        KlShape *shape = loadShape(attributes);
        QVERIFY(shape);
        QGraphicsItem *item = shape->GetItem();
        if (itemClass.isEmpty()) {
            QVERIFY(!item);
            QVERIFY(!shape->eventItem);
            // The object without an item still answers scripts.
            QCOMPARE(engine->scriptEngine.evaluate("r.s.width + ',' + r.s.x").toString(), QStringLiteral("0,0"));
            return;
        }
        // Every cast is compared, not just the expected one, so an item that also passed as
        // another type would fail. A rounded rectangle must therefore not be a KlGraphicsRectItem.
        QCOMPARE(bool(dynamic_cast<KlGraphicsRectItem *>(item)), itemClass == "rect");
        QCOMPARE(bool(dynamic_cast<QGraphicsEllipseItem *>(item)), itemClass == "ellipse");
        QCOMPARE(bool(dynamic_cast<KlGraphicsLineItem *>(item)), itemClass == "line");
        QCOMPARE(bool(dynamic_cast<KlGraphicsRoundedRectItem *>(item)), itemClass == "rounded");
        QCOMPARE(item->boundingRect(), bounds);
        // The shape's two pointers must refer to the same item, and the item's owner must lead
        // back to the shape.
        QCOMPARE(shape->eventItem, dynamic_cast<KlGraphicEventObjectBase *>(item));
        QCOMPARE(shape->eventItem->owner.data(), shape);
    }

    void roundedRectangleHasSquareCorners_data()
    {
        QTest::addColumn<QString>("radius");
        QTest::newRow("default radius") << "";
        QTest::newRow("radius 8") << "CornerRadius='8'";
        QTest::newRow("radius larger than the shape") << "CornerRadius='100'";
    }

    // Whatever the radius, the corners are painted as for a plain rectangle.
    void roundedRectangleHasSquareCorners()
    {
        QFETCH(QString, radius);
        KlShape *shape = loadShape("Type='RoundedRectangle' Values='10;10;30;30' FillColor='00FF00' "
                                   "LineColor='00FF00' LineWidth='2' " + radius);
        QVERIFY(dynamic_cast<KlGraphicsRoundedRectItem *>(shape->GetItem()));
        const QImage image = render();
        // The shape ends at 40, so pixel 39 is the last one inside. With a true radius of 8 the
        // arc would be centred on (18,18) and reach 9 units out with the pen, while pixel (10,10)
        // is about 10.6 away and would stay white.
        for (const QPoint &corner : {QPoint(10, 10), QPoint(39, 10), QPoint(10, 39), QPoint(39, 39)})
            QVERIFY2(near(image.pixelColor(corner), QColor(Qt::green)), qPrintable(describe(image.pixelColor(corner))));
    }

    void roundedRectangleSizeMatchesARectangle()
    {
        KlObject *root = load("<Shape Id='rounded' Type='RoundedRectangle' Values='0;0;100;50' LineWidth='6'/>"
                              "<Shape Id='plain' Values='0;0;100;50' LineWidth='6'/>"
                              "<Shape Id='thin' Values='0;0;100;50'/>");
        QVERIFY(root);
        // The children list holds the elements in the reverse of their order in the markup, so the
        // last Shape is at index 0.
        KlObject *thin = root->children[0];
        KlObject *plain = root->children[1];
        KlObject *rounded = root->children[2];
        // Reported size is the shape plus the full pen width: 100 + 1 = 101 here, and 100 + 6 =
        // 106 for the two wide ones.
        QCOMPARE(thin->width(), 101);
        QCOMPARE(thin->height(), 51);
        QCOMPARE(rounded->GetItem()->boundingRect(), plain->GetItem()->boundingRect());
        QCOMPARE(rounded->width(), plain->width());
        QCOMPARE(rounded->height(), plain->height());
        QCOMPARE(rounded->width(), 106);
    }

    // What reaches the screen, not a fresh render: the outline must be part
    // of the area the view repaints when the shape moves away.
    void wideOutlineLeavesNoTraceWhenMoved_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("rounded rectangle") << "RoundedRectangle";
        QTest::newRow("rectangle") << "Rectangle";
    }

    void wideOutlineLeavesNoTraceWhenMoved()
    {
        QFETCH(QString, type);
        // The scene is enlarged so that the shape still lies inside it after the move, where it
        // spans 140 to 180 plus the outline.
        engine->scene.setSceneRect(0, 0, 200, 200);
        KlShape *shape = loadShape("Type='" + type + "' Values='20;20;40;40' LineWidth='12' LineColor='0000FF'");
        QGraphicsView view(&engine->scene);
        SceneFixture::showView(view, 200);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Painting in a view happens later through the event loop, so this retries until the first
        // frame is up. Without that, the old place might never have been painted and the trace
        // check would prove nothing.
        QTRY_VERIFY(near(SceneFixture::onScreen(view).pixelColor(15, 40), QColor(Qt::blue)));

        shape->setPos(120, 120);
        QTRY_VERIFY(near(SceneFixture::onScreen(view).pixelColor(140, 160), QColor(Qt::blue)));
        // Handles repaints still queued once the shape is visible at its new place, so that the
        // old area is judged after its update too.
        QCoreApplication::processEvents();
        const QImage screen = SceneFixture::onScreen(view);
        // The outer half of the old left edge spanned x 14 to 20.
        for (const QPoint &p : {QPoint(15, 40), QPoint(40, 15), QPoint(64, 40), QPoint(40, 64)})
            QVERIFY2(near(screen.pixelColor(p), kBackground), qPrintable(describe(screen.pixelColor(p))));
    }

    // Only the two full cache names have an effect. The number 1 is the enum value of
    // ItemCoordinateCache in Qt, yet as text it still means no cache.
    void cacheModeNames_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("mode");
        QTest::newRow("item coordinates") << "ItemCoordinateCache" << int(QGraphicsItem::ItemCoordinateCache);
        QTest::newRow("device coordinates") << "DeviceCoordinateCache" << int(QGraphicsItem::DeviceCoordinateCache);
        QTest::newRow("no cache by its name stays none") << "NoCache" << int(QGraphicsItem::NoCache);
        QTest::newRow("other word") << "Fast" << int(QGraphicsItem::NoCache);
        QTest::newRow("number") << "1" << int(QGraphicsItem::NoCache);
    }

    void cacheModeNames()
    {
        QFETCH(QString, value);
        QFETCH(int, mode);
        KlShape *shape = loadShape("Values='0;0;10;10' CacheMode='" + value + "'");
        QCOMPARE(int(shape->GetItem()->cacheMode()), mode);
    }

    // setValues does not alter the existing item but puts a new one in its place, so item
    // settings, the parent link and the child items all have to be carried over.
    void setValuesRebuildsTheItem()
    {
        KlObject *root = load("<Shape Id='s' X='30' Y='5' Opacity='0.5' DroppableItems='card' CacheMode='ItemCoordinateCache'"
                              " Values='0;0;10;10' FillColor='FF0000'>"
                              "  <Shape Id='child' X='2' Y='3' Values='0;0;4;4' FillColor='00FF00'/>"
                              "</Shape>");
        QVERIFY(root);
        auto *shape = qobject_cast<KlShape *>(root->children[0]);
        KlObject *child = shape->children[0];
        // QPointer clears itself when its object is destroyed, so this shows whether the old item
        // is really gone.
        QPointer<KlGraphicEventObjectBase> oldItem = shape->eventItem;
        QCOMPARE(child->GetItem()->parentItem(), shape->GetItem());

        QList<int> values = {1, 1, 20, 20};
        shape->setValues(values);
        // No events are processed in between, so the old item is deleted within setValues. Raw
        // pointers to it must not be used after that call.
        QVERIFY(oldItem.isNull());
        QGraphicsItem *item = shape->GetItem();
        auto *rect = dynamic_cast<KlGraphicsRectItem *>(item);
        QVERIFY(rect);
        QCOMPARE(shape->item, item);
        QCOMPARE(rect->rect(), QRectF(1, 1, 20, 20));
        QCOMPARE(item->opacity(), 0.5);
        // The new item sits at the origin although the markup gave X 30 and Y 5. The pixel
        // positions below count on this.
        QCOMPARE(item->pos(), QPointF(0, 0));
        QCOMPARE(item->parentItem(), root->GetItem());
        QCOMPARE(int(item->cacheMode()), int(QGraphicsItem::ItemCoordinateCache));
        QCOMPARE(item->data(0).toInt(), 1);
        QCOMPARE(shape->eventItem, dynamic_cast<KlGraphicEventObjectBase *>(item));
        // Width follows the new values: 20 plus the one-unit pen.
        QCOMPARE(shape->width(), 21);

        // The child is still drawn, under the new item, and still moves.
        QCOMPARE(child->GetItem()->parentItem(), item);
        // The child covers x 2 to 6 and y 3 to 7. Half red over white is (255,128,128), and half
        // green over that gives (128,191,64), because a child item inherits its parent's opacity.
        QCOMPARE(child->GetItem()->scene(), &engine->scene);
        // Both are drawn at the shape's half opacity, the child over the shape.
        QVERIFY(near(render().pixelColor(3, 4), QColor(128, 191, 64)));
        engine->scriptEngine.evaluate("r.s.child.setPos(40, 40);");
        QCOMPARE(child->x(), 40);
        // With the child gone from (3,4) only the half red remains, and at (42,42) half green lies
        // directly on white.
        const QImage image = render();
        QVERIFY(near(image.pixelColor(42, 42), QColor(128, 255, 128)));
        QVERIFY(near(image.pixelColor(3, 4), QColor(255, 128, 128)));

        engine->Remove(root, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // setBrush and setPen act on the current item only and are not kept as the shape's settings,
    // so they last until the next rebuild.
    void brushAndPenFromNativeCode()
    {
        KlObject *root = load("<Shape Id='rect' Values='0;0;20;20'/>"
                              "<Shape Id='rounded' Type='RoundedRectangle' Values='30;0;20;20'/>"
                              "<Shape Id='line' Type='Line' Values='0;40;60;40' LineColor='FF0000'/>");
        // Indexes run backwards through the markup: the line comes last there and is child 0.
        auto *line = qobject_cast<KlShape *>(root->children[0]);
        auto *rounded = qobject_cast<KlShape *>(root->children[1]);
        auto *rect = qobject_cast<KlShape *>(root->children[2]);
        QBrush brush(Qt::blue);
        QPen pen(QColor(Qt::green), 4);
        for (KlShape *shape : {rect, rounded, line}) {
            shape->setBrush(brush);
            shape->setPen(pen);
        }
        QCOMPARE(dynamic_cast<KlGraphicsRectItem *>(rect->GetItem())->brush(), brush);
        QCOMPARE(dynamic_cast<KlGraphicsRoundedRectItem *>(rounded->GetItem())->brush, brush);
        QCOMPARE(dynamic_cast<KlGraphicsLineItem *>(line->GetItem())->pen(), pen);
        // The new four-unit pen adds 2 on each side of 30,0,20,20, and the shape's width has to
        // follow: 20 + 4 = 24.
        QCOMPARE(rounded->GetItem()->boundingRect(), QRectF(28, -2, 24, 24));
        QCOMPARE(rounded->width(), 24);

        const QImage image = render();
        QVERIFY(near(image.pixelColor(10, 10), QColor(Qt::blue)));
        QVERIFY(near(image.pixelColor(40, 10), QColor(Qt::blue)));
        // The outline around x 30 covers 28 to 32 and the line around y 40 covers 38 to 42, so
        // both samples lie within the pen.
        QVERIFY(near(image.pixelColor(30, 10), QColor(Qt::green)));
        QVERIFY(near(image.pixelColor(10, 40), QColor(Qt::green)));

        // A rebuild goes back to the stored settings.
        QList<int> values = {0, 0, 20, 20};
        rect->setValues(values);
        QCOMPARE(dynamic_cast<KlGraphicsRectItem *>(rect->GetItem())->brush().style(), Qt::NoBrush);
        QCOMPARE(dynamic_cast<KlGraphicsRectItem *>(rect->GetItem())->pen().width(), 1);
    }

    // Values are kept apart from the other attributes because the test needs them twice, as markup
    // and as the argument to setValues.
    void everyTypeTakesPenInput_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("line") << "Type='Line' LineWidth='8'" << QList<int>{0, 20, 60, 20};
        QTest::newRow("rectangle") << "FillColor='FF0000'" << QList<int>{10, 10, 30, 30};
        QTest::newRow("rounded rectangle") << "Type='RoundedRectangle' FillColor='FF0000'"
                                           << QList<int>{10, 10, 30, 30};
        QTest::newRow("ellipse") << "Type='Ellipse' FillColor='FF0000'" << QList<int>{10, 10, 30, 30};
        QTest::newRow("polygon") << "Type='Polygon' FillColor='FF0000'" << QList<int>{0, 0, 40, 0, 20, 40};
    }

    void everyTypeTakesPenInput()
    {
        QFETCH(QString, attributes);
        QFETCH(QList<int>, values);
        QStringList numbers;
        for (int value : values)
            numbers.append(QString::number(value));
        KlShape *shape = loadShape(attributes + " Values='" + numbers.join(';') + "'");
        QVERIFY(shape);
        // The handler is set on the script object, and this.id proves which object received the
        // press.
        engine->scriptEngine.evaluate("var log = [];"
                                      "r.s.onMouseDown = function(e) { log.push('down:' + this.id); return true; };");
        QGraphicsView view(&engine->scene);
        SceneFixture::showView(view, 60);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Mouse events need viewport positions, so the scene point is mapped through the view
        // first.
        const auto tap = [&view](const QPointF &at) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.mapFromScene(at));
        };
        // (20,20) hits all five shapes: the line's pen covers y 16 to 24, and the triangle spans x
        // 10 to 30 at that height. (55,55) misses them all, so two clicks must log one entry.
        tap(QPointF(20, 20));
        tap(QPointF(55, 55));
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), QStringLiteral("down:s"));

        // The rebuilt item takes input for the same object.
        shape->setValues(values);
        tap(QPointF(20, 20));
        QCOMPARE(engine->scriptEngine.evaluate("log.join('|')").toString(), QStringLiteral("down:s|down:s"));
    }

    // Unloading detaches the item at once but deletes the shape later, so the shape can still be
    // called until the deferred deletions are delivered.
    void removalTakesTheItemOut()
    {
        KlObject *root = load("<Shape Id='s' Values='0;0;10;10'><Shape Id='c' Values='0;0;5;5'/></Shape>");
        auto *shape = qobject_cast<KlShape *>(root->children[0]);
        QPointer<KlShape> guard(shape);
        QGraphicsItem *item = shape->GetItem();
        engine->scriptEngine.evaluate("unloadObject(r.s);");
        // The saved item pointer is still good here. It must not be used after setValues below,
        // which deletes that item.
        QVERIFY(!item->scene());
        QVERIFY(!item->parentItem());
        QVERIFY(!root->GetItem()->childItems().contains(item));
        // A rebuild after removal keeps the shape out of the scene.
        QList<int> values = {0, 0, 8, 8};
        shape->setValues(values);
        QVERIFY(!shape->GetItem()->scene());
        QVERIFY(!shape->GetItem()->parentItem());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The guard clears only now, after the queued deletion ran, and the root must keep neither
        // the old item nor the rebuilt one.
        QVERIFY(guard.isNull());
        QVERIFY(root->GetItem()->childItems().isEmpty());
    }

private:
    // Loads the body under a root object whose id is also its name in scripts, which is why tests
    // write r.s for a shape with id s.
    KlObject *load(const QString &body, const QString &id = QStringLiteral("r"))
    {
        return SceneFixture::loadBody(*engine, appDir.path(), body, id);
    }

    // Wraps the attributes in a single Shape with id s. Gives null when loading failed, the root
    // has no child, or the child is not a KlShape. Attribute values need single quotes, as in the
    // callers.
    KlShape *loadShape(const QString &attributes)
    {
        KlObject *root = load("<Shape Id='s' " + attributes + "/>");
        return root && !root->children.isEmpty() ? qobject_cast<KlShape *>(root->children[0]) : nullptr;
    }

    // The size equals the scene rectangle set in init, which keeps one unit to one pixel. It draws
    // a fresh image and so cannot show stale areas in a view.
    QImage render() { return SceneFixture::render(*engine, 60); }

    // Shared by all tests and removed from disk when the test object is destroyed.
    QTemporaryDir appDir;
    // Valid only between init and cleanup.
    RenderEngine *engine = nullptr;
};

// Supplies main with a QApplication, which the QGraphicsView tests need. The moc include after it
// is required because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_Shape)
#include "tst_shape.moc"
