// PDF functions (types 0 sampled, 2 exponential, 3 stitching, 4 calculator),
// evaluated straight from their dictionaries or streams at every call.
#pragma once

class PDFXFile;
class PDFXObject;

// Room for outputs that callers of colour tint transforms provide.
constexpr int functionOutputRoom = 6;

// Evaluates function (a dictionary or stream; a reference is resolved) on
// inputCount inputs; inputs the function needs beyond inputCount read as 0.
// Writes at most outputRoom outputs and returns how many it wrote: 0 when the
// function cannot be evaluated. A function with more outputs than outputRoom
// gives its first outputRoom outputs.
int evaluateFunction(PDFXFile *file, PDFXObject *function, const double *inputs, int inputCount,
                     double *outputs, int outputRoom);
