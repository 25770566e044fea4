// PDFXString: a literal or hex string, decrypted lazily on first read.
#pragma once

#include "pdf/PDFXObject.h"

#include <cstddef>
#include <memory>

class PDFXString : public PDFXObject
{
  public:
    PDFXString() : PDFXObject(PDFX_STRING) {}
    // Converts the token text: escapes of literal strings and hex digits.
    // The bytes are kept as stored, so binary strings (a colour lookup table,
    // an /O, /U or /ID entry, cipher text) are never changed by text rules.
    void setValue(const TokenValue &token) override;
    // The stored bytes. On first call decrypts all length bytes in place
    // (when the document is decrypted).
    const char *getString() override;
    // The string as text: the bytes of getString, except that a string
    // marked FE FF becomes its narrowed form (every high byte zero) or its
    // printable \xhh form.
    const char *getText() override;

    std::unique_ptr<char[]> text;
    bool decrypted = false;
    // Number of bytes held in text before its terminating zero; the bytes may
    // themselves contain zeros (an encrypted string, an /O or /U entry).
    size_t length = 0;

  private:
    // The text form of a string marked FE FF, made on the first getText.
    std::unique_ptr<char[]> textForm_;
};
