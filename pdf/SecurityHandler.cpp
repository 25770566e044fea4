#include "pdf/SecurityHandler.h"

#include "pdf/AES.h"
#include "pdf/KeyDerivation.h"
#include "pdf/MD5.h"
#include "pdf/NumberConversion.h"
#include "pdf/PDFDocEncoding.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXString.h"
#include "pdf/RC4.h"
#include "pdf/SASLprep.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

bool isName(const PDFXObject *value, const char *name)
{
    return value != nullptr && value->type == PDFX_NAME && value->getName() != nullptr &&
           std::strcmp(value->getName(), name) == 0;
}

// The stored bytes of a string value, zero bytes included.
bool stringBytes(PDFXObject *value, std::string &bytes)
{
    bytes.clear();
    if (value == nullptr || value->type != PDFX_STRING)
        return false;
    auto *string = static_cast<PDFXString *>(value);
    const char *text = string->getString();
    if (text == nullptr)
        return false;
    bytes.assign(text, string->length);
    return true;
}

PDFXObject *resolved(const PDFXFile &file, PDFXObject *value)
{
    if (value != nullptr && value->type == PDFX_REFERENCE)
        return file.getObject(value->number);
    return value;
}

// A number entry as an integer; fallback when it is missing or no number.
int32_t integerEntry(const PDFXFile &file, const PDFXObject *dictionary, const char *key, int32_t fallback)
{
    const PDFXObject *value = resolved(file, dictionary->lookup(key));
    if (value == nullptr || value->type != PDFX_NUMBER)
        return fallback;
    return truncateToInt32(value->getNumber());
}

CryptMethod methodOf(const PDFXFile &file, const PDFXObject *filter)
{
    if (filter == nullptr || (filter->type != PDFX_DICTIONARY && filter->type != PDFX_STREAM))
        return CryptMethod::unsupported;
    const PDFXObject *cfm = resolved(file, filter->lookup("/CFM"));
    if (cfm == nullptr || isName(cfm, "/None"))
        return CryptMethod::none;
    if (isName(cfm, "/V2"))
        return CryptMethod::rc4;
    if (isName(cfm, "/AESV2"))
        return CryptMethod::aes128;
    if (isName(cfm, "/AESV3"))
        return CryptMethod::aes256;
    return CryptMethod::unsupported;
}

// Reads /CF, /StmF and /StrF of a version 4 or 5 handler.
void readCryptFilters(const PDFXFile &file, const PDFXObject *dictionary, CryptFilters &crypt)
{
    crypt.named.clear();
    const PDFXObject *filters = resolved(file, dictionary->lookup("/CF"));
    if (filters != nullptr && filters->type == PDFX_DICTIONARY) {
        const auto *entries = static_cast<const PDFXDictionary *>(filters);
        for (int32_t i = 0; i <= entries->entries.last; ++i) {
            const PDFXDictEntry *entry = entries->entries.items[i];
            if (entry == nullptr || entry->key == nullptr)
                continue;
            crypt.named.emplace_back(entry->key.get(), methodOf(file, resolved(file, entry->value.get())));
        }
    }
    const auto chosen = [&](const char *key) {
        const PDFXObject *name = resolved(file, dictionary->lookup(key));
        if (name == nullptr)
            return CryptMethod::none;
        if (name->type != PDFX_NAME || name->getName() == nullptr)
            return CryptMethod::unsupported;
        return crypt.byName(name->getName());
    };
    crypt.streams = chosen("/StmF");
    crypt.strings = chosen("/StrF");
}

// The file key length in bytes that /Length gives (in bits, or in bytes as
// some writers put it), or 0 when it is no usable length.
size_t lengthInBytes(int32_t length)
{
    if (length >= 5 && length <= 16)
        return static_cast<size_t>(length);
    if (length >= 40 && length <= 128 && length % 8 == 0)
        return static_cast<size_t>(length / 8);
    return 0;
}

// The forms a password may take in a document of this revision: the prepared
// or transcoded form first, then the bytes as given when they differ.
std::vector<std::string> passwordForms(const std::string &password, int32_t revision)
{
    std::vector<std::string> forms;
    std::string converted;
    const bool ok = revision >= 5 ? saslPrep(password, converted) : toPdfDocEncoding(password, converted);
    if (ok)
        forms.push_back(converted);
    if (!ok || converted != password)
        forms.push_back(password);
    return forms;
}

