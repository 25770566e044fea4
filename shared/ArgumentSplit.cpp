/*
 * Walks the command line once with two flags, quoted and inArgument, and cuts an argument at each
 * space or tab outside quotes.
 */
#include "shared/ArgumentSplit.h"

std::vector<std::string> splitArguments(const std::string &commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            // A quote alone opens an argument, so "" yields an empty one.
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}
