// Extracts the images of PDF files written by other tools and compares them
// with what poppler's pdfimages, an independent reader, extracts.
#include "PdfimagesComparison.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

TEST(PeerPdf, ImagesMatchPdfimages)
{
    TempDir dir;
    std::string names;
    ASSERT_EQ(runShell("/usr/bin/python3 " + shellQuote(std::string(E2E_SCRIPTS) + "/make_peer_pdfs.py") +
                           " " + shellQuote(dir.path().string()) + " 2>&1",
                       &names),
              0)
        << names;
    std::istringstream list(names);
    int files = 0;
    for (std::string name; std::getline(list, name);) {
        const std::string base = name.substr(0, name.size() - 4);
        // The files draw every image once, so both readers list the same images.
        const int images = compareWithPdfimages(dir, dir.file(name), dir.file(name), base);
        EXPECT_GT(images, 0) << name;
        ++files;
    }
    EXPECT_EQ(files, 18);
}

} // namespace
