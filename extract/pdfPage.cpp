/*
 * Passes each call on to the page's xmlPage, which does the analysis and holds the image handles.
 */
#include "extract/pdfPage.h"

#include "extract/xmlPage.h"

pdfPage::pdfPage(std::unique_ptr<xmlPage> heldPage) : model(std::move(heldPage)) {}

pdfPage::~pdfPage() = default;

int32_t pdfPage::getImageCount()
{
    return model->getImageCount();
}

pdfImage *pdfPage::getImage(int32_t index)
{
    return model->getImage(index);
}

void pdfPage::release()
{
    model->release();
}
