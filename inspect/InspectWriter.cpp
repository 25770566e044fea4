/*
 * Sends the report to the callback, with write as the single place that calls it and stores its
 * answer. A nonzero answer stays in stopValue and turns later writes into no-ops. Each attribute
 * goes out as one fragment, built in a stack buffer when it is sure to fit and otherwise in the
 * reused fragment string.
 */
#include "inspect/InspectWriter.h"

#include "inspect/ReportNumber.h"
#include "inspect/XmlEscape.h"

#include <cstring>

void InspectWriter::write(const char *text)
{
    if (stopValue != 0)
        return;
    stopValue = callback(text, userData);
}

void InspectWriter::startAttribute(const char *name)
{
    fragment.clear();
    fragment += ' ';
    fragment += name;
    fragment += "=\"";
}

void InspectWriter::finishAttribute()
{
    fragment += '"';
    write(fragment.c_str());
}

void InspectWriter::writeAttribute(const char *name, std::string_view value)
{
    if (stopValue != 0)
        return;
    // Short values that need no escaping are built on the stack.
    char text[160];
    const size_t nameLength = std::strlen(name);
    // The 5 covers the space, the equals sign, two quotes and the final NUL, so a name of 6
    // characters leaves room for a value of 149.
    if (nameLength + value.size() + 5 <= sizeof text && !needsEscaping(value)) {
        char *out = text;
        *out++ = ' ';
        std::memcpy(out, name, nameLength);
        out += nameLength;
        *out++ = '=';
        *out++ = '"';
        std::memcpy(out, value.data(), value.size());
        out += value.size();
        *out++ = '"';
        *out = '\0';
        write(text);
        return;
    }
    startAttribute(name);
    appendEscaped(fragment, value);
    finishAttribute();
}

void InspectWriter::writeNumberAttribute(const char *name, double value)
{
    writeNumberListAttribute(name, &value, 1);
}

void InspectWriter::writeNumberListAttribute(const char *name, const double *values, int32_t count)
{
    if (stopValue != 0)
        return;
    // Numbers are the report's most frequent values: short lists are built
    // on the stack.
    constexpr int32_t stackNumbers = 8;
    constexpr size_t maxName = 60;
    const size_t nameLength = std::strlen(name);
    // These two limits are what the size of the stack buffer below rests on; anything larger goes
    // through the growing string.
    if (count > stackNumbers || nameLength > maxName) {
        startAttribute(name);
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0)
                fragment += ',';
            appendNumber(fragment, values[i]);
        }
        finishAttribute();
        return;
    }
    // Each number is allotted maxNumberText characters plus one for its comma.
    char text[maxName + 5 + stackNumbers * (maxNumberText + 1)];
    char *out = text;
    *out++ = ' ';
    std::memcpy(out, name, nameLength);
    out += nameLength;
    *out++ = '=';
    *out++ = '"';
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            *out++ = ',';
        // printNumber returns the end of what it wrote, where the next comma or the closing quote
        // goes.
        out = printNumber(out, values[i]);
    }
    *out++ = '"';
    *out = '\0';
    write(text);
}
