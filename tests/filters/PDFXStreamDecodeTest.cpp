/*
 * Builds PDF streams by hand and checks how their bytes are loaded, decrypted, decoded and
 * released. The usual path wraps raw bytes in a prefix and suffix, points a stream at them by
 * offset and raw length, adds dictionary entries and then asks for decoded data. What is held
 * between calls lives in the stream's data object, whose filter counter is -1 after a release and
 * rises as filters succeed, so the order of calls matters. Streams keep plain pointers to their
 * input and document, which therefore have to outlive them.
 */
#include "pdf/PDFXStream.h"

#include "filters/FilterDecoder.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStreamData.h"
#include "support/FixtureEncoding.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace
{

char *copyText(const char *text)
{
    // The copy is made with new[] because it is handed over to an owner, such as the reset of a
    // name's text; a string literal could not be freed that way.
    char *copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

PDFXName *name(const char *text)
{
    auto *value = new PDFXName;
    value->text.reset(copyText(text));
    return value;
}

PDFXArray *nameArray(std::initializer_list<const char *> names)
{
    auto *array = new PDFXArray;
    for (const char *n : names)
        array->add(name(n));
    return array;
}

PDFXDictionary *columnsParams()
{
    auto *params = new PDFXDictionary;
    params->add(copyText("/Columns"), new PDFXNumber(8));
    return params;
}

// The file around every stream: the raw bytes start at offset 6.
const std::string filePrefix = "%PDF-\n";
const std::string fileSuffix = "\nendstream\n";

// The document the streams belong to: it decodes through the standard filters.
PDFXFile &standardDocument()
{
    // Made on the first call and kept until the process ends, so the plain pointers that streams
    // hold to it stay valid. Tests share this one document and must not change it; those that need
    // other settings make their own.
    static PDFXFile *document = [] {
        auto *made = new PDFXFile;
        made->decoder = &FilterDecoder::standard();
        return made;
    }();
    return *document;
}

// A stream whose raw bytes are read from source.
std::unique_ptr<PDFXStream> fileStream(std::istream &source, int64_t offset, int64_t rawLength,
                                       PDFXFile *document = &standardDocument())
{
    auto stream = std::make_unique<PDFXStream>();
    stream->file = document;
    stream->dictionary = std::make_unique<PDFXDictionary>();
    // The parent link is set by hand because the dictionary is assigned directly to the stream
    // here.
    stream->dictionary->parent = stream.get();
    stream->streamData = std::make_unique<PDFXStreamData>();
    // Only the address is kept, so source must live as long as the stream may still load or reload
    // its bytes.
    stream->streamData->source = &source;
    stream->streamData->offset = offset;
    stream->streamData->rawLength = rawLength;
    // -1 marks raw bytes that have not been read yet, the same state a release returns to. The
    // first access then has to read from source.
    stream->streamData->filtersApplied = -1;
    return stream;
}

void setEntry(PDFXStream &stream, const char *key, PDFXObject *value)
{
    stream.dictionary->add(copyText(key), value);
}

// Returns "<null>" for a failed decode so that it can be told apart from a successful decode of
// zero bytes, which gives an empty string.
std::string decoded(PDFXStream &stream)
{
    const unsigned char *data = stream.getDecodedData();
    const size_t length = stream.getDecodedLength();
    if (data == nullptr)
        return "<null>";
    // The length is passed explicitly because decoded data may contain zero bytes and need not end
    // with one.
    return std::string(reinterpret_cast<const char *>(data), length);
}

// A85 of the zlib stream of "BT /F1 12 Tf (chain) Tj ET".
const std::string a85Flate = "Garg^;:'MC<%p.,#Y@tA8BscMbgTMsa\\m'e!<?,J#/p~>";
const std::string contentText = "BT /F1 12 Tf (chain) Tj ET";

// One row of the filter chain table. The entries callback runs after the stream is built and
// before anything is decoded, so it decides which filters and parameters the first access sees.
// The name becomes part of the test's name, so it must be unique and use only letters and digits.
struct ChainCase {
    const char *name;
    std::string raw;
    std::function<void(PDFXStream &)> entries;
    std::string expected; // "<null>" when decoding fails
};

class StreamChainTest : public testing::TestWithParam<ChainCase>
{
};

TEST_P(StreamChainTest, Decodes)
{
    const ChainCase &c = GetParam();
    // Declared before the stream, which reads from it lazily: nothing is loaded until the first
    // request for decoded data.
    std::istringstream file(filePrefix + c.raw + fileSuffix);
    auto stream =
        fileStream(file, static_cast<int32_t>(filePrefix.size()), static_cast<int32_t>(c.raw.size()));
    c.entries(*stream);
    EXPECT_EQ(decoded(*stream), c.expected);
    // A failed decode must also report length zero, so a caller that looks only at the length does
    // not read through a null pointer.
    if (c.expected == "<null>") {
        EXPECT_EQ(stream->getDecodedLength(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamChainTest,
    testing::Values(ChainCase{"NoFilter", "BT ET", [](PDFXStream &) {}, "BT ET"},
                    ChainCase{"FilterIsReference", "4142>",
                              [](PDFXStream &s) {
                                  // The expected result is the raw "4142>", so a reference in
                                  // /Filter is treated like a missing filter rather than as an
                                  // error. The number in the next case behaves the same way.
                                  auto *ref = new PDFXIndirectReference;
                                  ref->number = 5, ref->generation = 0;
                                  setEntry(s, "/Filter", ref);
                              },
                              "4142>"},
                    ChainCase{"FilterIsNumber", "4142>",
                              [](PDFXStream &s) { setEntry(s, "/Filter", new PDFXNumber(3)); }, "4142>"},
                    ChainCase{"SingleName", "4142>",
                              [](PDFXStream &s) { setEntry(s, "/Filter", name("/ASCIIHexDecode")); }, "AB"},
                    ChainCase{"Ascii85ThenFlate", a85Flate,
                              [](PDFXStream &s) {
                                  // Filters are undone from first to last: the ASCII85 text
                                  // becomes a zlib stream, which the second filter inflates. The
                                  // opposite order would hand text to the inflater.
                                  setEntry(s, "/Filter", nameArray({"/ASCII85Decode", "/FlateDecode"}));
                              },
                              contentText},
                    ChainCase{"ArrayIgnoresDictionaryParams", a85Flate,
                              [](PDFXStream &s) {
                                  setEntry(s, "/Filter", nameArray({"/ASCII85Decode", "/FlateDecode"}));
                                  // A single dictionary beside an array of filters must not make
                                  // the chain fail; the expected text is the same as without it.
                                  setEntry(s, "/DecodeParms", columnsParams());
                              },
                              contentText},
                    ChainCase{"ArrayWithParamArray", a85Flate,
                              [](PDFXStream &s) {
                                  setEntry(s, "/Filter", nameArray({"/ASCII85Decode", "/FlateDecode"}));
                                  // Parameter entries pair with filters by position: the number at
                                  // index 0 stands beside /ASCII85Decode and the dictionary at
                                  // index 1 beside /FlateDecode. An entry that is not a dictionary
                                  // must not stop the chain.
                                  auto *params = new PDFXArray;
                                  params->add(new PDFXNumber(0));
                                  params->add(columnsParams());
                                  setEntry(s, "/DecodeParms", params);
                              },
                              contentText},
                    ChainCase{"EmptyArray", "raw",
                              [](PDFXStream &s) { setEntry(s, "/Filter", new PDFXArray); }, "raw"},
                    ChainCase{"AbbreviatedName", "4142>",
                              [](PDFXStream &s) { setEntry(s, "/Filter", name("/AHx")); }, "<null>"},
                    ChainCase{"AbbreviatedNameInArray", a85Flate,
                              [](PDFXStream &s) {
                                  // The first filter can decode, but the name at index 1 is not
                                  // accepted. The caller must get null, not the half-decoded zlib
                                  // bytes.
                                  setEntry(s, "/Filter", nameArray({"/ASCII85Decode", "/Fl"}));
                              },
                              "<null>"},
                    ChainCase{"ArrayEntryNotAName", "4142>",
                              [](PDFXStream &s) {
                                  auto *filters = nameArray({"/ASCIIHexDecode"});
                                  // The name before it would decode "4142>" to "AB", yet an array
                                  // element of the wrong type makes the whole chain fail, unlike a
                                  // wrong type for /Filter itself.
                                  filters->add(new PDFXNumber(1));
                                  setEntry(s, "/Filter", filters);
                              },
                              "<null>"}),
    [](const testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

TEST(StreamDecoding, FailedFilterKeepsTheBytesAndResumesThere)
{
    // Hex of the hex of "4": decoding twice gives "4", three times fails.
    const std::string raw = "3334";
    std::istringstream file(filePrefix + raw + fileSuffix);
    auto stream = fileStream(file, static_cast<int32_t>(filePrefix.size()), static_cast<int32_t>(raw.size()));
    // The raw pointer stays usable after setEntry because the same array object is kept in the
    // dictionary; the test edits it further down.
    PDFXArray *filters = nameArray({"/ASCIIHexDecode", "/Unknown"});
    setEntry(*stream, "/Filter", filters);

    EXPECT_EQ(stream->getDecodedData(), nullptr);
    PDFXStreamData &held = *stream->streamData;
    // One filter succeeded before the unknown one stopped the chain: the bytes 33 34, read as hex,
    // became the text "34". Both the count and that intermediate result must survive the failure.
    EXPECT_EQ(held.filtersApplied, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(held.data.get()), held.length), "34");

    // Once the second filter is one that decodes, the chain goes on from it
    // rather than starting again from the raw bytes.
    delete filters->items.items[1];
    filters->items.items[1] = name("/ASCIIHexDecode");
    // Writing straight into the slot bypasses add, so the old element is deleted and the new one's
    // parent set by hand.
    filters->items.items[1]->parent = filters;
    // Only the second filter runs now, turning "34" into the single byte 34 hex, which is "4". The
    // count then goes from 1 to 2.
    EXPECT_EQ(decoded(*stream), "4");
    EXPECT_EQ(held.filtersApplied, 2);
    // Fully decoded: further access changes nothing.
    EXPECT_EQ(decoded(*stream), "4");
}

TEST(StreamDecoding, ReleaseReadsAndDecodesAgainFromTheFile)
{
    TempDir dir;
    const std::string path = dir.file("stream.bin");
    {
        // The inner block closes the output file, which flushes it before it is opened for
        // reading.
        std::ofstream out(path, std::ios::binary);
        out << filePrefix << a85Flate << fileSuffix;
    }
    std::ifstream file(path, std::ios::binary);
    auto stream =
        fileStream(file, static_cast<int32_t>(filePrefix.size()), static_cast<int32_t>(a85Flate.size()));
    setEntry(*stream, "/Filter", nameArray({"/ASCII85Decode", "/FlateDecode"}));

    EXPECT_EQ(decoded(*stream), contentText);
    stream->releaseDecodedData();
    // With the counter at -1 and no data held, the next access has to read the file again, so the
    // input must still be open at this point.
    EXPECT_EQ(stream->streamData->filtersApplied, -1);
    EXPECT_EQ(stream->streamData->data, nullptr);
    EXPECT_EQ(decoded(*stream), contentText);
}

TEST(StreamDecoding, ReleaseKeepsDataThatLivesOnlyInMemory)
{
    PDFXStream stream;
    stream.dictionary = std::make_unique<PDFXDictionary>();
    stream.streamData = std::make_unique<PDFXStreamData>();
    // There is no source to read from, so these bytes are the only copy. Dropping them on release
    // would lose the stream's content for good.
    stream.streamData->data = ByteBuffer::copyOf("abc", 3);
    stream.streamData->length = 3;
    EXPECT_EQ(decoded(stream), "abc");
    stream.releaseDecodedData();
    EXPECT_EQ(decoded(stream), "abc");
}

TEST(StreamDecoding, DecryptsRawBytesOncePerLoad)
{
    // RC4 of "Plain stream bytes" with the key of object 7 generation 0 under
    // the file key 01 02 03 04 05.
    const std::string cipher("\xac\xbb\xb3\x08\x63\xbe\x8f\x11\xc8\xd8\x33\x4a\x16\x81\x0a\x4c\xeb\x26", 18);
    std::istringstream input(filePrefix + cipher + fileSuffix);
    PDFXFile file;
    const unsigned char key[5] = {1, 2, 3, 4, 5};
    // No decoder is set on this document: the streams have no /Filter, and decryption must work
    // without one.
    file.fileKey.assign(key, key + sizeof key);

    // The stream as an indirect object of its own, and held inside object 7.
    auto direct = fileStream(input, static_cast<int32_t>(filePrefix.size()), 18, &file);
    // The object number and generation go into the RC4 key, so they must be those the cipher text
    // was made with.
    direct->number = 7, direct->generation = 0;
    PDFXDictionary holder;
    holder.number = 7, holder.generation = 0, holder.file = &file;
    // This stream gets no document of its own. It can reach the file key and the object number
    // only through its parent, the dictionary that stands for object 7.
    auto nested = fileStream(input, static_cast<int32_t>(filePrefix.size()), 18, nullptr);
    nested->parent = &holder;

    for (PDFXStream *stream : {direct.get(), nested.get()}) {
        // Set again in each round because the round before ended in the locked state.
        file.encryption = PDFXENC_ACTIVE;
        EXPECT_EQ(decoded(*stream), "Plain stream bytes");
        // Each release forces a new load. RC4 is its own inverse, so decrypting the same buffer
        // twice would bring back the cipher text; the second check would catch that.
        stream->releaseDecodedData();
        EXPECT_EQ(decoded(*stream), "Plain stream bytes");
        stream->releaseDecodedData();

        // While locked, the bytes are handed out still encrypted instead of failing. This is seen
        // only because the plain text was released first; otherwise the held data would be
        // returned.
        file.encryption = PDFXENC_LOCKED;
        EXPECT_EQ(decoded(*stream), cipher);
        stream->releaseDecodedData();
    }
}

TEST(StreamDecoding, RawLengthsBeyondTheFileFailAndLaterReadsStillWork)
{
    const std::string raw = "0123456789";
    std::istringstream file(filePrefix + raw + fileSuffix);
    // The parts are 6, 10 and 11 bytes, so the size is 27 and the stream starts at 6. A raw length
    // of 21 reaches exactly the end, and the failing case of 22 is one byte too many.
    const int32_t fileSize = static_cast<int32_t>(filePrefix.size() + raw.size() + fileSuffix.size());
    const int32_t start = static_cast<int32_t>(filePrefix.size());
    struct Case {
        int32_t offset;
        int32_t rawLength;
    };
    // An offset of 28 fails even with length 0, while offset 27 with length 0 is a valid empty
    // stream, as checked at the end.
    const Case failing[] = {
        {start, std::numeric_limits<int32_t>::max()}, // must not try to allocate 2 GiB
        {start, fileSize - start + 1},
        {fileSize + 1, 0},
        {-1, 4},
        {start, -5},
    };
    for (const Case &c : failing) {
        auto stream = fileStream(file, c.offset, c.rawLength);
        EXPECT_EQ(stream->getDecodedData(), nullptr) << c.offset << " " << c.rawLength;
        EXPECT_EQ(stream->getDecodedLength(), 0u);
        // A failed load leaves the stream marked as not loaded, not as holding empty data.
        EXPECT_EQ(stream->streamData->filtersApplied, -1);

        // The failure leaves the shared input usable for the next stream.
        auto next = fileStream(file, start, static_cast<int32_t>(raw.size()));
        // A read past the end sets error flags on a standard stream, and reads then fail until
        // these are cleared. All the streams here share one input, so a flag left behind would
        // break this one.
        EXPECT_EQ(decoded(*next), raw);
    }

    auto toTheEnd = fileStream(file, start, fileSize - start);
    EXPECT_EQ(decoded(*toTheEnd), raw + fileSuffix);
    auto empty = fileStream(file, fileSize, 0);
    EXPECT_EQ(decoded(*empty), "");
}

TEST(StreamDecoding, DecodesOnlyAsFarAsTheLimitAndAgainForMore)
{
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += "row " + std::to_string(i) + "\n";
    const std::string raw = deflateBytes(text);
    std::istringstream file(filePrefix + raw + fileSuffix);
    auto stream = fileStream(file, static_cast<int64_t>(filePrefix.size()), static_cast<int64_t>(raw.size()));
    setEntry(*stream, "/Filter", name("/FlateDecode"));

    ASSERT_TRUE(stream->decode(100));
    // Exactly the limit is held, and the truncated flag records that more would follow. Without
    // the flag, a later request could not tell these 100 bytes from a complete stream.
    EXPECT_EQ(stream->streamData->length, 100u);
    EXPECT_TRUE(stream->streamData->truncated);
    EXPECT_EQ(
        std::string(reinterpret_cast<char *>(stream->getDecodedData(100)), stream->getDecodedLength(100)),
        text.substr(0, 100));
    // Asking for less keeps what is held; asking for more decodes again.
    ASSERT_TRUE(stream->decode(50));
    EXPECT_EQ(stream->streamData->length, 100u);
    // More is wanted than the 100 truncated bytes held, so decoding has to start over from the raw
    // data.
    ASSERT_TRUE(stream->decode(300));
    EXPECT_EQ(stream->streamData->length, 300u);
    EXPECT_EQ(decoded(*stream), text);
    EXPECT_FALSE(stream->streamData->truncated);
    // The whole stream is held: a limit changes nothing now.
    ASSERT_TRUE(stream->decode(10));
    EXPECT_EQ(stream->streamData->length, text.size());
}

TEST(StreamDecoding, TheDecodersCapRefusesWholeStreamsBeyondIt)
{
    const FilterDecoder small(1000);
    PDFXFile document;
    // The document only points to the decoder, so the decoder is declared first and destroyed
    // last.
    document.decoder = &small;
    const std::string raw = deflateBytes(std::string(5000, 'x'));
    std::istringstream file(filePrefix + raw + fileSuffix);
    auto stream = fileStream(file, static_cast<int64_t>(filePrefix.size()), static_cast<int64_t>(raw.size()),
                             &document);
    setEntry(*stream, "/Filter", name("/FlateDecode"));
    // The whole output would be 5000 bytes against a cap of 1000. The request is refused rather
    // than cut to the cap, since a caller asking for everything must not get a part.
    EXPECT_EQ(decoded(*stream), "<null>");
    // A caller that needs less than the cap gets it.
    ASSERT_TRUE(stream->decode(700));
    EXPECT_EQ(stream->streamData->length, 700u);

    // A filter before the last one is held whole, so the cap applies to it
    // whatever the caller asks for.
    const std::string inner(1500, 'A');
    std::string twice;
    for (const unsigned char c : inner) {
        const char *digits = "0123456789ABCDEF";
        twice += digits[c >> 4];
        twice += digits[c & 15];
    }
    std::istringstream hexFile(filePrefix + twice + fileSuffix);
    auto chained = fileStream(hexFile, static_cast<int64_t>(filePrefix.size()),
                              static_cast<int64_t>(twice.size()), &document);
    setEntry(*chained, "/Filter", nameArray({"/ASCIIHexDecode", "/ASCIIHexDecode"}));
    EXPECT_FALSE(chained->decode(10));
}

TEST(StreamDecoding, FiltersNeedADecoder)
{
    std::istringstream file(filePrefix + "4142>" + fileSuffix);
    auto stream = fileStream(file, static_cast<int64_t>(filePrefix.size()), 5, nullptr);
    setEntry(*stream, "/Filter", name("/ASCIIHexDecode"));
    // With no document there is nothing to run a filter, and the result is null rather than the
    // undecoded bytes. Without /Filter the same raw bytes are returned as they are.
    EXPECT_EQ(decoded(*stream), "<null>");
    auto plain = fileStream(file, static_cast<int64_t>(filePrefix.size()), 5, nullptr);
    EXPECT_EQ(decoded(*plain), "4142>");
}

TEST(StreamDecoding, StreamWithoutDataGivesNothing)
{
    // Neither the dictionary nor the data object exists here, so the accessors and the release
    // must all cope with null members.
    PDFXStream stream;
    EXPECT_EQ(stream.getDecodedData(), nullptr);
    EXPECT_EQ(stream.getDecodedLength(), 0u);
    stream.releaseDecodedData();
}

} // namespace
