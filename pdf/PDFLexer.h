// PDFLexer: turns the bytes of a PDF file into the parser's tokens, keeping an
// exact count of the bytes consumed so that object, xref and stream offsets
// can be matched against the cross-reference entries later.
#pragma once

#ifndef yyFlexLexerOnce
#include <FlexLexer.h>
#endif

#include "pdf/TokenValue.h"

#include <cstdint>
#include <istream>
#include <ostream>

class PDFLexer : public yyFlexLexer
{
  public:
    // Reads from in (bytes, no line-end translation). Bytes that no rule matches
    // are echoed to echo, or dropped when echo is null.
    explicit PDFLexer(std::istream *in, std::ostream *echo = nullptr);
    PDFLexer(const PDFLexer &) = delete;
    PDFLexer &operator=(const PDFLexer &) = delete;
    ~PDFLexer() override = default;

    // Scans the next token, fills value and returns the token code; 0 at the
    // end of the input, and from then on after a read error or a scanner fault.
    int nextToken(TokenValue &value);
    // Scans object text from the first byte on, without looking for a header
    // first (the objects of an object stream).
    void startInBody();
    // Gives the scanner a buffer the size of a short input known in advance
    // (an object of an object stream, often a few dozen bytes) instead of the
    // standard 16 KiB one; it still grows as a longer input or match needs.
    // Called before the first token.
    void fitBufferTo(int64_t inputSize);
    // Consumes count input bytes without matching them (stream data of known
    // length). Stops early at the end of the input; a negative count skips nothing.
    void skip(int64_t count);

    // The generated matcher; use nextToken.
    int yylex() override;

    // Bytes consumed so far: the offset of the first byte not yet consumed.
    int64_t position = 0;
    // Offset of the first byte of the text just matched.
    int64_t tokenStart = 0;
    // Parenthesis depth inside a literal string.
    int32_t stringDepth = 0;
    // Reading the input failed: the input ended early and the scan is not to be trusted.
    bool readFailed = false;
    // The scanner met an internal fault (out of memory, buffer limits) and stopped.
    bool failed = false;
    // A "%PDF-" header was found.
    bool headerFound = false;

  protected:
    int LexerInput(char *buf, int maxSize) override;
    void LexerOutput(const char *buf, int size) override;
    // Flex's fatal errors end the scan instead of the process.
    void LexerError(const char *message) override;

  private:
    // Book-keeping run before every rule's action.
    void countMatch();
    // Keeps the text matched so far at the front of the token being built.
    void carryOn();
    void echoLast();
    // Skips above this many bytes seek the input instead of reading it: a
    // seek costs about what reading one buffer does, and the stream data of
    // images is often a few hundred kilobytes.
    static constexpr int64_t kSeekAbove = int64_t{64} << 10;
    // Moves the input forward by up to wanted bytes (not past its end), when
    // it can seek; returns how far, and takes that from remaining.
    int64_t seekForward(int64_t wanted, int64_t &remaining);
    // Whether a CR or LF comes at or after position, before the end of the
    // input; the scanner's state and the input are left as they were.
    bool lineEndFollows();

    std::istream *input;
    std::ostream *echo;
    TokenValue *value = nullptr;
    // Length of text carried over from "continue" rules into the current match.
    int32_t carried = 0;
    // What lineEndFollows has learnt: the offset of a line end still ahead,
    // and the offset from which no line end follows up to the end of the input.
    int64_t knownLineEnd = -1;
    int64_t noLineEndFrom = INT64_MAX;
};
