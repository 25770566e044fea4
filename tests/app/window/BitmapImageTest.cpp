/*
 * Builds tiny bitmaps by hand, converts them with bitmapToImage() and compares single pixels for
 * each depth, for the opacity plane and for malformed input. The thumbnail preview is checked on
 * the same bitmap as the opacity plane, since it must flatten the transparency that the converted
 * image keeps.
 */
#include "app/window/BitmapImage.h"

#include "app/window/Thumbnail.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

// The colour count goes into both the header and the create() call. Without colours both are 0,
// which is what the direct depths pass.
std::unique_ptr<Bitmap> makeBitmap(int width, int height, int bits, std::vector<RgbQuad> colours = {})
{
    BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = static_cast<uint16_t>(bits);
    header.clrUsed = static_cast<uint32_t>(colours.size());
    return Bitmap::create(header, colours.data(), static_cast<int>(colours.size()));
}

} // namespace

class BitmapImageTest : public QObject
{
    Q_OBJECT

  private Q_SLOTS:
    void rowsComeTopRowFirst()
    {
        // 24 bits, blue-green-red; the stored bottom row is the image's last row.
        auto bitmap = makeBitmap(2, 2, 24);
        uint8_t *top = bitmap->row(0);
        top[0] = 255; // blue
        // The second pixel starts at byte 3 and red is its third byte, hence index 5.
        top[5] = 255; // red of the second pixel
        uint8_t *bottom = bitmap->row(1);
        bottom[1] = 255; // green
        const QImage image = bitmapToImage(*bitmap);
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(1, 0), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(0, 1), qRgb(0, 255, 0));
        // This pixel was never written, so it also shows that a new bitmap starts out black.
        QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 0));
    }

    void opacityPlaneGivesAlphaAndTheThumbnailACheckerboard()
    {
        // Stored bottom row first, like the pixels: the top row is transparent.
        auto bitmap = makeBitmap(16, 2, 24);
        std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), uint8_t(255));
        // One byte a pixel: 16 × 2 = 32. Bytes 0-15 belong to the bottom row and 16-31 to the top
        // row, which is cleared next.
        bitmap->alpha.assign(32, 255);
        std::fill(bitmap->alpha.begin() + 16, bitmap->alpha.end(), uint8_t(0));
        const QImage image = bitmapToImage(*bitmap);
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(3, 0)), 0);
        QCOMPARE(image.pixel(3, 1), qRgba(255, 255, 255, 255));

        // Over the checkerboard: two greys where transparent, white where opaque.
        const QImage preview = ThumbnailPicture::previewOf(*bitmap);
        QVERIFY(!preview.hasAlphaChannel());
        QCOMPARE(preview.pixel(3, 1), qRgb(255, 255, 255));
        // Columns 3 and 11 fall in squares of different shades.
        QCOMPARE(preview.pixel(3, 0), qRgb(0xCC, 0xCC, 0xCC));
        QCOMPARE(preview.pixel(11, 0), qRgb(0x99, 0x99, 0x99));

        bitmap->alpha.resize(31); // not one byte a pixel: drawn opaque
        QVERIFY(!bitmapToImage(*bitmap).hasAlphaChannel());
    }

    void directDepthsKeepTheirColours()
    {
        auto bits32 = makeBitmap(1, 1, 32);
        bits32->row(0)[0] = 10;
        bits32->row(0)[1] = 20;
        bits32->row(0)[2] = 30;
        QCOMPARE(bitmapToImage(*bits32).pixel(0, 0), qRgb(30, 20, 10));

        // 5-5-5: red in bits 10-14, green 5-9, blue 0-4.
        auto bits16 = makeBitmap(1, 1, 16);
        // 31 << 10 is 0x7C00, stored low byte first as 00 7C. The full five-bit value 31 must
        // widen to 255, not stop at 248.
        const uint16_t red = 31u << 10;
        bits16->row(0)[0] = static_cast<uint8_t>(red & 0xFF);
        bits16->row(0)[1] = static_cast<uint8_t>(red >> 8);
        QCOMPARE(qRed(bitmapToImage(*bits16).pixel(0, 0)), 255);
        QCOMPARE(qBlue(bitmapToImage(*bits16).pixel(0, 0)), 0);
    }

    void indexedDepthsReadTheirPixels()
    {
        // Entries are blue, green, red, reserved, so the third one is red, not blue.
        const std::vector<RgbQuad> colours = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}};
        // 1 bit, most significant bit first.
        auto mono = makeBitmap(9, 1, 1, colours);
        // 0x81 is 1000 0001, which sets pixels 0 and 7. Pixel 8 is the top bit of the next byte,
        // so the ninth column checks the step across the byte boundary.
        mono->row(0)[0] = 0x81;
        mono->row(0)[1] = 0x80;
        const QImage monoImage = bitmapToImage(*mono);
        QCOMPARE(monoImage.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(monoImage.pixel(1, 0), qRgb(0, 0, 0));
        QCOMPARE(monoImage.pixel(7, 0), qRgb(255, 255, 255));
        QCOMPARE(monoImage.pixel(8, 0), qRgb(255, 255, 255));

        // 4 bits, odd width: the high nibble comes first.
        auto nibbles = makeBitmap(3, 1, 4, colours);
        // 0x21 gives pixel 0 index 2 (red) and pixel 1 index 1 (white). Pixel 2 is the high nibble
        // of the second byte, index 0 (black); the low nibble there is unused.
        nibbles->row(0)[0] = 0x21;
        nibbles->row(0)[1] = 0x00;
        const QImage nibbleImage = bitmapToImage(*nibbles);
        QCOMPARE(nibbleImage.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(nibbleImage.pixel(1, 0), qRgb(255, 255, 255));
        QCOMPARE(nibbleImage.pixel(2, 0), qRgb(0, 0, 0));

        // An index past the end of a short table shows black.
        auto bytes = makeBitmap(2, 1, 8, colours);
        bytes->row(0)[0] = 2;
        // The table has three entries, so 200 must not be used to read beyond it.
        bytes->row(0)[1] = 200;
        const QImage byteImage = bitmapToImage(*bytes);
        QCOMPARE(byteImage.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(byteImage.pixel(1, 0), qRgb(0, 0, 0));
    }

    void malformedBitmapsGiveNoImage()
    {
        auto shortPixels = makeBitmap(4, 4, 24);
        // Four rows of 4 × 3 = 12 bytes need 48, so 10 bytes do not even cover one row.
        shortPixels->pixels.resize(10);
        QVERIFY(bitmapToImage(*shortPixels).isNull());

        auto badDepth = makeBitmap(4, 4, 8);
        // Changed only after create(), so the pixel buffer still has its 8-bit size and the depth
        // alone is at fault.
        badDepth->header.bitCount = 12;
        QVERIFY(bitmapToImage(*badDepth).isNull());

        auto flat = makeBitmap(4, 4, 8);
        // A height of 0 must give a null image even though pixel data is present.
        flat->header.height = 0;
        QVERIFY(bitmapToImage(*flat).isNull());
    }
};

QTEST_MAIN(BitmapImageTest)
#include "BitmapImageTest.moc"
