// IccProfile: whether an ICC profile may be embedded in a file of a given
// colour model.
#pragma once

#include <cstdint>
#include <vector>

enum class IccSpace { Gray, Rgb, Cmyk };

// True when profile is a well-formed ICC profile header (at least 128
// bytes, the 'acsp' signature, a declared size within the data) whose data
// colour space is space. A profile for another model would make a reader
// show wrong colours, so writers embed only profiles that fit.
bool iccProfileFits(const std::vector<uint8_t> &profile, IccSpace space);
