// ObjectStreams: the objects a document keeps inside object streams (/Type
// /ObjStm), read when first asked for. An object stream is decoded once, when
// the first of its objects is needed: all of its objects that the
// cross-reference sections name are parsed (with the file's scanner and
// parser) into the document's object table, and the decoded bytes released.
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
    // Reads the object stream that holds number, if number is pending. Every
    // recorded object of that stream is read or, when it cannot be, dropped.
    void load(int32_t number);
    // Only after the document's decryption is set up are streams read.
    bool enabled = false;

  private:
    struct Pending {
        int32_t stream = -1;
        int32_t index = 0;
    };
    // Parses the objects of the decoded bytes of stream numbered streamNumber.
    void readStream(int32_t streamNumber, PDFXStream &stream);

    PDFXFile &file;
    std::vector<Pending> pending;
    // The numbers recorded per object stream, until it is read.
    std::unordered_map<int32_t, std::vector<int32_t>> numbersOf;
    // Object streams being read now: a stream reached again through its own
    // objects (or /Extends) is not read a second time.
    std::unordered_set<int32_t> reading;
};
