#include "pdf/SecurityHandler.h"
#include "filters/FilterDecoder.h"

#include "pdf/AES.h"
#include "pdf/MD5.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"
#include "pdf/RC4.h"
#include "pdf/SHA2.h"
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
    // The object key is hashed from the file key, the low three bytes of the object number, lowest
    // first, and two generation bytes. Object 300 adds 2C 01 00 00 00.
    std::string material = fileKey;
    material += static_cast<char>(number & 0xFF);
    material += static_cast<char>((number >> 8) & 0xFF);
    material += static_cast<char>((number >> 16) & 0xFF);
    material += std::string(2, '\0');
    MD5 md5;
    md5.update(material.data(), material.size());
    unsigned char digest[16];
    md5.finish(digest);
    // The RC4 key is the file key length plus five, here 10 of the 16 digest bytes, so this helper
    // fits 5-byte file keys only.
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

std::string sha256Of(const std::string &bytes)
{
    // The result is raw bytes, zeros included, because it serves as an AES key and as part of /U.
    unsigned char digest[32];
    sha256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
    return {reinterpret_cast<const char *>(digest), sizeof digest};
}

// AES-256 in CBC mode as the AESV3 crypt filter stores it: a 16-byte IV, then
// the PKCS#5-padded plain text.
std::string aesStored(const std::string &key, const std::string &plain)
{
    const std::string iv = "initial vector16";
    std::string padded = plain;
    // Each padding byte holds the padding length: the six bytes of Secret get ten bytes of 0A. A
    // text that already fills its blocks gets a whole block more, so there is always padding to
    // remove.
    padded.append(16 - plain.size() % 16, static_cast<char>(16 - plain.size() % 16));
    // Encrypts in place. The 32-byte key selects AES-256, and the IV goes in front of the result
    // unencrypted.
    aesEncryptCbc(reinterpret_cast<const unsigned char *>(key.data()), key.size(),
                  reinterpret_cast<const unsigned char *>(iv.data()),
                  reinterpret_cast<unsigned char *>(padded.data()), padded.size());
    return iv + padded;
}

// Gives each test its own directory. The counter gives every opened document a new file name, so a
// test can open several, or the same builder twice, without overwriting an earlier one.
class SecurityHandlerTest : public ::testing::Test
{
  protected:
    int openBuilt(PdfBuilder &pdf, PDFXFile &file)
    {
        const std::string path = dir.file("test" + std::to_string(++files) + ".pdf");
        pdf.writeTo(path);
        // Streams of this file need the decoder to run their filters, as the decoded helper asks
        // them to.
        file.decoder = &FilterDecoder::standard();
        return file.open(path.c_str());
    }

    static std::string decoded(PDFXFile &file, int number)
    {
        // The cast is unchecked, so the number must belong to a stream object. Missing data
        // becomes a marker text that fails the comparison instead of a null pointer.
        auto *stream = static_cast<PDFXStream *>(file.getObject(number));
        const unsigned char *data = stream->getDecodedData();
        return data != nullptr ? std::string(reinterpret_cast<const char *>(data),
                                             static_cast<size_t>(stream->getDecodedLength()))
                               : "<none>";
    }

    static std::string stringOf(PDFXFile &file, int number)
    {
        // The result ends at the first zero byte, so this helper suits text; cipher text has to be
        // compared with its length.
        PDFXObject *value = file.getObject(number);
        return value != nullptr && value->getString() != nullptr ? value->getString() : "<none>";
    }

