// Extracts the images of PDF files written by other tools and compares them
// with what poppler's pdfimages, an independent reader, extracts.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string quote(const std::string &text)
{
    return "'" + text + "'";
}

int run(const std::string &command, std::string *output = nullptr)
{
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PeerPdf, ImagesMatchPdfimages)
{
    TempDir dir;
    std::string names;
    ASSERT_EQ(run("/usr/bin/python3 " + quote(std::string(E2E_SCRIPTS) + "/make_peer_pdfs.py") + " " +
                      quote(dir.path().string()) + " 2>&1",
                  &names),
              0)
        << names;
    std::istringstream list(names);
    int checked = 0;
    for (std::string name; std::getline(list, name);) {
        const std::string base = name.substr(0, name.size() - 4);
        const std::string pdf = dir.file(name);
        ASSERT_EQ(run("pdfimages -png " + quote(pdf) + " " + quote(dir.file("ref-" + base))), 0) << name;
        ASSERT_EQ(run("env -u DISPLAY " + quote(VEXTREL_PROGRAM) + " " + quote(pdf) + " PNG24 " +
                      quote(dir.file("ours-" + base))),
                  0);
        std::string difference;
        run("compare -metric AE " + quote(dir.file("ref-" + base + "-000.png")) + " " +
                quote(dir.file("ours-" + base + "0.png")) + " null: 2>&1",
            &difference);
        EXPECT_EQ(difference, "0") << name;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

} // namespace
