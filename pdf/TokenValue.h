// TokenValue: what the scanner hands the parser with each token.
#pragma once

#include <cstdint>

// The words are kept apart rather than overlaid: on a 64-bit platform a text
// pointer is as wide as first and second together, and stream-data tokens carry
// both a text and a byte count in second.
struct TokenValue {
    // Integers and byte positions, exact within 64 bits.
    int64_t first = 0;
    int64_t second = 0;
    int64_t tokenOffset = 0;
    int32_t fourth = 0;
    double real = 0.0;
    // NAME: a name longer than kShortName bytes, allocated with new[] and
    // owned by the receiver (null for a shorter one, which is in shortName).
    // STRING and STREAM_DATA: lent, valid until the next token is scanned.
    char *text = nullptr;
    // NAME: a name of up to kShortName bytes and its terminating zero. Most
    // names are this short, and a document has millions of them: they cost
    // no allocation on their way to the value that keeps them.
    static constexpr int32_t kShortName = 15;
    char shortName[kShortName + 1] = {};
};
