/*
 * Writes a PNG file row by row: begin checks the layout and writes the leading chunks, writeRow
 * filters and passes on each row, and finish completes the image data and ends the file. begin
 * also fixes one of two paths. Rows are either deflated by zlib as they come and sent out in IDAT
 * chunks, or gathered in whole_ and compressed in one piece at the end, where samples or full
 * trials choose between libdeflate and zlib. An error recorded in failed_ makes later calls fail
 * too.
 */
#include "app/writers/PngEncoder.h"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

namespace
{

// The largest IDAT chunk on either path, 256 KiB of compressed data.
constexpr size_t idatSize = size_t(1) << 18;
// Images of up to this many filtered bytes are compressed by both engines.
constexpr size_t sampleBytes = size_t(1) << 16;
constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG integers have their most significant byte first; shifting gives that order on any machine.
void putU32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The 0 for an unknown type must be tested along with validDepth, which would by itself accept
// type 5 at 8 bits.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool validDepth(int colourType, int depth)
{
    // Gray and palette rows may have sub-byte samples.
    if (colourType == 0 || colourType == 3)
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    return depth == 8;
}

} // namespace

// zlib's internal state points back to its z_stream, so the structure stays at one heap address.
// open is set only after deflateInit2 succeeds, which keeps deflateEnd away from a stream that was
// never set up.
struct PngEncoder::Stream {
    z_stream z{};
    bool open = false;
    std::vector<uint8_t> buffer;
    ~Stream()
    {
        if (open)
            deflateEnd(&z);
    }
};

PngEncoder::PngEncoder(std::FILE *file, const PngCompression &compression)
    : out_(file), compression_(compression)
{
}

// Defined here because unique_ptr needs the complete Stream to delete it.
PngEncoder::~PngEncoder() = default;

// The length counts the data alone, while the checksum covers type and data, hence the start at
// head + 4. An empty chunk may pass null data. Write errors are not returned here; callers learn
// of them from out_.
void PngEncoder::chunk(const char type[4], const uint8_t *data, size_t size)
{
    uint8_t head[8];
    putU32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    out_.bytes(head, 8);
    if (size > 0)
        out_.bytes(data, size);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (size > 0)
        crc = libdeflate_crc32(crc, data, size);
    uint8_t tail[4];
    putU32(tail, crc);
    out_.bytes(tail, 4);
}

