// Documents encrypted by qpdf in every revision of the standard security
// handler, opened with the user password, the owner password and a wrong one;
// the images found are compared with what poppler's pdfimages extracts.
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"
#include "extract/xmlDocument.h"
#include "pdf/PDFXStream.h"
#include "support/FixtureEncoding.h"
#include "support/PdfBuilder.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string metadataXml =
    "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='r'?>";

std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// Six by four RGB samples, all different.
std::string samples()
{
    std::string rgb;
    for (int i = 0; i < 6 * 4 * 3; ++i)
        rgb += static_cast<char>(i * 37 + 11);
    return rgb;
}

// A page drawing one Flate image, an information dictionary with a title, a
// metadata stream and a 32-byte identifier that holds zero bytes: qpdf keeps
// the identifier it finds.
std::string writeSource(const TempDir &dir)
{
    PdfBuilder pdf;
    const int image =
        pdf.addStream("/Type /XObject /Subtype /Image /Width 6 /Height 4 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      deflateBytes(samples()));
    const int page = pdf.addPage("q 60 0 0 40 10 10 cm /Im1 Do Q", "/XObject << /Im1 " + ref(image) + " >>");
    pdf.setObject(pdf.pagesNumber(), "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    const int metadata = pdf.addStream("/Type /Metadata /Subtype /XML", metadataXml);
    pdf.setRoot(pdf.addObject("<< /Type /Catalog /Pages " + ref(pdf.pagesNumber()) + " /Metadata " +
                              ref(metadata) + " >>"));
    pdf.setInfo(pdf.addObject("<< /Title (Secret title) >>"));
    const std::string id("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff"
                         "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f",
                         32);
    pdf.setId(id, id.substr(0, 16));
    const std::string path = dir.file("source.pdf");
    pdf.writeTo(path);
    return path;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The samples of a binary PPM file: what follows "P6", width, height, maximum
// and one white-space byte.
std::string ppmSamples(const std::string &ppm)
{
    size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])) != 0)
            ++at;
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])) == 0)
            ++at;
    }
    return at < ppm.size() ? ppm.substr(at + 1) : std::string();
}

struct EncryptionCase {
    const char *name;
    const char *arguments; // key length and options of qpdf --encrypt
    const char *layout;    // further qpdf options
    const char *user;
    const char *owner;
    bool peerReads; // poppler takes the password as given
};

const EncryptionCase cases[] = {
    {"R2 40-bit, empty user password", "40", "", "", "owner", true},
    {"R2 40-bit", "40", "", "user", "owner", true},
    {"R3 128-bit RC4", "128 --use-aes=n", "", "user", "owner", true},
    {"R4 RC4 crypt filter", "128 --force-V4 --use-aes=n", "", "user", "owner", true},
    {"R4 AES-128", "128 --use-aes=y", "", "user", "owner", true},
    {"R4 AES-128, clear metadata", "128 --use-aes=y --cleartext-metadata", "", "user", "owner", true},
    {"R5 AES-256", "256 --force-R5", "", "user", "owner", true},
    {"R6 AES-256", "256", "", "user", "owner", true},
    {"R6 AES-256, clear metadata", "256 --cleartext-metadata", "", "", "owner", true},
    // Compressed cross-references and object streams: the cross-reference
    // stream is stored in clear, objects inside an object stream are decrypted
    // with it.
    {"R3 128-bit RC4, object streams", "128 --use-aes=n", "--object-streams=generate", "user", "owner", true},
    {"R4 AES-128, object streams", "128 --use-aes=y", "--object-streams=generate", "user", "owner", true},
    {"R6 AES-256, object streams", "256", "--object-streams=generate", "", "owner", true},
    // qpdf writes these passwords in PDFDocEncoding (R4) and UTF-8 (R6).
    {"R4 AES-128, non-ASCII passwords", "128 --use-aes=y", "",
     "\xc3\xa9\xe2\x82\xac"
     "x",
     "\xc3\xb6", false},
    {"R6 AES-256, non-ASCII passwords", "256", "",
     "\xc3\xa9\xe2\x82\xac"
     "x",
     "\xc3\xb6", false},
};

