// ContentFixtures: PDF values for content tests, written as PDF text.
//
//   FixtureFile doc;
//   int image = doc.addStream("<< /Subtype /Image /Width 4 /Height 2 >>", "");
//   PDFXDictionary *xobjects = doc.dictionary("<< /Im1 " + ref(image) + " >>");
//
// The small reader understands dictionaries, arrays, names, numbers, booleans,
// literal strings without escapes and "n g R" references. Every value belongs
// to the fixture's file.
#pragma once

#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNull.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Writes generation 0, matching what place() gives each object. The text has no surrounding
// spaces, so callers add them when joining several.
inline std::string ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// Direct values are kept in loose and indirect ones go into file under a number. The pointers
// handed out are borrowed and end with the fixture. Installed objects store the address of file,
// so the fixture has to stay where it was created.
class FixtureFile
{
  public:
    // A direct value kept alive by the fixture.
    PDFXObject *value(const std::string &text)
    {
        // Reads just the first value in the text and ignores what follows. The value gets no
        // object number, and a reference is returned as a reference, not as its target.
        size_t at = 0;
        PDFXObject *parsed = parse(text, at);
        loose.emplace_back(parsed);
        return parsed;
    }
    // The cast is unchecked, so the text must start with "<<".
    PDFXDictionary *dictionary(const std::string &text) { return static_cast<PDFXDictionary *>(value(text)); }

    // An indirect object; returns its number.
    int add(const std::string &text)
    {
        size_t at = 0;
        return install(parse(text, at));
    }
    // An indirect stream whose bytes are already decoded.
    int addStream(const std::string &dictionaryText, const std::string &data)
    {
        return install(makeStream(dictionaryText, data));
    }
    // An object number to be defined later, for objects that refer to each other.
    int reserve() { return next++; }
    // Meant for a number from reserve(). It does not advance the counter, so a number made up by
    // the caller could later be given to another object.
    void setStream(int number, const std::string &dictionaryText, const std::string &data)
    {
        place(number, makeStream(dictionaryText, data));
    }
    // A direct stream owned by the fixture.
    PDFXStream *stream(const std::string &dictionaryText, const std::string &data)
    {
        PDFXStream *made = makeStream(dictionaryText, data);
        loose.emplace_back(made);
        return made;
    }
    PDFXObject *object(int number) { return file.getObject(number); }
    // Unchecked cast: the number must belong to a stream.
    PDFXStream *streamObject(int number) { return static_cast<PDFXStream *>(file.getObject(number)); }

    PDFXFile file;

  private:
    int install(PDFXObject *object)
    {
        const int number = next++;
        place(number, object);
        return number;
    }

    // Only the outermost object receives its number, generation and file; values nested inside it
    // keep their defaults.
    void place(int number, PDFXObject *object)
    {
        object->number = number;
        object->generation = 0;
        object->file = &file;
        file.objects.put(number, object);
    }

    static PDFXStream *makeStream(const std::string &dictionaryText, const std::string &data)
    {
        size_t at = 0;
        auto *stream = new PDFXStream();
        // The text must be a dictionary, if only "<< >>", because the next line writes through the
        // pointer.
        stream->dictionary.reset(static_cast<PDFXDictionary *>(parse(dictionaryText, at)));
        stream->dictionary->parent = stream;
        stream->streamData = std::make_unique<PDFXStreamData>();
        // The spare byte keeps the allocation above zero for empty data. It is not counted in
        // either length below.
        stream->streamData->data = ByteBuffer::allocate(data.size() + 1);
        std::memcpy(stream->streamData->data.get(), data.data(), data.size());
        stream->streamData->length = static_cast<int32_t>(data.size());
        // Both lengths agree because the bytes are stored as given. No filter runs here, even if
        // the dictionary names one.
        stream->streamData->rawLength = static_cast<int32_t>(data.size());
        stream->streamData->filtersApplied = 0;
        return stream;
    }