bool PngEncoder::begin(const PngLayout &layout)
{
    if (begun_)
        return false;
    // Set before the checks, so an encoder that refused a layout cannot be started again.
    begun_ = true;
    const int channels = channelsOf(layout.colourType);
    if (channels == 0 || !validDepth(layout.colourType, layout.bitDepth) || layout.width == 0 ||
        layout.height == 0 || layout.width > 0x7fffffffu || layout.height > 0x7fffffffu) {
        failed_ = true;
        return false;
    }
    if (layout.colourType == 3 &&
        (layout.palette.empty() || layout.palette.size() > (size_t(1) << layout.bitDepth))) {
        failed_ = true;
        return false;
    }
    // Rows are rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes.
    const uint64_t bits = uint64_t(layout.width) * uint64_t(channels) * uint64_t(layout.bitDepth);
    const uint64_t rowBytes = (bits + 7) / 8;
    // A row and its filtered copies are held at once; keep that sane.
    if (rowBytes > (uint64_t(1) << 30)) {
        failed_ = true;
        return false;
    }
    rowBytes_ = static_cast<size_t>(rowBytes);
    // The distance in bytes to the matching byte of the pixel on the left: 3 for 8-bit RGB. Depths
    // below 8 would give 0 with one channel, so 1 is the least.
    bytesPerPixel_ = std::max<size_t>(1, static_cast<size_t>(channels * layout.bitDepth / 8));
    height_ = layout.height;
    // Filtering only pays on whole-byte samples of continuous tone.
    filter_ = layout.colourType == 3 || layout.bitDepth < 8 ? PngFilterChoice::None : compression_.filter;
    previous_.assign(rowBytes_, 0);
    // The extra byte in front of each row holds its filter type.
    filtered_.assign(rowBytes_ + 1, 0);
    if (filter_ == PngFilterChoice::Adaptive)
        scratch_.assign(rowBytes_ + 1, 0);

    const uint64_t filteredTotal = (rowBytes + 1) * uint64_t(layout.height);
    // The zlib engine always streams. Otherwise wholeImageLimit bounds how much whole_ can come to
    // hold.
    streaming_ =
        compression_.engine == PngCompression::Engine::Zlib || filteredTotal > compression_.wholeImageLimit;
    if (streaming_) {
        stream_ = std::make_unique<Stream>();
        const int level = compression_.engine == PngCompression::Engine::Zlib ? compression_.level
                                                                              : compression_.streamLevel;
        // Window bits of plain 15 ask for a zlib wrapper around the deflate data, as IDAT
        // requires. strategy reads filter_, which is already settled here.
        if (deflateInit2(&stream_->z, std::clamp(level, 0, 9), Z_DEFLATED, 15, 8, strategy()) != Z_OK) {
            failed_ = true;
            return false;
        }
        stream_->open = true;
        stream_->buffer.resize(idatSize);
        // zlib writes straight into buffer, so it must not be resized while the stream is open.
        stream_->z.next_out = stream_->buffer.data();
        stream_->z.avail_out = static_cast<uInt>(stream_->buffer.size());
    } else {
        whole_.reserve(static_cast<size_t>(filteredTotal));
    }

    // PNG fixes the order from here on: signature, IHDR, iCCP before PLTE, and all of these and
    // pHYs before the first IDAT.
    out_.bytes(signature, sizeof signature);
    uint8_t ihdr[13];
    putU32(ihdr, layout.width);
    putU32(ihdr + 4, layout.height);
    ihdr[8] = static_cast<uint8_t>(layout.bitDepth);
    ihdr[9] = static_cast<uint8_t>(layout.colourType);
    ihdr[10] = 0; // deflate
    ihdr[11] = 0; // adaptive filtering
    ihdr[12] = 0; // not interlaced
    chunk("IHDR", ihdr, sizeof ihdr);
    if (!layout.iccProfile.empty()) {
        // The profile name, a zero, the compression method, then the
        // zlib-compressed profile.
        static const char name[] = "ICC profile";
        uLongf packedSize = compressBound(static_cast<uLong>(layout.iccProfile.size()));
        // sizeof name includes the terminating zero, which serves as the separator; the byte after
        // it is the compression method.
        std::vector<uint8_t> data(sizeof name + 1 + packedSize);
        std::memcpy(data.data(), name, sizeof name);
        data[sizeof name] = 0;
        if (compress2(data.data() + sizeof name + 1, &packedSize, layout.iccProfile.data(),
                      static_cast<uLong>(layout.iccProfile.size()), 9) != Z_OK) {
            failed_ = true;
            return false;
        }
        // compress2 has replaced the bound in packedSize with the real length, so the unused tail
        // is cut off.
        data.resize(sizeof name + 1 + packedSize);
        chunk("iCCP", data.data(), data.size());
    }
    if (layout.colourType == 3) {
        std::vector<uint8_t> plte;
        for (const RgbQuad &c : layout.palette) {
            plte.push_back(c.red);
            plte.push_back(c.green);
            plte.push_back(c.blue);
        }
        chunk("PLTE", plte.data(), plte.size());
    }
    if (layout.xPelsPerMeter > 0 && layout.yPelsPerMeter > 0) {
        uint8_t phys[9];
        putU32(phys, static_cast<uint32_t>(layout.xPelsPerMeter));
        putU32(phys + 4, static_cast<uint32_t>(layout.yPelsPerMeter));
        phys[8] = 1; // metres
        chunk("pHYs", phys, sizeof phys);
    }
    if (!out_.ok())
        failed_ = true;
    return !failed_;
}

