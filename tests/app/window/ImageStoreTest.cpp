/*
 * Tests a store of image entries whose bitmaps are decoded from the PDF on request and cached up
 * to a byte limit. addLocated records where an image is, addHeld adds a finished bitmap, and offer
 * hands over one for an entry already recorded. bitmap() returns the cached copy or decodes it
 * again, dropping the ones used longest ago when room is short. It gives null for an entry it
 * cannot supply.
 */
#include "app/window/ImageStore.h"

#include "extract/pdfDocument.h"

#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <QTest>

#include <string>

namespace
{

constexpr int side = 100; // 100 x 100 RGB: 30,000 bytes a bitmap

// Three pages with one gray-valued RGB image each, image k of value 10 * (k + 1).
std::unique_ptr<pdfDocument> threeImages(const TempDir &dir)
{
    PdfBuilder pdf;
    for (int k = 0; k < 3; ++k) {
        // The samples are stored uncompressed with all three colour bytes equal: 10, 20 and 30 for
        // the three images.
        const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 100 /Height 100 "
                                        "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                        std::string(side * side * 3, static_cast<char>(10 * (k + 1))));
        pdf.addPage("q 100 0 0 100 0 0 cm /Im0 Do Q",
                    "/XObject << /Im0 " + std::to_string(image) + " 0 R >>");
    }
    const std::string path = dir.file("three.pdf");
    pdf.writeTo(path);
    auto document = std::make_unique<pdfDocument>();
    // open() returns 0 on success; a null result lets the calling test fail at its own check.
    if (document->open(path.c_str()) != 0)
        return nullptr;
    return document;
}

std::shared_ptr<const Bitmap> held(int width)
{
    // One row at a byte a pixel, so a width of 30000 costs 30,000 bytes.
    BitmapInfoHeader header;
    header.width = width;
    header.height = 1;
    header.bitCount = 8;
    return Bitmap::create(header);
}

} // namespace

class ImageStoreTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void cacheStaysWithinItsLimitAndDecodesAgain()
    {
        // Declared before the store, so it is destroyed after the store and the document in it.
        TempDir dir;
        ImageStore store(70000); // room for two bitmaps
        auto document = threeImages(dir);
        QVERIFY(document != nullptr);
        store.setDocument(std::move(document));
        for (int k = 0; k < 3; ++k)
            QCOMPARE(store.addLocated(k, 0), k);
        const int heldEntry = store.addHeld(held(7));

        // Asking for each in turn keeps the two used last.
        for (int k : {2, 0, 1, 2}) {
            // The cache holds 2, then 2 and 0. Asking for 1 drops 2, and asking for 2 again drops
            // 0, since a third bitmap would make 90,000 bytes. Images 1 and 2 remain.
            const std::shared_ptr<const Bitmap> bitmap = store.bitmap(k);
            QVERIFY(bitmap != nullptr);
            QCOMPARE(bitmap->width(), side);
            QCOMPARE(int(bitmap->row(50)[30]), 10 * (k + 1));
            QVERIFY(store.cachedBytes() <= 70000);
        }
        QCOMPARE(store.cachedCount(), 2);
        const std::shared_ptr<const Bitmap> first = store.bitmap(1);
        QCOMPARE(store.bitmap(1), first); // a hit, not a new decoding

        QCOMPARE(store.bitmap(heldEntry)->width(), 7);
        // Entries 0 to 2 are located and the held one follows as 3, so 4 is just past the end.
        QVERIFY(store.bitmap(3 + 1) == nullptr);
        QVERIFY(store.bitmap(-1) == nullptr);
        store.clear();
        QCOMPARE(store.count(), 0);
        QCOMPARE(store.cachedBytes(), uint64_t(0));
    }

    void offeredBitmapsAreKeptOnlyWhileTheyFit()
    {
        ImageStore store(70000);
        for (int k = 0; k < 3; ++k)
            store.addLocated(k, 0);
        std::vector<std::shared_ptr<const Bitmap>> offered;
        for (int k = 0; k < 3; ++k) {
            offered.push_back(held(30000));
            // The first two take 60,000 bytes. The third would make 90,000 and is turned away,
            // whereas a bitmap decoded on request pushes older ones out.
            store.offer(k, offered.back());
        }
        QCOMPARE(store.cachedCount(), 2);
        QCOMPARE(store.bitmap(0), offered[0]);
        QCOMPARE(store.bitmap(1), offered[1]);
        QVERIFY(store.bitmap(2) == nullptr); // not kept, and no document to decode it from
    }

    void anImageLargerThanTheCacheIsStillShown()
    {
        TempDir dir;
        ImageStore store(1000);
        store.setDocument(threeImages(dir));
        store.addLocated(0, 0);
        // 30,000 bytes exceed the limit of 1,000, yet the bitmap is returned and stays cached as
        // the single one.
        QVERIFY(store.bitmap(0) != nullptr);
        QCOMPARE(store.cachedCount(), 1);
        // Adding an entry does not check the page; the failure shows when its bitmap is asked for.
        store.addLocated(7, 0); // no such page
        QVERIFY(store.bitmap(1) == nullptr);
    }
};

QTEST_APPLESS_MAIN(ImageStoreTest)
#include "ImageStoreTest.moc"
