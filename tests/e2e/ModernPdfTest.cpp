// Extracts the images of files with object streams and cross-reference
// streams (qpdf copies of the peer files, plain and linearized) and of damaged files that need a
// repair, and compares them with what poppler's pdfimages extracts from the
// files they were made from.
#include "PdfimagesComparison.h"
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

TEST(ModernPdf, ImagesMatchPdfimagesOnTheOriginals)
{
    TempDir dir;
    std::string names;
    ASSERT_EQ(runShell("/usr/bin/python3 " + shellQuote(std::string(E2E_SCRIPTS) + "/make_modern_pdfs.py") +
                           " " + shellQuote(dir.path().string()) + " 2>&1",
                       &names),
              0)
        << names;
    std::istringstream list(names);
    int files = 0;
    for (std::string name; std::getline(list, name);) {
        const std::string base = name.substr(0, name.size() - 4);
        // <kind>-<peer>.pdf comes from <peer>.pdf; the damaged files from reportlab.pdf.
        const std::string original =
            name.rfind("repair-", 0) == 0 ? "reportlab.pdf" : name.substr(name.find('-') + 1);
        const int images = compareWithPdfimages(dir, dir.file(original), dir.file(name), base);
        EXPECT_GT(images, 0) << name;
        ++files;
    }
    // Two copies of every peer file but one, a plain-section copy and two damaged files.
    EXPECT_GE(files, 21);
}

} // namespace
