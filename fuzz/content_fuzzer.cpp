// Runs the bytes as a page's content stream over a small fixed resource set:
// a font /F1, an image /Im1, a stencil mask /Mask, a form /Fm1 that draws
// itself, and the colour spaces /CS0 (Separation with a tint transform) and
// /CS1 (Indexed). Each input runs once with words and once without.
#include "content/ContentInterpreter.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXBoolean.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXIndirectReference.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// Names and strings take ownership of their text through reset, so a literal has to be copied to
// the heap first. The copy includes the terminating NUL.
char *copyOf(const char *text)
{
    const size_t length = std::strlen(text);
    char *out = new char[length + 1];
    std::memcpy(out, text, length + 1);
    return out;
}

PDFXName *name(const char *text)
{
    auto *value = new PDFXName();
    value->text.reset(copyOf(text));
    return value;
}

PDFXNumber *number(double value)
{
    return new PDFXNumber(value);
}

// Refers to an object by number instead of by pointer, so an object can be named before it is put
// into the file, and a form can list itself without an ownership cycle.
PDFXIndirectReference *reference(int32_t objectNumber)
{
    auto *value = new PDFXIndirectReference();
    value->number = objectNumber;
    value->generation = 0;
    return value;
}

PDFXArray *array(std::initializer_list<PDFXObject *> items)
{
    auto *value = new PDFXArray();
    for (PDFXObject *item : items)
        value->add(item);
    return value;
}

PDFXDictionary *dictionary(std::initializer_list<std::pair<const char *, PDFXObject *>> entries)
{
    auto *value = new PDFXDictionary();
    for (const auto &entry : entries)
        value->add(copyOf(entry.first), entry.second);
    return value;
}

// Builds a stream already in the loaded state, with no input source behind it. The stream owns
// dict from here on, and data is copied, so the caller's buffer need not outlive the call.
PDFXStream *stream(PDFXDictionary *dict, const void *data, size_t length)
{
    auto *value = new PDFXStream();
    value->dictionary.reset(dict);
    dict->parent = value;
    value->streamData = std::make_unique<PDFXStreamData>();
    // The extra byte gives an empty stream a real buffer too: length 0 allocates one byte. It is
    // not counted in the lengths set below.
    value->streamData->data = ByteBuffer::allocate(length + 1);
    if (length > 0)
        std::memcpy(value->streamData->data.get(), data, length);
    value->streamData->length = static_cast<int32_t>(length);
    value->streamData->rawLength = static_cast<int32_t>(length);
    // Zero means raw bytes present and no filter run yet. With -1, decode() would try to load the
    // bytes from a source, and this stream has none.
    value->streamData->filtersApplied = 0;
    return value;
}

PDFXStream *stream(PDFXDictionary *dict, const std::string &data)
{
    return stream(dict, data.data(), data.size());
}

// Objects: 1 image, 2 font, 3 form, 4 mask.
struct Resources {
    Resources()
    {
        // Declares 4 x 2 pixels of three 8-bit components, 24 bytes once decoded, but holds no
        // data, so decoding starts the two-filter chain on empty input.
        put(1, stream(dictionary({{"/Subtype", name("/Image")},
                                  {"/Width", number(4)},
                                  {"/Height", number(2)},
                                  {"/BitsPerComponent", number(8)},
                                  {"/ColorSpace", name("/DeviceRGB")},
                                  {"/Filter", array({name("/FlateDecode"), name("/DCTDecode")})}}),
                      ""));
        put(2, dictionary({{"/Type", name("/Font")},
                           {"/Subtype", name("/Type1")},
                           {"/BaseFont", name("/Helvetica,Bold")}}));
        // /Fm1 in the form's own resources is object 3, the form itself, so its Do asks for the
        // same content again. Each level scales by 0.5 more: 0.5, then 0.25.
        put(3,
            stream(dictionary({{"/Subtype", name("/Form")},
                               {"/Resources", dictionary({{"/XObject", dictionary({{"/Im1", reference(1)},
                                                                                   {"/Fm1", reference(3)}})},
                                                          {"/Font", dictionary({{"/F1", reference(2)}})}})}}),
                   "q 0.5 0 0 0.5 10 10 cm /Im1 Do /Fm1 Do Q BT /F1 12 Tf (form) Tj ET"));
        put(4, stream(dictionary({{"/Subtype", name("/Image")},
                                  {"/Width", number(1)},
                                  {"/Height", number(1)},
                                  {"/ImageMask", boolean(true)}}),
                      ""));

        // These dictionaries are handed to the interpreter directly and are owned here, not put
        // into the file's object table; their entries reach the objects by number.
        fonts.reset(dictionary({{"/F1", reference(2)}}));
        xobjects.reset(dictionary({{"/Im1", reference(1)}, {"/Fm1", reference(3)}, {"/Mask", reference(4)}}));
        auto *lookup = new PDFXString();
        lookup->text.reset(copyOf("abcdef"));
        // The length must match the /Indexed space below: its highest index is 1, so two entries
        // of three RGB bytes make 6.
        lookup->length = 6;
        // The tint transform runs linearly from /C0 to /C1 because /N is 1: a tint of 0.5 gives
        // CMYK 0 0.5 0.5 0.
        colorSpaces.reset(dictionary(
            {{"/CS0", array({name("/Separation"), name("/Spot"), name("/DeviceCMYK"),
                             dictionary({{"/FunctionType", number(2)},
                                         {"/Domain", array({number(0), number(1)})},
                                         {"/C0", array({number(0), number(0), number(0), number(0)})},
                                         {"/C1", array({number(0), number(1), number(1), number(0)})},
                                         {"/N", number(1)}})})},
             {"/CS1", array({name("/Indexed"), name("/DeviceRGB"), number(1), lookup})}}));
    }

    static PDFXBoolean *boolean(bool value)
    {
        auto *made = new PDFXBoolean();
        made->value = value ? 1 : 0;
        return made;
    }

    // Sets by hand the number, generation and owning file of an object, as the file is never
    // opened and parses nothing.
    void put(int32_t objectNumber, PDFXObject *object)
    {
        object->number = objectNumber;
        object->generation = 0;
        object->file = &file;
        file.objects.put(objectNumber, object);
    }

    // The objects keep the address of this member, so a filled Resources must not be copied or
    // moved. Declared first, it is destroyed after the dictionaries.
    PDFXFile file;
    std::unique_ptr<PDFXDictionary> fonts;
    std::unique_ptr<PDFXDictionary> xobjects;
    std::unique_ptr<PDFXDictionary> colorSpaces;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first input and shared by later ones, so a change that a run makes to these
    // objects carries over to the next input.
    static Resources resources;
    std::unique_ptr<PDFXStream> content(stream(new PDFXDictionary(), data, size));
    // The matrix and the result arrays are made anew for each pass, so the pass without words
    // starts from the identity matrix and empty lists like the first.
    for (const bool withWords : {true, false}) {
        double ctm[6] = {1, 0, 0, 1, 0, 0};
        xmlTextArray texts;
        xmlArtArray arts;
        xmlImageArray images;
        xmlWordArray words;
        interpretContent(&resources.file, content.get(), resources.fonts.get(), resources.xobjects.get(),
                         resources.colorSpaces.get(), ctm, texts, arts, images, withWords ? &words : nullptr);
    }
    return 0;
}
