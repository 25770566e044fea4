// ContentTokenizer: cuts content text into PDF tokens. White space (space,
// tab, carriage return, line feed, form feed and zero) separates tokens, and
// every delimiter ends one: "cm/Im0 Do" is "cm", "/Im0", "Do". A literal
// string "( ... )" with its nested parentheses and escapes, a hexadecimal
// string "< ... >", "<<", ">>", "[", "]", "{" and "}" are tokens of their own;
// a comment from "%" to the end of its line is skipped.
#pragma once

#include <cstddef>
#include <string>

class ContentTokenizer
{
  public:
    // buffer holds length bytes of content; it is only read.
    ContentTokenizer(const char *buffer, size_t length) : cursor(buffer), end(buffer + length) {}

    // The next token as zero-terminated text, valid until the next call; null
    // when the content is exhausted. A token that holds a zero byte (inside a
    // string) reads as text up to it.
    char *next();
    // The same without the copy: the token's bytes in the content text.
    bool next(const char *&start, size_t &length);

    // Skips the data of an inline image that follows its ID operator: the
    // bytes up to an EI that stands between white space (or at the end). The
    // EI itself is the next token. Binary image data thus does not read as
    // operators.
    void skipInlineImageData();

    // The bytes not yet read, for a caller that reads inline image data itself.
    const char *position() const { return cursor; }
    const char *limit() const { return end; }
    // Continues reading at at, which lies between position() and limit().
    void moveTo(const char *at) { cursor = at; }

  private:
    const char *cursor;
    const char *end;
    std::string token;
};

// PDF white space and delimiters.
bool isContentSpace(char c);
bool isContentDelimiter(char c);
