// Shared by the fuzz targets that build /DecodeParms dictionaries: a key in
// the form PDFXDictionary::add takes over.
#pragma once

#include <cstring>

inline char *copyKey(const char *key)
{
    char *copy = new char[std::strlen(key) + 1];
    std::strcpy(copy, key);
    return copy;
}
