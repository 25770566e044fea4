/*
 * Reduces a list of arts to two parallel lists holding, for each group, the art with the lowest
 * and the one with the highest component sum. One pass looks up each art's group in both lists and
 * either replaces an entry in place or adds a new group to both. The second function then flattens
 * the two lists, relying on their equal length and order.
 */
#include "content/ArtSummary.h"

#include <cstring>

namespace
{

bool sameStroke(const xmlArt &a, const xmlArt &b)
{
    // With a stroke missing, the pointers are equal only when both are missing.
    if (a.stroke == nullptr || b.stroke == nullptr)
        return a.stroke == b.stroke;
    return a.stroke->equals(*b.stroke);
}

// Component values are left out on purpose: arts differing only in them share a group.
bool sameFillFamily(const xmlArt &a, const xmlArt &b)
{
    if (a.fill == nullptr || b.fill == nullptr)
        return a.fill == b.fill;
    const char *nameA = a.fill->name.get();
    const char *nameB = b.fill->name.get();
    const bool sameName =
        nameA == nullptr || nameB == nullptr ? nameA == nameB : std::strcmp(nameA, nameB) == 0;
    return sameName && a.fill->kind == b.fill->kind;
}

bool sameGroup(const xmlArt &a, const xmlArt &b)
{
    return sameStroke(a, b) && sameFillFamily(a, b);
}

// +1, 0 or -1 as the sum of a's fill components is above, equal to or below
// the sum of as many of b's.
int compareSums(const xmlArt &a, const xmlArt &b)
{
    // Without both fills there is nothing to rank, and 0 makes the caller keep the art it holds.
    if (a.fill == nullptr || b.fill == nullptr)
        return 0;
    int32_t count = a.fill->componentCount;
    if (count > xmlColor::maxComponents)
        count = xmlColor::maxComponents;
    double sumA = 0.0;
    double sumB = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        sumA += a.fill->values[i];
        sumB += b.fill->values[i];
    }
    if (sumA > sumB)
        return 1;
    return sumA < sumB ? -1 : 0;
}

// Index of the first art of art's group in list, or -1.
int32_t findGroup(const Array<xmlArt *> &list, const xmlArt &art)
{
    for (int32_t i = 0; i < list.count(); ++i) {
        const xmlArt *held = list.at(i);
        if (held != nullptr && sameGroup(*held, art))
            return i;
    }
    return -1;
}

void resetReferences(Array<xmlArt *> &list)
{
    list.ownsItems = 0;
    list.clear(false);
}

} // namespace

void summariseArts(const xmlArtArray &all, Array<xmlArt *> &lows, Array<xmlArt *> &highs)
{
    resetReferences(lows);
    resetReferences(highs);
    // Sums 1.2, 0.5, 2.0 in one group leave 0.5 in lows and 2.0 in highs. The comparisons are
    // strict, so on a tie the earlier art stays.
    for (int32_t i = 0; i < all.count(); ++i) {
        xmlArt *art = all.at(i);
        if (art == nullptr)
            continue;
        const int32_t low = findGroup(lows, *art);
        if (low >= 0 && compareSums(*art, *lows.at(low)) < 0)
            lows.put(low, art);
        const int32_t high = findGroup(highs, *art);
        if (high >= 0 && compareSums(*art, *highs.at(high)) > 0)
            highs.put(high, art);
        if (low < 0 && high < 0) {
            lows.add(art);
            highs.add(art);
        }
    }
}

void keptArts(const Array<xmlArt *> &lows, const Array<xmlArt *> &highs, Array<xmlArt *> &kept)
{
    resetReferences(kept);
    for (int32_t i = 0; i < lows.count(); ++i) {
        xmlArt *low = lows.at(i);
        xmlArt *high = highs.at(i);
        if (low != nullptr)
            kept.add(low);
        // A group whose lowest and highest are the same object is kept once.
        if (high != nullptr && high != low)
            kept.add(high);
    }
}
