// Extracts the images of PDF files written by other tools and compares them
// with what poppler's pdfimages, an independent reader, extracts.
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
        const std::string pdf = dir.file(name);
        ASSERT_EQ(runShell("pdfimages -png " + shellQuote(pdf) + " " + shellQuote(dir.file("ref-" + base))),
                  0)
            << name;
        ASSERT_EQ(runShell("env -u DISPLAY " + shellQuote(VEXTREL_PROGRAM) + " " + shellQuote(pdf) +
                           " PNG24 " + shellQuote(dir.file("ours-" + base))),
                  0);
        // The files draw every image once, so both readers list the same
        // images in the same order: ref-<base>-000.png .. and ours-<base>0.png ..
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
    EXPECT_EQ(files, 18);
}

} // namespace
