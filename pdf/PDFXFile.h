// PDFXFile: an open PDF document. Owns the input file, every indirect object
// (with older definitions of the same number behind it) and every trailer.
#pragma once

#include "pdf/Array.h"
#include "pdf/CryptFilters.h"
#include "pdf/OpenFailure.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXObjectArray.h"
#include "pdf/PDFXTrailer.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class StreamDecoder;

enum PDFXEncryption : uint8_t {
    PDFXENC_NONE = 0,
    PDFXENC_ACTIVE = 1,
    PDFXENC_LOCKED = 2,
};

class PDFXFile
{
  public:
    PDFXFile() = default;
    PDFXFile(const PDFXFile &) = delete;
    PDFXFile &operator=(const PDFXFile &) = delete;
    virtual ~PDFXFile();

    // 0 success; 1 cannot open, not a regular file, read error or syntax
    // error; 2 parser stack limit exceeded. On failure, failure says why and
    // parserMessage holds what the parser said, if anything.
    int open(const char *path);
    // The current definition of an object number, or null. Never a reference.
    PDFXObject *getObject(int32_t number) const;
    // The value of key in the newest trailer that has it; a reference is
    // resolved when resolve is true.
    PDFXObject *getTrailerValue(const char *key, bool resolve) const;

    // Revision settling, run by open after the parse.
    void orderTrailers();
    void linkRevisions();
    void applyStreamLengths();
    void setupDecryption();
    // Destroys every object and trailer. Chains of older definitions are
    // unlinked one by one so that a long chain does not destroy itself recursively.
    void dropContents();

    PDFXObjectArray objects;
    Array<PDFXTrailer *> trailers;
    double version = 0.0;
    int32_t scannedSize = 0;
    std::ifstream input;
    uint8_t encryption = PDFXENC_NONE;
    // The file key (5 to 32 bytes) and the crypt filters, set with encryption.
    std::vector<unsigned char> fileKey;
    CryptFilters crypt;
    // Set before open: the password tried on an encrypted document (empty: the
    // empty user password).
    std::string password;
    // Set before open, lent: the decoder of the document's stream filters
    // (streams with filters do not decode without one).
    const StreamDecoder *decoder = nullptr;
    // After a failed open: why, and the parser's message when it stopped.
    OpenFailure failure = OpenFailure::none;
    std::string parserMessage;
};
