// Flate: zlib inflate (15-bit window, zlib header). A damaged stream yields
// the bytes inflated before the damage; only a stream that yields nothing fails.
#include "filters/Filter.h"

#include "filters/OutputBuffer.h"
#include "pdf/CheckedMath.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <libdeflate.h>
#include <zlib.h>

namespace
{

// zlib counts its input and output in 32-bit units; larger amounts are handed
// over in parts.
constexpr size_t maxStep = UINT_MAX;
// Deflate data cannot inflate to more than about 1032 times its size.
constexpr size_t maxExpansion = 1032;
// Largest output limit for which the whole output is allocated at once.
constexpr size_t wholeOutputLimit = size_t(512) << 20;

} // namespace

bool inflateWhole(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output)
{
    if (outputLimit > wholeOutputLimit || inputLength == 0)
        return false;
    const size_t reach =
        inputLength > (wholeOutputLimit >> 10) ? wholeOutputLimit : inputLength * maxExpansion + 1024;
    const size_t capacity = std::min(outputLimit, reach);
    ByteBuffer bytes = ByteBuffer::allocate(capacity);
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    if (bytes == nullptr || decompressor == nullptr) {
        libdeflate_free_decompressor(decompressor);
        return false;
    }
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor, input, inputLength, bytes.get(), capacity, &produced);
    libdeflate_free_decompressor(decompressor);
    // A stream that inflates to nothing is zlib's to judge as well.
    if (result != LIBDEFLATE_SUCCESS || produced == 0)
        return false;
    if (produced < capacity && !bytes.resize(produced))
        return false;
    output.data = std::move(bytes);
    output.length = produced;
    output.truncated = false;
    return true;
}

namespace
{

// Deflate data inflates at most about 1032 times (a 258-byte match in one or
// two bits); no more can come of inputLength bytes.
size_t mostInflated(size_t inputLength)
{
    return checkedProduct<size_t>(inputLength, 1032).value_or(SIZE_MAX - 1024) + 1024;
}

} // namespace

bool flateDecode(const unsigned char *input, size_t inputLength, size_t outputLimit, DecodedBytes &output,
                 size_t expectedLength)
{
    output = DecodedBytes();
    if (input == nullptr && inputLength > 0)
        return false;
    if (inflateWhole(input, inputLength, outputLimit, output))
        return true;

    // A caller that knows what the data should give (an image's grid) has
    // the buffer made that large at once, so that it is never copied while
    // it grows. Otherwise it starts at the input's size and grows in large
    // steps: deflate data of page content and images usually inflates three
    // to ten times.
    const size_t initial =
        expectedLength > 0 ? std::min(expectedLength, mostInflated(inputLength)) : inputLength;
    OutputBuffer out(outputLimit, initial);
    if (out.failed())
        return false;

    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        return false;
    size_t unread = inputLength;
    zs.next_in = const_cast<Bytef *>(input);
    for (;;) {
        if (zs.avail_in == 0 && unread > 0) {
            zs.avail_in = static_cast<uInt>(std::min(unread, maxStep));
            unread -= zs.avail_in;
        }
        if (out.full()) {
            // At the limit: one more byte tells whether the data holds more.
            unsigned char probe = 0;
            zs.next_out = &probe;
            zs.avail_out = 1;
            const int status = inflate(&zs, Z_SYNC_FLUSH);
            if ((status == Z_OK || status == Z_STREAM_END) && zs.avail_out == 0)
                out.markTruncated();
            break;
        }
        // Room for at least what is left to inflate, at least 1024 bytes.
        if (out.room() == 0 && !out.reserve(std::max<size_t>(zs.avail_in + unread, 1024))) {
            inflateEnd(&zs);
            return false;
        }
        const size_t room = std::min(out.room(), maxStep);
        zs.next_out = out.end();
        zs.avail_out = static_cast<uInt>(room);
        const int status = inflate(&zs, Z_SYNC_FLUSH);
        out.commit(room - zs.avail_out);
        if (status != Z_OK)
            break;
        // No progress with input left to read means the input ended inside the stream.
        if (zs.avail_out > 0 && zs.avail_in == 0 && unread == 0)
            break;
    }
    inflateEnd(&zs);

    if (out.size() == 0)
        return false;
    return out.finish(output);
}
