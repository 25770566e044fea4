// PDFXXRefTable: one cross-reference section; the entry of object n sits in slot n.
#pragma once

#include "pdf/Array.h"
#include "pdf/PDFXXRef.h"

class PDFXXRefTable : public Array<PDFXXRef *>
{
  public:
    // File offset of the x of the "xref" keyword that opens the section.
    int64_t offset = 0;
};
