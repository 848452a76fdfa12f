#include "BoxJournalReader.h"
#include "CoreLogCapture.h"

#include <AppContainer.h>
#include <Application.h>
#include <KlObject.h>
#include <KlText.h>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtTest>

// The application directory the build lays out, with the sample provider
// and its widgets, shown at the device's size.
class SampleApp
{
public:
    SampleApp()
    {
        QString appDir = QStringLiteral(KELVANE_APP_DIR);
        RenderEngine::setAppPath(appDir);
        container.show();
        app = new Application(&container);
        app->resizeApp(QSize(480, 640));
    }
    ~SampleApp()
    {
        app->CleanUp();
        delete app;
    }

    KlObject *find(const char *path)
    {
        QString name = QString::fromLatin1(path);
        return app->FindObject(name);
    }

    void tap(KlObject *object)
    {
        const QPointF middle = object->GetItem()->sceneBoundingRect().center();
        QTest::mouseClick(app->viewport(), Qt::LeftButton, Qt::NoModifier, app->mapFromScene(middle));
    }

    AppContainer container{0, 0};
    Application *app = nullptr;
};

class tst_SampleApp : public QObject
{
    Q_OBJECT

private slots:
    void init() { BoxJournalReader::clear(); }

    // Authors copy the samples: they load whole, with no box, no reader
    // error in the scene and nothing the reader ignored.
    void everySampleLoadsCleanly()
    {
        CoreLogCapture log(true);
        SampleApp sample;
        QVERIFY(sample.app->getProvider("sample"));
        QVERIFY(QTest::qWaitForWindowExposed(&sample.container));

        for (const char *path : {"demo.board.lamp", "demo.orientation.needle", "demo.shapes", "demo.dragdrop.card",
                                 "demo.fling.window.strip", "demo.keyframes.square", "demo.list.window.rows.row7",
                                 "demo.ring.balls.violet"}) {
            KlObject *object = sample.find(path);
            QVERIFY2(object && object->GetItem(), path);
        }
        // The reader draws its errors as plain text items.
        for (QGraphicsItem *item : sample.app->scene()->items()) {
            if (auto *error = dynamic_cast<QGraphicsTextItem *>(item))
                QFAIL(qPrintable(error->toPlainText()));
        }
        QStringList boxes;
        for (const JournalBox &box : BoxJournalReader::boxes())
            boxes << box.caption + ": " + box.text;
        QCOMPARE(boxes.join('\n'), QString());
        QCOMPARE(CoreLogCapture::lines().join('\n'), QString());
    }

    void providerFunctionsAnswerTaps()
    {
        SampleApp sample;
        QVERIFY(QTest::qWaitForWindowExposed(&sample.container));
        KlObject *lamp = sample.find("demo.board.lamp");
        KlObject *clock = sample.find("demo.board.clock");
        auto *counter = qobject_cast<KlText *>(sample.find("demo.board.counter"));
        auto *caption = qobject_cast<KlText *>(sample.find("demo.board.caption"));
        QVERIFY(lamp && clock && counter && caption);

        // The lamp toggles on the GUI thread; its note comes back as an event.
        sample.tap(lamp);
        QCOMPARE(lamp->getOpacity(), 0.5);
        QTRY_COMPARE(counter->getText(), QStringLiteral("lamp: 1 tap"));

        sample.tap(clock);
        QVERIFY(caption->getText().startsWith("It is "));
        QTRY_COMPARE(counter->getText(), QStringLiteral("clock: 2 taps"));
    }
};

QTEST_MAIN(tst_SampleApp)
#include "tst_sampleapp.moc"
