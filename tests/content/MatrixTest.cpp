#include "content/Matrix.h"

#include <gtest/gtest.h>

namespace
{

TEST(MatrixTest, NewMatrixActsBeforeTheCurrentOne)
{
    // The current matrix scales by 2 and moves by (10, 10); a following
    // translation by (5, 0) is scaled by it.
    double ctm[6] = {2, 0, 0, 2, 10, 10};
    const double translate[6] = {1, 0, 0, 1, 5, 0};
    concatMatrix(ctm, translate);
    const double translated[6] = {2, 0, 0, 2, 20, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(ctm[i], translated[i]) << i;

    // A quarter turn after a non-uniform scale.
    double scaled[6] = {3, 0, 0, 2, 0, 0};
    const double turn[6] = {0, 1, -1, 0, 0, 0};
    concatMatrix(scaled, turn);
    const double turned[6] = {0, 2, -3, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(scaled[i], turned[i]) << i;
}

} // namespace
