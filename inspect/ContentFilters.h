// ContentFilters: the filter names of a page's content streams.
#pragma once

#include "pdf/Array.h"

class PDFXFile;
class PDFXStream;

// Appends the names of stream's /Filter (a name, or an array of names whose
// references are resolved and whose other entries are skipped), without their
// slash, unless an equal text is already in names. names does not own its
// texts: they point into the names of the document.
void collectContentFilters(PDFXFile &file, const PDFXStream &stream, Array<const char *> &names);
