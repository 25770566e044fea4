// ContentInterpreter: runs the content of a page or of a form XObject and
// records what it draws: image XObjects, text runs, painted paths and, when a
// word list is given, the words of the text. It tracks only the state those
// records need: the matrix, colours, line width, font and text size,
// rendering mode, a small save stack and the clipping-path segment count.
#pragma once

#include "content/ContentRecords.h"
#include "content/PageResources.h"

#include <cstddef>

class PDFXFile;
class PDFXObject;
class PDFXDictionary;
class FormNesting;

// content is a content stream or an array of them (assembled into one text);
// the resource dictionaries may be null. ctm (six values) is the caller's and
// keeps the content's final matrix. Only the lists that records holds are built.
void interpretContent(PDFXFile *file, PDFXObject *content, const PageResources &resources, double *ctm,
                      ContentRecords &records);

// The same inside a drawing that is already under way: nesting holds the
// forms being drawn around this content.
void interpretContent(PDFXFile *file, PDFXObject *content, const PageResources &resources, double *ctm,
                      ContentRecords &records, FormNesting &nesting);

// Every list built; words null switches the text state off.
void interpretContent(PDFXFile *file, PDFXObject *content, PDFXDictionary *fonts, PDFXDictionary *xobjects,
                      PDFXDictionary *colorSpaces, double *ctm, xmlTextArray &texts, xmlArtArray &arts,
                      xmlImageArray &images, xmlWordArray *words);

// Largest content text assembled for one run. Content arrays that add up to
// more (for example one stream listed thousands of times) record nothing.
constexpr size_t maxContentBytes = size_t{1} << 30;
