// Matrix: six doubles [a b c d e f]; a point (x, y) maps to
// (a*x + c*y + e, b*x + d*y + f).
#pragma once

// Replaces ctm by m x ctm, so that m acts in the space that ctm maps from
// (the effect of the cm operator).
void concatMatrix(double *ctm, const double *m);
