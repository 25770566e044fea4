#include "pdf/PDFXString.h"

#include "pdf/HexEscapes.h"
#include "pdf/SecurityHandler.h"

#include <cstdio>
#include <cstring>

namespace
{

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Copies the body of a literal string token "(...)" into a new buffer and
// returns the number of bytes produced.
size_t convertLiteral(const char *token, std::unique_ptr<char[]> &out)
{
    // First pass: measure up to the parenthesis that closes the opening one.
    size_t measured = 0;
    int depth = 0;
    for (const char *p = token; *p != '\0'; ++p) {
        if (*p == '\\') {
            if (p[1] == '\0')
                break;
            ++p;
            measured += 2;
            continue;
        }
        ++measured;
        if (*p == '(') {
            ++depth;
        } else if (*p == ')' && --depth == 0) {
            break;
        }
    }
    out.reset(new char[measured + 1]);
    char *dst = out.get();

    // Second pass: copy what lies between the outer parentheses.
    const char *p = token + 1;
    const char *end = token + measured - 1; // the closing parenthesis (or end of text)
    if (measured < 2 || token[measured - 1] != ')')
        end = token + measured;
    while (p < end) {
        if (*p != '\\') {
            *dst++ = *p++;
            continue;
        }
        ++p;
        if (p >= end) {
            *dst++ = '\\';
            break;
        }
        const char c = *p;
        switch (c) {
        case 'n':
            *dst++ = '\n';
            ++p;
            break;
        case 'r':
            *dst++ = '\r';
            ++p;
            break;
        case 't':
            *dst++ = '\t';
            ++p;
            break;
        case 'b':
            *dst++ = '\b';
            ++p;
            break;
        case 'f':
            *dst++ = '\f';
            ++p;
            break;
        case '\\':
        case '(':
        case ')':
            *dst++ = c;
            ++p;
            break;
        case '\r':
        case '\n':
            while (p < end && (*p == '\r' || *p == '\n'))
                ++p;
            break;
        default:
            if (isOctal(c)) {
                int value = 0;
                for (int i = 0; i < 3 && p < end && isOctal(*p); ++i, ++p)
                    value = value * 8 + (*p - '0');
                *dst++ = static_cast<char>(value & 0xFF);
            } else {
                *dst++ = '\\';
                *dst++ = c;
                ++p;
            }
            break;
        }
    }
    *dst = '\0';
    return static_cast<size_t>(dst - out.get());
}

// Converts a hex string token "<...>" and returns the number of bytes
// produced. White space between the digits is skipped; an odd final digit
// still makes a byte, as if followed by 0.
size_t convertHex(const char *token, std::unique_ptr<char[]> &out)
{
    const char *close = std::strchr(token, '>');
    const size_t span = close != nullptr ? static_cast<size_t>(close - token - 1) : std::strlen(token + 1);
    out.reset(new char[(span + 1) / 2 + 1]);
    char *dst = out.get();
    int high = -1;
    for (const char *p = token + 1; *p != '>' && *p != '\0'; ++p) {
        const int digit = hexDigitValue(*p);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            *dst++ = static_cast<char>(16 * high + digit);
            high = -1;
        }
    }
    if (high >= 0)
        *dst++ = static_cast<char>(16 * high);
    *dst = '\0';
    return static_cast<size_t>(dst - out.get());
}

// The text form of the n bytes of a string marked FE FF: the low bytes when
// every high byte is zero, else every byte as \xhh. Null for other strings.
std::unique_ptr<char[]> textEncoded(const unsigned char *bytes, size_t n)
{
    if (n <= 1 || bytes[0] != 0xFE || bytes[1] != 0xFF)
        return nullptr;
    bool narrow = true;
    for (size_t i = 2; i < n; i += 2) {
        if (bytes[i] != 0) {
            narrow = false;
            break;
        }
    }
    if (narrow) {
        std::unique_ptr<char[]> narrowed(new char[n / 2 + 1]);
        size_t k = 0;
        for (size_t i = 3; i < n; i += 2)
            narrowed[k++] = static_cast<char>(bytes[i]);
        narrowed[k] = '\0';
        return narrowed;
    }
    std::unique_ptr<char[]> printable(new char[n * 4 + 1]);
    for (size_t i = 0; i < n; ++i)
        std::snprintf(printable.get() + i * 4, 5, "\\x%2.2x", bytes[i]);
    printable[n * 4] = '\0';
    return printable;
}

} // namespace

void PDFXString::setValue(const TokenValue &token)
{
    if (token.text == nullptr) {
        text.reset(new char[1]{'\0'});
        length = 0;
        return;
    }
    length = token.text[0] == '<' ? convertHex(token.text, text) : convertLiteral(token.text, text);
}

const char *PDFXString::getString()
{
    if (!decrypted && text != nullptr) {
        decrypted = true;
        // Encrypted bytes may contain zeros, so the whole stored length is
        // decrypted, not just the part before the first zero.
        // AES leaves fewer plain bytes than it was given.
        const PDFXObject *owner = indirectAncestor();
        if (owner == nullptr || !owner->inObjectStream)
            length = decryptObjectBytes(this, reinterpret_cast<unsigned char *>(text.get()), length);
        text[length] = '\0';
    }
    return text.get();
}

const char *PDFXString::getText()
{
    const char *bytes = getString();
    if (bytes == nullptr)
        return nullptr;
    if (textForm_ == nullptr)
        textForm_ = textEncoded(reinterpret_cast<const unsigned char *>(bytes), length);
    return textForm_ != nullptr ? textForm_.get() : bytes;
}
