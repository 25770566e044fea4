/*
 * Collects pages by a recursive descent through /Kids, starting from the catalog or from a given
 * node. The recursion shares one page list and one set of entered nodes, so reading order and loop
 * protection hold across the whole walk.
 */
#include "content/PageTree.h"

#include "content/PdfValue.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"

#include <cstring>
#include <unordered_set>

namespace
{

struct PageTreeWalk {
    PDFXFile *file;
    std::vector<PDFXDictionary *> pages;
    std::unordered_set<const PDFXObject *> entered;

    void walk(PDFXDictionary *node, int depth)
    {
        // The depth test comes before insert, so a node refused for its depth is not marked as
        // entered and can still be reached by a shorter path.
        if (node == nullptr || depth > maxPageTreeDepth || !entered.insert(node).second)
            return;
        const PDFXArray *kids = asArray(node->lookup("/Kids"));
        if (kids == nullptr)
            return;
        for (int32_t i = 0; i < kids->items.count(); ++i) {
            PDFXDictionary *kid = asDictionary(resolveValue(file, kids->items.at(i)));
            const PDFXObject *type = kid != nullptr ? kid->lookup("/Type") : nullptr;
            const char *typeName = type != nullptr && type->type == PDFX_NAME ? type->getName() : nullptr;
            if (typeName == nullptr)
                continue;
            if (std::strcmp(typeName, "/Pages") == 0)
                walk(kid, depth + 1);
            else if (std::strcmp(typeName, "/Page") == 0)
                pages.push_back(kid);
        }
    }
};

} // namespace

std::vector<PDFXDictionary *> findPages(PDFXFile *file, PDFXDictionary *node)
{
    PageTreeWalk walk{file, {}, {}};
    walk.walk(node, 0);
    // walk.pages is a member of a local object, so it would be copied on return without the
    // explicit move.
    return std::move(walk.pages);
}

std::vector<PDFXDictionary *> findPages(PDFXFile *file)
{
    if (file == nullptr)
        return {};
    PDFXDictionary *root = asDictionary(file->getTrailerValue("/Root", true));
    // A null root passes through lookupResolved as null, so both results can be tested together
    // below.
    PDFXDictionary *tree = asDictionary(lookupResolved(file, root, "/Pages"));
    if (root == nullptr || tree == nullptr)
        return {};
    return findPages(file, tree);
}