// Opens pdf with password: locked for "wrong", else decrypted, with the plain
// title, metadata and image samples.
void checkOpen(const std::string &pdf, const std::string &password, const std::string &reference)
{
    xmlDocument document;
    document.password = password;
    ASSERT_EQ(document.open(pdf.c_str()), 0);
    if (password == "wrong") {
        // A page tree stored in an object stream stays out of reach.
        EXPECT_EQ(document.encryption, PDFXENC_LOCKED);
        if (document.getPageCount() > 0) {
            EXPECT_EQ(document.getPage(0)->getImageCount(), -1);
        }
        return;
    }
    ASSERT_EQ(document.getPageCount(), 1);
    pdfPage *page = document.getPage(0);
    ASSERT_EQ(document.encryption, PDFXENC_ACTIVE);
    PDFXObject *info = document.getTrailerValue("/Info", true);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->lookup("/Title")->getString(), "Secret title");
    PDFXObject *catalog = document.getTrailerValue("/Root", true);
    auto *metadata = static_cast<PDFXStream *>(document.getObject(catalog->lookup("/Metadata")->number));
    ASSERT_NE(metadata->getDecodedData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(metadata->getDecodedData()),
                          static_cast<size_t>(metadata->getDecodedLength())),
              metadataXml);
    ASSERT_EQ(page->getImageCount(), 1);
    int32_t length = 0;
    const unsigned char *data = page->getImage(0)->getData(length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(length)), reference);
    // Read as they are decoded, the samples are the same.
    size_t limit = 0;
    std::unique_ptr<ByteSource> pieces = page->getImage(0)->openSamples(limit);
    ASSERT_NE(pieces, nullptr);
    std::string read(limit, '\0');
    read.resize(pieces->read(reinterpret_cast<unsigned char *>(read.data()), limit));
    EXPECT_EQ(read, reference);
    // The stored bytes, decrypted but not decoded, are the Flate data written.
    std::vector<unsigned char> encoded;
    std::vector<std::string> filters;
    ASSERT_TRUE(page->getImage(0)->getEncodedData(encoded, filters));
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), deflateBytes(samples()));
}

TEST(EncryptedDocument, EveryRevisionOpensWithUserAndOwnerPasswordAndMatchesPdfimages)
{
    TempDir dir;
    const std::string source = writeSource(dir);
    int made = 0;
    for (const EncryptionCase &row : cases) {
        SCOPED_TRACE(row.name);
        const std::string pdf = dir.file("encrypted" + std::to_string(++made) + ".pdf");
        std::string log;
        ASSERT_EQ(runShell("qpdf --allow-weak-crypto --compress-streams=n " + std::string(row.layout) +
                               " --encrypt " + shellQuote(row.user) + " " + shellQuote(row.owner) + " " +
                               row.arguments + " -- " + shellQuote(source) + " " + shellQuote(pdf) + " 2>&1",
                           &log),
                  0)
            << log;
        // Metadata left in clear text must also be read as it is stored.
        const bool clearMetadata = std::string(row.arguments).find("cleartext") != std::string::npos;
        EXPECT_EQ(readFile(pdf).find(metadataXml) != std::string::npos, clearMetadata);
        std::string reference = samples();
        if (row.peerReads) {
            const std::string prefix = dir.file("ref" + std::to_string(made));
            ASSERT_EQ(runShell("pdfimages -upw " + shellQuote(row.user) + " " + shellQuote(pdf) + " " +
                               shellQuote(prefix)),
                      0);
            reference = ppmSamples(readFile(prefix + "-000.ppm"));
            ASSERT_EQ(reference, samples());
        }

        for (const std::string &password :
             {std::string(row.user), std::string(row.owner), std::string("wrong")}) {
            SCOPED_TRACE("password \"" + password + "\"");
            checkOpen(pdf, password, reference);
        }
    }
}

} // namespace