// The file key that a password opens a revision 2-6 handler with; empty when
// it opens none.
std::string openingKey(const StandardHandlerEntries &entries, const std::string &password)
{
    for (const std::string &form : passwordForms(password, entries.revision)) {
        if (entries.revision >= 5) {
            std::string key = aes256FileKey(entries, form);
            if (!key.empty())
                return key;
            continue;
        }
        std::string key = legacyFileKey(entries, form);
        if (legacyUserKeyMatches(entries, key))
            return key;
        key = legacyFileKey(entries, legacyUserPasswordFromOwner(entries, form));
        if (legacyUserKeyMatches(entries, key))
            return key;
    }
    return {};
}

// The key that older versions of this reader derived for every handler,
// whatever its revision: 40 bits, the first 16 bytes of the identifier
// completed with zero bytes, the empty password. Tried last, so that a file
// that opened then still opens with the same key.
std::string compatibleKey(StandardHandlerEntries entries)
{
    entries.revision = 2;
    if (entries.hasId) {
        entries.id = entries.id.substr(0, 16);
        entries.id.resize(16, '\0');
    }
    std::string key = legacyFileKey(entries, std::string());
    return legacyUserKeyMatches(entries, key) ? key : std::string();
}

// The first /Crypt filter of a stream chooses its crypt filter by /Name
// (/Identity when it has none).
bool streamCryptFilter(const PDFXFile &file, const PDFXObject &stream, CryptMethod &method)
{
    const PDFXObject *filter = resolved(file, stream.lookup("/Filter"));
    const PDFXObject *parms = resolved(file, stream.lookup("/DecodeParms"));
    if (filter != nullptr && filter->type == PDFX_ARRAY) {
        filter = resolved(file, static_cast<const PDFXArray *>(filter)->items.at(0));
        if (parms != nullptr && parms->type == PDFX_ARRAY)
            parms = resolved(file, static_cast<const PDFXArray *>(parms)->items.at(0));
    }
    if (!isName(filter, "/Crypt"))
        return false;
    const PDFXObject *name =
        parms != nullptr && parms->type == PDFX_DICTIONARY ? resolved(file, parms->lookup("/Name")) : nullptr;
    method = name != nullptr && name->type == PDFX_NAME && name->getName() != nullptr
                 ? file.crypt.byName(name->getName())
                 : CryptMethod::none;
    return true;
}

CryptMethod streamMethod(const PDFXFile &file, const PDFXObject &stream)
{
    if (!file.crypt.encryptMetadata && isName(resolved(file, stream.lookup("/Type")), "/Metadata"))
        return CryptMethod::none;
    CryptMethod method = file.crypt.streams;
    streamCryptFilter(file, stream, method);
    return method;
}

// The key of one indirect object for RC4 and AES-128: MD5 over the file key,
// the low three bytes of the object number and the low two of the generation,
// lowest first (and "sAlT" for AES), cut to the file key's length plus 5, at
// most 16 bytes.
size_t objectKey(const std::vector<unsigned char> &fileKey, const PDFXObject &owner, bool aes,
                 unsigned char key[16])
{
    const auto n = static_cast<uint32_t>(owner.number);
    const auto g = static_cast<uint32_t>(owner.generation);
    const unsigned char tail[9] = {static_cast<unsigned char>(n),
                                   static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(n >> 16),
                                   static_cast<unsigned char>(g),
                                   static_cast<unsigned char>(g >> 8),
                                   's',
                                   'A',
                                   'l',
                                   'T'};
    MD5 md5;
    md5.update(fileKey.data(), fileKey.size());
    md5.update(tail, aes ? 9 : 5);
    md5.finish(key);
    return fileKey.size() + 5 < 16 ? fileKey.size() + 5 : 16;
}

} // namespace

