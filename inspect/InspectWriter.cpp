#include "inspect/InspectWriter.h"

#include "inspect/XmlEscape.h"

void InspectWriter::write(const char *text)
{
    if (stopValue != 0)
        return;
    stopValue = callback(text, userData);
}

void InspectWriter::writeAttribute(const char *name, std::string_view value)
{
    if (stopValue != 0)
        return;
    fragment.clear();
    fragment += ' ';
    fragment += name;
    fragment += "=\"";
    appendEscaped(fragment, value);
    fragment += '"';
    write(fragment.c_str());
}
