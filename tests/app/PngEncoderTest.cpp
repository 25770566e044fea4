#include "app/writers/PngEncoder.h"

#include "filters/TaskHelpers.h"

#include "support/TempDir.h"
#include "support/TestHelpers.h"
#include "support/WriterFixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace
{

constexpr uint32_t width = 700;
constexpr uint32_t height = 300;

// RGB rows: noise (which libdeflate keeps in stored blocks), a smooth ramp,
// a ramp whose lower half turns to noise (so one piece holds blocks of both
// kinds), a drawing that repeats every three rows and along the width
// (which zlib's own coder packs best, its matches reaching into the piece
// before), or seven rows over and over, each of noise a little off the one
// above (filtered against the row above, their only matches are seven rows
// back: in pieces of seven rows, in the first row of the piece before).
std::vector<uint8_t> pixels(int kind)
{
    static const uint8_t glyph[] = {0, 0, 0, 255, 255, 0, 0, 255, 0, 255, 255, 255, 0};
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    std::mt19937 random(11);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * 3; ++x) {
            const bool noise = kind == 0 || (kind == 2 && y >= height / 2) || (kind == 4 && y == 0);
            uint8_t v = noise ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(x / 7 + y);
            if (kind == 3)
                v = glyph[(x / 7 + y % 3) % sizeof glyph];
            if (kind == 4 && y > 0)
                v = y < 7 ? static_cast<uint8_t>(rgb[size_t(y - 1) * width * 3 + x] + random() % 5 - 2)
                          : rgb[size_t(y - 7) * width * 3 + x];
            rgb[size_t(y) * width * 3 + x] = v;
        }
    return rgb;
}

// blueFirst: the rows are given blue first, as bitmaps hold them.
bool encode(const std::string &path, const std::vector<uint8_t> &rgb, const PngCompression &compression,
            TaskHelpers *helpers = nullptr, bool blueFirst = false)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    PngEncoder encoder(file, compression, helpers);
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    bool ok = encoder.begin(layout);
    std::vector<uint8_t> bgr(size_t(width) * 3);
    for (uint32_t y = 0; ok && y < height; ++y) {
        const uint8_t *row = rgb.data() + size_t(y) * width * 3;
        if (!blueFirst) {
            ok = encoder.writeRow(row);
            continue;
        }
        for (size_t x = 0; x < width; ++x) {
            bgr[3 * x] = row[3 * x + 2];
            bgr[3 * x + 1] = row[3 * x + 1];
            bgr[3 * x + 2] = row[3 * x];
        }
        ok = encoder.writeBgrRow(bgr.data());
    }
    ok = ok && encoder.finish();
    return std::fclose(file) == 0 && ok;
}

std::vector<uint8_t> decodeRgb(const std::vector<uint8_t> &file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok ? rgb : std::vector<uint8_t>();
}

// The IDAT chunks hold exactly one zlib stream, whole and with nothing after it.
bool oneZlibStream(const std::vector<uint8_t> &file)
{
    std::vector<uint8_t> data;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) |
                                (uint32_t(file[at + 2]) << 8) | file[at + 3];
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            data.insert(data.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
        at += 12 + length;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<uint8_t> out(1 << 16);
    z.next_in = data.data();
    z.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END && z.avail_in == 0;
}

// A large image is compressed in pieces that libdeflate ends as streams of
// their own; joined, they must read back as the one stream of the whole
// image, whatever blocks each piece holds and wherever it is cut.
TEST(PngEncoderTest, PiecesJoinIntoOneStream)
{
    const uint64_t rowSize = width * 3 + 1;
    const uint64_t pieceSizes[] = {1, rowSize * 7, 200000, 1 << 20};
    TempDir dir;
    for (int kind = 0; kind < 3; ++kind) {
        const std::vector<uint8_t> rgb = pixels(kind);
        PngCompression whole;
        ASSERT_TRUE(encode(dir.file("whole.png"), rgb, whole));
        const std::vector<uint8_t> wholeFile = readBytes(dir.file("whole.png"));
        EXPECT_EQ(decodeRgb(wholeFile), rgb) << "kind " << kind;
        for (uint64_t piece : pieceSizes) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", pieces of " + std::to_string(piece));
            PngCompression pieces;
            pieces.wholeImageLimit = 0;
            pieces.pieceBytes = piece;
            ASSERT_TRUE(encode(dir.file("pieces.png"), rgb, pieces));
            const std::vector<uint8_t> file = readBytes(dir.file("pieces.png"));
            EXPECT_EQ(decodeRgb(file), rgb);
            EXPECT_TRUE(oneZlibStream(file));
            // Each join costs a few bytes, and a piece's fresh start a little.
            if (piece >= 200000) {
                EXPECT_LT(file.size(), wholeFile.size() + wholeFile.size() / 50 + 1000);
            }
        }
    }
}

// Helper threads that are idle for every other task offered and otherwise
// take only the tasks handed over as urgent, so that an image's pieces are
// filtered now by the encoder, now by the helpers.
class SometimesIdle : public TaskHelpers
{
  public:
    SometimesIdle() : threads_(TestHelpers::Mode::threads, 4) {}
    bool offer(std::shared_ptr<HelperTask> task) override
    {
        return (idle_ = !idle_) && threads_.offer(std::move(task));
    }
    bool offerUrgent(std::shared_ptr<HelperTask> task) override
    {
        return threads_.offerUrgent(std::move(task));
    }
    int capacity() const override { return threads_.capacity(); }

