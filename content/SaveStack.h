// SaveStack: the graphics states saved by q and restored by Q. Only the
// matrix and the clipping bookkeeping are saved; colours, line width and text
// state keep their values across Q.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t MAX_SAVED_STATES = 200;

struct SavedGraphicsState {
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    int32_t segmentCount = 0;
    int32_t clipSegments = 0;
    double flatness = -1.0;
    bool clipActive = false;
};

// Nesting deeper than MAX_SAVED_STATES is still counted, so every Q pairs with
// its own q: the saves beyond the room are not stored, and their Q restores
// nothing, while the states saved below them are restored by their own Q.
class SaveStack
{
  public:
    void push(const SavedGraphicsState &state)
    {
        if (depth < MAX_SAVED_STATES) {
            // The room is taken as it is needed: most content nests only a few levels.
            if (static_cast<size_t>(depth) < entries.size())
                entries[static_cast<size_t>(depth)] = state;
            else
                entries.push_back(state);
        }
        ++depth;
    }

    // The state saved by the matching q, or null when there is none (an
    // unbalanced Q, or a q that found the stack full).
    const SavedGraphicsState *pop()
    {
        if (depth <= 0) {
            depth = 0;
            return nullptr;
        }
        --depth;
        return depth < MAX_SAVED_STATES ? &entries[static_cast<size_t>(depth)] : nullptr;
    }

    int32_t size() const { return depth; }

  private:
    std::vector<SavedGraphicsState> entries;
    int32_t depth = 0;
};
