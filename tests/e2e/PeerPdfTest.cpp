// Extracts the images of PDF files written by other tools and compares them
// with what poppler's pdfimages, an independent reader, extracts.
#include "support/ShellCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{

TEST(PeerPdf, ImagesMatchPdfimages)
{
    TempDir dir;
    std::string names;
    // Standard error is merged into names, so a failing script's message shows up in the
    // assertion; on success the text is read as one file name per line.
    ASSERT_EQ(runShell("/usr/bin/python3 " + shellQuote(std::string(E2E_SCRIPTS) + "/make_peer_pdfs.py") +
                           " " + shellQuote(dir.path().string()) + " 2>&1",
                       &names),
              0)
        << names;
    std::istringstream list(names);
    int checked = 0;
    for (std::string name; std::getline(list, name);) {
        const std::string base = name.substr(0, name.size() - 4);
        const std::string pdf = dir.file(name);
        ASSERT_EQ(runShell("pdfimages -png " + shellQuote(pdf) + " " + shellQuote(dir.file("ref-" + base))),
                  0)
            << name;
        ASSERT_EQ(runShell("env -u DISPLAY " + shellQuote(VEXTREL_PROGRAM) + " " + shellQuote(pdf) +
                           " PNG24 " + shellQuote(dir.file("ours-" + base))),
                  0);
        std::string difference;
        // The compare tool's AE metric counts differing pixels and prints to standard error, hence
        // 2>&1; "0" means identical. The two programs number their output differently: first image
        // "-000" for pdfimages, "0" here. Only that first image is compared.
        runShell("compare -metric AE " + shellQuote(dir.file("ref-" + base + "-000.png")) + " " +
                     shellQuote(dir.file("ours-" + base + "0.png")) + " null: 2>&1",
                 &difference);
        EXPECT_EQ(difference, "0") << name;
        ++checked;
    }
    // Guards against a script that succeeds but lists too few files, which would leave the loop
    // nothing to check.
    EXPECT_EQ(checked, 5);
}

} // namespace
