/*
 * Checks the text and the returned length of wsprintfW for strings, signed, unsigned and
 * hexadecimal numbers, a percent sign and a null string, and the cut at 1024 characters.
 */
#include <WinBase.h>

#include <QtTest>

class tst_WideFormat : public QObject
{
    Q_OBJECT

private slots:
    void formats()
    {
        WCHAR buffer[1024];
        // The result leaves out the closing zero: 23 characters and 9 characters make 32.
        QCOMPARE(wsprintfW(buffer, u"%s%s", u"\\Program Files\\Kelvanix", u"\\KVLX.exe"), 32);
        QCOMPARE(QString::fromUtf16(buffer), QString("\\Program Files\\Kelvanix\\KVLX.exe"));
        // A handle with its top bit set prints negative and reads back as the same 32 bits.
        const HWND window = 0x80000010u;
        wsprintfW(buffer, u"-today %i %i", window, HINSTANCE(5678));
        QCOMPARE(QString::fromUtf16(buffer), QString("-today -2147483632 5678"));
        // 0x80000010 is 2147483664, which less 2^32 prints as -2147483632; the cast back to HWND
        // adds 2^32 again.
        QCOMPARE(HWND(QString::fromUtf16(buffer).split(' ')[1].toInt()), window);
        wsprintfW(buffer, u"Oops %i", 2);
        QCOMPARE(QString::fromUtf16(buffer), QString("Oops 2"));
        wsprintfW(buffer, u"%u%% %x %s", 7u, 255u, static_cast<const WCHAR *>(nullptr));
        QCOMPARE(QString::fromUtf16(buffer), QString("7% ff (null)"));
    }

    void stopsAtTheBufferLimit()
    {
        static WCHAR buffer[1024];
        const std::u16string longText(2000, u'x');
        // Of 2000 characters 1023 are kept, which leaves the last place for the zero.
        QCOMPARE(wsprintfW(buffer, u"%s", longText.c_str()), 1023);
        QCOMPARE(buffer[1023], WCHAR(0));
    }
};

QTEST_APPLESS_MAIN(tst_WideFormat)
#include "tst_wideformat.moc"
