// XObjectDrawing: the work of the Do operator. An image XObject is described
// and kept in the image list; a form XObject is interpreted with its own
// resources (the caller's when it has none), under its /Matrix and the
// caller's matrix, which is the same again once the form is done.
#pragma once

#include "content/ContentRecords.h"
#include "content/PageResources.h"

class PDFXFile;
class PDFXDictionary;
class PDFXStream;
class FormNesting;
class xmlColor;

// name is the resource name with its slash. flatnessArgument is the flatness
// in force under a clipping path with segments, or negative for none. A form
// that is already being drawn around this point, one nested too deeply, or
// one beyond the page's budget for form work is not drawn.
void drawXObject(PDFXFile *file, const PageResources &resources, const char *name, double *ctm,
                 double flatnessArgument, const xmlColor &fillColor, ContentRecords &records,
                 FormNesting &nesting);

// Runs the content of a form XObject (also an appearance stream, a tiling
// pattern cell, a soft-mask group or a glyph procedure) as Do runs a form.
void drawForm(PDFXFile *file, PDFXStream *form, const PageResources &callerResources, double *ctm,
              ContentRecords &records, FormNesting &nesting);
