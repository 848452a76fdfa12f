/*
 * Exercises a reference-counted cache of images and sounds through one engine that the whole class
 * shares. Getting or adding a resource takes a reference and removing it gives one back, so the
 * tests balance the two and leave the cache clean for the next test. Keys travel as modifiable
 * strings, because a lookup may rewrite the caller's copy in lower case. Before each test the
 * application path is pointed at the fixtures and the message journal is emptied, which lets a
 * test count the boxes its own loads caused. The preload list and the sound switch belong to the
 * shared engine and outlive the test that changes them.
 */
#include "BoxJournalReader.h"
#include "RenderEngineTestAccess.h"

#include <Sound.h>
#include <WinGdi.h>

#include <QDir>
#include <QPixmap>
#include <QtTest>

#include <functional>
#include <type_traits>

class tst_Resources : public QObject
{
    Q_OBJECT

private:
    RenderEngine *engine = nullptr;
    // Points into the engine, so it is valid only between initTestCase and cleanupTestCase and is
    // never deleted here.
    ResourceManager *cache = nullptr;
    const QString appDir = QStringLiteral(KELVANE_APP_DIR);
    const QString fixturesApp = QStringLiteral(KELVANE_FIXTURES_DIR "/app");

    static void useAppPath(QString path) { RenderEngine::setAppPath(path); }

private slots:
    void initTestCase()
    {
        // The engine is built while the path names the real application directory; init switches
        // to the fixtures afterwards, before each test.
        useAppPath(appDir);
        engine = new RenderEngine();
        cache = &engine->resourceManager;
    }
    void cleanupTestCase() { delete engine; }
    void init()
    {
        useAppPath(fixturesApp);
        BoxJournalReader::clear();
    }

