// Extracts the images of files with object streams and cross-reference
// streams (qpdf copies of the peer files, plain and linearized) and of damaged files that need a
// repair, and compares them with what poppler's pdfimages extracts from the
// files they were made from.
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
        ASSERT_EQ(runShell("pdfimages -png " + shellQuote(dir.file(original)) + " " +
                           shellQuote(dir.file("ref-" + base))),
                  0)
            << name;
        ASSERT_EQ(runShell("env -u DISPLAY " + shellQuote(VEXTREL_PROGRAM) + " " +
                           shellQuote(dir.file(name)) + " PNG24 " + shellQuote(dir.file("ours-" + base))),
                  0)
            << name;
        int images = 0;
        for (;; ++images) {
            char number[16];
            std::snprintf(number, sizeof number, "-%03d", images);
            const std::string ref = dir.file("ref-" + base + number + ".png");
            const std::string ours = dir.file("ours-" + base + std::to_string(images) + ".png");
            const bool haveRef = std::filesystem::exists(ref), haveOurs = std::filesystem::exists(ours);
            EXPECT_EQ(haveRef, haveOurs) << name << " image " << images;
            if (!haveRef || !haveOurs)
                break;
            std::string difference;
            runShell("compare -metric AE " + shellQuote(ref) + " " + shellQuote(ours) + " null: 2>&1",
                     &difference);
            EXPECT_EQ(difference, "0") << name << " image " << images;
        }
        EXPECT_GT(images, 0) << name;
        ++files;
    }
    // Two copies of every peer file but one, a plain-section copy and two damaged files.
    EXPECT_GE(files, 21);
}

} // namespace
