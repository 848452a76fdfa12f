/*
 * Checks how a message box becomes a journal line, how BoxJournalReader gives it back, and how
 * text outside the 16-bit range passes through UTF-8. The formatting rows call formatLine
 * directly, while the message box test goes the whole way from MessageBoxW to the journal and
 * back. The journal is emptied before each test, so box counts start from zero.
 */
#include "BoxJournalReader.h"

#include <BoxJournal.h>
#include <WideText.h>
#include <WinUser.h>

#include <QtTest>

class tst_BoxJournal : public QObject
{
    Q_OBJECT

private slots:
    void init() { BoxJournalReader::clear(); }

    void escapesFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "Hello" << "platform\tCaption\tHello";
        // The expected line holds a backslash and an n, not a real line break, so one box stays on
        // one line.
        QTest::newRow("line break") << "a\nb" << "platform\tCaption\ta\\nb";
        QTest::newRow("tab") << "a\tb" << "platform\tCaption\ta\\tb";
        // Backslashes are doubled so that a typed "\n" cannot be mistaken for an escaped line
        // break.
        QTest::newRow("backslash") << "C:\\dir" << "platform\tCaption\tC:\\\\dir";
        QTest::newRow("non-latin") << QString::fromUtf8("Grüße ✓") << QString::fromUtf8("platform\tCaption\tGrüße ✓");
    }

    void escapesFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        const std::u16string body(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
        const std::string formatted = BoxJournal::formatLine(BoxJournal::Kind::Platform, u"Caption", body);
        QCOMPARE(QString::fromStdString(formatted), line);
    }

    void messageBoxGoesToTheJournalAndReturnsAtOnce()
    {
        QVERIFY(BoxJournal::isActive());
        QCOMPARE(MessageBoxW(0, u"Oops 2\nagain", u"Title", MB_OK), IDOK);
        QCOMPARE(MessageBoxW(0, u"second", nullptr, MB_OK), IDOK);

        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].kind, QStringLiteral("platform"));
        QCOMPARE(boxes[0].caption, QStringLiteral("Title"));
        QCOMPARE(boxes[0].text, QStringLiteral("Oops 2\nagain"));
        // A null caption reads back as an empty one.
        QCOMPARE(boxes[1].caption, QString());
        QCOMPARE(boxes[1].text, QStringLiteral("second"));
    }

    void utf8RoundTripsSurrogatePairs()
    {
        const std::u16string text = u"a\U0001F600b";
        QCOMPARE(WideText::fromUtf8(WideText::toUtf8(text)) == text, true);
        // The surrogate pair must become one four-byte sequence. The literal is split so that b is
        // not read as another hex digit.
        QCOMPARE(WideText::toUtf8(text), std::string("a\xF0\x9F\x98\x80" "b"));
    }
};

QTEST_APPLESS_MAIN(tst_BoxJournal)
#include "tst_boxjournal.moc"
