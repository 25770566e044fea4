#include "extract/xmlPage.h"

#include "content/PageAnalysis.h"
#include "extract/xmlDocument.h"

#include <memory>

xmlPage::xmlPage(xmlDocument *owner, PDFXDictionary *dictionary, bool isLocked)
    : document(owner), pageDictionary(dictionary), locked(isLocked)
{
}

xmlPage::~xmlPage()
{
    release();
}

int32_t xmlPage::getImageCount()
{
    if (locked)
        return -1;
    if (!analysed)
        analyse();
    return images.count();
}

pdfImage *xmlPage::getImage(int32_t index)
{
    if (locked)
        return nullptr;
    if (!analysed)
        analyse();
    return images.at(index);
}

void xmlPage::release()
{
    analysed = false;
    texts.clear(true);
    arts.clear(true);
    images.clear(true);
    words.clear(true);
}

namespace
{

// Moves every element of a working list into handles of the page's list; the
// working list ends up empty, without destroying anything.
template <typename Handle, typename Record> void wrapAll(Array<Record *> &records, Array<Handle *> &handles)
{
    for (int32_t i = 0; i < records.count(); ++i)
        handles.add(new Handle(std::unique_ptr<Record>(records.at(i))));
    records.clear(false);
}

} // namespace

void xmlPage::analyse()
{
    PageAnalysis found;
    if (!analysePage(document, pageDictionary, contentKinds, found))
        return;
    // Start from a clean slate should the lists hold an earlier analysis.
    release();
    wrapAll(found.texts, texts);
    wrapAll(found.images, images);
    wrapAll(found.words, words);
    wrapAll(found.arts, arts);
    analysed = true;
}
