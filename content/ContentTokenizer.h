// ContentTokenizer: cuts content text into tokens in place. A token is a
// maximal run of bytes other than tab, space, carriage return, line feed and
// zero; each is terminated by overwriting the byte that follows it, so tokens
// are pointers into the caller's buffer and nothing is copied. Delimiters such
// as ( ) [ ] < > / stay inside tokens.
#pragma once

#include <cstddef>

class ContentTokenizer
{
  public:
    // buffer holds length bytes of content followed by one zero byte; the
    // tokenizer writes into it.
    ContentTokenizer(char *buffer, size_t length) : cursor(buffer), end(buffer + length) {}

    // The next token, or null when the content is exhausted. The content ends
    // at its end or at a zero byte met before a token starts (a zero byte that
    // directly follows a token only ends that token).
    char *next();

    // Skips the data of an inline image that follows its ID operator: the
    // bytes up to an EI that stands between separators (or at the end). The
    // EI itself is the next token. Binary image data thus neither ends the
    // content at a zero byte nor reads as operators.
    void skipInlineImageData();

  private:
    char *cursor;
    char *end;
};
