// XmlEscape: text from a PDF file made safe inside XML attribute values.
#pragma once

#include <string>
#include <string_view>

// Appends text to out so that it reads back as the same characters inside a
// double-quoted attribute value of a well-formed document:
// - '&', '<', '>' and '"' become entity references;
// - tab, line feed and carriage return become character references (a parser
//   would otherwise turn them into spaces);
// - other control bytes, which XML cannot carry at all, become U+FFFD;
// - complete UTF-8 sequences of XML characters are copied as they are, and any
//   other byte of 0x80 or more is taken as Latin-1 and written as a character
//   reference, so text in a single-byte encoding still gives valid XML.
void appendEscaped(std::string &out, std::string_view text);

// Whether appendEscaped would change text.
bool needsEscaping(std::string_view text);
