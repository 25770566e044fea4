// PDFXString: a literal or hex string, decrypted lazily on first read.
#pragma once

#include "pdf/PDFXObject.h"

#include <cstddef>
#include <memory>

class PDFXString : public PDFXObject
{
  public:
    PDFXString() : PDFXObject(PDFX_STRING) {}
    // Converts the token text: escapes of literal strings, hex digits, and the
    // text encoding rule for strings marked FE FF.
    void setValue(const TokenValue &token) override;
    // On first call decrypts all length bytes in place (when the document is
    // decrypted) and applies the text encoding rule again.
    const char *getString() override;

    // Replaces a string of n bytes that begins with the FE FF mark by its narrowed
    // or printable form and updates length; other texts are left alone.
    void applyTextEncoding(size_t n);

    std::unique_ptr<char[]> text;
    bool decrypted = false;
    // Number of bytes held in text before its terminating zero; the bytes may
    // themselves contain zeros (an encrypted string, an /O or /U entry).
    size_t length = 0;
};
