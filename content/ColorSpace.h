// Colour space parsing and the work of the colour operators of the content
// interpreter (cs/CS, sc/scn/SC/SCN, g/G, rg/RG, k/K).
#pragma once

class PDFXFile;
class PDFXObject;
class PDFXDictionary;
class xmlColor;

// Parses a colour space value (a name or an array; a reference is resolved)
// or, when value is null or of another kind, the family name nameText (with
// its slash). Fills color and sets tintTransform: a Separation's tint
// transform (also when it is the alternate or base of the parsed space), else
// null. Spaces nested deeper than a small bound (such as an Indexed space
// whose base refers back to itself) parse as None.
void parseColorSpace(PDFXFile *file, PDFXObject *value, const char *nameText, xmlColor &color,
                     PDFXObject *&tintTransform);

// cs / CS: nameText (with its slash) is looked up in colorSpaceResources (may
// be null) and parsed; a name that is not a resource is parsed as a family
// name. The colour then carries nameText without its slash as its name.
void selectColorSpace(PDFXFile *file, PDFXDictionary *colorSpaceResources, const char *nameText,
                      xmlColor &color, PDFXObject *&tintTransform);

// Sets the colour's values from the operand texts operands[0..top-1], the
// newest last: a Pattern space takes the pattern name from operands[top-1];
// any other space takes its last componentCount operands. Null operands and
// operands before the start read as 0. The device operators reset the space
// (setName(null), setSpace(...)) before calling this.
void setColorFromOperands(xmlColor &color, const char *const *operands, int top);

// Evaluates the tint transform on the colour's values and stores its outputs
// (at most four) as the alternate values; a failed evaluation leaves them.
void applyTintTransform(PDFXFile *file, PDFXObject *function, xmlColor &color);
