/*
 * Gives callers the samples, palette, masks and colour data of one image found in a PDF, over a
 * record that points at the image's stream. Samples come in two ways: decoded whole into a buffer
 * the stream keeps, or pulled gradually from a source that leaves that buffer alone. Both ask the
 * same size estimate how many bytes the pixel grid needs, so data that inflates further is cut
 * off. The stored, still compressed bytes can also be copied out with their filter names. Masks
 * are handed out as further objects of the same class, flagged so that they have no masks of their
 * own.
 */
#include "extract/pdfImage.h"

#include "content/ColorSpaceKind.h"
#include "content/ImageDescription.h"
#include "content/PdfValue.h"
#include "filters/StreamDecoding.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXStreamData.h"
#include "pdf/PDFXString.h"
#include "pdf/SecurityHandler.h"
#include "pdf/StreamDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>

pdfImage::pdfImage(std::unique_ptr<xmlImage> heldImage, bool asMask)
    : image(std::move(heldImage)), isMask(asMask)
{
}

pdfImage::~pdfImage()
{
    // Runs while the record still exists, because members are destroyed after this body. The
    // stream is only pointed at, so it must outlive this object.
    releaseData();
}

int32_t pdfImage::getPixelWidth() const
{
    return image->pixelWidth;
}
int32_t pdfImage::getPixelHeight() const
{
    return image->pixelHeight;
}
double pdfImage::getWidth() const
{
    return image->width;
}
double pdfImage::getHeight() const
{
    return image->height;
}
double pdfImage::getHRes() const
{
    return image->hres;
}
double pdfImage::getVRes() const
{
    return image->vres;
}
uint8_t pdfImage::getColorSpace() const
{
    return image->color.kind;
}
int32_t pdfImage::getComponents() const
{
    return image->color.componentCount;
}
// The record's alternate space serves as the base space here, for the component count and for the
// kind alike.
int32_t pdfImage::getBaseComponents() const
{
    return image->color.alternateComponentCount;
}
uint8_t pdfImage::getBaseColorSpace() const
{
    return image->color.alternateKind;
}
int32_t pdfImage::getBitsPerComponent() const
{
    return image->bitsPerComponent;
}
bool pdfImage::isImageMask() const
{
    return image->imageMask;
}

// Handles a palette stored as a stream; getPaletteString handles one stored as a string. For the
// other form each returns null with length 0, so a caller can try one and then the other. The
// bytes belong to the stream, not to the caller.
unsigned char *pdfImage::getPalette(int32_t &length)
{
    length = 0;
    PDFXObject *lookup = image->color.lookup;
    // The record may hold the lookup unresolved, and a reference is followed through the file it
    // belongs to.
    if (lookup != nullptr && lookup->type == PDFX_REFERENCE)
        lookup = resolveValue(lookup->findFile(), lookup);
    PDFXStream *stream = asStream(lookup);
    if (stream == nullptr)
        return nullptr;
    unsigned char *bytes = stream->getDecodedData();
    const size_t decodedLength = stream->getDecodedLength();
    // The length is reported as a signed 32-bit number, so a larger palette is refused rather than
    // cut.
    if (bytes == nullptr || decodedLength > INT32_MAX)
        return nullptr;
    length = static_cast<int32_t>(decodedLength);
    return bytes;
}

const unsigned char *pdfImage::getPaletteString(int32_t &length)
{
    length = 0;
    PDFXObject *lookup = image->color.lookup;
    if (lookup != nullptr && lookup->type == PDFX_REFERENCE)
        lookup = resolveValue(lookup->findFile(), lookup);
    if (lookup == nullptr || lookup->type != PDFX_STRING)
        return nullptr;
    auto *string = static_cast<PDFXString *>(lookup);
    const char *text = string->getString();
    if (text == nullptr)
        return nullptr;
    // The length comes from the string object and not from a search for a terminator, since a
    // palette byte may well be 0.
    length = static_cast<int32_t>(string->length);
    return reinterpret_cast<const unsigned char *>(text);
}

