#include "content/XObjectDrawing.h"

#include "content/ContentInterpreter.h"
#include "content/FormNesting.h"
#include "content/ImageDescription.h"
#include "content/Matrix.h"
#include "content/PageResources.h"
#include "content/PdfValue.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXStream.h"

#include <cstring>

void drawXObject(PDFXFile *file, const PageResources &callerResources, const char *name, double *ctm,
                 double flatnessArgument, const xmlColor &fillColor, ContentRecords &records,
                 FormNesting &nesting)
{
    if (callerResources.xobjects == nullptr || name == nullptr)
        return;
    PDFXStream *stream = asStream(lookupResolved(file, callerResources.xobjects, name));
    if (stream == nullptr)
        return;
    const PDFXObject *subtype = lookupResolved(file, stream, "/Subtype");
    const char *kind = subtype != nullptr ? subtype->getName() : nullptr;
    if (kind == nullptr)
        return;

    if (std::strcmp(kind, "/Image") == 0) {
        std::unique_ptr<xmlImage> image = describeImage(file, stream, name, ctm, fillColor);
        // A stencil mask in a glyph procedure is the glyph's shape (bitmap
        // fonts such as TeX's), part of the text rather than a picture.
        if (image == nullptr || (image->imageMask && nesting.insideGlyph()))
            return;
        if (flatnessArgument >= 0.0)
            image->flatness = flatnessArgument;
        addImage(records.images, std::move(image));
        return;
    }

    if (std::strcmp(kind, "/Form") == 0)
        drawForm(file, stream, callerResources, ctm, records, nesting);
}

void drawForm(PDFXFile *file, PDFXStream *form, const PageResources &callerResources, double *ctm,
              ContentRecords &records, FormNesting &nesting)
{
    if (form == nullptr || !nesting.enter(form))
        return;
    // Older producers leave /Resources out of a form and rely on the
    // resources of the content that draws it.
    PageResources resources = findResources(file, form);
    if (resources.dictionary == nullptr)
        resources = callerResources;
    // A form paints inside a state of its own: a cm that the form does not
    // undo must not move or scale what the caller draws after it.
    double callerMatrix[6];
    std::memcpy(callerMatrix, ctm, sizeof callerMatrix);
    double formMatrix[6];
    if (readMatrix(file, lookupResolved(file, form, "/Matrix"), formMatrix))
        concatMatrix(ctm, formMatrix);
    interpretContent(file, form, resources, ctm, records, nesting);
    std::memcpy(ctm, callerMatrix, sizeof callerMatrix);
    nesting.leave();
}
