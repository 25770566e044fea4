// Jbig2File: a standalone JBIG2 file made of the segments a PDF file keeps
// in an image stream and its globals stream.
#pragma once

#include <cstdint>
#include <vector>

// The JBIG2 file (file header for sequential organisation and one page,
// the globals' segments, the page's segments, an end-of-page segment when
// the page has none, an end-of-file segment); empty when a segment header
// cannot be read, a segment's length is unknown, or the page has no page
// information segment.
std::vector<uint8_t> standaloneJbig2(const std::vector<uint8_t> &globals, const std::vector<uint8_t> &page);
