// PageResources: the resource dictionaries that a page or a form XObject draws
// with, found through /Parent for pages that inherit them.
#pragma once

class PDFXFile;
class PDFXObject;
class PDFXDictionary;

struct PageResources {
    // The /Resources dictionary itself; null when none was found.
    PDFXDictionary *dictionary = nullptr;
    PDFXDictionary *fonts = nullptr;
    PDFXDictionary *xobjects = nullptr;
    PDFXDictionary *colorSpaces = nullptr;
    PDFXDictionary *extGStates = nullptr;
    PDFXDictionary *patterns = nullptr;
};

// The /Font, /XObject, /ColorSpace, /ExtGState and /Pattern dictionaries of
// the first /Resources dictionary found at node or up its /Parent chain; each
// null when absent or not a dictionary. For a form XObject node is the form's
// stream. A /Parent chain that leads back to a node already seen ends the search.
PageResources findResources(PDFXFile *file, PDFXObject *node);
