// PageRotation: the rotation a page inherits through /Parent.
#pragma once

class PDFXFile;
class PDFXObject;

// The numeric /Rotate of the page dictionary or of its nearest ancestor that
// has one, in degrees; 0 when none has. The entry itself is read as given (a
// reference is not followed); /Parent is resolved. A /Parent chain that leads
// back to a node already seen ends the search.
double findRotation(PDFXFile *file, PDFXObject *pageDictionary);