    // Copies the terminator too. The result comes from new[] and must be handed to an owner, as
    // the callers do with text.reset.
    static char *copy(const std::string &text)
    {
        char *out = new char[text.size() + 1];
        std::memcpy(out, text.c_str(), text.size() + 1);
        return out;
    }

    static void skipSpace(const std::string &text, size_t &at)
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }

    // strchr also matches the terminating zero of its list, so a zero byte counts as a delimiter.
    static bool isDelimiter(char c) { return std::strchr("/[]<>() \t\r\n", c) != nullptr; }

    static std::string word(const std::string &text, size_t &at)
    {
        const size_t start = at;
        while (at < text.size() && !isDelimiter(text[at]))
            ++at;
        return text.substr(start, at - start);
    }

    // Recursive reader: each call consumes one value and leaves at just behind it, which lets the
    // dictionary and array loops continue from there. Empty text falls through to the last line
    // and gives the number 0.
    static PDFXObject *parse(const std::string &text, size_t &at)
    {
        skipSpace(text, at);
        if (text.compare(at, 2, "<<") == 0) {
            at += 2;
            auto *dict = new PDFXDictionary();
            for (;;) {
                skipSpace(text, at);
                if (at >= text.size() || text.compare(at, 2, ">>") == 0)
                    break;
                // Skipped without a check, so each key has to begin with a slash. The slash is put
                // back in the stored key.
                ++at; // the key's slash
                // Read in its own statement because the value's parse moves the same cursor; the
                // key must be complete before that starts.
                const std::string key = "/" + word(text, at);
                dict->add(copy(key), parse(text, at));
            }
            at += 2;
            return dict;
        }
        if (text[at] == '[') {
            ++at;
            auto *array = new PDFXArray();
            for (;;) {
                skipSpace(text, at);
                if (at >= text.size() || text[at] == ']')
                    break;
                array->add(parse(text, at));
            }
            ++at;
            return array;
        }
        if (text[at] == '/') {
            ++at;
            auto *name = new PDFXName();
            name->text.reset(copy("/" + word(text, at)));
            return name;
        }
        if (text[at] == '(') {
            // The first closing parenthesis ends the string, so nested ones are not supported. For
            // "(ab)" end is 3, the body is the 2 characters from index 1, and at moves to 4.
            const size_t end = text.find(')', at);
            auto *string = new PDFXString();
            const std::string body = text.substr(at + 1, end - at - 1);
            string->text.reset(copy(body));
            string->length = body.size();
            at = end + 1;
            return string;
        }
        const std::string first = word(text, at);
        if (first == "true" || first == "false") {
            auto *boolean = new PDFXBoolean();
            boolean->value = first == "true" ? 1 : 0;
            return boolean;
        }
        if (first == "null")
            return new PDFXNull();
        // "n g R" is a reference; anything else a number.
        size_t look = at;
        // Looks ahead with a separate cursor, so at moves on only once the R is confirmed. In "[0
        // 1]" the word after 0 is "1" but "]" follows, so 0 is a number and 1 is left for the next
        // call.
        skipSpace(text, look);
        const std::string second = word(text, look);
        size_t afterSecond = look;
        skipSpace(text, afterSecond);
        // The R must stand alone, followed by a delimiter or the end of the text. An empty second
        // word, as in "5 /A", rules out a reference at once.
        if (!second.empty() && afterSecond < text.size() && text[afterSecond] == 'R' &&
            (afterSecond + 1 >= text.size() || isDelimiter(text[afterSecond + 1]))) {
            auto *reference = new PDFXIndirectReference();
            reference->number = std::atoi(first.c_str());
            reference->generation = std::atoi(second.c_str());
            at = afterSecond + 1;
            return reference;
        }
        // strtod gives 0 for a word that does not start like a number, so an unknown keyword turns
        // into 0 without an error.
        return new PDFXNumber(std::strtod(first.c_str(), nullptr));
    }

    // Declared after file, so these direct values are destroyed before it.
    std::vector<std::unique_ptr<PDFXObject>> loose;
    int next = 1;
};
