// XRefStreamBuilder: writes PDF files whose revisions end in cross-reference
// streams, with objects in the body or in object streams, for test fixtures.
//
//   XRefStreamBuilder pdf;
//   const int catalog = pdf.reserve();
//   const std::vector<int> inStream = pdf.addObjectStream({"<< /Type /Pages /Kids [] /Count 0 >>"});
//   pdf.setObject(catalog, "<< /Type /Catalog /Pages " + std::to_string(inStream[0]) + " 0 R >>");
//   pdf.setTrailerEntries("/Root " + std::to_string(catalog) + " 0 R");
//   pdf.writeTo(path);
//
// Each revision's stream lists the objects defined in it (in /Index runs),
// the object streams' members as type 2 entries, entry 0 as free in the first
// revision, and the stream itself; later revisions name the previous stream
// in /Prev. Stream data follows "stream" and one line feed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class XRefStreamBuilder
{
  public:
    explicit XRefStreamBuilder(std::string version = "1.5");

    int reserve();
    int addObject(const std::string &body);
    void setObject(int number, const std::string &body);
    int addStream(const std::string &dictEntries, const std::string &data);
    // An object stream (/Type /ObjStm) holding the given bodies; returns the
    // members' numbers. streamNumber receives the object stream's number.
    std::vector<int> addObjectStream(const std::vector<std::string> &bodies, int *streamNumber = nullptr,
                                     const std::string &extraEntries = "", bool deflate = false);
    // Text written into the body as it is, not listed.
    void addRawBody(const std::string &text);

    struct Section {
        std::array<int, 3> widths{1, 4, 2};
        bool deflate = false;
        // When rawEntries is set, the stream holds exactly these bytes and the
        // /Index value given here (empty: none); else the entries are made.
        bool raw = false;
        std::string rawEntries;
        std::string index;
        // Written as /Size instead of the highest number plus one, when >= 0.
        int64_t size = -1;
    };
    // Further entries of the current revision's stream dictionary ("/Root 1 0 R").
    void setTrailerEntries(const std::string &entries);
    // Ends the current revision with its cross-reference stream.
    void endRevision(const Section &section);
    void endRevision() { endRevision(Section{}); }

    // Ends the open revision (with a default section) and returns the file.
    std::string build();
    void writeTo(const std::string &path);

    int32_t objectOffset(int number) const;
    int32_t xrefOffset(int revision) const { return xrefOffsets.at(static_cast<size_t>(revision)); }
    const std::string &text() const { return out; }

    // One entry of a cross-reference stream with the given widths.
    static std::string entry(const std::array<int, 3> &widths, uint64_t type, uint64_t second,
                             uint64_t third);

  private:
    struct Entry {
        uint64_t type;
        uint64_t second;
        uint64_t third;
    };

    std::string out;
    int next = 1;
    bool open = false;
    std::map<int, Entry> revisionEntries;
    std::map<int, int32_t> offsets;
    std::vector<int32_t> xrefOffsets;
    std::string trailerEntries;
};
