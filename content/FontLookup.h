// Finding the font of a text run in the page's font resources.
#pragma once

#include "content/xmlFont.h"

#include <cstddef>
#include <memory>

class PDFXFile;
class PDFXDictionary;

// Looks fontName (with its slash) up in fontResources (may be null). Null when
// it is not a dictionary there; styleOut is then left alone. Otherwise the
// base name "/Name,Style" gives the font's name and writes Style (empty when
// there is no comma) into styleOut, cut to styleRoom - 1 bytes. Type and
// embedding come from the first descendant font when there is one.
std::unique_ptr<xmlFont> findFont(PDFXFile *file, PDFXDictionary *fontResources, const char *fontName,
                                  char *styleOut, size_t styleRoom);
