// FormNesting: the form XObjects on the current drawing path of one content
// run, the work spent interpreting forms, and the pattern cells and glyph
// procedures already run. It stops a form that draws
// itself (directly or through others), nesting beyond a sane depth, and forms
// that draw each other so often that the work multiplies without end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

class PDFXStream;

class FormNesting
{
  public:
    // Forms nested deeper than this are not drawn.
    static constexpr size_t maxDepth = 32;
    // Content bytes that the forms of one page may take together, counting
    // each run as at least runCost bytes so that many tiny forms add up too.
    static constexpr size_t maxFormBytes = size_t{512} << 20;
    static constexpr size_t runCost = 1024;

    // True, with form put on the path, when form may be drawn now: it is not
    // already being drawn and the path is not too deep.
    bool enter(const PDFXStream *form)
    {
        if (path.size() >= maxDepth || std::find(path.begin(), path.end(), form) != path.end())
            return false;
        path.push_back(form);
        return true;
    }
    void leave()
    {
        if (!path.empty())
            path.pop_back();
    }
    // True the first time content (a pattern cell, a glyph procedure) is met
    // on this page: content that may be painted thousands of times, and whose
    // images are found the first time, runs once.
    bool firstUse(const PDFXStream *content) { return used.insert(content).second; }

    // Glyph procedures of Type 3 fonts being run around this point; the
    // stencil masks they draw are the glyphs' shapes, not pictures.
    void enterGlyph() { ++glyphDepth; }
    void leaveGlyph()
    {
        if (glyphDepth > 0)
            --glyphDepth;
    }
    bool insideGlyph() const { return glyphDepth > 0; }

    // Whether content is being run inside a form.
    bool insideForm() const { return !path.empty(); }

    // Charges one form run of the given content size; false when the budget
    // is spent and the run is to be skipped.
    bool charge(size_t bytes)
    {
        const size_t cost = std::max(bytes, runCost);
        if (cost > maxFormBytes - spent)
            return false;
        spent += cost;
        return true;
    }

  private:
    std::vector<const PDFXStream *> path;
    std::unordered_set<const PDFXStream *> used;
    size_t glyphDepth = 0;
    size_t spent = 0;
};