// Returns the byte count of the full pixel grid, or wholeStream when no limit can be worked out.
// The stream is used unchecked, so callers must have made sure that it is not null.
size_t pdfImage::neededBytes() const
{
    // Codecs that describe their own samples (count, depth, alpha) may give
    // more than the dictionary suggests; their output is bounded by their
    // own image size.
    const PDFXObject *filter = image->stream->lookup("/Filter");
    const PDFXObject *last = filter;
    if (filter != nullptr && filter->type == PDFX_ARRAY) {
        const auto &items = static_cast<const PDFXArray *>(filter)->items;
        // In a chain the last filter is the one that outputs the samples, so it alone decides
        // whether the data describes itself.
        last = items.count() > 0 ? items.at(items.count() - 1) : nullptr;
    }
    const char *lastName = last != nullptr && last->type == PDFX_NAME ? last->getName() : nullptr;
    if (lastName != nullptr &&
        (std::strcmp(lastName, "/DCTDecode") == 0 || std::strcmp(lastName, "/DCT") == 0 ||
         std::strcmp(lastName, "/JPXDecode") == 0))
        return PDFXStream::wholeStream;

    // Stencil masks and indexed images hold a single value per pixel, whatever the base space of
    // the palette.
    int64_t components = 1;
    if (!image->imageMask && image->color.kind != COLORSPACE_INDEXED) {
        std::unique_ptr<ColorConverter> converter =
            image->colorSpace != nullptr
                ? ColorConverter::create(image->colorSpace->findFile(), image->colorSpace)
                : nullptr;
        // Without a converter the number of components is unknown, and a guess that is too low
        // would cut off real samples.
        if (converter == nullptr)
            return PDFXStream::wholeStream;
        components = converter->inputCount();
    }
    // A stencil mask that states no depth is counted as 1 bit per pixel.
    const int64_t bits = image->imageMask && image->bitsPerComponent == 0 ? 1 : image->bitsPerComponent;
    int64_t rowBits = 0;
    int64_t total = 0;
    // Each row is rounded up to whole bytes before it is multiplied by the height. A mask 10
    // pixels wide and 4 high has 10 bits per row, hence 2 bytes, and 8 in total; taking all 40
    // bits at once would give only 5. Sizes that are not positive, depths above 16 and products
    // that overflow fall back to no limit.
    if (image->pixelWidth <= 0 || image->pixelHeight <= 0 || bits <= 0 || bits > 16 ||
        __builtin_mul_overflow(int64_t{image->pixelWidth}, components * bits, &rowBits) ||
        __builtin_mul_overflow((rowBits + 7) / 8, int64_t{image->pixelHeight}, &total))
        return PDFXStream::wholeStream;
    return static_cast<size_t>(total);
}

unsigned char *pdfImage::getData(int32_t &length)
{
    length = 0;
    if (image->stream == nullptr)
        return nullptr;
    // The grid needs no more than this; data that inflates beyond it is not
    // decoded further.
    const size_t limit = neededBytes();
    unsigned char *bytes = image->stream->getDecodedData(limit);
    // The length is asked for with the same limit as the data, so that both describe the same
    // decoding.
    if (bytes == nullptr || image->stream->getDecodedLength(limit) > INT32_MAX)
        return nullptr;
    length = static_cast<int32_t>(image->stream->getDecodedLength(limit));
    return bytes;
}

// Returns a copy of what the stream data holds at the time of the call and starts no decoding
// itself; with no stream data the result is an empty description.
DecodeInfo pdfImage::getDecodeInfo() const
{
    if (image->stream == nullptr || image->stream->streamData == nullptr)
        return {};
    return image->stream->streamData->decodeInfo;
}

void pdfImage::releaseData()
{
    if (image->stream != nullptr)
        image->stream->releaseDecodedData();
}

namespace
{

// Declared early because openSamples calls it, while its body stands in the second unnamed
// namespace block below.
bool readStoredBytes(const PDFXStreamData &source, std::vector<unsigned char> &bytes);

const PDFXDictionary *directDictionary(const PDFXObject *value)
{
    return value != nullptr && value->type == PDFX_DICTIONARY ? static_cast<const PDFXDictionary *>(value)
                                                              : nullptr;
}

} // namespace

