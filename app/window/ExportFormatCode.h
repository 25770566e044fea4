// ExportFormatCode: the export format remembered between exports. The code is
// the position of a row in the output format table (0 to 31). Its value before
// the first export is 76, which stands for the default choice "PNG24"; any
// other code outside the table means the same.
#pragma once

#include "app/writers/OutputFormat.h"

constexpr int initialExportFormatCode = 76;

// The row a code preselects.
const OutputFormat &exportFormatForCode(int code);
// The code of row, which must be one of outputFormats.
int exportFormatCode(const OutputFormat &row);