    // The raw bytes of a stream object as stored, then passed through decryptObjectBytes.
    static std::string streamBytes(PDFXFile &file, int number)
    {
        const auto *stream = static_cast<const PDFXStream *>(file.getObject(number));
        const PDFXStreamData *data = stream->streamData.get();
        std::string bytes(static_cast<size_t>(data->rawLength), '\0');
        // The bytes are read from the file again on each call, so every call starts from the
        // stored form and not from an earlier decryption.
        file.input.seekg(data->offset);
        file.input.read(bytes.data(), data->rawLength);
        // Decryption works in place and returns how many bytes count, and the buffer is cut to
        // that.
        bytes.resize(
            decryptObjectBytes(stream, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size()));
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
    // Both values are direct ones of the wrong type. Opening must succeed and treat the document
    // as plain, not as locked.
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
    // The text form is made from the decrypted bytes.
    EXPECT_STREQ(file.getObject(utf16)->getText(), "Hi");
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
    // The builder writes an encrypted string in hex form, so the single cipher byte appears as two
    // upper-case digits right after the object header.
    EXPECT_NE(bytes.find("7 0 obj\n<" + hexOf(cipher) + ">"), std::string::npos);
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    EXPECT_EQ(stringOf(file, seven), "A");
}

TEST_F(SecurityHandlerTest, CipherTextWithZeroByteIsDecryptedWhole)
{
    // Choose the plain text so that the third encrypted byte is zero.
    PdfBuilder probe;
    // The probe has one object and the same encrypt call as the real document below. The test
    // relies on both getting the same object number and file key, as the key stream depends on
    // nothing else.
    const int number = probe.addObject("()");
    probe.encrypt();
    // The file key is asked for only once the document has been built, an order the other tests
    // keep too.
    probe.build();
    const std::string stream = keyStream(probe.fileKey(), number, 8);
    std::string plain = "abcdefgh";
    // A plain byte equal to its key stream byte encrypts to zero, since k xor k is 0.
    plain[2] = stream[2];
    ASSERT_NE(plain[2], '\0'); // would end the plain text itself
    PdfBuilder pdf;
    pdf.addObject("<" + hexOf(plain) + ">");
    pdf.encrypt();
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    ASSERT_EQ(file.encryption, PDFXENC_ACTIVE);
    // Measuring the cipher text up to its first zero would decrypt only two of the eight bytes.
    EXPECT_EQ(stringOf(file, number), plain);
}

TEST_F(SecurityHandlerTest, LockedDocumentsAreNotDecrypted)
{
    PdfBuilder pdf;
    const int text = pdf.addObject("(Secret)");
    const int stream = pdf.addStream("", "stream bytes");
    // The file below is opened without setting a password, so the empty one is tried and does not
    // match.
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
    // The length is passed because cipher text may contain a zero byte. The expected value is the
    // text xored with the key stream, which is what the file stores.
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
        // The text was written unencrypted, so reading it unchanged shows that a locked file
        // leaves strings alone instead of running them through a wrong key.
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

TEST_F(SecurityHandlerTest, CryptFiltersChooseByNameAndStreamsMayOptOut)
{
    // A revision 5 handler whose user password "pw" unwraps a known file key;
    // its filters have names of their own and metadata stays in clear text.
    const std::string fileKey = "0123456789abcdef0123456789ABCDEF";
    const std::string password = "pw", validation = "vvvvvvvv", keySalt = "kkkkkkkk";
    // The file key is exactly 32 bytes, two AES blocks, so it is wrapped in place without padding.
    std::string wrapped = fileKey;
    // The password is hashed with the key salt to unwrap the file key, and with the validation
    // salt to check the password. Two salts keep the value stored in /U from being the wrapping
    // key.
    const std::string intermediate = sha256Of(password + keySalt);
    // /UE has no room for an IV, so the wrapping uses sixteen zero bytes.
    const unsigned char zero[16] = {};
    aesEncryptCbc(reinterpret_cast<const unsigned char *>(intermediate.data()), 32, zero,
                  reinterpret_cast<unsigned char *>(wrapped.data()), wrapped.size());
    PdfBuilder pdf;
    // /U is 48 bytes: a 32-byte hash, then the 8-byte validation salt and the 8-byte key salt. /O
    // and /OE are fillers of the right length. Strings and streams both default to the filter
    // named /Docs.
    const int handler = pdf.addObject(
        "<< /Filter /Standard /V 5 /R 5 /Length 256 /P -4 /EncryptMetadata false /O <" +
        hexOf(std::string(48, 'o')) + "> /OE <" + hexOf(std::string(32, 'e')) + "> /U <" +
        hexOf(sha256Of(password + validation) + validation + keySalt) + "> /UE <" + hexOf(wrapped) +
        "> /Note (never encrypted) /CF << /Docs << /CFM /AESV3 >> /Clear << /CFM /None >> >> "
        "/StmF /Docs /StrF /Docs >>");
    // The builder's encrypt is not called in this test, so objects are written as given and must
    // already hold their cipher text.
    const int text = pdf.addObject("<" + hexOf(aesStored(fileKey, "Secret")) + ">");
    const int stream = pdf.addStream("", aesStored(fileKey, "stream bytes"));
    // A /Crypt filter without a name means Identity, so this stream is stored plain despite the
    // /StmF default.
    const int identity = pdf.addStream("/Filter /Crypt", "identity bytes");
    const int clear = pdf.addStream("/Filter [/Crypt] /DecodeParms [<< /Name /Clear >>]", "clear bytes");
    // The filters run in order: AES first gives the text 48656C6C6F>, then the hex filter gives
    // Hello. The null keeps the parameter list in step with the filter list.
    const int named = pdf.addStream("/Filter [/Crypt /ASCIIHexDecode] /DecodeParms [<< /Name /Docs >> null]",
                                    aesStored(fileKey, "48656C6C6F>"));
    // Stays readable because /EncryptMetadata is false, although /StmF names an encrypting filter.
    const int metadata = pdf.addStream("/Type /Metadata /Subtype /XML", "<x:xmpmeta/>");
    // Cross-reference streams are not encrypted, and that covers the strings in their dictionary
    // as well as the data.
    const int xref = pdf.addStream("/Type /XRef /W [1 2 1] /Note (in the clear)", "xref bytes");
    pdf.setTrailerEntries("/Encrypt " + std::to_string(handler) + " 0 R");
    for (const std::string &tried : {std::string("pw"), std::string("wrong")}) {
        PDFXFile file;
        file.password = tried;
        ASSERT_EQ(openBuilt(pdf, file), 0);
        if (tried == "wrong") {
            EXPECT_EQ(file.encryption, PDFXENC_LOCKED);
            continue;
        }
        ASSERT_EQ(file.encryption, PDFXENC_ACTIVE);
        EXPECT_EQ(std::string(file.fileKey.begin(), file.fileKey.end()), fileKey);
        EXPECT_EQ(stringOf(file, text), "Secret");
        EXPECT_EQ(decoded(file, stream), "stream bytes");
        EXPECT_EQ(decoded(file, identity), "identity bytes");
        EXPECT_EQ(decoded(file, clear), "clear bytes");
        EXPECT_EQ(decoded(file, named), "Hello");
        EXPECT_EQ(decoded(file, metadata), "<x:xmpmeta/>");
        EXPECT_EQ(streamBytes(file, xref), "xref bytes");
        EXPECT_STREQ(file.getObject(xref)->lookup("/Note")->getString(), "in the clear");
        // Strings of the encryption dictionary must be readable before a key exists, so they are
        // left out of decryption.
        EXPECT_STREQ(file.getObject(handler)->lookup("/Note")->getString(), "never encrypted");
    }
}

TEST_F(SecurityHandlerTest, UnknownCryptFilterLocks)
{
    // The first choice names a filter with no /CF entry, the second a filter that exists but has
    // an unknown method. Either way opening succeeds and the document counts as locked, not as
    // unencrypted.
    for (const std::string &choice : {std::string("/StmF /Missing /StrF /Identity"),
                                      std::string("/CF << /X << /CFM /Rot13 >> >> /StmF /X")}) {
        PdfBuilder pdf;
        const int handler = pdf.addObject(
            "<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /O <00> /U <00> " + choice + " >>");
        pdf.setTrailerEntries("/Encrypt " + std::to_string(handler) + " 0 R");
        PDFXFile file;
        ASSERT_EQ(openBuilt(pdf, file), 0);
        EXPECT_EQ(file.encryption, PDFXENC_LOCKED) << choice;
    }
}

TEST_F(SecurityHandlerTest, UserAndOwnerPasswordsOpenWrongOnesLock)
{
    PdfBuilder pdf;
    const int text = pdf.addObject("(Secret)");
    pdf.encrypt("user", -4, "owner");
    // Either password leads to the same text. The empty password fails because a user password is
    // set, and User fails because case matters.
    const struct {
        const char *password;
        uint8_t state;
    } cases[] = {
        {"", PDFXENC_LOCKED}, {"user", PDFXENC_ACTIVE}, {"owner", PDFXENC_ACTIVE}, {"User", PDFXENC_LOCKED}};
    for (const auto &c : cases) {
        PDFXFile file;
        file.password = c.password;
        ASSERT_EQ(openBuilt(pdf, file), 0);
        EXPECT_EQ(file.encryption, c.state) << c.password;
        if (c.state == PDFXENC_ACTIVE) {
            EXPECT_EQ(stringOf(file, text), "Secret") << c.password;
        }
    }
}

TEST_F(SecurityHandlerTest, KeyOfEarlierReleasesStillOpens)
{
    // Earlier releases ignored /R and made the 40-bit key from the first 16
    // bytes of the identifier, completed with zero bytes: a file written that
    // way keeps opening, with that key.
    const std::string owner(32, 'O');
    const std::string shortId = "8 bytes!";
    // These 32 bytes are the standard padding, which stands for an empty password. The explicit
    // length is needed because there are zero bytes among them.
    std::string material(
        reinterpret_cast<const char *>("\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
                                       "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A"),
        32);
    // The permissions -4 enter as four bytes, lowest first: FC FF FF FF. The 8-byte identifier is
    // filled up to 16, so the hash covers 32 + 32 + 4 + 16 = 84 bytes.
    material += owner + std::string("\xFC\xFF\xFF\xFF", 4) + shortId + std::string(8, '\0');
    MD5 md5;
    md5.update(material.data(), material.size());
    unsigned char digest[16];
    md5.finish(digest);
    const std::string key(reinterpret_cast<const char *>(digest), 5);
    // /U is the padding encrypted once with the 5-byte key, the revision 2 form, although the
    // dictionary says /R 3.
    std::string user(material.data(), 32);
    RC4 rc4(digest, 5);
    rc4.apply(reinterpret_cast<unsigned char *>(user.data()), user.size());

    PdfBuilder pdf;
    const int handler = pdf.addObject("<< /Filter /Standard /V 1 /R 3 /P -4 /O <" + hexOf(owner) + "> /U <" +
                                      hexOf(user) + "> >>");
    std::string cipher = "Secret";
    // The cipher text depends on the object number, so the number is worked out before the object
    // is added. Nothing may be added between the handler and this string.
    const int text = handler + 1;
    const std::string stream = keyStream(key, text, cipher.size());
    for (size_t i = 0; i < cipher.size(); ++i)
        cipher[i] = static_cast<char>(cipher[i] ^ stream[i]);
    pdf.addObject("<" + hexOf(cipher) + ">");
    pdf.setId(shortId, shortId);
    pdf.setTrailerEntries("/Encrypt " + std::to_string(handler) + " 0 R");
    PDFXFile file;
    ASSERT_EQ(openBuilt(pdf, file), 0);
    ASSERT_EQ(file.encryption, PDFXENC_ACTIVE);
    EXPECT_EQ(std::string(file.fileKey.begin(), file.fileKey.end()), key);
    EXPECT_EQ(stringOf(file, text), "Secret");
}

TEST_F(SecurityHandlerTest, DecryptObjectBytesIgnoresLooseValues)
{
    unsigned char bytes[3] = {1, 2, 3};
    decryptObjectBytes(nullptr, bytes, 3);
    // This string has neither a parent nor a file, so no key can be found for it. As with a null
    // object, the bytes must stay as they are.
    PDFXString loose;
    decryptObjectBytes(&loose, bytes, 3);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 3);
}

} // namespace
