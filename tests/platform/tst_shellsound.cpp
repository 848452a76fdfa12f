/*
 * Plays a generated WAV file through the Snd calls and compares what reaches the sound device.
 * initTestCase writes that file and an ALSA configuration that sends output to played, which must
 * be in place before the first sound call. Each test then starts without the output file, so its
 * existence, size and bytes tell what that test played.
 */
#include <ShellLib.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

namespace {

const int kFrames = 4000;

QByteArray pcmSamples()
{
    QByteArray data;
    for (int i = 0; i < kFrames; ++i) {
        // Rises by 37 and wraps within -1000 to 999: -1000, -963, -926 and so on. Neighbours
        // differ, so lost or shifted samples show in the comparison.
        const qint16 sample = qint16((i * 37) % 2000 - 1000);
        data.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return data;
}

// A mono 16-bit WAV file at 16 kHz.
void writeWav(const QString &path, const QByteArray &samples)
{
    auto le32 = [](quint32 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { v = qToLittleEndian(v); return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    // 36 is the header after the first eight bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // head of the data chunk. With 8000 bytes of samples the field holds 8036. 32000 is the bytes
    // per second, 16000 * 2.
    QByteArray wav = "RIFF" + le32(quint32(36 + samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
        + le32(16000) + le32(32000) + le16(2) + le16(16) + "data" + le32(quint32(samples.size())) + samples;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(wav);
}

const char16_t *wide(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

class tst_ShellSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString scratch = qEnvironmentVariable("KELVANE_TEST_SCRATCH");
        QVERIFY(!scratch.isEmpty());
        played = scratch + "/played.raw";
        wav = scratch + "/Sounds/Click.wav";
        QVERIFY(QDir().mkpath(scratch + "/Sounds"));
        writeWav(wav, pcmSamples());

        // What ALSA plays lands in a file; no sound card is needed.
        QFile config(scratch + "/asound.conf");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("pcm.!default { type file slave.pcm \"null\" file \"" + QFile::encodeName(played)
                     + "\" format \"raw\" }\n");
        // Flushes the text to the file before ALSA reads it.
        config.close();
        // The files are read in this order, so the test's default device replaces the system's.
        qputenv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + QFile::encodeName(config.fileName()));
    }
    void init() { QFile::remove(played); }

    void syncPlayReachesTheDevice()
    {
        // The phone's path form: backslashes and other letter case.
        const QString phonePath = QString(wav).replace("/Sounds/Click.wav", "\\sounds\\CLICK.WAV").replace('/', '\\');
        QVERIFY(SndPlaySync(wide(phonePath), 0) >= 0);
        QFile out(played);
        // Read without polling, as the synchronous call returns only once the sound has been
        // played.
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), pcmSamples());
    }

    void asyncPlayReturnsAndPlays()
    {
        HSOUND sound = nullptr;
        QVERIFY(SndOpen(wide(wav), &sound) >= 0);
        QVERIFY(sound);
        QVERIFY(SndPlayAsync(sound, 0) >= 0);
        QTRY_COMPARE(QFileInfo(played).size(), qint64(kFrames * 2));
        // Removed so that the 8000 bytes awaited next can only come from the second play.
        QFile::remove(played);
        QVERIFY(SndPlayAsync(sound, 0) >= 0); // plays again from the start
        QTRY_COMPARE(QFileInfo(played).size(), qint64(kFrames * 2));
        QVERIFY(SndClose(sound) >= 0);
    }

    void closeDuringPlayStops()
    {
        HSOUND sound = nullptr;
        QVERIFY(SndOpen(wide(wav), &sound) >= 0);
        QVERIFY(SndPlayAsync(sound, 0) >= 0);
        QVERIFY(SndClose(sound) >= 0);
    }

    void missingFileFails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << "/no/such/sound.wav";
        QTest::newRow("empty") << "";
        QTest::newRow("not a sound") << "/proc/self/status";
    }
    void missingFileFails()
    {
        QFETCH(QString, path);
        // Starts non-null, so the check below shows that a failed SndOpen clears it.
        HSOUND sound = reinterpret_cast<HSOUND>(1);
        QVERIFY(SndOpen(wide(path), &sound) < 0);
        QVERIFY(!sound);
        QVERIFY(SndPlaySync(wide(path), 0) < 0);
        QVERIFY(SndPlayAsync(nullptr, 0) < 0);
        QVERIFY(!QFile::exists(played));
    }

private:
    QString played;
    QString wav;
};

QTEST_GUILESS_MAIN(tst_ShellSound)
#include "tst_shellsound.moc"
