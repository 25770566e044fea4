#include "app/writers/PngEncoder.h"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

namespace
{

constexpr size_t idatSize = size_t(1) << 18;
constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Room for the zlib header before a piece and the checksum after it.
constexpr size_t zlibHeaderBytes = 2;
constexpr size_t zlibTrailerBytes = 4;
// An empty non-final stored block after a piece that ends on a byte boundary:
// its three header bits and padding, then LEN 0 and NLEN 0xffff.
constexpr size_t joinBytes = 5;

void putU32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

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

struct FreeCompressor {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// A compressor holds several hundred kilobytes of match-finder tables; each
// thread keeps one per level for all the images it writes instead of
// allocating them anew for every image.
libdeflate_compressor *compressorFor(int level)
{
    thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressors[13];
    std::unique_ptr<libdeflate_compressor, FreeCompressor> &slot = compressors[level];
    if (!slot)
        slot.reset(libdeflate_alloc_compressor(level));
    return slot.get();
}

// The zlib header libdeflate writes for level: deflate with a 32 KiB window
// and the level's class, with the check bits that make it a multiple of 31.
void zlibHeader(int level, uint8_t *out)
{
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned header = (0x78u << 8) | (levelClass << 6);
    const unsigned checked = header + 31 - header % 31;
    out[0] = static_cast<uint8_t>(checked >> 8);
    out[1] = static_cast<uint8_t>(checked);
}

// Where the last block of the raw deflate data starts and where its
// end-of-block code ends, in bits from the start; plain is the number of
// bytes the data must inflate to. Found by inflating the data block by block;
// false when it does not inflate to exactly plain bytes.
bool findLastBlock(const uint8_t *data, size_t size, size_t plain, uint64_t &lastHeader, uint64_t &end)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    uint8_t scratch[1 << 15];
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    lastHeader = 0;
    bool found = false;
    for (;;) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        const int result = inflate(&z, Z_BLOCK);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        // On a block boundary (bit 7) the low three bits count the bits of
        // the last byte read that belong to the next block.
        if ((z.data_type & 128) != 0) {
            const uint64_t at = uint64_t(z.total_in) * 8 - static_cast<unsigned>(z.data_type & 7);
            if ((z.data_type & 64) == 0) {
                lastHeader = at;
            } else {
                end = at;
                found = true;
                break;
            }
        }
        if (result == Z_STREAM_END || (z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    const bool whole = found && z.total_out == plain;
    inflateEnd(&z);
    return whole;
}

} // namespace

PngEncoder::PngEncoder(std::FILE *file, const PngCompression &compression)
    : out_(file), compression_(compression)
{
    compression_.level = std::clamp(compression_.level, 1, 12);
}

PngEncoder::~PngEncoder() = default;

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
    const uint64_t bits = uint64_t(layout.width) * uint64_t(channels) * uint64_t(layout.bitDepth);
    const uint64_t rowBytes = (bits + 7) / 8;
    // A row and its filtered copies are held at once; keep that sane.
    if (rowBytes > (uint64_t(1) << 30)) {
        failed_ = true;
        return false;
    }
    rowBytes_ = static_cast<size_t>(rowBytes);
    bytesPerPixel_ = std::max<size_t>(1, static_cast<size_t>(channels * layout.bitDepth / 8));
    height_ = layout.height;
    // Filtering only pays on whole-byte samples of continuous tone.
    filter_ = layout.colourType == 3 || layout.bitDepth < 8 ? PngFilterChoice::None : compression_.filter;
    if (filter_ != PngFilterChoice::None)
        previous_.assign(rowBytes_, 0);

