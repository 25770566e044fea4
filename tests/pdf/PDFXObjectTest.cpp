#include "pdf/PDFXObject.h"

#include "pdf/Array.h"
#include "pdf/HexEscapes.h"
#include "pdf/PDFXArray.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXName.h"
#include "pdf/PDFXNull.h"
#include "pdf/PDFXNumber.h"
#include "pdf/PDFXStream.h"
#include "pdf/PDFXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{

char *copyText(const char *text)
{
    // One byte more than strlen makes room for the closing zero. The tests hand the block on as a
    // name token or dictionary key and do not free it themselves.
    char *copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// A string value made from a scanner token text.
std::unique_ptr<PDFXString> stringFromToken(const std::string &token)
{
    auto value = std::make_unique<PDFXString>();
    TokenValue t;
    // The token text points into this local copy, which is gone after the return. The value can be
    // read later only because setValue leaves it with bytes of its own.
    std::string buffer = token;
    t.text = buffer.data();
    value->setValue(t);
    return value;
}

std::string textOf(PDFXString &value)
{
    // Taking the length instead of stopping at the first zero keeps embedded zero bytes in the
    // comparison.
    return std::string(value.getString(), value.length);
}

TEST(PDFXObjectTest, StringTokenConversion)
{
    struct Case {
        const char *token;
        std::string bytes;
    };
    const Case cases[] = {
        {"(a(b)c)", "a(b)c"},
        {"(a\\)b)", "a)b"},
        {"(\\101)", "A"},
        {"(\\12)", "\n"},
        {"(\\0053)", "\0053"},
        {"(\\q)", "\\q"},
        {"(ab\\\r\n\ncd)", "abcd"},
        {"(line\r\nend)", "line\r\nend"},
        {"(\\n\\r\\t\\b\\f\\\\\\(\\))", "\n\r\t\b\f\\()"},
        {"(\\777)", "\xFF"},
        {"()", ""},
        {"<48656C6C6F>", "Hello"},
        {"<>", ""},
        {"<7>", "\x70"},
        {"<414>", "\x41\x40"},
        {"<48 65\n6C\r\n6c\t6F>", "Hello"},
        {"<4 1 4>", "\x41\x40"},
        {"< >", ""},
        {"<FE>", "\xFE"},
    };
    for (const Case &c : cases) {
        auto value = stringFromToken(c.token);
        EXPECT_EQ(textOf(*value), c.bytes) << c.token;
        EXPECT_EQ(value->type, PDFX_STRING);
    }
}

// A string marked FE FF keeps its bytes (a colour lookup table or an /O entry
// may begin with them); only its text form is narrowed or made printable.
TEST(PDFXObjectTest, MarkedStringsKeepTheirBytesAndGiveATextForm)
{
    struct Case {
        const char *token;
        std::string bytes;
        const char *text;
    };
    const Case cases[] = {
        {"<FEFF00480069>", std::string("\xFE\xFF\0H\0i", 6), "Hi"},
        {"<FEFF4E2D>", "\xFE\xFF\x4E\x2D", "\\xfe\\xff\\x4e\\x2d"},
        {"<FEFF0000FF>", std::string("\xFE\xFF\0\0\xFF", 5), "\\xfe\\xff\\x00\\x00\\xff"},
        {"(plain)", "plain", "plain"},
    };
    for (const Case &c : cases) {
        auto value = stringFromToken(c.token);
        EXPECT_EQ(textOf(*value), c.bytes) << c.token;
        EXPECT_STREQ(value->getText(), c.text) << c.token;
        EXPECT_EQ(textOf(*value), c.bytes) << c.token; // the text form leaves the bytes alone
    }
}

TEST(PDFXObjectTest, StringIsCutAtFirstZeroForReadersButKeepsItsBytes)
{
    auto value = stringFromToken("<410042>");
    EXPECT_STREQ(value->getString(), "A");
    EXPECT_EQ(value->length, 3u);
    EXPECT_EQ(std::memcmp(value->text.get(), "A\0B", 3), 0);
}

TEST(PDFXObjectTest, StringWithoutFileIsReturnedAsStoredOnEveryRead)
{
    auto value = stringFromToken("(plain)");
    EXPECT_STREQ(value->getString(), "plain");
    EXPECT_TRUE(value->decrypted);
    EXPECT_STREQ(value->getString(), "plain");
}

TEST(PDFXObjectTest, NamesDecodeNumberSigns)
{
    struct Case {
        const char *source;
        const char *decoded;
    };
    // A single digit after the number sign is the high half, so #4 becomes 40, the at sign. A
    // number sign without digits is dropped.
    const Case cases[] = {{"/A#20B", "/A B"}, {"/A#", "/A"}, {"/A#4", "/A@"}, {"/Plain", "/Plain"}};
    for (const Case &c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.source);
        decodeName(buffer, buffer); // in place, as the scanner does
        EXPECT_STREQ(buffer, c.decoded) << c.source;
    }
    PDFXName name;
    TokenValue token;
    token.text = copyText("/Type");
    name.setValue(token);
    EXPECT_STREQ(name.getName(), "/Type");
    EXPECT_EQ(name.getString(), nullptr);
    EXPECT_EQ(name.getNumber(), 0.0);
}

