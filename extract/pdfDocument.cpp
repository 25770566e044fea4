/*
 * Passes each call on to the one document held, and answers 0, null or false while there is none.
 */
#include "extract/pdfDocument.h"

#include "extract/xmlDocument.h"

pdfDocument::pdfDocument() = default;

pdfDocument::~pdfDocument() = default;

int32_t pdfDocument::open(const char *path, const std::string &password)
{
    // The old document goes before the new file is read, so a failed open leaves nothing held.
    held.reset();
    auto document = std::make_unique<xmlDocument>();
    document->password = password;
    const int32_t result = document->open(path);
    // Copied out now, because a document that failed to open is destroyed on return.
    lastFailure = document->failure;
    lastParserMessage = document->parserMessage;
    if (result == 0)
        held = std::move(document);
    return result;
}

bool pdfDocument::isLocked() const
{
    return held != nullptr && held->encryption == PDFXENC_LOCKED;
}

int32_t pdfDocument::getPageCount()
{
    return held != nullptr ? held->getPageCount() : 0;
}

pdfPage *pdfDocument::getPage(int32_t index)
{
    return held != nullptr ? held->getPage(index) : nullptr;
}

int64_t pdfDocument::getImageTotal(const std::function<void()> &afterPage)
{
    return held != nullptr ? held->getImageTotal(afterPage) : 0;
}
