// LZWDecoder: variable-width LZW (9 to 12 bits, code width grows one code
// early unless told otherwise, clear code 256, end-of-data code 257) for
// /LZWDecode streams.
//
// The caller owns the output buffer. decodeStep fills it until the next string
// does not fit, then returns how much input is left; the caller makes more room
// and calls again, and decoding resumes with the string that did not fit.
#pragma once

#include <cstdint>
#include <memory>

class LZWDecoder
{
  public:
    // Aligned to 8 bytes so that following a prefix chain costs one shift per link.
    struct alignas(8) Entry {
        uint8_t lastByte;
        uint16_t length; // string length; the codes from nextCode up are not defined
        int16_t prefix;  // -2: no prefix (a single byte)
    };
    static constexpr int tableSize = 4096;
    static constexpr uint16_t clearCode = 256;
    static constexpr uint16_t endCode = 257;

    LZWDecoder() = default;
    LZWDecoder(const LZWDecoder &) = delete;
    LZWDecoder &operator=(const LZWDecoder &) = delete;
    ~LZWDecoder() = default;

    // /EarlyChange: codes grow one bit wider one code early (true, the
    // default) or when the table is full for the width (false). Set before init.
    bool earlyChange = true;

    // Starts decoding bitCount bits at data. False when the table cannot be allocated.
    bool init(const unsigned char *data, int64_t bitCount);
    // Writes decoded bytes at output and lowers room by their count. Returns 0 at
    // the end of the data (and on every later call); otherwise more room is
    // needed and the result (at least 1) is the number of input bytes not yet
    // read. Bytes of the room past those reported may be used as scratch space.
    int32_t decodeStep(unsigned char *output, int32_t &room);

  private:
    void reset();
    int32_t unreadBytes() const;

    std::unique_ptr<Entry[]> table;
    // Per code: where its string starts, as an offset from the output of the
    // decodeStep call that defined it. A code defined during the running call
    // is copied from there; older codes are written along their prefix chain.
    std::unique_ptr<int32_t[]> starts;
    uint16_t nextCode = 258;
    uint16_t codeWidth = 9;
    int64_t bitsLeft = 0;
    // Bytes not yet moved into bitBuffer, and the end of the data.
    const unsigned char *input = nullptr;
    const unsigned char *inputEnd = nullptr;
    // The next bits of the data from the most significant bit down; the top
    // bitsBuffered of them are counted, the rest are zero or repeat the bits
    // of the byte at input.
    uint64_t bitBuffer = 0;
    int bitsBuffered = 0;
    // The last code decoded; while pending, its string still waits to be written.
    uint16_t previousCode = 0;
    bool pending = false;
    // The next code begins a new chain (start of data or after a clear code):
    // it must be a single byte and defines no entry.
    bool chainStart = true;
    // Set once decodeStep has returned 0.
    bool ended = false;
    // First byte of previousCode's string, needed when a code refers to the
    // entry that is being defined.
    uint8_t previousFirst = 0;
};
