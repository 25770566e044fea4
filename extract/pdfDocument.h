// pdfDocument: the handle through which the application opens a PDF file and
// reaches its pages. Holds at most one document; opening another file
// destroys the previous one with all its page and image handles.
#pragma once

#include "pdf/OpenFailure.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class pdfPage;
class xmlDocument;

class pdfDocument
{
  public:
    pdfDocument();
    pdfDocument(const pdfDocument &) = delete;
    pdfDocument &operator=(const pdfDocument &) = delete;
    ~pdfDocument();

    // 0 success (the document is held); 1 the file cannot be opened, is not a
    // regular file, cannot be read or has a syntax error; 2 the parser's stack
    // limit was exceeded. On failure the handle holds no document, and
    // failure and parserMessage say why. password is tried on an encrypted
    // document (empty: the empty user password).
    int32_t open(const char *path, const std::string &password = {});
    // Why the last open failed; none after a successful one.
    OpenFailure failure() const { return lastFailure; }
    // What the parser said when the last open stopped at a syntax error, or empty.
    const std::string &parserMessage() const { return lastParserMessage; }
    // Whether the held document is encrypted and could not be unlocked.
    bool isLocked() const;
    // 0 and null while no document is held.
    int32_t getPageCount();
    pdfPage *getPage(int32_t index);
    // For a caller that counts every image before it fetches them (the
    // window's open): analyses each page not yet analysed, once, and keeps the
    // analysis, so that the page's getImageCount and getImage that follow
    // reuse it until the page's release. afterPage (may be empty) runs after
    // each page, for example to keep a window responsive. The sum of the
    // pages' image counts; 0 while no document is held.
    int64_t getImageTotal(const std::function<void()> &afterPage = {});

    // The held document, or null.
    xmlDocument *document() { return held.get(); }

  private:
    std::unique_ptr<xmlDocument> held;
    OpenFailure lastFailure = OpenFailure::none;
    std::string lastParserMessage;
};