    // A piece holds at least one row.
    const uint64_t filteredRow = rowBytes + 1;
    const uint64_t filteredTotal = filteredRow * uint64_t(layout.height);
    whole_ = filteredTotal <= compression_.wholeImageLimit;
    const uint64_t piece =
        whole_ ? filteredTotal : std::max(filteredRow, compression_.pieceBytes / filteredRow * filteredRow);
    pieceCapacity_ = static_cast<size_t>(piece);
    pending_ = std::make_unique_for_overwrite<uint8_t[]>(pieceCapacity_);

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
        std::vector<uint8_t> data(sizeof name + 1 + packedSize);
        std::memcpy(data.data(), name, sizeof name);
        data[sizeof name] = 0;
        if (compress2(data.data() + sizeof name + 1, &packedSize, layout.iccProfile.data(),
                      static_cast<uLong>(layout.iccProfile.size()), 9) != Z_OK) {
            failed_ = true;
            return false;
        }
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

bool PngEncoder::writeRow(const uint8_t *row)
{
    if (!begun_ || failed_ || rowsDone_ >= height_) {
        failed_ = true;
        return false;
    }
    if (pendingSize_ + rowBytes_ + 1 > pieceCapacity_ && !compressPiece(false)) {
        failed_ = true;
        return false;
    }
    filterPngRow(filter_, row, rowsDone_ == 0 ? nullptr : previous_.data(), rowBytes_, bytesPerPixel_,
                 pending_.get() + pendingSize_);
    pendingSize_ += rowBytes_ + 1;
    if (filter_ != PngFilterChoice::None)
        std::memcpy(previous_.data(), row, rowBytes_);
    ++rowsDone_;
    return true;
}

bool PngEncoder::compressPiece(bool last)
{
    libdeflate_compressor *compressor = compressorFor(compression_.level);
    if (compressor == nullptr)
        return false;
    const size_t needed = zlibHeaderBytes + libdeflate_deflate_compress_bound(compressor, pendingSize_) +
                          std::max(zlibTrailerBytes, joinBytes);
    if (needed > packedCapacity_) {
        packed_ = std::make_unique_for_overwrite<uint8_t[]>(needed);
        packedCapacity_ = needed;
    }
    uint8_t *packed = packed_.get();
    size_t size = 0;
    if (whole_) {
        // One piece: the whole zlib stream at once.
        size = libdeflate_zlib_compress(compressor, pending_.get(), pendingSize_, packed, packedCapacity_);
        if (size == 0)
            return false;
    } else {
        // Raw deflate data, after the zlib header when it is the first piece.
        size_t at = 0;
        if (!startedData_) {
            zlibHeader(compression_.level, packed);
            at = zlibHeaderBytes;
            startedData_ = true;
        }
        const size_t raw = libdeflate_deflate_compress(compressor, pending_.get(), pendingSize_, packed + at,
                                                       packedCapacity_ - at - joinBytes);
        if (raw == 0)
            return false;
        adler_ = libdeflate_adler32(adler_, pending_.get(), pendingSize_);
        if (last) {
            size = at + raw;
            putU32(packed + size, adler_);
            size += zlibTrailerBytes;
        } else {
            // libdeflate ends its data with a final block; the stream goes
            // on, so that block is made an ordinary one and an empty stored
            // block brings the next piece to a byte boundary.
            uint64_t lastHeader = 0;
            uint64_t end = 0;
            if (!findLastBlock(packed + at, raw, pendingSize_, lastHeader, end))
                return false;
            uint8_t *data = packed + at;
            data[lastHeader / 8] = static_cast<uint8_t>(data[lastHeader / 8] & ~(1u << (lastHeader % 8)));
            if (end % 8 != 0)
                data[end / 8] = static_cast<uint8_t>(data[end / 8] & ((1u << (end % 8)) - 1));
            size_t joined = static_cast<size_t>((end + 3 + 7) / 8);
            std::memset(data + raw, 0, joinBytes);
            data[joined++] = 0x00;
            data[joined++] = 0x00;
            data[joined++] = 0xff;
            data[joined++] = 0xff;
            size = at + joined;
        }
    }
    for (size_t at = 0; at < size; at += idatSize)
        chunk("IDAT", packed + at, std::min(idatSize, size - at));
    pendingSize_ = 0;
    return out_.ok();
}

bool PngEncoder::finish()
{
    if (!begun_ || failed_ || rowsDone_ != height_)
        return false;
    const bool compressed = compressPiece(true);
    pending_.reset();
    packed_.reset();
    if (!compressed)
        return false;
    chunk("IEND", nullptr, 0);
    return out_.flush();
}
