/*
 * Turns the argument list into exactly one of five outcomes: usage, version, window, error or
 * batch request. Options are consumed first into a request that is filled step by step, and the
 * first malformed one ends parsing with an error. What remains is positional and supplies the
 * input, format and output fields. The precedence among the outcomes is decided only after all
 * options have been read. The path splitter here also serves the batch run, which recovers the
 * file pattern with it.
 */
#include "app/CommandLine.h"

#include "app/HelpKeywords.h"

#include <charconv>
#include <climits>

namespace
{

// Limits both the value of --jobs and the default passed in by the caller.
constexpr int maxJobs = 256;

// The whole of text as a decimal number from low to high.
std::optional<int> parseNumber(std::string_view text, int low, int high)
{
    int value = 0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The end pointer check rejects trailing text such as "4x", and the error code covers values
    // too large for int. from_chars accepts neither leading blanks nor a plus sign.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value < low || value > high)
        return std::nullopt;
    return value;
}

// "FIRST-LAST", "FIRST-" (to the end) or "N" (one page).
std::optional<PageRange> parsePages(std::string_view text)
{
    // Without a dash, substr(0, npos) is the whole text. For "-5" the part before the dash is
    // empty, so the range is refused.
    const size_t dash = text.find('-');
    const std::optional<int> first = parseNumber(text.substr(0, dash), 1, INT_MAX);
    if (!first)
        return std::nullopt;
    if (dash == std::string_view::npos)
        return PageRange{*first, *first};
    if (dash + 1 == text.size())
        return PageRange{*first, INT32_MAX};
    // The first page is the lower bound here, so "5-3" is refused while "5-5" is one page.
    const std::optional<int> last = parseNumber(text.substr(dash + 1), *first, INT_MAX);
    if (!last)
        return std::nullopt;
    return PageRange{*first, *last};
}

// The positional arguments of a batch run, read as before options existed.
void parsePositionals(const std::vector<std::string> &positionals, BatchRequest &request)
{
    const std::string &input = positionals[0];
    request.inputArgument = input;
    const PathParts parts = splitPath(input);
    request.inputFolder = parts.directory;
    const std::string last = parts.name + parts.extension;
    if (last.empty()) {
        request.searchPattern = request.inputFolder + "*.pdf";
    } else if (toUpperAscii(parts.extension) == ".PDF") {
        request.searchPattern = request.inputFolder + last;
    } else {
        request.inputFolder += last + "/";
        request.searchPattern = request.inputFolder + "*.pdf";
    }

    // Set before the lookup so that a request that leaves here has a format even when the keyword
    // is missing or unknown.
    request.format = &defaultOutputFormat();
    if (positionals.size() >= 2) {
        if (const OutputFormat *row = findOutputFormat(toUpperAscii(positionals[1])))
            request.format = row;
        else
            request.unknownFormat = positionals[1];
    }

    if (positionals.size() >= 3) {
        // "out/scan.png" gives folder "out/" and base name "scan"; its extension is dropped
        // because the format decides that. "out/" sets only the folder, and "out" only the base
        // name.
        const PathParts output = splitPath(positionals[2]);
        if (!output.directory.empty())
            request.outputFolder = output.directory;
        if (!output.name.empty())
            request.outputBaseName = output.name;
    }
}

} // namespace

PathParts splitPath(const std::string &path)
{
    PathParts parts;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.directory = path.substr(0, nameStart);
    const std::string last = path.substr(nameStart);
    // Searching only the last component keeps a dot in a folder name from counting. "a.tar.gz"
    // splits into "a.tar" and ".gz", and ".pdf" into an empty name and ".pdf". Joining the three
    // parts always gives the path back.
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos) {
        parts.name = last;
    } else {
        parts.name = last.substr(0, dot);
        parts.extension = last.substr(dot);
    }
    return parts;
}

std::string toUpperAscii(std::string text)
{
    for (char &c : text) {
        // Works without the locale, so the bytes of multibyte UTF-8 characters pass through
        // unchanged.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments, int defaultJobs)
{
    BatchRequest request;
    request.jobs = defaultJobs < 1 ? 1 : (defaultJobs > maxJobs ? maxJobs : defaultJobs);
    bool help = false;
    bool version = false;
    std::optional<std::string> fileToOpen;

    // Options come first; the first argument that is not one (or "--") ends them.
    size_t next = 0;
    while (next < arguments.size()) {
        const std::string &argument = arguments[next];
        if (argument == "--") {
            ++next;
            break;
        }
        // A lone "-" is too short to be an option and so starts the positional arguments.
        if (argument.size() < 2 || argument[0] != '-')
            break;
        ++next;

        std::string name = argument;
        std::optional<std::string> attached;
        // Only long options are split, and only at the first "=": "--password=a=b" gives the value
        // "a=b".
        if (const size_t equals = argument.find('=');
            argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            attached = argument.substr(equals + 1);
        }
        const bool takesValue =
            name == "--jobs" || name == "--password" || name == "--pages" || name == "--open";
        if (attached && !takesValue)
            return CommandLineError{"option '" + name + "' takes no value"};
        std::string value;
        if (takesValue) {
            if (attached) {
                value = *attached;
            } else if (next < arguments.size()) {
                // The next argument is taken whatever it looks like, so "--password --list" makes
                // "--list" the password. Moving next past it keeps it from being read as an
                // option.
                value = arguments[next++];
            } else {
                return CommandLineError{"option '" + name + "' needs a value"};
            }
        }

        if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--version") {
            version = true;
        } else if (name == "--list") {
            request.list = true;
        } else if (name == "--quiet") {
            request.quiet = true;
        } else if (name == "--jobs") {
            const std::optional<int> jobs = parseNumber(value, 1, maxJobs);
            if (!jobs)
                return CommandLineError{"--jobs needs a whole number from 1 to " + std::to_string(maxJobs) +
                                        ", not '" + value + "'"};
            request.jobs = *jobs;
        } else if (name == "--password") {
            request.password = value;
        } else if (name == "--pages") {
            request.pages = parsePages(value);
            if (!request.pages)
                return CommandLineError{"--pages needs FIRST-LAST, FIRST- or N (pages from 1), not '" +
                                        value + "'"};
        } else if (name == "--open") {
            fileToOpen = value;
        } else {
            return CommandLineError{"unknown option '" + name + "'"};
        }
    }

    // Checked after the loop, so a faulty option is reported even when --help precedes it. Help
    // wins over --version, and both win over --open and any input path.
    if (help)
        return UsageRequest{true};
    if (version)
        return VersionRequest{};

    const std::vector<std::string> positionals(arguments.begin() + static_cast<std::ptrdiff_t>(next),
                                               arguments.end());
    if (fileToOpen) {
        if (!positionals.empty())
            return CommandLineError{"--open takes no input path"};
        return WindowRequest{*fileToOpen};
    }
    if (positionals.empty())
        return CommandLineError{"no input path given"};
    // Must precede the path parsing, which would take "/?" or "HELP" for a folder. A folder called
    // "help" can still be named as "./help".
    if (isHelpKeyword(toUpperAscii(positionals[0])))
        return UsageRequest{false};

    parsePositionals(positionals, request);
    return request;
}