TEST(PDFXObjectTest, HexByteReadsOneOrTwoDigits)
{
    const char *text = "4g";
    const char *cursor = text;
    EXPECT_EQ(hexByte(cursor), 0x40);
    EXPECT_EQ(cursor, text + 1);
    // On a character that is no hex digit the cursor stays put, so a caller that loops must move
    // it on itself.
    cursor = text + 1;
    EXPECT_EQ(hexByte(cursor), 0);
    EXPECT_EQ(cursor, text + 1);
    const char *pair = "aF";
    cursor = pair;
    EXPECT_EQ(hexByte(cursor), 0xAF);
    EXPECT_EQ(cursor, pair + 2);
}

TEST(PDFXObjectTest, ArrayBoundsAndGrowth)
{
    Array<PDFXObject *> empty;
    EXPECT_EQ(empty.at(-1), nullptr);
    EXPECT_EQ(empty.at(0), nullptr);
    EXPECT_EQ(empty.at(empty.last + 1), nullptr);

    Array<PDFXObject *> items;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(items.add(new PDFXNumber(i)), i);
    EXPECT_EQ(items.capacity, 15);
    EXPECT_EQ(items.count(), 11);
    EXPECT_EQ(items.at(10)->getNumber(), 10.0);
    EXPECT_EQ(items.at(11), nullptr);

    // put grows straight to the index and leaves the gap empty.
    Array<PDFXObject *> table;
    // last is the highest index in use, not a count: one put at 40 sets it to 40 with capacity 41.
    table.put(40, new PDFXNull());
    EXPECT_EQ(table.capacity, 41);
    EXPECT_EQ(table.last, 40);
    EXPECT_EQ(table.at(39), nullptr);
    table.put(-1, nullptr);
    EXPECT_EQ(table.last, 40);
}

TEST(PDFXObjectTest, LendingArrayLeavesItemsAlive)
{
    PDFXNumber kept(7);
    {
        Array<PDFXObject *> lender;
        lender.add(&kept);
        // kept lives on the stack and must not be deleted. The flag has to be cleared before the
        // scope ends, since the array's destructor runs there.
        lender.ownsItems = 0;
    }
    EXPECT_EQ(kept.getNumber(), 7.0);
}

TEST(PDFXObjectTest, LookupAnswersOnlyForDictionariesAndStreams)
{
    auto dictionary = std::make_unique<PDFXDictionary>();
    dictionary->add(copyText("/A"), new PDFXNumber(1));
    dictionary->add(copyText("/B"), new PDFXNumber(2));
    // A repeated key does not replace the earlier one: lookup finds the first, so /A stays 1. Keys
    // match by exact case and include the slash.
    dictionary->add(copyText("/A"), new PDFXNumber(3));
    EXPECT_EQ(dictionary->lookup("/A")->getNumber(), 1.0);
    EXPECT_EQ(dictionary->lookup("/B")->getNumber(), 2.0);
    EXPECT_EQ(dictionary->lookup("/a"), nullptr);
    EXPECT_EQ(dictionary->lookup("A"), nullptr);
    EXPECT_EQ(dictionary->lookup(nullptr), nullptr);
    EXPECT_EQ(dictionary->lookup("/A")->parent, dictionary.get());

    PDFXStream stream;
    stream.dictionary = std::make_unique<PDFXDictionary>();
    stream.dictionary->add(copyText("/Length"), new PDFXNumber(12));
    // The dictionary is assigned to the field directly, so its parent link has to be set by hand.
    stream.dictionary->parent = &stream;
    EXPECT_EQ(stream.lookup("/Length")->getNumber(), 12.0);

    PDFXNumber number(5);
    PDFXNull null;
    PDFXArray array;
    auto string = stringFromToken("(x)");
    for (const PDFXObject *value :
         {static_cast<const PDFXObject *>(&number), static_cast<const PDFXObject *>(&null),
          static_cast<const PDFXObject *>(&array), static_cast<const PDFXObject *>(string.get())})
        EXPECT_EQ(value->lookup("/Length"), nullptr);
}

TEST(PDFXObjectTest, FileAndIndirectAncestorAreFoundUpTheParents)
{
    auto top = std::make_unique<PDFXDictionary>();
    top->number = 7;
    top->generation = 0;
    auto *inner = new PDFXArray();
    top->add(copyText("/Kids"), inner);
    // Neither the number nor the array gets an object number, so the search climbs two levels to
    // top, which also counts as its own ancestor.
    auto *leaf = new PDFXNumber(1);
    inner->add(leaf);

    EXPECT_EQ(leaf->indirectAncestor(), top.get());
    EXPECT_EQ(top->indirectAncestor(), top.get());
    EXPECT_EQ(leaf->findFile(), nullptr);
    PDFXFile file;
    // The file is set after the tree is built and the leaf still finds it, so the search follows
    // the parents at the time of the call.
    top->file = &file;
    EXPECT_EQ(leaf->findFile(), &file);

    PDFXNumber loose(3);
    EXPECT_EQ(loose.indirectAncestor(), nullptr);
}

} // namespace
