#include "app/CommandLine.h"

#include "app/HelpKeywords.h"

PathParts splitPath(const std::string &path)
{
    PathParts parts;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.directory = path.substr(0, nameStart);
    const std::string last = path.substr(nameStart);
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
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::variant<UsageRequest, BatchRequest> parseCommandLine(const std::vector<std::string> &arguments)
{
    if (arguments.empty() || isHelpKeyword(toUpperAscii(arguments[0])))
        return UsageRequest{};

    BatchRequest request;
    const std::string &input = arguments[0];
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

    request.format = &defaultOutputFormat();
    if (arguments.size() >= 2) {
        if (const OutputFormat *row = findOutputFormat(toUpperAscii(arguments[1])))
            request.format = row;
    }

    if (arguments.size() >= 3) {
        const PathParts output = splitPath(arguments[2]);
        if (!output.directory.empty())
            request.outputFolder = output.directory;
        if (!output.name.empty())
            request.outputBaseName = output.name;
    }
    return request;
}
