#include "content/SaveStack.h"

#include <gtest/gtest.h>

namespace
{

SavedGraphicsState stateNumbered(int n)
{
    SavedGraphicsState state;
    state.segmentCount = n;
    return state;
}

TEST(SaveStackTest, SavesBeyondTheRoomPairWithTheirOwnRestore)
{
    SaveStack stack;
    const int pushes = MAX_SAVED_STATES + 50;
    for (int i = 0; i < pushes; ++i)
        stack.push(stateNumbered(i));
    EXPECT_EQ(stack.size(), pushes);

    // The 50 saves that found the stack full restore nothing ...
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(stack.pop(), nullptr);
    // ... and the stored ones come back newest first.
    for (int i = MAX_SAVED_STATES - 1; i >= 0; --i) {
        const SavedGraphicsState *state = stack.pop();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->segmentCount, i);
    }
    // An unbalanced restore finds nothing and leaves the depth at 0.
    EXPECT_EQ(stack.pop(), nullptr);
    EXPECT_EQ(stack.size(), 0);
    stack.push(stateNumbered(7));
    ASSERT_NE(stack.pop(), nullptr);
}

} // namespace
