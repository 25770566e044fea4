#include "app/OutputNames.h"

#include <gtest/gtest.h>

namespace
{

TEST(OutputNames, ANameWrittenEarlierInTheRunGetsTheFirstFreeSuffix)
{
    OutputNames names;
    // doc1.pdf listed first: its images 0 and 1 are doc10 and doc11.
    EXPECT_EQ(names.claim("out/", "doc1", 0, ".png"), "out/doc10.png");
    EXPECT_EQ(names.claim("out/", "doc1", 1, ".png"), "out/doc11.png");
    // doc.pdf's images 10 and 11 would be the same names.
    EXPECT_EQ(names.claim("out/", "doc", 9, ".png"), "out/doc9.png");
    EXPECT_EQ(names.claim("out/", "doc", 10, ".png"), "out/doc10-1.png");
    EXPECT_EQ(names.claim("out/", "doc", 11, ".png"), "out/doc11-1.png");
    // A third claim of the same name, and a later base that spells a suffixed name.
    EXPECT_EQ(names.claim("out/", "doc", 10, ".png"), "out/doc10-2.png");
    EXPECT_EQ(names.claim("out/", "doc10-", 1, ".png"), "out/doc10-1-1.png");
    // Another extension or folder is another name.
    EXPECT_EQ(names.claim("out/", "doc", 10, ".jpg"), "out/doc10.jpg");
    EXPECT_EQ(names.claim("", "doc", 10, ".png"), "doc10.png");
}

} // namespace
