// PDFDocEncoding: the single-byte text encoding of passwords (and text
// strings) in documents encrypted with revisions 2 to 4.
#pragma once

#include <string>

// Converts UTF-8 text to PDFDocEncoding; false when the text is not UTF-8 or
// holds a character the encoding lacks.
bool toPdfDocEncoding(const std::string &utf8, std::string &encoded);