// Returns a source owned by the caller and sets limit to the number of bytes to take from it. On
// null, limit stays 0. The stream's own decoded data is neither used nor replaced.
std::unique_ptr<ByteSource> pdfImage::openSamples(size_t &limit, TaskHelpers *helpers)
{
    limit = 0;
    PDFXStream *stream = image->stream;
    const StreamDecoder *decoder = stream != nullptr ? stream->findDecoder() : nullptr;
    // Data without an input behind it, such as an inline image held in memory, cannot be read this
    // way.
    if (stream == nullptr || stream->streamData == nullptr || stream->streamData->source == nullptr ||
        decoder == nullptr)
        return nullptr;
    const PDFXStreamData &held = *stream->streamData;
    if (held.offset < 0 || held.rawLength < 0 || held.rawLength > INT32_MAX)
        return nullptr;

    // The filter chain as the stream's decoding reads it: a name, or an
    // array of one name with its parameters from a /DecodeParms array; any
    // other kind of /Filter (or none, or an empty array) leaves the stored
    // bytes as they are.
    const PDFXObject *filter = stream->lookup("/Filter");
    const PDFXObject *name = nullptr;
    const PDFXDictionary *params = nullptr;
    if (filter != nullptr && filter->type == PDFX_NAME) {
        name = filter;
        params = directDictionary(stream->lookup("/DecodeParms"));
    } else if (filter != nullptr && filter->type == PDFX_ARRAY) {
        const auto &filters = static_cast<const PDFXArray *>(filter)->items;
        // Only a single filter is run step by step; a longer chain gives null.
        if (filters.count() > 1)
            return nullptr;
        if (filters.count() == 1) {
            name = filters.at(0);
            const PDFXObject *list = stream->lookup("/DecodeParms");
            if (list != nullptr && list->type == PDFX_ARRAY)
                params = directDictionary(static_cast<const PDFXArray *>(list)->items.at(0));
        }
    }
    // An array's entry that is not a name stops here, unlike a /Filter of another kind, which
    // counts as no filter.
    if (name != nullptr && (name->type != PDFX_NAME || name->getName() == nullptr))
        return nullptr;
    // Decoding stops at the bytes the grid needs; past the decoder's cap it
    // fails instead, and so does data longer than getData can give.
    const size_t needed = neededBytes();
    const size_t most = std::min<size_t>(decoder->outputCap - 1, INT32_MAX);
    // Self-describing data has no size yet at this point, so the same bound is applied to it
    // further down, once its header is known.
    if (name != nullptr && needed != PDFXStream::wholeStream && needed > most)
        return nullptr;

    // The stored bytes: read as they are needed, or, when they must be
    // decrypted first, read and decrypted whole.
    std::unique_ptr<ByteSource> stored;
    size_t storedLength = static_cast<size_t>(held.rawLength);
    const PDFXFile *file = stream->findFile();
    if (file != nullptr && file->encryption != PDFXENC_NONE) {
        std::vector<unsigned char> bytes;
        if (!readStoredBytes(held, bytes))
            return nullptr;
        // Decryption works in place and returns the new length, which can be shorter than the
        // stored one.
        if (!bytes.empty())
            bytes.resize(decryptObjectBytes(stream, bytes.data(), bytes.size()));
        storedLength = bytes.size();
        stored = std::make_unique<MemorySource>(std::move(bytes));
    } else {
        std::istream &in = *held.source;
        // An earlier read may have left the input in a failed state, in which a seek would do
        // nothing.
        in.clear();
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.clear();
        // Comparing with the difference avoids a sum that could overflow. In a file of 1000 bytes,
        // data at offset 900 with length 200 is refused, as only 100 bytes remain.
        if (size < 0 || held.offset > size || held.rawLength > size - held.offset)
            return nullptr;
        // The source reads from the document's own input, which therefore must stay open as long
        // as the source is in use.
        stored = std::make_unique<StoredRangeSource>(in, held.offset, held.rawLength);
    }
    if (name == nullptr) {
        // Unfiltered bytes are offered in full, even if the grid needs fewer.
        limit = storedLength;
        return stored;
    }
    std::unique_ptr<ByteSource> decoded =
        openDecodingStream(name->getName(), params, std::move(stored), needed, helpers);
    if (decoded == nullptr || decoded->failed())
        return nullptr;
    if (needed != PDFXStream::wholeStream) {
        limit = needed;
        return decoded;
    }
    // Data that describes its own samples (JPEG) gives all of them.
    const DecodeInfo info = decoded->info();
    // The decoder's own figures replace the dictionary's here. At 640 by 480 with 3 components of
    // 8 bits, a row is 15360 bits or 1920 bytes, and the total is 921600. A width of 0 means that
    // the decoder described nothing, so no limit can be set.
    const uint64_t rowBits = uint64_t{info.width} * info.components * info.bitsPerComponent;
    uint64_t total = 0;
    if (info.width == 0 || __builtin_mul_overflow((rowBits + 7) / 8, uint64_t{info.height}, &total) ||
        total > most)
        return nullptr;
    limit = static_cast<size_t>(total);
    return decoded;
}

