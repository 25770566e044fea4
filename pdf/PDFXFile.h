// PDFXFile: an open PDF document. Owns the input file, every indirect object
// (with older definitions of the same number behind it) and every trailer.
#pragma once

#include "pdf/Array.h"
#include "pdf/CryptFilters.h"
#include "pdf/ObjectStreams.h"
#include "pdf/OpenFailure.h"
#include "pdf/PDFXObject.h"
#include "pdf/PDFXObjectArray.h"
#include "pdf/PDFXTrailer.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class StreamDecoder;

enum PDFXEncryption : uint8_t {
    PDFXENC_NONE = 0,
    PDFXENC_ACTIVE = 1,
    PDFXENC_LOCKED = 2,
};

class PDFXStream;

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
    // Reads the cross-reference streams: those that end a revision become its
    // trailer and section, those a classic trailer names in /XRefStm add to
    // its section the entries the table leaves free or empty.
    void readXRefStreams();
    void orderTrailers();
    void linkRevisions();
    void applyStreamLengths();
    // Sets the raw length of one stream from its /Length, within the file.
    void applyStreamLength(PDFXStream &stream);
    void setupDecryption();
    // Whether the trailer's /Root leads to a catalog with a /Pages dictionary.
    bool hasPageTree() const;
    // Reads the document from the objects of its body instead of its
    // sections; true when that gives a page tree, else the file is left empty.
    bool repairWithPageTree();
    // A trailer whose /Root names the catalog found among the objects of
    // object streams, after a repair that found no other.
    void trailerFromObjectStreams();
    // What an open fills in, to be kept aside while a repair is tried.
    struct Contents {
        PDFXObjectArray objects;
        Array<PDFXTrailer *> trailers;
        std::unique_ptr<ObjectStreams> objectStreams;
        uint8_t encryption = PDFXENC_NONE;
        std::vector<unsigned char> fileKey;
        CryptFilters crypt;
        int64_t scannedSize = 0;
    };
    void swapContents(Contents &other);
    // Destroys every chain of table, one definition at a time.
    static void dropChains(PDFXObjectArray &table);
    // Destroys every object and trailer. Chains of older definitions are
    // unlinked one by one so that a long chain does not destroy itself recursively.
    void dropContents();

    PDFXObjectArray objects;
    Array<PDFXTrailer *> trailers;
    // Objects whose current definition lies in an object stream, read on
    // first demand by getObject; null when there are none.
    std::unique_ptr<ObjectStreams> objectStreams;
    double version = 0.0;
    int64_t scannedSize = 0;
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
