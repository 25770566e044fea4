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
    // NAME: allocated with new[] and owned by the receiver.
    // STRING and STREAM_DATA: lent, valid until the next token is scanned.
    char *text = nullptr;
};