    void imagesShareOneEntryUnderTheLowerCasedKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("relative to the application") << QStringLiteral("Img/Pic.PNG");
        QTest::newRow("absolute") << QStringLiteral(KELVANE_FIXTURES_DIR "/app/IMG/pic.png");
    }
    void imagesShareOneEntryUnderTheLowerCasedKey()
    {
        QFETCH(QString, key);
        const QString lower = key.toLower();

        QString first = key;
        // GetImage writes the lower-cased key back into its argument, so the test passes a copy
        // and keeps the original spelling for the later checks.
        QPixmap *pixmap = cache->GetImage(first);
        QCOMPARE(first, lower);
        QVERIFY(pixmap && !pixmap->isNull());
        QCOMPARE(pixmap->size(), QSize(4, 3));

        QString second = lower;
        QCOMPARE(cache->GetImage(second), pixmap);
        // One reference for each of the two GetImage calls, although both returned the same
        // pixmap.
        QCOMPARE(cache->imageReferences(lower), 2);

        QString asGiven = key;
        // HasImage compares the key exactly as given and leaves it alone, so the mixed-case
        // spelling misses an entry that GetImage would have found.
        QVERIFY(!cache->HasImage(asGiven));
        QCOMPARE(asGiven, key);
        QVERIFY(cache->HasImage(second));

        // The first removal only lowers the count from 2 to 1 and the entry must survive it; the
        // second brings it to 0 and drops the entry.
        cache->RemoveImage(first);
        QVERIFY(cache->HasImage(second));
        cache->RemoveImage(second);
        QVERIFY(!cache->HasImage(second));
        QVERIFY(cache->imageKeys().isEmpty());
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void picturesAboveSixteenMillionPixelsAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("size");
        // 4001 x 4000 is 16,004,000 pixels, just over the limit, while 4000 x 4000 is exactly
        // 16,000,000 and still loads. The default QSize is empty and marks the row that must be
        // refused.
        QTest::newRow("4001 x 4000") << QStringLiteral("Img/Above16M.png") << QSize();
        QTest::newRow("4000 x 4000") << QStringLiteral("Img/Exactly16M.png") << QSize(4000, 4000);
    }
    void picturesAboveSixteenMillionPixelsAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QSize, size);

        QString k = key;
        QPixmap *pixmap = cache->GetImage(k);
        // A refused picture still yields a pixmap pointer, never nullptr: the pixmap is null and
        // reports 0 x 0, so callers can use it without a pointer check.
        QCOMPARE(pixmap->isNull(), size.isEmpty());
        QCOMPARE(pixmap->size(), size.isEmpty() ? QSize(0, 0) : size);
        const QList<JournalBox> boxes = BoxJournalReader::boxes();
        if (size.isEmpty()) {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].caption, QStringLiteral("Image Error"));
            QCOMPARE(boxes[0].text, QStringLiteral("Could not load ") + key.toLower());
        } else {
            QVERIFY(boxes.isEmpty());
        }
        // The refused picture occupies a cache entry too, so its reference has to be given back
        // like that of a loaded one.
        cache->RemoveImage(k);
        QVERIFY(cache->imageKeys().isEmpty());
    }

    void missingFileIsReportedOncePerLoad_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("caption");
        QTest::newRow("image") << true << QStringLiteral("Image Error");
        QTest::newRow("sound") << false << QStringLiteral("Sound Error");
    }
    void missingFileIsReportedOncePerLoad()
    {
        QFETCH(bool, image);
        QFETCH(QString, caption);
        const QString key = image ? QStringLiteral("Missing.PNG") : QStringLiteral("Sounds/Missing.WAV");
        // Returns the cached resource and whether it is a null one.
        std::function<std::pair<const void *, bool>()> get = [&] {
            // Each call starts again from the mixed-case key, since the cache may have rewritten
            // the copy used before.
            QString k = key;
            if (image) {
                QPixmap *p = cache->GetImage(k);
                return std::make_pair<const void *, bool>(p, p->isNull());
            }
            Sound *s = cache->GetSound(k);
            return std::make_pair<const void *, bool>(s, s->isNull());
        };
        std::function<void()> release = [&] {
            QString k = key;
            image ? cache->RemoveImage(k) : cache->RemoveSound(k);
        };

        const auto first = get();
        QVERIFY(first.second);
        QList<JournalBox> boxes = BoxJournalReader::boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QStringLiteral("information"));
        QCOMPARE(boxes[0].caption, caption);
        QCOMPARE(boxes[0].text, QStringLiteral("Could not load ") + key.toLower());

        // The null resource is cached under its key, so a second request returns the same pointer
        // without trying the file again or opening another box.
        QCOMPARE(get().first, first.first);
        QCOMPARE(BoxJournalReader::boxes().size(), 1);

        // Two gets need two releases. Only then is the null entry gone, so the next get loads from
        // disk again and reports a second box.
        release();
        release();
        QVERIFY(get().second);
        QCOMPARE(BoxJournalReader::boxes().size(), 2);
        release();
    }

    void addedImageIsOwnedOnlyForANewKey()
    {
        // Allocated on the heap because the cache takes ownership when the key is new. Adding
        // counts as the first reference, so the GetImage below makes it 2.
        auto *added = new QPixmap(2, 2);
        cache->AddImage(added, QStringLiteral("Added.PNG"));
        QString key = QStringLiteral("added.png");
        QCOMPARE(cache->GetImage(key), added);
        QCOMPARE(cache->imageReferences(key), 2);

        // This one lives on the stack: the key is already taken, so the cache must only raise the
        // count to 3 and must neither keep nor delete the pixmap it was handed.
        QPixmap other(5, 5);
        cache->AddImage(&other, QStringLiteral("ADDED.png"));
        QCOMPARE(cache->imageReferences(key), 3);
        QCOMPARE(cache->GetImage(key), added);

        // Two AddImage and two GetImage calls made four references, so it takes four removals to
        // free the entry.
        for (int i = 0; i < 4; ++i)
            cache->RemoveImage(key);
        QVERIFY(!cache->HasImage(key));
    }

    void bitmapBecomesAnOpaqueImage()
    {
        // Three pixels a row with padding, alpha 0 in the source.
        uint32_t pixels[2][4] = {{0x00112233, 0x00445566, 0x80778899, 0xdeadbeef},
                                 {0x00000000, 0x00ffffff, 0x00102030, 0xdeadbeef}};
        // Three pixels wide, two rows high and 16 bytes from one row to the next. A row holds four
        // 32-bit words, so the last word is padding that must not show up in the image.
        KplBitmap bitmap = {3, 2, 16, &pixels[0][0]};
        cache->AddImage(&bitmap, QStringLiteral("Bitmap"));

        QString key = QStringLiteral("bitmap");
        const QImage image = cache->GetImage(key)->toImage();
        QCOMPARE(image.size(), QSize(3, 2));
        QVERIFY(!image.hasAlphaChannel());
        // The stored words themselves are opaque, not only what pixel() reports.
        const auto row = [&image](int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y)); };
        QCOMPARE(row(0)[0], QRgb(0xff112233));
        // Whatever alpha the source carries is replaced by 0xff: 0x80778899 is stored as
        // 0xff778899, just as 0x00112233 becomes 0xff112233.
        QCOMPARE(row(0)[2], QRgb(0xff778899));
        QCOMPARE(row(1)[1], QRgb(0xffffffff));

        // A second bitmap on the same key only counts; the first image stays.
        uint32_t red = 0x00ff0000;
        // A single red pixel under the same key. Had it replaced the first image, pixel (0, 0)
        // would read 0xffff0000 below instead of 0xff112233.
        KplBitmap other = {1, 1, 4, &red};
        cache->AddImage(&other, QStringLiteral("BITMAP"));
        QCOMPARE(cache->imageReferences(key), 3);
        QCOMPARE(cache->GetImage(key)->toImage().pixel(0, 0), QRgb(0xff112233));

        // The balance is again two adds and two gets, the last get being the one inside the
        // comparison above.
        for (int i = 0; i < 4; ++i)
            cache->RemoveImage(key);
        QVERIFY(!cache->HasImage(key));
    }

    void soundsAreCountedUnderTheLowerCasedKey()
    {
        QString key = QStringLiteral("Sounds/Extra.WAV");
        Sound *sound = cache->GetSound(key);
        QCOMPARE(key, QStringLiteral("sounds/extra.wav"));
        QVERIFY(!sound->isNull());
        QCOMPARE(sound->path, QDir::toNativeSeparators(RenderEngine::getAppPath() + key));

        QString mixed = QStringLiteral("SOUNDS/extra.wav");
        // Unlike HasImage, HasSound lower-cases its argument in place, so the mixed spelling finds
        // the entry and equals the key afterwards.
        QVERIFY(cache->HasSound(mixed));
        QCOMPARE(mixed, key);
        QCOMPARE(cache->GetSound(mixed), sound);
        QCOMPARE(cache->soundReferences(key), 2);

        cache->RemoveSound(key);
        cache->RemoveSound(key);
        QVERIFY(!cache->HasSound(key));
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }

    void soundCannotBeCopied()
    {
        // A copy would close the shell's handle a second time.
        QVERIFY(!std::is_copy_constructible<Sound>::value);
        QVERIFY(!std::is_copy_assignable<Sound>::value);
    }

    void soundOfAMissingFileStaysSilent()
    {
        // Loading fails because there is no such file, which leaves a null sound without a handle.
        // Both ways of playing it, and its destruction at the end, have to cope with that state.
        Sound sound(fixturesApp + QStringLiteral("/sounds/none.wav"), true);
        QVERIFY(sound.isNull());
        QVERIFY(!sound.handle);
        sound.playAsync();
        // playAsync must return before it starts anything: no started flag and no handle made on
        // demand.
        QVERIFY(!sound.started);
        QVERIFY(!sound.handle);
        sound.play();
    }

    // Follows one list through on, off and on again. The list keeps the names while the switch
    // decides whether the cache holds a reference for them. The first check expects click alone,
    // so no earlier test may call cacheSound on the shared engine.
    void preloadListFollowsTheSoundSwitch()
    {
        const QString click = QStringLiteral("sounds/click.wav");
        const QString extra = (fixturesApp + QStringLiteral("/Sounds/Extra.WAV")).toLower();
        const QString chime = (fixturesApp + QStringLiteral("/Sounds/Chime.WAV")).toLower();
        const auto preloaded = [this] { return RenderEngineTestAccess::preloadedSounds(*engine); };
        QCOMPARE(preloaded(), QStringList{click});
        QCOMPARE(cache->soundReferences(click), 1);

        // While sounds are on, a listed sound is loaded at once, and only once.
        engine->cacheSound(QStringLiteral("Sounds/Extra.WAV"));
        // The relative and the absolute spelling resolve to the same lower-cased full path, so the
        // list gains one entry and the cache one reference.
        engine->cacheSound(fixturesApp + QStringLiteral("/SOUNDS/extra.wav"));
        QCOMPARE(preloaded(), (QStringList{click, extra}));
        QCOMPARE(cache->soundReferences(extra), 1);
        // Sounds are already on, so switching them on again must not take a second reference for
        // each listed sound.
        engine->setPlaySounds(true);
        QCOMPARE(cache->soundReferences(extra), 1);
        QCOMPARE(cache->soundReferences(click), 1);

        engine->setPlaySounds(false);
        QVERIFY(!engine->playSounds());
        // Switching off gives back the references but keeps the list, from which the sounds are
        // loaded again later.
        QCOMPARE(cache->soundReferences(click), 0);
        QCOMPARE(cache->soundReferences(extra), 0);
        QCOMPARE(preloaded(), (QStringList{click, extra}));

        // Recorded under the application directory, in lower case, not loaded.
        engine->cacheSound(QStringLiteral("Sounds/Chime.WAV"));
        QCOMPARE(preloaded(), (QStringList{click, extra, chime}));
        QString chimeKey = chime;
        QVERIFY(!cache->HasSound(chimeKey));

        // The path changes before the reload to show what each entry depends on. extra and chime
        // were recorded with full fixture paths and still load, while click is stored relative to
        // the application directory and is looked up under the new one.
        useAppPath(appDir);
        engine->setPlaySounds(true);
        QCOMPARE(cache->soundReferences(click), 1);
        QCOMPARE(cache->soundReferences(extra), 1);
        QCOMPARE(cache->soundReferences(chime), 1);
        QVERIFY(!cache->GetSound(chimeKey)->isNull());
        // Gives back the reference that GetSound took in the check above, leaving the one held for
        // the preload list.
        cache->RemoveSound(chimeKey);
        QVERIFY(BoxJournalReader::boxes().isEmpty());
    }
};

QTEST_MAIN(tst_Resources)
#include "tst_resources.moc"
