/*
 * Climbs from the given node through /Parent and takes the first /Resources dictionary it meets as
 * a whole, so entries of different ancestors are not merged.
 */
#include "content/PageResources.h"

#include "content/PdfValue.h"
#include "pdf/PDFXDictionary.h"

#include <unordered_set>

PageResources findResources(PDFXFile *file, PDFXObject *node)
{
    PageResources found;
    std::unordered_set<const PDFXObject *> visited;
    // insert reports false for a node seen before, so a looping /Parent chain ends the climb and
    // the result keeps its null pointers.
    while (node != nullptr && visited.insert(node).second) {
        PDFXDictionary *resources = asDictionary(lookupResolved(file, node, "/Resources"));
        if (resources != nullptr) {
            found.dictionary = resources;
            found.fonts = asDictionary(lookupResolved(file, resources, "/Font"));
            found.xobjects = asDictionary(lookupResolved(file, resources, "/XObject"));
            found.colorSpaces = asDictionary(lookupResolved(file, resources, "/ColorSpace"));
            found.extGStates = asDictionary(lookupResolved(file, resources, "/ExtGState"));
            found.patterns = asDictionary(lookupResolved(file, resources, "/Pattern"));
            return found;
        }
        node = asDictionary(lookupResolved(file, node, "/Parent"));
    }
    return found;
}
