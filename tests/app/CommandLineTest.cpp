#include "app/CommandLine.h"

#include "app/OutputFormat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

struct InputCase {
    const char *argument;
    const char *inputFolder;
    const char *searchPattern;
};

class InputPath : public ::testing::TestWithParam<InputCase>
{
};

TEST_P(InputPath, SplitsIntoFolderAndPattern)
{
    const InputCase &c = GetParam();
    const auto parsed = parseCommandLine({c.argument});
    ASSERT_TRUE(std::holds_alternative<BatchRequest>(parsed));
    const auto &request = std::get<BatchRequest>(parsed);
    EXPECT_EQ(request.inputFolder, c.inputFolder);
    EXPECT_EQ(request.searchPattern, c.searchPattern);
    EXPECT_EQ(request.format, &defaultOutputFormat());
    EXPECT_FALSE(request.outputFolder);
    EXPECT_FALSE(request.outputBaseName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputPath,
    ::testing::Values(InputCase{"/docs/Report.PDF", "/docs/", "/docs/Report.PDF"},
                      InputCase{"/docs/report.pdf", "/docs/", "/docs/report.pdf"},
                      InputCase{"/docs/*.PDF", "/docs/", "/docs/*.PDF"},
                      InputCase{"/docs", "/docs/", "/docs/*.pdf"},
                      InputCase{"/docs/", "/docs/", "/docs/*.pdf"},
                      InputCase{"/docs/Notes.txt", "/docs/Notes.txt/", "/docs/Notes.txt/*.pdf"},
                      InputCase{"Report.pdf", "", "Report.pdf"}, InputCase{"-h", "-h/", "-h/*.pdf"},
                      InputCase{".", "./", "./*.pdf"}, InputCase{"a.b/c", "a.b/c/", "a.b/c/*.pdf"}));

TEST(CommandLine, HelpKeywordsInAnyCaseAskForUsage)
{
    for (const char *keyword : {"/?", "/h", "/H", "help", "/Help", "HELP"})
        EXPECT_TRUE(std::holds_alternative<UsageRequest>(parseCommandLine({keyword}))) << keyword;
    for (const char *notKeyword : {"-?", "/HLP", "?", "-h"})
        EXPECT_TRUE(std::holds_alternative<BatchRequest>(parseCommandLine({notKeyword}))) << notKeyword;
}

TEST(CommandLine, FormatKeywordMatchesInAnyCaseOrFallsBackToBmp32)
{
    struct {
        const char *keyword;
        const char *expected;
    } cases[] = {{"jpg24", "JPG24"}, {"Png8", "PNG8"},  {"TGA32", "TGA32"}, {"JPEG24", "BMP32"},
                 {"BMP16", "BMP32"}, {"PSD4", "BMP32"}, {"/?", "BMP32"},    {"", "BMP32"}};
    for (const auto &c : cases) {
        const auto request = std::get<BatchRequest>(parseCommandLine({"a.pdf", c.keyword}));
        EXPECT_EQ(request.format->keyword, c.expected) << c.keyword;
    }
    const OutputFormat &bmp32 = defaultOutputFormat();
    EXPECT_EQ(bmp32.extension, ".bmp");
    EXPECT_EQ(bmp32.bitsPerPixel, 32);
    EXPECT_EQ(bmp32.kitFormatCode, 6);
}

TEST(CommandLine, OutputPathGivesFolderAndBaseName)
{
    struct {
        const char *output;
        std::optional<std::string> folder;
        std::optional<std::string> base;
    } cases[] = {
        {"/out/X", "/out/", "X"},
        {"/out/X/", "/out/X/", std::nullopt},
        {"NAME.PNG", std::nullopt, "NAME"},
        {"Mixed/Case.name.jpg", "Mixed/", "Case.name"},
        {".hidden", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto request =
            std::get<BatchRequest>(parseCommandLine({"a.pdf", "JPG24", c.output, "ignored"}));
        EXPECT_EQ(request.outputFolder, c.folder) << c.output;
        EXPECT_EQ(request.outputBaseName, c.base) << c.output;
        EXPECT_EQ(request.format->extension, ".jpg");
    }
}

TEST(OutputFormatTable, KeywordsAreUniqueAndFamiliesMatchExtensions)
{
    for (size_t i = 0; i < outputFormats.size(); ++i) {
        EXPECT_EQ(findOutputFormat(outputFormats[i].keyword), &outputFormats[i]);
        EXPECT_TRUE(isSupportedDepth(outputFormats[i].writer, outputFormats[i].bitsPerPixel))
            << outputFormats[i].keyword;
    }
}

} // namespace
