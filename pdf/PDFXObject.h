// PDFXObject: the polymorphic base of every value read from a PDF file.
#pragma once

#include "pdf/PDFXObjectType.h"
#include "pdf/TokenValue.h"

#include <cstdint>
#include <memory>

class PDFXFile;

class PDFXObject
{
  public:
    explicit PDFXObject(uint8_t kind = PDFX_NULL) : type(kind) {}
    PDFXObject(const PDFXObject &) = delete;
    PDFXObject &operator=(const PDFXObject &) = delete;
    virtual ~PDFXObject();

    // Takes the value of the scanner token that created this value.
    virtual void setValue(const TokenValue &token);
    virtual double getNumber() const;
    // A string's stored bytes; null for other values.
    virtual const char *getString();
    // A string as text (the form reports print); null for other values.
    virtual const char *getText();
    virtual const char *getName() const;
    // Dictionary lookup by key with its leading slash; references are returned
    // unresolved. Null for values that are not dictionaries or streams.
    virtual PDFXObject *lookup(const char *key) const;

    // The owning document file, searched up the parent chain.
    PDFXFile *findFile() const;
    // This value or the nearest ancestor that is an indirect object.
    PDFXObject *indirectAncestor();
    const PDFXObject *indirectAncestor() const;

    // Next (older) definition of the same object number; owned.
    std::unique_ptr<PDFXObject> nextRevision;
    int32_t number = -1;
    int32_t generation = -1;
    // Indirect objects: file offset of the first digit of the object header.
    // 48 bits hold the offset of any file below 128 TiB and leave the rest of
    // the word to the two fields after it, so that the millions of values of
    // a large document are a word smaller each.
    int64_t offset : 48 = 0;
    uint8_t type;
    // Indirect objects read from an object stream: their strings were
    // decrypted with the stream's bytes and are not decrypted again.
    bool inObjectStream = false;
    PDFXObject *parent = nullptr;
    PDFXFile *file = nullptr;
};
