// ExtGStateScan: whether the document's graphics state dictionaries set any
// device-dependent parameter.
#pragma once

class PDFXFile;

struct ExtGStateFlags {
    bool transfer = false;          // ctf: /TR2 or /TR
    bool halftone = false;          // cht: /HT
    bool blackGeneration = false;   // cbg: /BG2 or /BG
    bool undercolorRemoval = false; // cur: /UCR2 or /UCR

    bool all() const { return transfer && halftone && blackGeneration && undercolorRemoval; }
};

// Visits the current definition of every object number from 0 up and looks at
// the dictionaries whose /Type is /ExtGState. A flag is set by the first of its
// keys that is present (resolved), unless that value is /Identity or /Default.
// Graphics states written inline in a resource dictionary are not seen.
ExtGStateFlags scanExtGStates(PDFXFile &file);
