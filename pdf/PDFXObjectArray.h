// PDFXObjectArray: the object table; object n sits in slot n.
#pragma once

#include "pdf/Array.h"
#include "pdf/PDFXObject.h"

class PDFXObjectArray : public Array<PDFXObject *>
{
};
