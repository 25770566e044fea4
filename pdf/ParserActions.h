// Helpers of the grammar's actions: collecting objects and revisions, filling
// cross-reference sections and reading a stream's direct length.
#pragma once

#include "pdf/Array.h"
#include "pdf/PDFXDictionary.h"
#include "pdf/PDFXFile.h"
#include "pdf/PDFXObjectArray.h"
#include "pdf/PDFXXRefTable.h"

#include <cstdint>
#include <vector>

// Highest object number, and highest cross-reference slot, that is stored.
// The object table and the sections are indexed directly by number, so a
// larger number would only ask for absurd amounts of memory.
inline constexpr int32_t kMaxObjectNumber = 8388607;

// Upper bound on the slots all cross-reference sections of one parse may
// allocate together; an entry that would need more is discarded.
inline constexpr int64_t kXRefSlotBudget = 4 * (static_cast<int64_t>(kMaxObjectNumber) + 1);

// Makes sure slot index of the array exists, growing it geometrically so that
// storing ascending numbers costs linear time. budget (if given) is reduced by
// the slots added; false, and nothing allocated, when the budget does not allow it.
bool reserveSlot(Array<PDFXObject *> &array, int64_t index, int64_t *budget = nullptr);
bool reserveSlot(Array<PDFXXRef *> &array, int64_t index, int64_t *budget = nullptr);

// Makes room for one more element before add, doubling large arrays instead of
// adding five slots, so that long lists are built in linear time.
template <typename T> void reserveAppend(Array<T> &array)
{
    constexpr int32_t kSmall = 1024;
    if (array.last + 1 < array.capacity || array.capacity < kSmall)
        return;
    const int64_t doubled = static_cast<int64_t>(array.capacity) * 2;
    array.grow(doubled > INT32_MAX ? INT32_MAX : static_cast<int32_t>(doubled));
}

// Gives back the slots a completed array or dictionary does not use, when
// that makes its block smaller (two slots or more): the slots grow five at a
// time, and a document holds hundreds of thousands of short arrays.
template <typename T> void fitToCount(Array<T> &array)
{
    if (array.capacity - array.count() >= 2)
        array.grow(array.count());
}

// Stores object in slot object->number of list. A definition replaced by a
// later one of the same number, and a definition whose number is negative or
// above kMaxObjectNumber, is destroyed. Returns true when a value was destroyed.
bool storeObject(PDFXObjectArray &list, PDFXObject *object);

// Moves every object of source into target's object table: into the empty slot
// of its number, or at the end of the chain already there. source is left empty.
// tails, when given, holds the last definition of each chain of target (kept
// up to date here), so that appending does not walk the chains: the caller
// passes it for every merge into the same target.
void mergeObjects(PDFXFile &target, PDFXObjectArray &source, std::vector<PDFXObject *> *tails = nullptr);

// Moves the objects and then the trailers (in order) of the holder of later
// revisions into file. holder is left empty.
void mergeRevisions(PDFXFile &file, PDFXFile &holder);

// The integer token value held in 32 bits (an object number, a subsection
// start or count): values beyond saturate.
int32_t clampToInt32(int64_t value);

// Puts entries 0..count-1 into slots start.. of table, replacing (and
// destroying) what was there; missing entries empty their slots. Entries
// beyond count, or whose slot is negative, above kMaxObjectNumber or beyond
// the budget, are destroyed. entries is left empty.
void fillSubsection(PDFXXRefTable &table, int32_t start, int32_t count, PDFXXRefTable &entries,
                    int64_t &slotBudget);

// The direct /Length of a stream dictionary truncated to an integer; 0 when
// there is no dictionary or no /Length, or the length is a reference.
int64_t streamLengthOf(const PDFXDictionary *dictionary);
