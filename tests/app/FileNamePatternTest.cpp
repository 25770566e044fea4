/*
 * Runs matchesFileNamePattern over a table of pattern and name pairs: * takes any run of
 * characters, even none, ? takes exactly one, and square brackets are literal.
 */
#include "app/FileNamePattern.h"

#include <gtest/gtest.h>

namespace
{

TEST(FileNamePattern, MatchesWildcardsRegardlessOfCase)
{
    // The whole name has to match, in order: a.pdf.bak fails *.pdf, and xxbYYazz fails *a*b*.
    struct {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"*.pdf", "a.pdf", true},
        {"*.pdf", "A.PDF", true},
        {"*.pdf", "a.pdf.bak", false},
        {"*.pdf", ".pdf", true},
        {"*.pdf", "apdf", false},
        {"report.PDF", "Report.pdf", true},
        {"r?port.pdf", "REPORT.pdf", true},
        {"r?port.pdf", "rport.pdf", false},
        {"*a*b*", "xxaYYbzz", true},
        {"*a*b*", "xxbYYazz", false},
        {"*", ".", true},
        {"", "", true},
        {"a*", "", false},
        {"[ab].pdf", "a.pdf", false},
        {"[ab].pdf", "[AB].PDF", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesFileNamePattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

} // namespace
