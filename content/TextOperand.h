// TextOperand: gathers a text-showing operand (a literal string or an array)
// that spaces inside its strings cut into several tokens, joined again by
// single spaces. The bracket and parenthesis balance is kept up to date as
// bytes arrive, so that testing whether the operand is complete costs nothing
// however long it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TextOperand
{
  public:
    // Operands longer than this (far beyond any real string or array) are
    // still balanced but no longer stored; they show no words.
    static constexpr size_t maxStoredBytes = size_t{1} << 20;

    // Replaces the held text by token.
    void replace(const char *token);
    // Appends a space (when the text is not empty) and token.
    void append(const char *token);
    void clear();

    // The first byte of the held text, 0 when it is empty.
    char opener() const { return first; }
    // The held text begins with "[" and its brackets balance (strings
    // skipped), or begins with "(" and its parentheses balance.
    bool complete() const;

    // Where the operand to show starts: for a string the last "(" that opened
    // at parenthesis depth 0, for an array the last "[" that opened at bracket
    // depth 0, the start of the text when there is none; null when the
    // balance does not come back to 0 or the operand was too long to keep.
    const char *stringStart() const;
    const char *arrayStart() const;

  private:
    void feed(char c);

    std::string bytes;
    bool dropped = false;
    char first = '\0';
    size_t position = 0;

    // Parenthesis scan: a backslash skips the next byte.
    bool parenEscape = false;
    int64_t parenDepth = 0;
    int64_t parenMark = -1;

    // Bracket scan: a backslash skips the next byte, strings are skipped.
    bool bracketEscape = false;
    int64_t bracketDepth = 0;
    int64_t stringNesting = 0;
    int64_t bracketMark = -1;
};
