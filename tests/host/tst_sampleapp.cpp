/*
 * Runs the built application directory with its sample provider, from loading the widgets to taps
 * on them. The path is set before the Application is constructed, because the provider must be
 * there right afterwards. A widget's own change is checked directly after the click, while the
 * counter's text is polled because it arrives later.
 */
#include <AppContainer.h>
#include <Application.h>
#include <KlObject.h>
#include <KlText.h>

#include <QGraphicsItem>
#include <QtTest>

// The application directory the build lays out, with the sample provider.
class tst_SampleApp : public QObject
{
    Q_OBJECT

private slots:
    void sampleWidgetsLoadAndAnswerTaps()
    {
        QString appDir = QStringLiteral(KELVANE_APP_DIR);
        RenderEngine::setAppPath(appDir);
        AppContainer container(0, 0);
        container.show();
        auto *app = new Application(&container);
        QVERIFY(app->getProvider("sample"));

        app->resizeApp(QSize(480, 640));
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        QString lampPath = "demo.board.lamp";
        QString clockPath = "demo.board.clock";
        QString counterPath = "demo.board.counter";
        QString captionPath = "demo.board.caption";
        KlObject *lamp = app->FindObject(lampPath);
        QVERIFY(lamp);
        QVERIFY(app->FindObject(clockPath));
        QVERIFY(lamp->GetItem()->isVisible());
        // The cast gives null for a missing object as well as for one of another type.
        auto *counter = qobject_cast<KlText *>(app->FindObject(counterPath));
        auto *caption = qobject_cast<KlText *>(app->FindObject(captionPath));
        QVERIFY(counter && caption);

        // The lamp toggles on the GUI thread; its note comes back as an event.
        QTest::mouseClick(app->viewport(), Qt::LeftButton, Qt::NoModifier, app->mapFromScene(QPointF(60, 80)));
        QCOMPARE(lamp->getOpacity(), 0.5);
        QTRY_COMPARE(counter->getText(), QStringLiteral("lamp tapped, 1 taps so far"));

        QTest::mouseClick(app->viewport(), Qt::LeftButton, Qt::NoModifier, app->mapFromScene(QPointF(180, 80)));
        QVERIFY(caption->getText().startsWith("It is "));
        // Both widgets share one count: the lamp's tap made it 1, the clock's makes it 2.
        QTRY_COMPARE(counter->getText(), QStringLiteral("clock tapped, 2 taps so far"));

        app->CleanUp();
        // Deleted while its container, a local object, still exists.
        delete app;
    }
};

QTEST_MAIN(tst_SampleApp)
#include "tst_sampleapp.moc"
