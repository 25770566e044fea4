#include "pdf/SecurityHandler.h"

#include "pdf/MD5.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"
#include "pdf/RC4.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// The key stream of object number (generation 0) under a 5-byte file key.
std::string keyStream(const std::string &fileKey, int number, size_t count)
{
    std::string material = fileKey;
    material += static_cast<char>(number & 0xFF);
    material += static_cast<char>((number >> 8) & 0xFF);
    material += static_cast<char>((number >> 16) & 0xFF);
    material += std::string(2, '\0');
    MD5 md5;
    md5.update(material.data(), material.size());
    unsigned char digest[16];
    md5.finish(digest);
    RC4 rc4(digest, 10);
    std::string stream(count, '\0');
    rc4.apply(reinterpret_cast<unsigned char *>(stream.data()), count);
    return stream;
}

std::string hexOf(const std::string &bytes)
{
    std::string out;
    char pair[3];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
        out += pair;
    }
    return out;
}

class SecurityHandlerTest : public ::testing::Test
{
  protected:
    int openBuilt(PdfBuilder &pdf, PDFXFile &file)
    {
        const std::string path = dir.file("test" + std::to_string(++files) + ".pdf");
        pdf.writeTo(path);
        return file.open(path.c_str());
    }

    static std::string stringOf(PDFXFile &file, int number)
    {
        PDFXObject *value = file.getObject(number);
        return value != nullptr && value->getString() != nullptr ? value->getString() : "<none>";
    }

