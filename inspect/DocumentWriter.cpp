#include "inspect/DocumentWriter.h"

#include "content/PdfValue.h"
#include "inspect/ExtGStateScan.h"
#include "inspect/InspectWriter.h"
#include "inspect/PageTreeWriter.h"
#include "inspect/ReportNumber.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace
{

// Permission bits that the report shows.
constexpr int32_t permissionPrint = 4;
constexpr int32_t permissionModify = 8;

bool hasLinearizationDictionary(const PDFXFile &file)
{
    const int32_t count = file.objects.count();
    for (int32_t number = 0; number < count; ++number) {
        const PDFXObject *object = file.getObject(number);
        if (object != nullptr && object->type == PDFX_DICTIONARY && object->lookup("/Linearized") != nullptr)
            return true;
    }
    return false;
}

// The permission flags of the encryption dictionary; both shown bits set
// when there is none or its /P is not a number held in it. /P is a 32-bit
// field that some writers give as an unsigned number (4294967292 for -4), so
// the truncated value keeps its low 32 bits instead of being clamped, which
// would set every bit of a large value.
int32_t permissionFlags(const PDFXDictionary *encrypt)
{
    const PDFXObject *flags = encrypt != nullptr ? encrypt->lookup("/P") : nullptr;
    if (flags == nullptr || flags->type != PDFX_NUMBER)
        return permissionPrint | permissionModify;
    const double value = std::trunc(flags->getNumber());
    if (!std::isfinite(value))
        return 0;
    constexpr double wordRange = 4294967296.0;
    double low = std::fmod(value, wordRange);
    if (low < 0)
        low += wordRange;
    return static_cast<int32_t>(static_cast<uint32_t>(low));
}

// An info entry that holds a string itself (a reference or a name gives none).
void writeInfoAttribute(InspectWriter &writer, const PDFXDictionary *info, const char *key, const char *name)
{
    PDFXObject *value = info->lookup(key);
    const char *text = value != nullptr ? value->getText() : nullptr;
    if (text != nullptr)
        writer.writeAttribute(name, text);
}

const char *boolText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

} // namespace

void writeDocument(InspectWriter &writer, PDFXFile &file)
{
    const PDFXDictionary *info = asDictionary(file.getTrailerValue("/Info", true));
    const PDFXDictionary *encrypt = asDictionary(file.getTrailerValue("/Encrypt", true));
    const bool locked = file.encryption == PDFXENC_LOCKED;
    // Info strings of a locked document are still encrypted: they are left out.
    const PDFXDictionary *readableInfo = locked ? nullptr : info;
    const int32_t permissions = permissionFlags(encrypt);

    writer.write("<doc");
    writer.writeNumberAttribute("version", file.version);
    writer.writeAttribute("optimized", boolText(hasLinearizationDictionary(file)));
    if (encrypt != nullptr)
        writer.writeAttribute("encrypt", "TRUE");
    if (readableInfo != nullptr) {
        writeInfoAttribute(writer, readableInfo, "/Creator", "creator");
        writeInfoAttribute(writer, readableInfo, "/Producer", "producer");
    }
    writer.writeAttribute("editable", boolText((permissions & permissionModify) != 0));
    writer.writeAttribute("printable", boolText((permissions & permissionPrint) != 0));
    if (readableInfo != nullptr) {
        writeInfoAttribute(writer, readableInfo, "/Trapped", "trap");
        writeInfoAttribute(writer, readableInfo, "/GTS_PDFXVersion", "pdfxversion");
    }
    if (writer.stopped())
        return;
    const ExtGStateFlags states = scanExtGStates(file);
    if (states.transfer)
        writer.writeAttribute("ctf", "TRUE");
    if (states.halftone)
        writer.writeAttribute("cht", "TRUE");
    if (states.blackGeneration)
        writer.writeAttribute("cbg", "TRUE");
    if (states.undercolorRemoval)
        writer.writeAttribute("cur", "TRUE");
    // Sizes past 2 GiB too: std::to_string prints integers without the locale.
    writer.writeAttribute("filesize", std::to_string(file.scannedSize));
    writer.write(">");

    const PDFXDictionary *root = asDictionary(file.getTrailerValue("/Root", true));
    PDFXDictionary *pages = asDictionary(lookupResolved(&file, root, "/Pages"));
    if (pages != nullptr && !writer.stopped()) {
        int32_t pageNumber = 1;
        writePageTree(writer, file, *pages, pageNumber, locked);
    }
    writer.write("</doc>");
}
