/*
 * Compares a name with a pattern from left to right, and on a mismatch returns to the latest "*"
 * to let it cover one more character.
 */
#include "app/FileNamePattern.h"

namespace
{

char foldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool matchesFileNamePattern(std::string_view pattern, std::string_view name)
{
    // Iterative matcher with one backtracking point for the last "*": linear
    // in practice and never recursive.
    size_t p = 0;
    size_t n = 0;
    size_t starPattern = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first covers nothing; both positions are remembered for a later retry.
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // An earlier "*" never needs another try, because the latest one can cover whatever
            // the earlier would have. With "*.pdf" and "a.b.pdf", the match fails at "b" and the
            // star grows until it covers "a.b".
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty run.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
