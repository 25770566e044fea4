// Report numbers: the same text as "%g" / "%d" in the "C" locale, also while
// the host program has a locale with a decimal comma in force.
#include "inspect/ReportNumber.h"

#include "inspect/Inspect.h"
#include "support/PdfBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

extern char **environ;

namespace
{

std::string printed(const char *format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(ReportNumber, GeneralFormatMatchesPrintf)
{
    const double values[] = {0,        -0.0,     612,      1.4,     0.5,          1e+06,     999999,
                             999999.5, 1234567,  0.0001,   0.00001, -3.25,        1.0 / 3.0, 2.0 / 3.0,
                             1e-300,   1.5e300,  123456.7, -1e-05,  std::nan(""), INFINITY,  -INFINITY,
                             4e-320,   72.00001, 46.08};
    for (const double value : values)
        EXPECT_EQ(formatNumber(value), printed("%g", value)) << printed("%.17g", value);
}

// Values over many scales, with few and with many digits, around the limits
// of the integer and exponent forms and at six-digit rounding boundaries.
TEST(ReportNumber, ManyValuesMatchPrintf)
{
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> scale(-12, 12);
    std::uniform_int_distribution<int> decimals(0, 8);
    for (int i = 0; i < 20000; ++i) {
        double value = mantissa(random) * std::pow(10.0, scale(random));
        if (i % 2 == 0) {
            // Round to a few decimals so that short forms are common.
            const double factor = std::pow(10.0, decimals(random));
            value = std::round(value * factor) / factor;
        }
        // The value and its neighbours one step away.
        for (const double near : {value, std::nextafter(value, -INFINITY), std::nextafter(value, INFINITY)})
            ASSERT_EQ(formatNumber(near), printed("%g", near)) << printed("%.17g", near);
    }
    for (const double value : {999999.0, 999999.4, 999999.6, 1e6, 99999.95, 0.000099999, 0.0001, 0.00012345,
                               0.000123456, 0.0001234567, 123456.5, 9.999995, 1.0000005})
        EXPECT_EQ(formatNumber(value), printed("%g", value)) << printed("%.17g", value);
}

// A short number right after a long one: the conversion buffer still holds
// the digits of the long one behind the short text.
TEST(ReportNumber, ShortNumberAfterALongOne)
{
    for (const double before : {0.12345678901234566, 1.2345678901234567e-300, 98765.432109876543}) {
        formatNumber(before);
        EXPECT_EQ(formatNumber(0.2), "0.2");
        formatNumber(before);
        EXPECT_EQ(formatNumber(3.5e-3), "0.0035");
    }
}

TEST(ReportNumber, IntegersMatchPrintf)
{
    for (const int32_t value : {0, 7, -1, 1570, INT32_MAX, INT32_MIN}) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", value);
        EXPECT_EQ(formatInteger(value), buffer);
    }
}

// A locale whose decimal separator is a comma: the system's German locale, or
// one compiled into a temporary folder when the system has none.
bool useCommaLocale(const TempDir &dir)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr)
        return true;
    const std::string target = dir.file("de_DE.UTF-8");
    const char *argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "localedef", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    setenv("LOCPATH", dir.path().c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

int append(const char *fragment, void *userData)
{
    *static_cast<std::string *>(userData) += fragment;
    return 0;
}

TEST(ReportNumber, ReportIgnoresTheHostLocale)
{
    PdfBuilder pdf("1.4");
    pdf.addPage("0.5 g 0 0 10 10 re f", "", "/MediaBox [0 0 595.5 842]");
    TempDir dir;
    const std::string path = dir.file("locale.pdf");
    pdf.writeTo(path);
    std::string inC;
    ASSERT_EQ(Inspect(path.c_str(), append, &inC), 0);

    TempDir localeDir;
    if (!useCommaLocale(localeDir)) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma available";
    }
    const std::string commaCheck = printed("%g", 1.5);
    std::string inGerman;
    const int result = Inspect(path.c_str(), append, &inGerman);
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    ASSERT_EQ(commaCheck, "1,5");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(inGerman, inC);
    EXPECT_NE(inC.find(" version=\"1.4\""), std::string::npos);
    EXPECT_NE(inC.find(" width=\"595.5\""), std::string::npos);
}

} // namespace
