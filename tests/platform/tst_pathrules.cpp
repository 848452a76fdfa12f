/*
 * Checks that PathRules::resolve turns Windows-style names into the paths that exist on a
 * case-sensitive disk. initTestCase builds one small tree in a temporary folder, and the later
 * tests resolve names against it and compare the result with the spelling on disk.
 */
#include <PathRules.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_PathRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("Images/Icons"));
        QFile file(root.filePath("Images/Icons/Bg.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void resolves_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "/Images/Icons/Bg.png" << "/Images/Icons/Bg.png";
        QTest::newRow("lower-cased key") << "/images/icons/bg.png" << "/Images/Icons/Bg.png";
        QTest::newRow("backslashes") << "\\images\\Icons\\BG.PNG" << "/Images/Icons/Bg.png";
        QTest::newRow("directory") << "/IMAGES/icons" << "/Images/Icons";
        // Without a match on disk the name stays as typed, so even images keeps its small letter
        // although Images exists; only the separators change.
        QTest::newRow("missing file keeps its name") << "\\images\\none.png" << "/images/none.png";
    }

    void resolves()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString base = root.path();
        // A backslash row gets its base folder in backslashes too, so the whole input has one
        // form.
        const QString input = name.startsWith('\\') ? QString(base).replace('/', '\\') + name : base + name;
        QCOMPARE(QString::fromStdString(PathRules::resolve(input.toStdString())), base + expected);
    }

    void relativeNames()
    {
        QDir::setCurrent(root.path());
        QCOMPARE(QString::fromStdString(PathRules::resolve("images\\icons\\bg.png")),
                 QStringLiteral("Images/Icons/Bg.png"));
        QCOMPARE(QString::fromStdString(PathRules::resolve("")), QString());
    }

private:
    QTemporaryDir root;
};

QTEST_APPLESS_MAIN(tst_PathRules)
#include "tst_pathrules.moc"
