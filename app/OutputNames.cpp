/*
 * Keeps every name it gives out and compares by exact text; it has no lock, so callers must
 * serialize their calls.
 */
#include "app/OutputNames.h"

std::string OutputNames::claim(const std::string &folder, const std::string &base, int number,
                               std::string_view extension)
{
    const std::string stem = folder + base + std::to_string(number);
    std::string name = stem + std::string(extension);
    // Each candidate is tested too, as a suffixed name may itself be taken.
    for (int suffix = 1; taken.count(name) != 0; ++suffix)
        name = stem + "-" + std::to_string(suffix) + std::string(extension);
    taken.insert(name);
    return name;
}