size_t decryptObjectBytes(const PDFXObject *value, unsigned char *bytes, size_t count)
{
    if (value == nullptr || bytes == nullptr || count == 0)
        return count;
    const PDFXFile *file = value->findFile();
    if (file == nullptr || file->encryption != PDFXENC_ACTIVE)
        return count;
    const PDFXObject *owner = value->indirectAncestor();
    if (owner == nullptr)
        return count;
    if (file->crypt.handlerNumber >= 0 && owner->number == file->crypt.handlerNumber)
        return count;
    // Cross-reference streams are stored in clear; objects read from an object
    // stream came out of its decrypted bytes.
    if (owner->inObjectStream)
        return count;
    if (owner->type == PDFX_STREAM && isName(resolved(*file, owner->lookup("/Type")), "/XRef"))
        return count;

    const CryptMethod method = value->type == PDFX_STREAM ? streamMethod(*file, *value) : file->crypt.strings;
    unsigned char key[16];
    switch (method) {
    case CryptMethod::rc4: {
        RC4 rc4(key, objectKey(file->fileKey, *owner, false, key));
        rc4.apply(bytes, count);
        return count;
    }
    case CryptMethod::aes128:
        return aesDecryptWithIv(key, objectKey(file->fileKey, *owner, true, key), bytes, count);
    case CryptMethod::aes256:
        return aesDecryptWithIv(file->fileKey.data(), file->fileKey.size(), bytes, count);
    case CryptMethod::none:
    case CryptMethod::unsupported:
        break;
    }
    return count;
}

void PDFXFile::setupDecryption()
{
    PDFXObject *dictionary = getTrailerValue("/Encrypt", true);
    if (dictionary == nullptr || dictionary->type != PDFX_DICTIONARY)
        return;
    const PDFXObject *reference = getTrailerValue("/Encrypt", false);
    crypt = CryptFilters();
    crypt.handlerNumber = reference != nullptr && reference->type == PDFX_REFERENCE ? reference->number : -1;

    StandardHandlerEntries entries;
    entries.hasOwner = stringBytes(dictionary->lookup("/O"), entries.owner);
    entries.hasUser = stringBytes(dictionary->lookup("/U"), entries.user);
    stringBytes(dictionary->lookup("/OE"), entries.ownerKey);
    stringBytes(dictionary->lookup("/UE"), entries.userKey);
    if (const PDFXObject *permissions = dictionary->lookup("/P")) {
        entries.hasPermissions = true;
        entries.permissions = truncateToLow32Bits(permissions->getNumber());
    }
    PDFXObject *id = getTrailerValue("/ID", true);
    if (id != nullptr && id->type == PDFX_ARRAY)
        entries.hasId = stringBytes(static_cast<PDFXArray *>(id)->items.at(0), entries.id);
    const PDFXObject *metadata = resolved(*this, dictionary->lookup("/EncryptMetadata"));
    if (metadata != nullptr && metadata->type == PDFX_BOOLEAN)
        entries.encryptMetadata = static_cast<const PDFXBoolean *>(metadata)->value != 0;

    const int32_t version = integerEntry(*this, dictionary, "/V", 0);
    entries.revision = integerEntry(*this, dictionary, "/R", 2);
    bool supported = entries.revision >= 2 && entries.revision <= 6;
    if (version <= 1) {
        entries.keyLength = 5;
    } else if (version == 2) {
        entries.keyLength = lengthInBytes(integerEntry(*this, dictionary, "/Length", 40));
    } else if (version == 4 || version == 5) {
        readCryptFilters(*this, dictionary, crypt);
        crypt.encryptMetadata = entries.encryptMetadata;
        // Version 4 keys are as long as /Length says, in the dictionary or in
        // the crypt filter that /StmF names; 128 bits by default.
        int32_t length = integerEntry(*this, dictionary, "/Length", 0);
        if (length == 0) {
            const PDFXObject *filters = resolved(*this, dictionary->lookup("/CF"));
            const PDFXObject *name = resolved(*this, dictionary->lookup("/StmF"));
            const PDFXObject *chosen =
                filters != nullptr && name != nullptr && name->type == PDFX_NAME && name->getName() != nullptr
                    ? resolved(*this, filters->lookup(name->getName()))
                    : nullptr;
            length = chosen != nullptr ? integerEntry(*this, chosen, "/Length", 128) : 128;
        }
        entries.keyLength = version == 5 ? 32 : lengthInBytes(length);
        supported = supported && crypt.streams != CryptMethod::unsupported &&
                    crypt.strings != CryptMethod::unsupported;
    } else {
        supported = false;
    }
    supported = supported && entries.keyLength != 0;

    std::string key = supported ? openingKey(entries, password) : std::string();
    if (key.empty() && password.empty()) {
        key = compatibleKey(entries);
        if (!key.empty()) {
            const int32_t handlerNumber = crypt.handlerNumber;
            crypt = CryptFilters();
            crypt.handlerNumber = handlerNumber;
        }
    }
    fileKey.assign(key.begin(), key.end());
    encryption = key.empty() ? PDFXENC_LOCKED : PDFXENC_ACTIVE;
}
