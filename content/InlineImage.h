// InlineImage: reading an inline image (BI dictionary ID data EI) out of
// content text into a stream of its own, so that it is described, decoded and
// written like an image XObject.
#pragma once

#include <memory>

class ContentTokenizer;
class PDFXFile;
class PDFXDictionary;
class PDFXStream;

// Reads the inline image whose BI the tokenizer has just given: the
// dictionary up to ID, the data and the EI, after which the tokenizer stands.
// The stream's dictionary has the full key names (/W becomes /Width, /CS
// /ColorSpace, ...), the full filter and colour-space names (/Fl becomes
// /FlateDecode, /G /DeviceGray, /I /Indexed, ...), and a colour space named
// from colorSpaces (may be null) in place of its name; its data is held in
// memory. The data ends after /L bytes when the dictionary gives a length
// that EI follows, else where the last filter's data ends or, without a
// filter, after the bytes the image's grid needs, when EI follows there; else
// at the first EI with white space before and after it that is followed by
// the end of the content or by a token that can be an operand or operator.
// Null, with the tokenizer after the image, when there is no ID or no data.
std::unique_ptr<PDFXStream> readInlineImage(PDFXFile *file, ContentTokenizer &tokens,
                                            PDFXDictionary *colorSpaces);
