// CCITTCodeTables: the run-length codes (white and black terminating, make-up
// and extended make-up codes, end of line) and the two-dimensional mode codes
// of two-level fax coding, as lookup tables indexed by the next bits of the
// data, most significant first. A code shorter than the index width fills every
// slot that starts with it.
#pragma once

#include <cstdint>

// Values of a table entry besides run lengths (>= 0) and modes.
enum CCITTCodeValue : int16_t {
    CCITT_END_OF_LINE = -1, // 000000000001
    CCITT_INVALID = -2,     // no run code starts with these bits
    CCITT_ZEROS = -3,       // twelve zero bits: fill before an end-of-line code
    CCITT_NOT_A_MODE = -4,  // 0000001 .. 00000000001: skipped in two-dimensional rows
    CCITT_LONG = -5,        // short tables only: the code is longer, look it up in the full table
};

// Two-dimensional modes; vertical modes are CCITT_VERTICAL_0 + (a1 - b1).
enum CCITTMode : int16_t {
    CCITT_VERTICAL_0 = 3, // values 0..6 are the offsets -3..+3
    CCITT_HORIZONTAL = 7,
    CCITT_PASS = 8,
};

struct CCITTCode {
    int16_t value; // run length, CCITTMode or CCITTCodeValue
    uint8_t bits;  // code length in bits
};

// Indexed by the next 12 bits.
constexpr int ccittWhiteBits = 12;
// Indexed by the next 13 bits (the longest black make-up codes have 13).
constexpr int ccittBlackBits = 13;
// Indexed by the next 12 bits.
constexpr int ccittModeBits = 12;

const CCITTCode *ccittWhiteCodes();
const CCITTCode *ccittBlackCodes();
const CCITTCode *ccittModeCodes();

// Short tables for the common codes, small enough to stay in the first-level
// cache: indexed by fewer bits, they hold every code that fits in those bits
// and CCITT_LONG where a longer code, fill or an invalid pattern may start.
constexpr int ccittWhiteShortBits = 9;
constexpr int ccittBlackShortBits = 8;
constexpr int ccittModeShortBits = 7;

const CCITTCode *ccittWhiteShortCodes();
const CCITTCode *ccittBlackShortCodes();
const CCITTCode *ccittModeShortCodes();
