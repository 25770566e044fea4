// ObjectStreams: the objects a document keeps inside object streams (/Type
// /ObjStm), read when first asked for, one at a time: asking for an object
// decodes its stream (or uses the bytes still held from an earlier demand) and
// parses that object alone, with the file's scanner and parser, into the
// document's object table. A document often asks for a few objects of each of
// hundreds of streams (a page and its resources, not the link annotations and
// destinations around them), so the rest are never built. The decoded bytes
// of a stream stay while some of its objects are still unread, within a byte
// budget (the streams used longest ago give theirs up first); a stream decoded
// again and again is read whole, so that no stream is decoded more than a few
// times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PDFXFile;
class PDFXStream;

class ObjectStreams
{
  public:
    // file is lent and owns this index.
    explicit ObjectStreams(PDFXFile &file) : file(file) {}

    // Records that the current definition of number is object index of the
    // object stream streamNumber.
    void add(int32_t number, int32_t streamNumber, int32_t index);
    // Records the members of an object stream found in the file body whose
    // numbers have no other definition (repair). The stream is decoded now and
    // its bytes kept for the first member asked for.
    void addMembersOf(int32_t streamNumber, PDFXStream &stream);
    // Whether number is recorded and not yet read.
    bool isPending(int32_t number) const
    {
        return number >= 0 && static_cast<size_t>(number) < pending.size() && pending[number].stream >= 0;
    }
    // The numbers recorded and not yet read, in the order of their streams.
    std::vector<int32_t> pendingNumbers() const;
    // Reads object number from its object stream, if number is pending. When
    // the stream cannot be decoded, or is decoded for the eighth time, every
    // recorded object of that stream is read or, when it cannot be, dropped.
    void load(int32_t number);
    // Only after the document's decryption is set up are streams read.
    bool enabled = false;
    // Decoded bytes held at most, over all streams with unread objects (the
    // bytes of the stream being read are held beyond it).
    size_t heldBytesBudget = size_t{1} << 20;

  private:
    struct Pending {
        int32_t stream = -1;
        int32_t index = 0;
    };
    // One pair of the stream's header.
    struct Member {
        int64_t number;
        int64_t start; // offset in the decoded bytes, -1 when outside them
    };
    // The header of decoded object stream bytes: /N pairs of object number and
    // offset from /First. Each pair takes at least four bytes, so a huge /N ends
    // with the header's bytes. Empty when /N or /First is missing or /First lies
    // beyond the data.
    static std::vector<Member> readHeader(const PDFXStream &stream, const unsigned char *data,
                                          int64_t length);
    // What is known of an object stream between the demands for its objects.
    struct Directory {
        // The header's pairs, and the sorted starts that end each member's text.
        std::vector<Member> members;
        std::vector<int64_t> starts;
        // Members by number, built only when an entry's index does not match.
        std::unordered_map<int64_t, size_t> firstOfNumber;
        // Recorded objects not read yet.
        size_t unread = 0;
        // Decoded bytes of the stream held now (0: none), and when last used.
        size_t heldBytes = 0;
        uint64_t lastUse = 0;
        // How many times the stream was decoded.
        uint32_t decodes = 0;
    };
    // The member that holds recorded object number, or null.
    const Member *findMember(int32_t number, Directory &directory) const;
    // Parses object number (recorded for the stream) from the stream's
    // decoded bytes into the object table.
    void readMember(int32_t number, Directory &directory, const unsigned char *data, int64_t length);
    // Marks number read; false when it was not pending in streamNumber.
    bool markRead(int32_t number, int32_t streamNumber);
    // Ends the reading of a stream: its recorded objects become unreadable,
    // its bytes are released and what was known of it is forgotten.
    void finish(int32_t streamNumber, PDFXStream *stream);
    // Releases the held bytes of the streams least recently used until the
    // others fit the budget; the stream being read keeps its bytes.
    void trimHeldBytes(int32_t keep);

    PDFXFile &file;
    std::vector<Pending> pending;
    // The numbers recorded per object stream, until it is read.
    std::unordered_map<int32_t, std::vector<int32_t>> numbersOf;
    // Object streams being read now: a stream reached again through its own
    // objects (or /Extends) is not read a second time.
    std::unordered_set<int32_t> reading;
    // The streams some of whose objects have been read, and not all.
    std::unordered_map<int32_t, Directory> directories;
    // The streams whose decoded bytes are held, and the bytes they hold.
    std::vector<int32_t> holding;
    size_t heldBytes = 0;
    uint64_t uses = 0;
};
