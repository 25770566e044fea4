// InspectWriter: hands the report to the caller's callback, one fragment at a
// time, and remembers a stop. After the callback has returned nonzero no
// further fragment is passed on; the routines of the report check stopped()
// to end their work early.
#pragma once

#include "inspect/Inspect.h"

#include <cstdint>
#include <string>
#include <string_view>

class InspectWriter
{
  public:
    InspectWriter(InspectCallback reportCallback, void *reportUserData)
        : callback(reportCallback), userData(reportUserData)
    {
    }

    // Passes text (NUL-terminated) to the callback unless the report has stopped.
    void write(const char *text);
    void write(const std::string &text) { write(text.c_str()); }
    // One fragment: a space, name, '=' and the value in double quotes, the
    // value XML-escaped.
    void writeAttribute(const char *name, std::string_view value);
    // The same for a number written like "%g".
    void writeNumberAttribute(const char *name, double value);
    // The same for count numbers, each like "%g", joined by ",".
    void writeNumberListAttribute(const char *name, const double *values, int32_t count);

    bool stopped() const { return stopValue != 0; }
    // The callback's nonzero value once it stopped the report, else 0.
    int result() const { return stopValue; }

    InspectCallback callback;
    void *userData;

  private:
    void startAttribute(const char *name);
    void finishAttribute();

    int stopValue = 0;
    std::string fragment;
};