namespace
{

// Reads the stream's stored bytes from the document's input without touching
// what the stream holds.
bool readStoredBytes(const PDFXStreamData &source, std::vector<unsigned char> &bytes)
{
    if (source.source == nullptr || source.offset < 0 || source.rawLength < 0)
        return false;
    std::istream &in = *source.source;
    in.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (in.fail() || size < 0 || source.offset > size || source.rawLength > size - source.offset) {
        in.clear();
        return false;
    }
    in.seekg(source.offset, std::ios::beg);
    // The buffer is sized only after the range check, so a false length cannot claim more memory
    // than the file has bytes.
    bytes.resize(static_cast<size_t>(source.rawLength));
    if (!bytes.empty())
        in.read(reinterpret_cast<char *>(bytes.data()), source.rawLength);
    // A short read counts as failure. The input's state is cleared for its next reader, and no
    // partial data is left behind.
    if (in.fail()) {
        in.clear();
        bytes.clear();
        return false;
    }
    return true;
}

// Appends the names in array order, which is the order of decoding, and skips entries that are not
// names.
void collectFilterNames(const PDFXStream &stream, std::vector<std::string> &names)
{
    const PDFXObject *filter = stream.lookup("/Filter");
    if (filter != nullptr && filter->type == PDFX_NAME && filter->getName() != nullptr) {
        names.emplace_back(filter->getName());
        return;
    }
    if (filter == nullptr || filter->type != PDFX_ARRAY)
        return;
    const auto &items = static_cast<const PDFXArray *>(filter)->items;
    for (int32_t i = 0; i < items.count(); ++i) {
        const PDFXObject *entry = items.at(i);
        if (entry != nullptr && entry->type == PDFX_NAME && entry->getName() != nullptr)
            names.emplace_back(entry->getName());
    }
}

} // namespace

// Copies the stored bytes, decrypted but with their filters still applied. When it returns false,
// both vectors are empty; true with no bytes means an empty stream.
bool pdfImage::getEncodedData(std::vector<unsigned char> &bytes, std::vector<std::string> &filters)
{
    bytes.clear();
    filters.clear();
    PDFXStream *stream = image->stream;
    if (stream == nullptr || stream->streamData == nullptr)
        return false;
    const PDFXStreamData &held = *stream->streamData;
    if (held.source != nullptr) {
        if (!readStoredBytes(held, bytes))
            return false;
        // AES data loses its first block (the IV) and its padding.
        if (!bytes.empty())
            bytes.resize(decryptObjectBytes(stream, bytes.data(), bytes.size()));
    } else {
        // In-memory data (an inline image) has no stored copy to go back to.
        if (held.filtersApplied != 0 || (held.length > 0 && held.data == nullptr))
            return false;
        // Reached only if no filter has been undone yet, so the bytes still match the names
        // collected below.
        bytes.assign(held.data.get(), held.data.get() + held.length);
    }
    collectFilterNames(*stream, filters);
    return true;
}

std::vector<std::string> pdfImage::getFilterNames() const
{
    std::vector<std::string> filters;
    if (image->stream != nullptr)
        collectFilterNames(*image->stream, filters);
    return filters;
}

