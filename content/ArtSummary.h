// Reducing a page's arts to the colour range actually used: per group of
// equal stroke and same fill family, the art with the lowest and the art with
// the highest sum of fill components.
#pragma once

#include "content/xmlArt.h"

// Fills lows and highs (emptied first, and made non-owning: they only refer
// to arts of all). Both end up with one entry per group, the group at index i
// being the same in both.
void summariseArts(const xmlArtArray &all, Array<xmlArt *> &lows, Array<xmlArt *> &highs);

// The arts a summary keeps, in order: lows[i], then highs[i] when it is a
// different art. kept is emptied first and made non-owning.
void keptArts(const Array<xmlArt *> &lows, const Array<xmlArt *> &highs, Array<xmlArt *> &kept);
