/*
 * Stores tokens and passes their bytes through two independent scans, one for parentheses and one
 * for brackets. The scans go on after an overlong operand's text is dropped, so complete() still
 * finds its end while stringStart and arrayStart give null.
 */
#include "content/TextOperand.h"

#include <cstring>

void TextOperand::clear()
{
    bytes.clear();
    dropped = false;
    first = '\0';
    position = 0;
    parenEscape = false;
    parenDepth = 0;
    parenMark = -1;
    bracketEscape = false;
    bracketDepth = 0;
    stringNesting = 0;
    bracketMark = -1;
}

void TextOperand::replace(const char *token)
{
    clear();
    append(token);
}

void TextOperand::append(const char *token)
{
    const size_t tokenLength = std::strlen(token);
    // Tests position rather than bytes, which is empty once the text is dropped although the scans
    // still need the space.
    const bool separate = position > 0;
    const size_t added = tokenLength + (separate ? 1 : 0);
    if (!dropped && bytes.size() + added > maxStoredBytes) {
        dropped = true;
        bytes.clear();
        bytes.shrink_to_fit();
    }
    if (separate) {
        if (!dropped)
            bytes.push_back(' ');
        feed(' ');
    }
    if (!dropped)
        bytes.append(token, tokenLength);
    for (size_t i = 0; i < tokenLength; ++i)
        feed(token[i]);
}

void TextOperand::feed(char c)
{
    if (position == 0)
        first = c;
    const auto at = static_cast<int64_t>(position);
    ++position;

    // The escape flag outlives a token: when one ends in a backslash, the joining space is the
    // byte it skips.
    if (parenEscape) {
        parenEscape = false;
    } else if (c == '\\') {
        parenEscape = true;
    } else if (c == '(') {
        if (parenDepth == 0)
            parenMark = at;
        ++parenDepth;
    } else if (c == ')') {
        --parenDepth;
    }

    // Needs its own string tracking so that brackets inside strings do not count: in [(a]b)] only
    // the last "]" closes the array.
    if (bracketEscape) {
        bracketEscape = false;
    } else if (c == '\\') {
        bracketEscape = true;
    } else if (stringNesting > 0) {
        if (c == '(')
            ++stringNesting;
        else if (c == ')')
            --stringNesting;
    } else if (c == '(') {
        stringNesting = 1;
    } else if (c == '[') {
        if (bracketDepth == 0)
            bracketMark = at;
        ++bracketDepth;
    } else if (c == ']') {
        --bracketDepth;
    }
}

bool TextOperand::complete() const
{
    if (first == '[')
        return bracketDepth == 0;
    if (first == '(')
        return parenDepth == 0;
    return false;
}

const char *TextOperand::stringStart() const
{
    if (dropped || parenDepth != 0)
        return nullptr;
    // The mark counts scanned bytes, which equals an index into bytes as long as nothing was
    // dropped. For "(a) (b)" it is 4, the second string. The pointer holds until the text next
    // changes.
    return bytes.c_str() + (parenMark >= 0 ? parenMark : 0);
}

const char *TextOperand::arrayStart() const
{
    if (dropped || bracketDepth != 0)
        return nullptr;
    return bytes.c_str() + (bracketMark >= 0 ? bracketMark : 0);
}
