// XRefStreamReader: the entries of a cross-reference stream (/Type /XRef):
// /W field widths, /Index subsections (default 0 to /Size) and entries of
// type 0 (free), 1 (in use at an offset) and 2 (stored in an object stream).
#pragma once

#include "pdf/PDFXStream.h"
#include "pdf/PDFXXRefTable.h"

#include <cstdint>

// Decodes stream and puts its entries into table (slot = object number),
// replacing what was there. Entries of unknown type, numbers above the stored
// range and entries beyond the budget of slots (reduced by what is added) are
// skipped; entries stop where the data ends. False, and table unchanged, when
// the stream cannot be decoded or /W is not three widths of 0 to 8 bytes.
// The decoded bytes are released afterwards.
bool readXRefStream(PDFXStream &stream, PDFXXRefTable &table, int64_t &slotBudget);
