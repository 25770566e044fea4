// Compares what Vextrel extracts from a PDF file with what poppler's
// pdfimages, an independent reader, extracts from the same or an equivalent
// file.
#pragma once

#include "support/TempDir.h"

#include <string>

// Extracts reference (with pdfimages -png) and subject (with vextrel PNG24)
// into dir under names made of label, and expects the same images in the same
// order with identical pixels, as gtest failures naming label. Returns the
// number of images both gave.
int compareWithPdfimages(const TempDir &dir, const std::string &reference, const std::string &subject,
                         const std::string &label);
