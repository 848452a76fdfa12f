#include "EventCounter.h"
#include "HostFixture.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtTest>

// Runs with a qt.conf of its own (a resource), whose translations folder
// the test fills.
class tst_Translators : public QObject
{
    Q_OBJECT

    static void writeTranslation(const QString &name)
    {
        const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The magic number of a translation file and a message block holding
        // one end mark: enough for the application to install it.
        file.write("\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd"
                   "\x69\x00\x00\x00\x01\x01",
                   22);
    }

private slots:
    void qtTranslationForTheLocale()
    {
        writeTranslation("qt_" + QLocale::system().name());
        // Installing or removing a translator sends the application a LanguageChange.
        EventCounter changes(QEvent::LanguageChange);
        qApp->installEventFilter(&changes);
        {
            HostFixture f;
            f.start();
            QCOMPARE(changes.count, 1);
        }
        qApp->removeEventFilter(&changes);
        QFile::remove(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qt_" + QLocale::system().name());
    }

    void loadOncePerPrefix()
    {
        QVERIFY(QLibraryInfo::location(QLibraryInfo::TranslationsPath).startsWith(QStringLiteral(TRANSLATIONS_DIR)));
        const QString locale = QLocale::system().name();
        writeTranslation("words_" + locale);
        HostFixture f;
        Application *app = f.start();

        EventCounter changes(QEvent::LanguageChange);
        qApp->installEventFilter(&changes);
        QVERIFY(app->loadTranslator("words"));
        QVERIFY(app->loadTranslator("words"));
        QCOMPARE(changes.count, 1);
        // The file name is taken as it stands: no ".qm" is added.
        writeTranslation("other_" + locale + ".qm");
        QVERIFY(!app->loadTranslator("other"));

        QCOMPARE(changes.count, 1);

        QVERIFY(app->unloadTranslator("words"));
        QCOMPARE(changes.count, 2);
        QVERIFY(app->unloadTranslator("words"));
        QCOMPARE(changes.count, 2);
        // Loading again after unloading installs a new translator.
        QVERIFY(app->loadTranslator("words"));
        QCOMPARE(changes.count, 3);
        qApp->removeEventFilter(&changes);
    }
};

QTEST_MAIN(tst_Translators)
#include "tst_translators.moc"
