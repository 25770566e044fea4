// Matrix: six doubles [a b c d e f]; a point (x, y) maps to
// (a*x + c*y + e, b*x + d*y + f).
#pragma once

class PDFXFile;
class PDFXObject;

// Replaces ctm by m x ctm, so that m acts in the space that ctm maps from
// (the effect of the cm operator).
void concatMatrix(double *ctm, const double *m);

// True with the six numbers of value (resolved: an array of six numbers, each
// possibly given by reference); false for anything else or a non-finite entry.
bool readMatrix(PDFXFile *file, PDFXObject *value, double *matrix);
