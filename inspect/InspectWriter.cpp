#include "inspect/InspectWriter.h"

#include "inspect/ReportNumber.h"
#include "inspect/XmlEscape.h"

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
    startAttribute(name);
    appendEscaped(fragment, value);
    finishAttribute();
}

void InspectWriter::writeNumberAttribute(const char *name, double value)
{
    if (stopValue != 0)
        return;
    startAttribute(name);
    appendNumber(fragment, value);
    finishAttribute();
}
