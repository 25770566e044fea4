/*
 * Pins down how parseCommandLine sorts a list of arguments into one alternative of a variant: a
 * batch, usage, version or window request, or an error. The tests check which alternative came
 * back and then read its fields. Where a test calls std::get without that check, a wrong
 * alternative throws and the test fails. The last test leaves the parser and checks the table of
 * output formats, whose rows the parsed requests point to.
 */
#include "app/CommandLine.h"

#include "app/writers/OutputFormat.h"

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
    // An ASSERT, because std::get on the next line would throw if another alternative were held.
    ASSERT_TRUE(std::holds_alternative<BatchRequest>(parsed));
    const auto &request = std::get<BatchRequest>(parsed);
    EXPECT_EQ(request.inputFolder, c.inputFolder);
    EXPECT_EQ(request.searchPattern, c.searchPattern);
    // Compared by address: the request must point at the default row itself, not at an equal copy.
    EXPECT_EQ(request.format, &defaultOutputFormat());
    EXPECT_FALSE(request.outputFolder);
    EXPECT_FALSE(request.outputBaseName);
}

// Only a .pdf ending, in any case, makes the argument a file, and its spelling is kept in the
// pattern. Everything else is a folder that gains a slash and "*.pdf", even "/docs/Notes.txt" or a
// lone "-", which is therefore no option. A file without a slash has an empty folder, and the dot
// in "a.b/c" is not taken for an ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputPath,
    ::testing::Values(InputCase{"/docs/Report.PDF", "/docs/", "/docs/Report.PDF"},
                      InputCase{"/docs/report.pdf", "/docs/", "/docs/report.pdf"},
                      InputCase{"/docs/*.PDF", "/docs/", "/docs/*.PDF"},
                      InputCase{"/docs", "/docs/", "/docs/*.pdf"},
                      InputCase{"/docs/", "/docs/", "/docs/*.pdf"},
                      InputCase{"/docs/Notes.txt", "/docs/Notes.txt/", "/docs/Notes.txt/*.pdf"},
                      InputCase{"Report.pdf", "", "Report.pdf"}, InputCase{"-", "-/", "-/*.pdf"},
                      InputCase{".", "./", "./*.pdf"}, InputCase{"a.b/c", "a.b/c/", "a.b/c/*.pdf"}));

TEST(CommandLine, HelpKeywordsInAnyCaseAskForUsage)
{
    for (const char *keyword : {"/?", "/h", "/H", "help", "/Help", "HELP"})
        EXPECT_TRUE(std::holds_alternative<UsageRequest>(parseCommandLine({keyword}))) << keyword;
    // Near misses are ordinary input paths, so they must start a batch and not print the usage.
    for (const char *notKeyword : {"/HLP", "?"})
        EXPECT_TRUE(std::holds_alternative<BatchRequest>(parseCommandLine({notKeyword}))) << notKeyword;
    // -h and --help print the usage text with the options.
    for (const char *option : {"-h", "--help"}) {
        // The option wins although an input path follows it.
        const auto parsed = parseCommandLine({option, "a.pdf"});
        ASSERT_TRUE(std::holds_alternative<UsageRequest>(parsed)) << option;
        EXPECT_TRUE(std::get<UsageRequest>(parsed).withOptions);
    }
    // The slash form asks for the usage text without the options.
    EXPECT_FALSE(std::get<UsageRequest>(parseCommandLine({"/?"})).withOptions);
}

TEST(CommandLine, FormatKeywordMatchesInAnyCaseOrFallsBackToBmp32)
{
    // The expected keyword is in the table's own spelling, or BMP32 where no row matches.
    struct {
        const char *keyword;
        const char *expected;
    } cases[] = {{"jpg24", "JPG24"},  {"Png8", "PNG8"},   {"TGA32", "TGA32"},
                 {"JPEG24", "BMP32"}, {"BMP16", "BMP32"}, {"PSD4", "BMP32"},
                 {"/?", "BMP32"},     {"", "BMP32"},      {"native", "NATIVE"}};
    for (const auto &c : cases) {
        // The word under test comes second, so even "/?" is read as a format here and not as a
        // call for help; otherwise std::get would throw.
        const auto request = std::get<BatchRequest>(parseCommandLine({"a.pdf", c.keyword}));
        EXPECT_EQ(request.format->keyword, c.expected) << c.keyword;
        // A keyword that names no row is kept for the warning.
        EXPECT_EQ(request.unknownFormat.has_value(), std::string_view(c.expected) != toUpperAscii(c.keyword))
            << c.keyword;
    }
    const OutputFormat &bmp32 = defaultOutputFormat();
    EXPECT_EQ(bmp32.extension, ".bmp");
    EXPECT_EQ(bmp32.bitsPerPixel, 32);
}

