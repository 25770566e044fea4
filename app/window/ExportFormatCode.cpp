/*
 * Turns an output format into its index in outputFormats and back, so a stored code stays valid
 * only while the table keeps its order.
 */
#include "app/window/ExportFormatCode.h"

namespace
{

const OutputFormat &defaultExportFormat()
{
    return *findOutputFormat("PNG24");
}

} // namespace

const OutputFormat &exportFormatForCode(int code)
{
    if (code >= 0 && code < static_cast<int>(outputFormats.size()))
        return outputFormats[static_cast<size_t>(code)];
    return defaultExportFormat();
}

int exportFormatCode(const OutputFormat &row)
{
    return static_cast<int>(&row - outputFormats.data());
}
