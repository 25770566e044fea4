// pdfPage: the handle of one page; owns the page's model. Counting or
// fetching images analyses the page on first use; release drops the analysis.
#pragma once

#include <cstdint>
#include <memory>

class pdfImage;
class xmlPage;

class pdfPage
{
  public:
    explicit pdfPage(std::unique_ptr<xmlPage> heldPage);
    pdfPage(const pdfPage &) = delete;
    pdfPage &operator=(const pdfPage &) = delete;
    ~pdfPage();

    // -1 for a document that cannot be decrypted, else the number of distinct images.
    int32_t getImageCount();
    // Null when locked or out of range. Valid until release().
    pdfImage *getImage(int32_t index);
    // Destroys the page's text, image, art and word handles.
    void release();

    xmlPage &page() { return *model; }

  private:
    std::unique_ptr<xmlPage> model;
};