    // The raw bytes of a stream object as stored, then passed through decryptObjectBytes.
    static std::string streamBytes(PDFXFile &file, int number)
    {
        const auto *stream = static_cast<const PDFXStream *>(file.getObject(number));
        const PDFXStreamData *data = stream->streamData.get();
        std::string bytes(static_cast<size_t>(data->rawLength), '\0');
        file.input.seekg(data->offset);
        file.input.read(bytes.data(), data->rawLength);
        decryptObjectBytes(stream, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
        return bytes;
    }

    TempDir dir;
    int files = 0;
};

TEST_F(SecurityHandlerTest, WithoutEncryptionEverythingReadsAsStored)
{
    PdfBuilder pdf;
    const int text = pdf.addObject("(plain text)");
    const int stream = pdf.addStream("", "stream bytes");
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_EQ(file.encryption, PDFXENC_NONE);
    EXPECT_EQ(stringOf(file, text), "plain text");
    EXPECT_EQ(streamBytes(file, stream), "stream bytes");
}

TEST_F(SecurityHandlerTest, EncryptEntryThatIsNoDictionaryMeansNotEncrypted)
{
    for (const std::string &entry : {std::string("/Encrypt 5"), std::string("/Encrypt (x)")}) {
        PdfBuilder pdf;
        pdf.addObject("1");
        pdf.setTrailerEntries(entry);
        PDFXFile file;
        ASSERT_EQ(openBuilt(pdf, file), 0);
        EXPECT_EQ(file.encryption, PDFXENC_NONE) << entry;
    }
    // A reference to an object that is not a dictionary.
    PdfBuilder pdf;
    const int number = pdf.addObject("[1 2]");
    pdf.setTrailerEntries("/Encrypt " + std::to_string(number) + " 0 R");
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_EQ(file.encryption, PDFXENC_NONE);
}

TEST_F(SecurityHandlerTest, EmptyUserPasswordOpensAndDecrypts)
{
    PdfBuilder pdf;
    pdf.addObject("1");
    pdf.addObject("2");
    pdf.addObject("3");
    pdf.addObject("4");
    pdf.addObject("5");
    pdf.addObject("6");
    const int seven = pdf.addObject("<< /Title (Secret title) /Kids [(in array) <48657821>] >>");
    const int utf16 = pdf.addObject("(\\376\\377\\000H\\000i)");
    const int stream = pdf.addStream("/Kind /Data", "0 0 m 10 10 l S");
    pdf.encrypt();
    pdf.setTrailerEntries("/Note (trailer text) /Extra << /Inner (inner text) >>");
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    ASSERT_EQ(seven, 7);

    EXPECT_EQ(file.encryption, PDFXENC_ACTIVE);
    EXPECT_EQ(std::string(file.fileKey.begin(), file.fileKey.end()), pdf.fileKey());
    PDFXObject *dictionary = file.getObject(seven);
    EXPECT_STREQ(dictionary->lookup("/Title")->getString(), "Secret title");
    const auto *kids = static_cast<PDFXArray *>(dictionary->lookup("/Kids"));
    EXPECT_STREQ(kids->items.at(0)->getString(), "in array");
    EXPECT_STREQ(kids->items.at(1)->getString(), "Hex!");
    // A second read gives the same text: strings are decrypted once.
    EXPECT_STREQ(dictionary->lookup("/Title")->getString(), "Secret title");
    EXPECT_EQ(stringOf(file, utf16), "Hi");
    // Stream bytes are decrypted on every load.
    EXPECT_EQ(streamBytes(file, stream), "0 0 m 10 10 l S");
    EXPECT_EQ(streamBytes(file, stream), "0 0 m 10 10 l S");
    // Trailer strings are never encrypted and never decrypted.
    EXPECT_STREQ(file.getTrailerValue("/Note", false)->getString(), "trailer text");
    EXPECT_STREQ(file.getTrailerValue("/Extra", false)->lookup("/Inner")->getString(), "inner text");
}

TEST_F(SecurityHandlerTest, ObjectKeyUsesNumberAndFileKey)
{
    // The first string byte of object 7 is the plain byte xor the first key
    // stream byte of the key made from the file key and 07 00 00 00 00.
    PdfBuilder pdf;
    for (int i = 0; i < 6; ++i)
        pdf.addObject("0");
    const int seven = pdf.addObject("(A)");
    pdf.encrypt();
    const std::string bytes = pdf.build();
    const std::string cipher = std::string(1, static_cast<char>('A' ^ keyStream(pdf.fileKey(), seven, 1)[0]));
    EXPECT_NE(bytes.find("7 0 obj\n<" + hexOf(cipher) + ">"), std::string::npos);
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_EQ(stringOf(file, seven), "A");
}

TEST_F(SecurityHandlerTest, CipherTextWithZeroByteIsDecryptedWhole)
{
    // Choose the plain text so that the third encrypted byte is zero.
    PdfBuilder probe;
    const int number = probe.addObject("()");
    probe.encrypt();
    probe.build();
    const std::string stream = keyStream(probe.fileKey(), number, 8);
    std::string plain = "abcdefgh";
    plain[2] = stream[2];
    ASSERT_NE(plain[2], '\0'); // would end the plain text itself
    PdfBuilder pdf;
    pdf.addObject("<" + hexOf(plain) + ">");
    pdf.encrypt();
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    ASSERT_EQ(file.encryption, PDFXENC_ACTIVE);
    EXPECT_EQ(stringOf(file, number), plain);
}

TEST_F(SecurityHandlerTest, LockedDocumentsAreNotDecrypted)
{
    PdfBuilder pdf;
    const int text = pdf.addObject("(Secret)");
    const int stream = pdf.addStream("", "stream bytes");
    pdf.encrypt("user");
    const std::string bytes = pdf.build();
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_EQ(file.encryption, PDFXENC_LOCKED);
    const std::string expected = std::string("Secret");
    std::string stored = expected;
    const std::string ks = keyStream(pdf.fileKey(), text, stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<char>(stored[i] ^ ks[i]);
    EXPECT_EQ(std::string(file.getObject(text)->getString(),
                          static_cast<PDFXString *>(file.getObject(text))->length),
              stored);
    EXPECT_NE(streamBytes(file, stream), "stream bytes");
}

TEST_F(SecurityHandlerTest, MissingOrWrongUserEntryLocks)
{
    // A handler dictionary without /U, and one whose /U does not come from the key.
    for (const std::string &u : {std::string(""), std::string(" /U <00112233>")}) {
        PdfBuilder pdf;
        const int handler = pdf.addObject("<< /Filter /Standard /V 1 /R 3 /O <0102> /P -4" + u + " >>");
        const int text = pdf.addObject("(as stored)");
        pdf.setId("0123456789abcdef", "0123456789abcdef");
        pdf.setTrailerEntries("/Encrypt " + std::to_string(handler) + " 0 R");
        PDFXFile file;
        ASSERT_EQ(openBuilt(pdf, file), 0);
        EXPECT_EQ(file.encryption, PDFXENC_LOCKED) << u;
        EXPECT_EQ(stringOf(file, text), "as stored");
    }
}

TEST_F(SecurityHandlerTest, DefinitionsWithoutFileAreNotDecrypted)
{
    // Shifted table offsets leave every object without its file: the handler is
    // still found, but strings are read as stored.
    PdfBuilder pdf;
    const int text = pdf.addObject("(Secret)");
    pdf.encrypt();
    pdf.shiftXrefOffsets(1);
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_EQ(file.encryption, PDFXENC_ACTIVE);
    EXPECT_NE(stringOf(file, text), "Secret");
}

TEST_F(SecurityHandlerTest, DecryptObjectBytesIgnoresLooseValues)
{
    unsigned char bytes[3] = {1, 2, 3};
    decryptObjectBytes(nullptr, bytes, 3);
    PDFXString loose;
    decryptObjectBytes(&loose, bytes, 3);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 3);
}

} // namespace