// Runs deflate until the pending input is taken or, with last, until the stream has ended, sending
// buffer out as an IDAT chunk when it is full. Without last, a partly filled buffer waits for the
// next row, so chunk borders have nothing to do with rows.
bool PngEncoder::drainStream(bool last)
{
    Stream &s = *stream_;
    for (;;) {
        const int result = deflate(&s.z, last ? Z_FINISH : Z_NO_FLUSH);
        // Other codes are no reason to stop: Z_BUF_ERROR only says that a call could make no
        // progress, as can happen when the input ran out just as the buffer filled.
        if (result == Z_STREAM_ERROR)
            return false;
        const bool full = s.z.avail_out == 0;
        if (full || (last && result == Z_STREAM_END)) {
            const size_t produced = s.buffer.size() - s.z.avail_out;
            if (produced > 0)
                chunk("IDAT", s.buffer.data(), produced);
            s.z.next_out = s.buffer.data();
            s.z.avail_out = static_cast<uInt>(s.buffer.size());
        }
        // A full buffer may mean that zlib holds more output, so the loop goes round again even
        // with no input left.
        if (last ? result == Z_STREAM_END : (s.z.avail_in == 0 && !full))
            return out_.ok();
    }
}

bool PngEncoder::compressRow(const uint8_t *filtered, size_t size)
{
    if (!streaming_) {
        whole_.insert(whole_.end(), filtered, filtered + size);
        return true;
    }
    // Rows are at most 1 GiB, within zlib's unsigned count.
    stream_->z.next_in = const_cast<Bytef *>(filtered);
    stream_->z.avail_in = static_cast<uInt>(size);
    // Returns true only once the whole row is consumed, so writeRow may reuse filtered_ for the
    // next one.
    return drainStream(false);
}

bool PngEncoder::writeRow(const uint8_t *row)
{
    // A row too many, or one before begin, marks the encoder as failed, and finish then refuses to
    // complete the file.
    if (!begun_ || failed_ || rowsDone_ >= height_) {
        failed_ = true;
        return false;
    }
    filterPngRow(filter_, row, rowsDone_ == 0 ? nullptr : previous_.data(), rowBytes_, bytesPerPixel_,
                 filtered_.data(), scratch_.empty() ? nullptr : scratch_.data());
    // The filters predict from the unfiltered row above, so the raw row is kept, and only after
    // filterPngRow has used the old one. Without filtering the copy is spared.
    if (filter_ != PngFilterChoice::None)
        std::memcpy(previous_.data(), row, rowBytes_);
    ++rowsDone_;
    if (!compressRow(filtered_.data(), filtered_.size()))
        failed_ = true;
    return !failed_;
}

int PngEncoder::strategy() const
{
    // Filtered rows are mostly small differences; short matches in them
    // rarely pay.
    return filter_ == PngFilterChoice::None ? Z_DEFAULT_STRATEGY : Z_FILTERED;
}

