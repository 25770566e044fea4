// PdfBuilder: writes whole PDF files as readable text for test fixtures.
//
// Objects are given as the text between "n 0 obj" and "endobj"; the builder
// numbers them, writes a classic cross-reference table with exact offsets, the
// trailer, startxref and %%EOF. Every object is written with generation 0.
//
//   PdfBuilder pdf;
//   int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
//   int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
//                             "/ColorSpace /DeviceGray /BitsPerComponent 8", std::string(1, '\x80'));
//   pdf.addPage("q 10 0 0 10 0 0 cm /Im1 Do Q",
//               "/XObject << /Im1 " + std::to_string(image) + " 0 R >>");
//   pdf.writeTo(dir.file("one.pdf"));
//
// Unless setRoot is called, build() adds a /Pages node holding every page made
// by addPage (in order) and a /Root catalog pointing at it.
//
// Revisions: startRevision() closes the current revision; objects added or set
// afterwards (new numbers or redefinitions of old ones) go into a new revision
// with its own cross-reference section (listing only its own objects) and a
// trailer whose /Prev names the previous section.
//
// Stream data follows "stream" and one line feed, so data may begin with any
// byte, white space included.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PdfBuilder
{
  public:
    explicit PdfBuilder(std::string version = "1.4");

    // --- Objects -------------------------------------------------------------
    // Adds an object to the current revision and returns its number.
    int addObject(const std::string &body);
    // Defines (or redefines) object number in the current revision. A number
    // already defined in the current revision gets its body replaced in place.
    void setObject(int number, const std::string &body);
    // Takes the next free object number without defining it, for forward
    // references; define it later with setObject / setStream. A number never
    // defined appears as a free entry.
    int reserve();
    // A stream object: writes "<< dictEntries /Length N >>" and the data (any
    // bytes) between "stream\n" and "\nendstream".
    int addStream(const std::string &dictEntries, const std::string &data);
    void setStream(int number, const std::string &dictEntries, const std::string &data);
    // The same without a /Length entry: the caller writes it in dictEntries,
    // e.g. "/Length 12 0 R" with object 12 holding the number.
    int addStreamWithoutLength(const std::string &dictEntries, const std::string &data);

    // --- Pages ---------------------------------------------------------------
    // Makes a content stream holding content and a page that uses it; returns
    // the page's object number. resources: dictionary entries written inside
    // "<< >>" (e.g. "/XObject << /Im1 5 0 R >>"), or a complete value when it
    // starts with "<<" or ends with " R". extra: further page entries, e.g.
    // "/Rotate 90"; a /MediaBox given there replaces the default [0 0 612 792].
    int addPage(const std::string &content, const std::string &resources = "", const std::string &extra = "");
    // The number of the /Pages node that build() writes (reserved on first use).
    int pagesNumber();
    // Uses object number as /Root; build() then writes no /Pages node or catalog.
    void setRoot(int number);
    void setInfo(int number);
    // The two /ID strings, given as raw bytes (written as hex strings).
    void setId(const std::string &first, const std::string &second);
    // Further entries for the current revision's trailer, e.g. "/Custom (x)".
    void setTrailerEntries(const std::string &entries);

    // --- Revisions -----------------------------------------------------------
    void startRevision();
    int revisionCount() const { return static_cast<int>(revisions.size()); }

    // --- Damage on purpose ---------------------------------------------------
    // Adds delta to every in-use offset of every cross-reference section.
    void shiftXrefOffsets(int delta);
    // Writes value after the last startxref instead of the true offset.
    void setStartxref(int value);
    // Text written after the final %%EOF, byte for byte.
    void appendRaw(const std::string &text);
    // Text written into the current revision's body at this point (after the
    // objects added so far), not listed in any table: e.g. a second definition
    // "7 0 obj 2 endobj\n" or an unlisted object.
    void addRawBody(const std::string &text);
    // Writes the current revision's entry for number as free ("f"), whether or
    // not the revision defines number.
    void markFree(int number);
    // Lists number in the current revision's table at the offset of its newest
    // earlier definition, without defining it again.
    void repeatEntry(int number);

    // --- Encryption ----------------------------------------------------------
    // Encrypts the document with the standard security handler, revision 2,
    // 40-bit RC4: every string and stream of the body (not the /Encrypt
    // dictionary, not the trailers) is encrypted with its object's key. With an
    // empty userPassword a reader opens it without asking; with another one it
    // stays locked. Sets a default /ID unless setId was called.
    void encrypt(const std::string &userPassword = "", int32_t permissions = -4,
                 const std::string &ownerPassword = "owner");
    // The 5-byte file key of an encrypted document (valid after encrypt() and
    // recomputed by build()).
    const std::string &fileKey() const { return key; }
    // The number of the /Encrypt dictionary object, or 0.
    int encryptNumber() const { return encryptObject; }

    // --- Output --------------------------------------------------------------
    std::string build();
    void writeTo(const std::string &path);

    // Positions found by the last build(): where "n 0 obj" of the newest
    // definition of number starts (-1 when absent), and where the "xref" keyword
    // of revision index r starts.
    int32_t objectOffset(int number) const;
    int32_t xrefOffset(int revision) const;

  private:
    struct Item {
        int number = 0; // 0 for raw body text
        bool stream = false;
        bool autoLength = true;
        std::string body; // object body, stream dictionary entries, or raw text
        std::string data; // stream data
    };
    struct Revision {
        std::vector<Item> items;
        std::map<int, char> entryKind; // 'f' for markFree
        std::vector<int> repeated;
        std::string trailerEntries;
    };

    Item *findInCurrent(int number);
    void define(Item item);
    void computeKeys();
    std::string encryptBody(const std::string &body, int number) const;
    std::string encryptBytes(const std::string &bytes, int number) const;

    std::string header;
    std::vector<Revision> revisions;
    int nextNumber = 1;
    std::vector<int> pages;
    int pagesNode = 0;
    int root = 0;
    int info = 0;
    std::string id0;
    std::string id1;
    bool hasId = false;
    int offsetShift = 0;
    bool startxrefOverridden = false;
    int32_t startxrefValue = 0;
    std::string tail;

    bool encrypted = false;
    int encryptObject = 0;
    std::string key;
    std::string ownerEntry;
    std::string userEntry;
    int32_t permissionBits = 0;
    std::string userPassword_;
    std::string ownerPassword_;
    int catalogNumber = 0;

    std::map<int, int32_t> lastOffsets;
    std::vector<int32_t> lastXrefOffsets;
};
