#include "pdf/SecurityHandler.h"

#include "pdf/MD5.h"
#include "pdf/NumberConversion.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXString.h"
#include "pdf/RC4.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// The padding that completes a password to 32 bytes; the empty password is
// exactly this string.
constexpr unsigned char passwordPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Copies up to size bytes of a string value into out, completing a shorter
// string with zero bytes. False when the value yields no bytes.
bool copyStringBytes(PDFXObject *value, unsigned char *out, size_t size)
{
    std::memset(out, 0, size);
    if (value == nullptr || value->type != PDFX_STRING)
        return false;
    auto *string = static_cast<PDFXString *>(value);
    const char *text = string->getString();
    if (text == nullptr)
        return false;
    const size_t n = string->length < size ? string->length : size;
    std::memcpy(out, text, n);
    return true;
}

// The 10-byte key of one indirect object: MD5 over the file key, the low three
// bytes of the object number and the low two of the generation, lowest first.
void objectKey(const unsigned char fileKey[5], int32_t number, int32_t generation, unsigned char key[10])
{
    unsigned char material[10];
    std::memcpy(material, fileKey, 5);
    const auto n = static_cast<uint32_t>(number);
    const auto g = static_cast<uint32_t>(generation);
    material[5] = static_cast<unsigned char>(n);
    material[6] = static_cast<unsigned char>(n >> 8);
    material[7] = static_cast<unsigned char>(n >> 16);
    material[8] = static_cast<unsigned char>(g);
    material[9] = static_cast<unsigned char>(g >> 8);
    MD5 md5;
    md5.update(material, sizeof material);
    unsigned char digest[16];
    md5.finish(digest);
    std::memcpy(key, digest, 10);
}

} // namespace

void decryptObjectBytes(const PDFXObject *value, unsigned char *bytes, size_t count)
{
    if (value == nullptr || bytes == nullptr || count == 0)
        return;
    const PDFXFile *file = value->findFile();
    if (file == nullptr || file->encryption != PDFXENC_ACTIVE)
        return;
    const PDFXObject *owner = value->indirectAncestor();
    if (owner == nullptr)
        return;
    unsigned char key[10];
    objectKey(file->fileKey, owner->number, owner->generation, key);
    RC4 rc4(key, sizeof key);
    rc4.apply(bytes, count);
}

void PDFXFile::setupDecryption()
{
    PDFXObject *dictionary = getTrailerValue("/Encrypt", true);
    if (dictionary == nullptr || dictionary->type != PDFX_DICTIONARY)
        return;

    MD5 md5;
    md5.update(passwordPadding, sizeof passwordPadding);
    unsigned char owner[32];
    if (copyStringBytes(dictionary->lookup("/O"), owner, sizeof owner))
        md5.update(owner, sizeof owner);
    if (const PDFXObject *permissions = dictionary->lookup("/P")) {
        const uint32_t p = truncateToLow32Bits(permissions->getNumber());
        const unsigned char bytes[4] = {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                                        static_cast<unsigned char>(p >> 16),
                                        static_cast<unsigned char>(p >> 24)};
        md5.update(bytes, sizeof bytes);
    }
    PDFXObject *id = getTrailerValue("/ID", true);
    if (id != nullptr && id->type == PDFX_ARRAY) {
        unsigned char first[16];
        if (copyStringBytes(static_cast<PDFXArray *>(id)->items.at(0), first, sizeof first))
            md5.update(first, sizeof first);
    }
    unsigned char digest[16];
    md5.finish(digest);
    std::memcpy(fileKey, digest, sizeof fileKey);

    // The empty user password opens the document when /U decrypts to the padding.
    unsigned char user[32];
    bool opens = false;
    if (copyStringBytes(dictionary->lookup("/U"), user, sizeof user)) {
        RC4 rc4(fileKey, sizeof fileKey);
        rc4.apply(user, sizeof user);
        opens = std::memcmp(user, passwordPadding, sizeof user) == 0;
    }
    encryption = opens ? PDFXENC_ACTIVE : PDFXENC_LOCKED;
}