  private:
    TestHelpers threads_;
    bool idle_ = false;
};

// Pieces filtered and compressed by helpers, or by the encoder when no
// helper comes or none is idle, make the bytes the encoder makes alone: each piece's first
// row filtered against the last row of the piece before, the checksum joined
// from the pieces', and zlib's matches reaching into the end of the piece
// before (pieces of 7 rows are small and tried with every coder, as is the
// last piece of 6 rows after pieces of 98; the drawing is sampled for zlib's
// own coder).
TEST(PngEncoderTest, HelpersMakeTheSameBytes)
{
    using Mode = TestHelpers::Mode;
    const uint64_t rowSize = width * 3 + 1;
    TempDir dir;
    for (int kind = 0; kind < 5; ++kind) {
        const std::vector<uint8_t> rgb = pixels(kind);
        for (uint64_t piece : {rowSize * 7, uint64_t(200000), rowSize * 98, uint64_t(1) << 22}) {
            PngCompression pieces;
            pieces.wholeImageLimit = 0;
            pieces.pieceBytes = piece;
            ASSERT_TRUE(encode(dir.file("alone.png"), rgb, pieces));
            const std::vector<uint8_t> alone = readBytes(dir.file("alone.png"));
            EXPECT_EQ(decodeRgb(alone), rgb);
            for (Mode mode : {Mode::threads, Mode::never, Mode::refuse})
                for (int capacity : {1, 2, 4}) {
                    SCOPED_TRACE("kind " + std::to_string(kind) + ", pieces of " + std::to_string(piece) +
                                 ", mode " + std::to_string(static_cast<int>(mode)) + ", capacity " +
                                 std::to_string(capacity));
                    TestHelpers helpers(mode, capacity);
                    ASSERT_TRUE(encode(dir.file("helped.png"), rgb, pieces, &helpers));
                    EXPECT_EQ(readBytes(dir.file("helped.png")), alone);
                }
            SometimesIdle sometimes;
            ASSERT_TRUE(encode(dir.file("helped.png"), rgb, pieces, &sometimes));
            EXPECT_EQ(readBytes(dir.file("helped.png")), alone)
                << "kind " << kind << ", pieces of " << piece << ", helpers sometimes idle";
            // Rows given blue first, filtered here, by helpers, or either.
            TestHelpers helpers(Mode::threads, 4);
            SometimesIdle sometimesAgain;
            for (TaskHelpers *help :
                 {static_cast<TaskHelpers *>(nullptr), static_cast<TaskHelpers *>(&helpers),
                  static_cast<TaskHelpers *>(&sometimesAgain)}) {
                ASSERT_TRUE(encode(dir.file("bgr.png"), rgb, pieces, help, true));
                EXPECT_EQ(readBytes(dir.file("bgr.png")), alone)
                    << "kind " << kind << ", pieces of " << piece << ", blue first";
            }
        }
    }
}

// A write that fails, whether the encoder makes it or a helper does, stops
// the rows from being taken, and the encoder ends without waiting for ever.
TEST(PngEncoderTest, AFailedWriteStopsTheRows)
{
    using Mode = TestHelpers::Mode;
    const std::vector<uint8_t> rgb = pixels(0);
    PngCompression pieces;
    pieces.wholeImageLimit = 0;
    pieces.pieceBytes = (width * 3 + 1) * 7;
    TestHelpers threads(Mode::threads, 4), never(Mode::never, 4), refuse(Mode::refuse, 4);
    for (TaskHelpers *helpers : {static_cast<TaskHelpers *>(nullptr), static_cast<TaskHelpers *>(&threads),
                                 static_cast<TaskHelpers *>(&never), static_cast<TaskHelpers *>(&refuse)}) {
        std::FILE *file = std::fopen("/dev/full", "wb");
        ASSERT_NE(file, nullptr);
        {
            PngEncoder encoder(file, pieces, helpers);
            PngLayout layout;
            layout.width = width;
            layout.height = height;
            ASSERT_TRUE(encoder.begin(layout));
            uint32_t taken = 0;
            while (taken < height && encoder.writeRow(rgb.data() + size_t(taken) * width * 3))
                ++taken;
            EXPECT_LT(taken, height);
            EXPECT_FALSE(encoder.finish());
        }
        std::fclose(file);
    }
}

// Rows blue first are for 8-bit RGB images only.
TEST(PngEncoderTest, BlueFirstRowsNeedEightBitRgb)
{
    TempDir dir;
    std::FILE *file = std::fopen(dir.file("gray.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
        PngEncoder encoder(file);
        PngLayout layout;
        layout.width = 4;
        layout.height = 1;
        layout.colourType = 0;
        EXPECT_TRUE(encoder.begin(layout));
        const uint8_t row[12] = {};
        EXPECT_FALSE(encoder.writeBgrRow(row));
        EXPECT_FALSE(encoder.finish());
    }
    std::fclose(file);
}

} // namespace