namespace
{

// data compressed by libdeflate at level into a zlib stream; empty on failure.
std::vector<uint8_t> libdeflateStream(const uint8_t *data, size_t size, int level)
{
    std::vector<uint8_t> out;
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(std::clamp(level, 1, 12));
    if (compressor == nullptr)
        return out;
    out.resize(libdeflate_zlib_compress_bound(compressor, size));
    const size_t packed = libdeflate_zlib_compress(compressor, data, size, out.data(), out.size());
    libdeflate_free_compressor(compressor);
    // libdeflate reports failure as 0 bytes, which leaves the vector empty.
    out.resize(packed);
    return out;
}

// data compressed by zlib at level with strategy; empty on failure. size is
// at most the whole-image limit, within zlib's counts.
std::vector<uint8_t> zlibStream(const uint8_t *data, size_t size, int level, int strategy)
{
    std::vector<uint8_t> out;
    z_stream z{};
    if (deflateInit2(&z, std::clamp(level, 1, 9), Z_DEFLATED, 15, 8, strategy) != Z_OK)
        return out;
    out.resize(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    // deflateBound leaves room to end the stream in one call; any result but Z_STREAM_END becomes
    // an empty vector.
    out.resize(result == Z_STREAM_END ? out.size() - z.avail_out : 0);
    deflateEnd(&z);
    return out;
}

} // namespace

// Needs all rows in whole_ and empties it, so it can run only once, from finish.
bool PngEncoder::compressWhole(std::vector<uint8_t> &packed)
{
    const size_t size = whole_.size();
    // libdeflate is several times faster than zlib at the same level, and
    // mostly as small; on some regular data (gray or few colours in four
    // bytes a pixel) zlib's longer match search wins by more than a few per
    // cent. A sample of rows from the middle, compressed by both, tells
    // which kind of data this is; small images are simply compressed both ways.
    const int zlibStrategy = strategy();
    const double noisy = compression_.noisyShare;
    // An eighth of the data but at least 64 KiB: 8 MiB are judged by 1 MiB, 256 KiB by 64 KiB.
    // Only images of up to 64 KiB therefore take the first branch.
    const size_t sample = std::max<size_t>(size / 8, sampleBytes);
    if (sample >= size) {
        packed = libdeflateStream(whole_.data(), size, compression_.level);
        std::vector<uint8_t> other =
            zlibStream(whole_.data(), size, compression_.sampleZlibLevel, zlibStrategy);
        if (!other.empty() && (packed.empty() || other.size() < packed.size()))
            packed.swap(other);
        // When even the better result stays above noisyShare of the input, a third try at
        // noisyLevel is made and kept only if smaller.
        if (static_cast<double>(packed.size()) > noisy * static_cast<double>(size)) {
            other = zlibStream(whole_.data(), size, compression_.noisyLevel, zlibStrategy);
            if (!other.empty() && other.size() < packed.size())
                packed.swap(other);
        }
    } else {
        const size_t rowSize = rowBytes_ + 1;
        // Rounded up to whole rows, so the sample starts at a filter byte. For 1000 rows of 3001
        // bytes, sample is 375125, rows is 125 and first is 437. As sample is below size, rows
        // cannot exceed height_.
        const size_t rows = (sample + rowSize - 1) / rowSize;
        const size_t first = (height_ - rows) / 2;
        const uint8_t *start = whole_.data() + first * rowSize;
        const size_t sampleSize = rows * rowSize;
        const std::vector<uint8_t> fast = libdeflateStream(start, sampleSize, compression_.level);
        if (static_cast<double>(fast.size()) > noisy * static_cast<double>(sampleSize)) {
            // Noise: zlib's strategy for filtered data at a low level often
            // does better; both are tried.
            packed = libdeflateStream(whole_.data(), size, compression_.level);
            std::vector<uint8_t> other =
                zlibStream(whole_.data(), size, compression_.noisyLevel, zlibStrategy);
            if (!other.empty() && (packed.empty() || other.size() < packed.size()))
                packed.swap(other);
        } else {
            const std::vector<uint8_t> slow =
                zlibStream(start, sampleSize, compression_.sampleZlibLevel, zlibStrategy);
            // zlib must beat libdeflate by the factor zlibGain: at 0.95, say, a fast result of
            // 100000 bytes needs a slow one below 95000. The winner then compresses the whole
            // image.
            const bool useZlib =
                !slow.empty() &&
                static_cast<double>(slow.size()) < compression_.zlibGain * static_cast<double>(fast.size());
            packed = useZlib ? zlibStream(whole_.data(), size, compression_.sampleZlibLevel, zlibStrategy)
                             : libdeflateStream(whole_.data(), size, compression_.level);
        }
    }
    // Swapping with an empty vector releases the memory, which clear would not do.
    std::vector<uint8_t>().swap(whole_);
    return !packed.empty();
}

bool PngEncoder::finish()
{
    if (!begun_ || failed_ || rowsDone_ != height_)
        return false;
    if (streaming_) {
        // Z_FINISH brings out what earlier rows left in zlib and in buffer.
        if (!drainStream(true))
            return false;
    } else {
        std::vector<uint8_t> packed;
        if (!compressWhole(packed))
            return false;
        // Readers join the IDAT chunks into one stream, so cuts may fall anywhere: 600000 bytes
        // become chunks of 262144, 262144 and 75712.
        for (size_t at = 0; at < packed.size(); at += idatSize)
            chunk("IDAT", packed.data() + at, std::min(idatSize, packed.size() - at));
    }
    chunk("IEND", nullptr, 0);
    return out_.flush();
}
