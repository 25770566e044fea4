/*
 * Looks for an exact match among the fixed keywords.
 */
#include "app/HelpKeywords.h"

#include <algorithm>

bool isHelpKeyword(std::string_view upperArgument)
{
    return std::find(HelpKeywords.begin(), HelpKeywords.end(), upperArgument) != HelpKeywords.end();
}
