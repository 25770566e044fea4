// pdfArt: the handle of one vector-art record kept by a page's analysis; owns it.
#pragma once

#include "content/xmlArt.h"

#include <memory>

class pdfArt
{
  public:
    explicit pdfArt(std::unique_ptr<xmlArt> heldArt) : art(std::move(heldArt)) {}

    const xmlArt &record() const { return *art; }

  private:
    std::unique_ptr<xmlArt> art;
};
