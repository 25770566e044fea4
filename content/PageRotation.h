// PageRotation: the rotation a page inherits through /Parent.
#pragma once

#include <cstdint>

class PDFXFile;
class PDFXObject;

// The numeric /Rotate of the page dictionary or of its nearest ancestor that
// has one, in degrees; 0 when none has. The entry itself is read as given (a
// reference is not followed); /Parent is resolved. A /Parent chain that leads
// back to a node already seen ends the search.
double findRotation(PDFXFile *file, PDFXObject *pageDictionary);

// The inherited /Rotate rounded to whole degrees (halves upward) and clamped
// to the 32-bit range; 0 when no node has a numeric /Rotate.
int32_t roundedRotation(PDFXFile *file, PDFXObject *pageDictionary);

// The matrix that turns a page by rotation degrees: [cos -sin sin cos 0 0].
// Quarter turns, which pages almost always have, are exact (cos and sin of a
// rounded pi would leave values like 6.12323e-17 in every position and angle),
// and an entry that is zero is +0, never -0.
void rotationMatrix(int32_t rotation, double (&ctm)[6]);
