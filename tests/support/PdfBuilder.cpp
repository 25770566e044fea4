/*
 * Collects object bodies, revisions and trailer settings, and writes them out as a PDF file with
 * classic cross-reference tables. The setters change stored state, mostly that of the newest
 * revision, and build() turns it into bytes, adding a catalog, page tree and encryption dictionary
 * where needed. Each revision is written as its objects, a table and a trailer linked by /Prev.
 * objectOffset() and xrefOffset() answer for the last build, so build() or writeTo() has to run
 * first. Bodies are taken as given, which lets a test write malformed objects.
 */
#include "support/PdfBuilder.h"

#include "pdf/MD5.h"
#include "pdf/RC4.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <utility>

namespace
{

// padPassword() fills short passwords from the start of this table, and computeKeys() encrypts all
// 32 bytes of it for the /U entry.
const unsigned char passwordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                           0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                           0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The result always has 32 bytes: a longer password is cut, one of 5 bytes gets the first 27 of
// the padding, and an empty one becomes the whole table.
std::string padPassword(const std::string &password)
{
    std::string padded = password.substr(0, 32);
    padded.append(reinterpret_cast<const char *>(passwordPadding), 32 - padded.size());
    return padded;
}

// Returns the 16 raw digest bytes, not hex text, because callers cut keys from them.
std::string md5(const std::string &bytes)
{
    MD5 digest;
    digest.update(bytes.data(), bytes.size());
    unsigned char out[16];
    digest.finish(out);
    return std::string(reinterpret_cast<const char *>(out), 16);
}

// Takes data by value since the cipher works in place. The length stays the same, and applying the
// same key again restores the input.
std::string rc4(const std::string &keyBytes, std::string data)
{
    RC4 cipher(reinterpret_cast<const unsigned char *>(keyBytes.data()), keyBytes.size());
    cipher.apply(reinterpret_cast<unsigned char *>(data.data()), data.size());
    return data;
}

std::string hexString(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (const char c : bytes) {
        // Without the cast, bytes from 0x80 up could be negative and index outside digits. 0xE9
        // gives digits[14] and digits[9], so E9.
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + ">";
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string xrefLine(int32_t offset, int generation, char kind)
{
    char line[32];
    // Each line has the fixed 20 bytes that a classic table needs, with a space before the
    // newline: 10 + 1 + 5 + 1 + 1 + 1 + 1.
    std::snprintf(line, sizeof line, "%010d %05d %c \n", offset, generation, kind);
    return line;
}

std::string reference(int number)
{
    return std::to_string(number) + " 0 R";
}

} // namespace

PdfBuilder::PdfBuilder(std::string version) : header("%PDF-" + std::move(version) + "\n")
{
    // There is always a current revision, so revisions.back() is valid from the start.
    revisions.emplace_back();
}

// The pointer leads into the items vector, so adding an item to the revision can invalidate it.
PdfBuilder::Item *PdfBuilder::findInCurrent(int number)
{
    for (Item &item : revisions.back().items) {
        if (item.number == number)
            return &item;
    }
    return nullptr;
}

// Stores an item in the current revision. A number already defined there is replaced in its old
// position, while a definition in an earlier revision stays and becomes the older version.
void PdfBuilder::define(Item item)
{
    // Number 0 is not allowed here because build() takes such items for raw text.
    if (item.number <= 0)
        throw std::invalid_argument("PdfBuilder: object numbers start at 1");
    // Keeps reserve() from handing out a number the caller chose: after object 7, the next is at
    // least 8.
    if (item.number >= nextNumber)
        nextNumber = item.number + 1;
    if (Item *existing = findInCurrent(item.number)) {
        *existing = std::move(item);
        return;
    }
    revisions.back().items.push_back(std::move(item));
}

// Hands out a number without defining it, so that objects can refer to each other before they
// exist. A number never defined is listed as free in the first table.
int PdfBuilder::reserve()
{
    return nextNumber++;
}

int PdfBuilder::addObject(const std::string &body)
{
    const int number = reserve();
    setObject(number, body);
    return number;
}

void PdfBuilder::setObject(int number, const std::string &body)
{
    Item item;
    item.number = number;
    item.body = body;
    define(std::move(item));
}

int PdfBuilder::addStream(const std::string &dictEntries, const std::string &data)
{
    const int number = reserve();
    setStream(number, dictEntries, data);
    return number;
}

void PdfBuilder::setStream(int number, const std::string &dictEntries, const std::string &data)
{
    Item item;
    item.number = number;
    item.stream = true;
    item.body = dictEntries;
    item.data = data;
    define(std::move(item));
}

int PdfBuilder::addStreamWithoutLength(const std::string &dictEntries, const std::string &data)
{
    Item item;
    item.number = reserve();
    item.stream = true;
    // build() then writes no /Length, so the caller may put a wrong one into dictEntries or leave
    // it out.
    item.autoLength = false;
    item.body = dictEntries;
    item.data = data;
    const int number = item.number;
    define(std::move(item));
    return number;
}

// Reserved on first use, because each page names its /Parent before build() makes that node.
int PdfBuilder::pagesNumber()
{
    if (pagesNode == 0)
        pagesNode = reserve();
    return pagesNode;
}

int PdfBuilder::addPage(const std::string &content, const std::string &resources, const std::string &extra)
{
    const int parent = pagesNumber();
    const int contents = addStream("", content);
    std::string resourceValue = "<< " + resources + " >>";
    // A value that starts with << or ends in " R", such as "5 0 R", is used as it is. Anything
    // else counts as bare dictionary entries and is wrapped.
    if (resources.rfind("<<", 0) == 0 ||
        (resources.size() > 2 && resources.compare(resources.size() - 2, 2, " R") == 0))
        resourceValue = resources;
    std::string body = "<< /Type /Page /Parent " + reference(parent);
    // The default size is left out when extra brings its own /MediaBox, so the key does not appear
    // twice.
    if (extra.find("/MediaBox") == std::string::npos)
        body += " /MediaBox [0 0 612 792]";
    body += " /Contents " + reference(contents) + " /Resources " + resourceValue;
    if (!extra.empty())
        body += " " + extra;
    body += " >>";
    const int page = addObject(body);
    pages.push_back(page);
    return page;
}

void PdfBuilder::setRoot(int number)
{
    // With a root set, build() makes neither a catalog nor a /Pages node, so the caller has to
    // define both.
    root = number;
}

void PdfBuilder::setInfo(int number)
{
    info = number;
}

void PdfBuilder::setId(const std::string &first, const std::string &second)
{
    id0 = first;
    id1 = second;
    hasId = true;
}

void PdfBuilder::setTrailerEntries(const std::string &entries)
{
    // Replaces earlier entries of the current revision and leaves other revisions alone.
    revisions.back().trailerEntries = entries;
}

void PdfBuilder::startRevision()
{
    revisions.emplace_back();
}

void PdfBuilder::shiftXrefOffsets(int delta)
{
    // Calls add up. The shift changes the in-use lines of every table, but not startxref, /Prev or
    // what objectOffset() returns.
    offsetShift += delta;
}

void PdfBuilder::setStartxref(int value)
{
    // Affects the last revision alone. A separate flag is used, so any number can be set, 0 and
    // negative ones included.
    startxrefOverridden = true;
    startxrefValue = value;
}

void PdfBuilder::appendRaw(const std::string &text)
{
    // Written after the last %%EOF, so it moves no offset.
    tail += text;
}

void PdfBuilder::addRawBody(const std::string &text)
{
    Item item;
    item.body = text;
    // Added directly and not through define(), which refuses items without a number.
    revisions.back().items.push_back(std::move(item));
}

void PdfBuilder::markFree(int number)
{
    // Changes the table line alone: a body defined for the number is still written.
    revisions.back().entryKind[number] = 'f';
}

void PdfBuilder::repeatEntry(int number)
{
    // The number is listed again with its offset from an earlier revision. One that no earlier
    // revision wrote is skipped.
    revisions.back().repeated.push_back(number);
}

void PdfBuilder::encrypt(const std::string &userPassword, int32_t permissions,
                         const std::string &ownerPassword)
{
    encrypted = true;
    // Reserved once, so a second call with other passwords keeps the object number.
    if (encryptObject == 0)
        encryptObject = reserve();
    // The first identifier is part of the key material, so one must exist before computeKeys().
    if (!hasId)
        setId("0123456789abcdef", "0123456789abcdef");
    permissionBits = permissions;
    userPassword_ = userPassword;
    ownerPassword_ = ownerPassword;
    computeKeys();
}

// The order is fixed: the owner entry and the first identifier go into the file key, and that key
// encrypts the user entry. Keys are cut to 5 bytes, the 40 bits that build() states as /Length.
void PdfBuilder::computeKeys()
{
    const std::string &userPassword = userPassword_;
    const std::string &ownerPassword = ownerPassword_;
    const int32_t permissions = permissionBits;
    // Owner entry: the padded user password encrypted with a key made from the
    // padded owner password.
    const std::string ownerKey = md5(padPassword(ownerPassword)).substr(0, 5);
    ownerEntry = rc4(ownerKey, padPassword(userPassword));
    std::string material = padPassword(userPassword) + ownerEntry;
    // The permissions enter the key as four bytes, lowest first: -4 is 0xFFFFFFFC and gives FC FF
    // FF FF.
    const auto p = static_cast<uint32_t>(permissions);
    for (int i = 0; i < 4; ++i)
        material += static_cast<char>((p >> (8 * i)) & 0xFF);
    material += id0;
    key = md5(material).substr(0, 5);
    userEntry = rc4(key, std::string(reinterpret_cast<const char *>(passwordPadding), 32));
}

std::string PdfBuilder::encryptBytes(const std::string &bytes, int number) const
{
    // Each object gets its own key: the file key, three bytes of the number, lowest first, and two
    // zero bytes for generation 0. Object 258 adds 02 01 00 00 00. The digest is cut to 10 bytes,
    // the 5 key bytes plus these 5.
    std::string material = key;
    material += static_cast<char>(number & 0xFF);
    material += static_cast<char>((number >> 8) & 0xFF);
    material += static_cast<char>((number >> 16) & 0xFF);
    material += '\0';
    material += '\0';
    return rc4(md5(material).substr(0, 10), bytes);
}

// Rewrites every literal and hex string of an object body as the hex string of
// its encrypted bytes; everything else is copied unchanged.
std::string PdfBuilder::encryptBody(const std::string &body, int number) const
{
    std::string out;
    size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        // Has to be tested before the single <, or a dictionary would be read as a hex string. The
        // closing >> needs no case and is copied.
        if (c == '<' && i + 1 < body.size() && body[i + 1] == '<') {
            out += "<<";
            i += 2;
        } else if (c == '<') {
            std::string bytes;
            int high = -1;
            for (++i; i < body.size() && body[i] != '>'; ++i) {
                const int v = hexValue(body[i]);
                // Whitespace and other characters that are not hex digits are skipped.
                if (v < 0)
                    continue;
                if (high < 0) {
                    high = v;
                } else {
                    bytes += static_cast<char>(high * 16 + v);
                    high = -1;
                }
            }
            // An odd last digit counts as if a 0 followed: <ABC> gives the bytes AB and C0.
            if (high >= 0)
                bytes += static_cast<char>(high * 16);
            ++i; // the closing '>'
            out += hexString(encryptBytes(bytes, number));
        } else if (c == '(') {
            std::string bytes;
            int depth = 1;
            for (++i; i < body.size(); ++i) {
                char d = body[i];
                // Escapes are decoded first, because the string's real bytes are what must be
                // encrypted.
                if (d == '\\' && i + 1 < body.size()) {
                    d = body[++i];
                    switch (d) {
                    case 'n':
                        bytes += '\n';
                        break;
                    case 'r':
                        bytes += '\r';
                        break;
                    case 't':
                        bytes += '\t';
                        break;
                    case 'b':
                        bytes += '\b';
                        break;
                    case 'f':
                        bytes += '\f';
                        break;
                    // A backslash at a line end continues the string and adds no byte. \r\n counts
                    // as one line end.
                    case '\r':
                        if (i + 1 < body.size() && body[i + 1] == '\n')
                            ++i;
                        break;
                    case '\n':
                        break;
                    default:
                        if (d >= '0' && d <= '7') {
                            int value = 0;
                            int k = 0;
                            // Reads up to three octal digits: \053 is 5 * 8 + 3 = 43, a plus sign.
                            for (; k < 3 && i < body.size() && body[i] >= '0' && body[i] <= '7'; ++k, ++i)
                                value = value * 8 + (body[i] - '0');
                            // The loop stopped one past the last digit, and the outer loop steps
                            // forward again.
                            --i;
                            bytes += static_cast<char>(value & 0xFF);
                        } else {
                            bytes += d;
                        }
                        break;
                    }
                    // Skips the depth count below, so escaped parentheses neither open nor close
                    // anything.
                    continue;
                }
                if (d == '(')
                    ++depth;
                // An inner ) lowers the depth and is kept as a byte. In (a(b)c) the depth goes 1,
                // 2, 1, 0, and the string ends at the 0.
                if (d == ')' && --depth == 0)
                    break;
                bytes += d;
            }
            ++i; // the closing ')'
            out += hexString(encryptBytes(bytes, number));
        } else if (c == '%') {
            // Comments are copied whole, so that a parenthesis or < inside one does not start a
            // string.
            while (i < body.size() && body[i] != '\n' && body[i] != '\r')
                out += body[i++];
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string PdfBuilder::build()
{
    if (encrypted)
        computeKeys(); // the identifier may have changed since encrypt()
    std::string out = header;
    // Cleared so that a repeated build reports its own offsets and none from the run before.
    lastOffsets.clear();
    lastXrefOffsets.clear();

    // Objects the builder makes itself, placed in the revisions they belong to.
    std::vector<std::vector<Item>> generated(revisions.size());
    if (root == 0 && !pages.empty()) {
        // The /Pages node goes into the last revision that defines a page.
        size_t pagesRevision = 0;
        for (size_t r = 0; r < revisions.size(); ++r) {
            for (const Item &item : revisions[r].items) {
                // A page redefined later counts too: with page 3 in revision 0 and page 5 in
                // revision 1, the node goes into revision 1.
                for (const int page : pages) {
                    if (item.number == page)
                        pagesRevision = r;
                }
            }
        }
        std::string kids;
        for (const int page : pages)
            kids += (kids.empty() ? "" : " ") + reference(page);
        Item node;
        node.number = pagesNode;
        node.body = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
        generated[pagesRevision].push_back(node);
    }
    int catalog = root;
    if (catalog == 0) {
        // The number is kept in a member, so repeated builds use the same one, and it is reserved
        // before size is read below.
        if (catalogNumber == 0)
            catalogNumber = reserve();
        catalog = catalogNumber;
        Item item;
        item.number = catalog;
        item.body = "<< /Type /Catalog /Pages " + reference(pagesNumber()) + " >>";
        // pagesNumber() above may just have reserved the node. Without pages nothing has defined
        // it yet, so an empty one keeps the catalog's reference valid.
        if (pages.empty()) {
            Item node;
            node.number = pagesNode;
            node.body = "<< /Type /Pages /Kids [] /Count 0 >>";
            generated[0].push_back(node);
        }
        generated[0].push_back(item);
    }
    if (encrypted) {
        Item item;
        item.number = encryptObject;
        item.body = "<< /Filter /Standard /V 1 /R 2 /Length 40 /O " + hexString(ownerEntry) + " /U " +
                    hexString(userEntry) + " /P " + std::to_string(permissionBits) + " >>";
        generated[0].push_back(item);
    }

    // Read after all numbers are reserved. Every trailer gets this same /Size, even if the highest
    // numbers first appear in a later revision.
    int size = nextNumber;
    int32_t previousXref = -1;
    std::map<int, int32_t> offsets; // newest offset of each number so far
    for (size_t r = 0; r < revisions.size(); ++r) {
        const Revision &revision = revisions[r];
        std::map<int, int32_t> listed; // this revision's entries
        // Works on a copy, so the generated objects do not pile up in the revision when build()
        // runs again.
        std::vector<Item> items = revision.items;
        items.insert(items.end(), generated[r].begin(), generated[r].end());
        for (const Item &item : items) {
            // Raw text is written unencrypted and gets no table entry.
            if (item.number == 0) {
                out += item.body;
                continue;
            }
            const auto offset = static_cast<int32_t>(out.size());
            // The encryption dictionary stays plain, because a reader needs its strings to work
            // out the key.
            const bool encryptThis = encrypted && item.number != encryptObject;
            out += std::to_string(item.number) + " 0 obj\n";
            if (item.stream) {
                const std::string data = encryptThis ? encryptBytes(item.data, item.number) : item.data;
                const std::string entries = encryptThis ? encryptBody(item.body, item.number) : item.body;
                out += "<< " + entries;
                if (item.autoLength)
                    out +=
                        (entries.empty() ? "" : " ") + std::string("/Length ") + std::to_string(data.size());
                out += " >>\nstream\n" + data + "\nendstream\n";
            } else {
                out += (encryptThis ? encryptBody(item.body, item.number) : item.body) + "\n";
            }
            out += "endobj\n";
            listed[item.number] = offset;
        }
        for (const int number : revision.repeated) {
            // offsets does not hold this revision's objects yet, so a repeated entry gets the
            // older offset, even when the object is also redefined here.
            const auto found = offsets.find(number);
            if (found != offsets.end())
                listed[number] = found->second;
        }
        // Done before the free entries are added, so that their offset 0 does not replace a real
        // one.
        for (const auto &[number, offset] : listed)
            offsets[number] = offset;
        // emplace() leaves an existing entry as it is, so this fills in just the numbers not yet
        // listed.
        for (const auto &[number, kind] : revision.entryKind)
            listed.emplace(number, 0); // a free entry even where nothing is defined

        const auto xref = static_cast<int32_t>(out.size());
        lastXrefOffsets.push_back(xref);
        out += "xref\n";
        auto entryFor = [&](int number, int32_t offset) {
            // A free mark wins over a written object, and the offset shift applies to in-use lines
            // alone.
            const auto kind = revision.entryKind.find(number);
            if (kind != revision.entryKind.end() && kind->second == 'f')
                return xrefLine(0, 0, 'f');
            return xrefLine(offset + offsetShift, 0, 'n');
        };
        if (r == 0) {
            out += "0 " + std::to_string(size) + "\n";
            out += xrefLine(0, 65535, 'f');
            // The first table covers every number below size without gaps. Those defined later or
            // never get a free line.
            for (int n = 1; n < size; ++n) {
                const auto found = listed.find(n);
                out += found != listed.end() ? entryFor(n, found->second) : xrefLine(0, 0, 'f');
            }
        } else {
            // Later tables list just their own entries, one subsection for each run of consecutive
            // numbers: 3, 4 and 7 give "3 2" and "7 1". The inner loop moves the iterator on, so
            // this one has no step.
            for (auto it = listed.begin(); it != listed.end();) {
                auto end = it;
                int count = 0;
                while (end != listed.end() && end->first == it->first + count) {
                    ++end;
                    ++count;
                }
                out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
                for (; it != end; ++it)
                    out += entryFor(it->first, it->second);
            }
            // A revision without entries still gets a subsection, holding the line for object 0.
            if (listed.empty())
                out += "0 1\n" + xrefLine(0, 65535, 'f');
        }

        out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + reference(catalog);
        if (info != 0)
            out += " /Info " + reference(info);
        if (hasId)
            out += " /ID [" + hexString(id0) + " " + hexString(id1) + "]";
        if (encrypted)
            out += " /Encrypt " + reference(encryptObject);
        // -1 marks the first revision, which has no /Prev.
        if (previousXref >= 0)
            out += " /Prev " + std::to_string(previousXref);
        if (!revision.trailerEntries.empty())
            out += " " + revision.trailerEntries;
        out += " >>\nstartxref\n";
        const bool last = r + 1 == revisions.size();
        out += std::to_string(last && startxrefOverridden ? startxrefValue : xref) + "\n%%EOF\n";
        // Keeps the real offset, so the /Prev chain stays right even when startxref is overridden.
        previousXref = xref;
    }
    lastOffsets = offsets;
    out += tail;
    return out;
}

// Builds anew and replaces an existing file, so the recorded offsets match what is written.
void PdfBuilder::writeTo(const std::string &path)
{
    const std::string bytes = build();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("PdfBuilder: cannot write " + path);
}

// Gives the newest offset of the object, or -1 when the last build did not write it.
int32_t PdfBuilder::objectOffset(int number) const
{
    const auto found = lastOffsets.find(number);
    return found != lastOffsets.end() ? found->second : -1;
}

// Revisions count from 0, the oldest. A number out of range gives -1, as does any call before the
// first build.
int32_t PdfBuilder::xrefOffset(int revision) const
{
    if (revision < 0 || static_cast<size_t>(revision) >= lastXrefOffsets.size())
        return -1;
    return lastXrefOffsets[static_cast<size_t>(revision)];
}
