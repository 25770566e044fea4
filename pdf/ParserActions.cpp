/*
 * Places parsed objects and cross-reference entries in slots indexed by number and appends
 * trailers in order, taking ownership of each. reserveSlot is the gate to those slots: it refuses
 * numbers out of range or growth beyond a budget, and its callers then destroy the item. Merged
 * objects are chained behind an earlier definition through nextRevision, whereas storeObject and
 * fillSubsection replace what the slot held. The last two helpers read a stream's length and
 * narrow integers.
 */
#include "pdf/ParserActions.h"

#include "pdf/NumberConversion.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Existing slots cost nothing: the budget pays only for growth, and a refusal leaves both array
// and budget unchanged.
template <typename T> bool reserveSlotIn(Array<T *> &array, int64_t index, int64_t *budget)
{
    if (index < 0 || index > kMaxObjectNumber)
        return false;
    if (index < array.capacity)
        return true;
    const int64_t limit = static_cast<int64_t>(kMaxObjectNumber) + 1;
    // Capacity 10 and index 10 give 20. If the budget has only 4 slots left, the 10 extra are too
    // many, so wanted falls back to 11 and costs 1.
    int64_t wanted = std::min(std::max(index + 1, static_cast<int64_t>(array.capacity) * 2), limit);
    if (budget != nullptr) {
        if (wanted - array.capacity > *budget)
            wanted = index + 1;
        if (wanted - array.capacity > *budget)
            return false;
        *budget -= wanted - array.capacity;
    }
    array.grow(static_cast<int32_t>(wanted));
    return true;
}

} // namespace

bool reserveSlot(Array<PDFXObject *> &array, int64_t index, int64_t *budget)
{
    return reserveSlotIn(array, index, budget);
}

bool reserveSlot(Array<PDFXXRef *> &array, int64_t index, int64_t *budget)
{
    return reserveSlotIn(array, index, budget);
}

bool storeObject(PDFXObjectArray &list, PDFXObject *object)
{
    if (object == nullptr)
        return false;
    // An object refused for its number is destroyed too, hence true.
    if (!reserveSlot(list, object->number)) {
        delete object;
        return true;
    }
    PDFXObject *earlier = list.at(object->number);
    list.put(object->number, object);
    delete earlier;
    return earlier != nullptr;
}

// Walking down from the highest slot means that, for a source indexed by number, target's table
// grows at most once.
void mergeObjects(PDFXFile &target, PDFXObjectArray &source, std::vector<PDFXObject *> *tails)
{
    for (int32_t i = source.last; i >= 0; --i) {
        PDFXObject *object = source.items[i];
        if (object == nullptr)
            continue;
        // Detached first, so that source no longer refers to an object that target takes over or
        // that is deleted below.
        source.items[i] = nullptr;
        PDFXObject *existing = target.objects.at(object->number);
        if (existing == nullptr) {
            if (!reserveSlot(target.objects, object->number)) {
                delete object;
                continue;
            }
            target.objects.put(object->number, object);
        } else {
            // A recorded tail replaces the walk from the head of the chain. The loop below still
            // runs, because a moved object may bring later revisions of its own.
            if (tails != nullptr && static_cast<size_t>(object->number) < tails->size() &&
                (*tails)[static_cast<size_t>(object->number)] != nullptr)
                existing = (*tails)[static_cast<size_t>(object->number)];
            while (existing->nextRevision != nullptr)
                existing = existing->nextRevision.get();
            existing->nextRevision.reset(object);
        }
        // The object's number is within kMaxObjectNumber here: its slot exists.
        if (tails != nullptr) {
            // The capacity is above object->number here, so the resize covers the index used next.
            // New elements are null, meaning that no tail is recorded.
            if (tails->size() <= static_cast<size_t>(object->number))
                tails->resize(static_cast<size_t>(target.objects.capacity), nullptr);
            (*tails)[static_cast<size_t>(object->number)] = object;
        }
    }
    source.clear(false);
}

void mergeRevisions(PDFXFile &file, PDFXFile &holder)
{
    mergeObjects(file, holder.objects);
    for (int32_t i = 0; i <= holder.trailers.last; ++i) {
        PDFXTrailer *trailer = holder.trailers.items[i];
        holder.trailers.items[i] = nullptr;
        if (trailer != nullptr) {
            reserveAppend(file.trailers);
            file.trailers.add(trailer);
        }
    }
    holder.trailers.clear(false);
}

// With start 5, count 3 and two entries, end is 8: slots 5 and 6 are filled and slot 7 is emptied.
// A negative count covers no slot.
void fillSubsection(PDFXXRefTable &table, int32_t start, int32_t count, PDFXXRefTable &entries,
                    int64_t &slotBudget)
{
    const int64_t listed = entries.count();
    const int64_t first = start;
    // One past the last slot the subsection covers, never beyond the stored range.
    const int64_t end =
        std::min(first + std::max<int32_t>(count, 0), static_cast<int64_t>(kMaxObjectNumber) + 1);

    // Grow once for the highest slot that receives an entry.
    const int64_t highestFilled = std::min(end, first + listed) - 1;
    if (highestFilled >= std::max<int64_t>(first, 0))
        reserveSlot(table, highestFilled, &slotBudget);

    // A negative start skips its leading entries instead of shifting them: with start -2, slot 0
    // receives entry 2.
    for (int64_t slot = std::max<int64_t>(first, 0); slot < end; ++slot) {
        const int64_t i = slot - first;
        if (i >= listed) {
            // Fewer entries than the count: the rest of the covered slots become
            // empty. Slots past the end of the table are empty already.
            for (; slot < end && slot <= table.last; ++slot) {
                delete table.items[slot];
                table.items[slot] = nullptr;
            }
            break;
        }
        PDFXXRef *entry = entries.items[i];
        entries.items[i] = nullptr;
        // This can fail even after the growth above was refused for the highest slot, but lower
        // slots are still filled as far as the budget reaches.
        if (!reserveSlot(table, slot, &slotBudget)) {
            delete entry;
            continue;
        }
        PDFXXRef *earlier = table.at(static_cast<int32_t>(slot));
        table.put(static_cast<int32_t>(slot), entry);
        delete earlier;
    }
    // Entries with a negative slot or listed beyond the count are dropped.
    entries.clear(true);
}

int64_t streamLengthOf(const PDFXDictionary *dictionary)
{
    if (dictionary == nullptr)
        return 0;
    const PDFXObject *length = dictionary->lookup("/Length");
    if (length == nullptr)
        return 0;
    return truncateToInt64(length->getNumber());
}

// A plain cast could turn a huge number into a valid one, 4294967301 into 5. Saturated to
// 2147483647, it stays above kMaxObjectNumber and is refused as a slot.
int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