TEST(CommandLine, OutputPathGivesFolderAndBaseName)
{
    // A trailing slash means a folder alone. Otherwise the last ending is cut from the name, so
    // "Case.name.jpg" leaves "Case.name", and ".hidden" leaves nothing and gives no base name.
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
        // A fourth positional argument is accepted and has no effect on the results checked below.
        const auto request =
            std::get<BatchRequest>(parseCommandLine({"a.pdf", "JPG24", c.output, "ignored"}));
        EXPECT_EQ(request.outputFolder, c.folder) << c.output;
        EXPECT_EQ(request.outputBaseName, c.base) << c.output;
        // The format argument decides the extension: "NAME.PNG" with JPG24 still gives ".jpg".
        EXPECT_EQ(request.format->extension, ".jpg");
    }
}

TEST(CommandLine, OptionsComeBeforeThePositionalArguments)
{
    // The trailing 8 is the job count used when no --jobs is given; here the option overrides it
    // with 3. Values may follow an option as the next word or after an equals sign.
    const auto parsed = parseCommandLine(
        {"--jobs", "3", "--password=pw", "--list", "--quiet", "--pages", "2-5", "in.pdf", "--jobs", "png24"},
        8);
    ASSERT_TRUE(std::holds_alternative<BatchRequest>(parsed));
    const auto &request = std::get<BatchRequest>(parsed);
    EXPECT_EQ(request.jobs, 3);
    EXPECT_EQ(request.password, "pw");
    EXPECT_TRUE(request.list);
    EXPECT_TRUE(request.quiet);
    ASSERT_TRUE(request.pages);
    EXPECT_EQ(request.pages->first, 2);
    EXPECT_EQ(request.pages->last, 5);
    // After the input path an option-like word is the format argument.
    EXPECT_EQ(request.unknownFormat, "--jobs");

    const auto defaults = std::get<BatchRequest>(parseCommandLine({"in.pdf"}, 6));
    EXPECT_EQ(defaults.jobs, 6);
    EXPECT_FALSE(defaults.list);
    EXPECT_FALSE(defaults.pages);

    // A bare "--" ends the options, which lets an input path begin with a dash.
    const auto dashed = std::get<BatchRequest>(parseCommandLine({"--", "-x.pdf"}));
    EXPECT_EQ(dashed.searchPattern, "-x.pdf");
    // A range without an end runs to INT32_MAX.
    EXPECT_EQ(std::get<BatchRequest>(parseCommandLine({"--pages", "4-", "a.pdf"})).pages->last, INT32_MAX);
    EXPECT_EQ(std::get<BatchRequest>(parseCommandLine({"--pages=7", "a.pdf"})).pages->first, 7);

    EXPECT_TRUE(std::holds_alternative<VersionRequest>(parseCommandLine({"--version"})));
    const auto window = parseCommandLine({"--open", "doc.pdf"});
    ASSERT_TRUE(std::holds_alternative<WindowRequest>(window));
    EXPECT_EQ(std::get<WindowRequest>(window).fileToOpen, "doc.pdf");
}

TEST(CommandLine, LinesThatCannotBeUnderstoodAreErrors)
{
    // Each line breaks a rule: unknown options, counts or pages that are zero or no number, an
    // option without its value, a range running backwards, no input path, a value given to a plain
    // switch, and a second file for --open.
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate", "a.pdf"},
        {"-x", "a.pdf"},
        {"--jobs", "0", "a.pdf"},
        {"--jobs", "many", "a.pdf"},
        {"--jobs"},
        {"--pages", "5-2", "a"},
        {"--pages", "0", "a.pdf"},
        {"--pages", "x", "a.pdf"},
        {"--list"},
        {"--quiet=yes", "a"},
        {"--open", "a.pdf", "b.pdf"},
    };
    for (const auto &arguments : cases) {
        const auto parsed = parseCommandLine(arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed)) << arguments[0];
        EXPECT_FALSE(std::get<CommandLineError>(parsed).message.empty());
    }
    // The message has to name the offending option, so that the user can find it.
    EXPECT_NE(
        std::get<CommandLineError>(parseCommandLine({"--frobnicate", "a"})).message.find("--frobnicate"),
        std::string::npos);
}

// Every keyword and every (family, depth) names exactly one row.
TEST(OutputFormatTable, KeywordsAndWriterDepthsAreUnique)
{
    // The searches are compared by address. If two rows shared a key, a search could return only
    // one of them, and the check would fail for the other.
    for (const OutputFormat &row : outputFormats) {
        EXPECT_EQ(findOutputFormat(row.keyword), &row);
        EXPECT_EQ(findWriterFormat(row.writer, row.bitsPerPixel), &row) << row.keyword;
    }
}

} // namespace