bool pdfImage::hasDefaultDecode() const
{
    const std::vector<double> &decode = image->decode;
    if (decode.empty())
        return true;
    if (image->color.kind == COLORSPACE_INDEXED && !image->imageMask) {
        const int bits = image->bitsPerComponent;
        // Indexed samples map to palette positions, so the default top is the highest index: 15
        // for 4 bits, 255 for 8. An unusable depth is taken as 8 bits.
        const double top = bits >= 1 && bits <= 16 ? std::ldexp(1.0, bits) - 1.0 : 255.0;
        return decode.size() >= 2 && decode[0] == 0.0 && decode[1] == top;
    }
    // Every complete pair must be 0 and 1; a stencil mask with 1 and 0 is inverted and gives
    // false.
    for (size_t i = 0; i + 1 < decode.size(); i += 2) {
        if (decode[i] != 0.0 || decode[i + 1] != 1.0)
            return false;
    }
    return true;
}

int32_t pdfImage::getIccComponents() const
{
    return image->color.kind == COLORSPACE_ICCBASED ? image->color.componentCount : 0;
}

std::unique_ptr<ColorConverter> pdfImage::makeColorConverter()
{
    if (image->colorSpace == nullptr)
        return nullptr;
    return ColorConverter::create(image->colorSpace->findFile(), image->colorSpace);
}

std::unique_ptr<ImageSource> pdfImage::maskImage(const char *key, bool stencil)
{
    // A mask never yields a further mask, which keeps callers from following a chain of them.
    if (isMask || image->stream == nullptr)
        return nullptr;
    PDFXFile *file = image->stream->findFile();
    PDFXStream *mask = asStream(lookupResolved(file, image->stream, key));
    // An image that names itself as its mask is treated as having none.
    if (mask == nullptr || mask == image->stream)
        return nullptr;
    // The mask is not placed on the page by itself, so it gets a neutral matrix and a default
    // colour.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::unique_ptr<xmlImage> record = describeImage(file, mask, nullptr, identity, xmlColor());
    // A /Mask image is read as a stencil mask even where it does not say so;
    // a soft mask that claims to be one is not a soft mask.
    if (stencil)
        record->imageMask = true;
    else if (record->imageMask)
        return nullptr;
    return std::make_unique<pdfImage>(std::move(record), true);
}

std::unique_ptr<ImageSource> pdfImage::getSoftMask()
{
    return maskImage("/SMask", false);
}

std::unique_ptr<ImageSource> pdfImage::getStencilMask()
{
    return maskImage("/Mask", true);
}

// Covers the array form of /Mask, while getStencilMask covers the stream form. One unreadable
// entry discards the whole key. Neither the number of entries nor their order is checked against
// the components.
std::vector<int32_t> pdfImage::getColorKey() const
{
    if (isMask || image->stream == nullptr)
        return {};
    PDFXFile *file = image->stream->findFile();
    const PDFXArray *ranges = asArray(lookupResolved(file, image->stream, "/Mask"));
    std::vector<int32_t> key;
    for (int32_t i = 0; i < arrayCount(ranges); ++i) {
        double value = 0.0;
        if (!readNumber(file, arrayEntry(file, ranges, i), value))
            return {};
        key.push_back(truncateToInt(value));
    }
    return key;
}

std::vector<double> pdfImage::getMatte() const
{
    if (isMask || image->stream == nullptr)
        return {};
    PDFXFile *file = image->stream->findFile();
    // The matte is stored in the soft mask's dictionary, not in the image's own.
    PDFXObject *softMask = asStream(lookupResolved(file, image->stream, "/SMask"));
    const PDFXArray *matte = asArray(lookupResolved(file, softMask, "/Matte"));
    std::vector<double> values;
    for (int32_t i = 0; i < arrayCount(matte); ++i) {
        double value = 0.0;
        // Infinite or undefined values would spread through the colour arithmetic, so one of them
        // drops the whole matte.
        if (!readNumber(file, arrayEntry(file, matte, i), value) || !std::isfinite(value))
            return {};
        values.push_back(value);
    }
    return values;
}
