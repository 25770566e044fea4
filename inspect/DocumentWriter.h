// DocumentWriter: the report's root element, with the document's properties
// and its pages.
#pragma once

class InspectWriter;
class PDFXFile;

// <doc version optimized [encrypt] [creator] [producer] editable printable
// [trap] [pdfxversion] [ctf] [cht] [cbg] [cur] filesize>pages</doc>
void writeDocument(InspectWriter &writer, PDFXFile &file);
