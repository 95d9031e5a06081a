/*
 * Checks that the matrix stack returns saved matrices in reverse order and that its limits only
 * log. Reset leaves the identity at depth 1, and a pop there keeps both matrix and depth.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/Base/MatrixStack.h"
#include "Support/LogCapture.h"

namespace
{
// Gives elements base to base + 15, so different bases never compare equal.
Matrix4x4f Filled(float base)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = base + (float)i;
    return m;
}

bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

TEST(MatrixStackTest, PopThenReadGivesTheMatchingPushAndAnEmptyPopChangesNothing)
{
    LogCapture log;
    MatrixStack stack;
    stack.Reset();
    EXPECT_TRUE(Same(Matrix4x4f::identity, stack.GetMatrix()));
    const Matrix4x4f a = Filled(100), b = Filled(200);
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    EXPECT_TRUE(Same(b, stack.GetMatrix()));
    stack.Pop();
    EXPECT_TRUE(Same(a, stack.GetMatrix()));
    EXPECT_EQ(0u, log.Size());
    stack.Pop();
    EXPECT_EQ(1u, log.Count("Matrix stack empty"));
    EXPECT_TRUE(Same(a, stack.GetMatrix()));
    EXPECT_EQ(1, stack.GetDepth());
}

TEST(MatrixStackTest, SixteenthPushLogsAndKeepsTheDepth)
{
    LogCapture log;
    MatrixStack stack;
    stack.Reset();
    for (int i = 0; i < 15; ++i)
        stack.Push(Filled((float)i));
    // Reset counts as one level, so 15 pushes reach the limit of 16.
    EXPECT_EQ(16, stack.GetDepth());
    EXPECT_EQ(0u, log.Size());
    stack.Push(Filled(99));
    EXPECT_EQ(1u, log.Count("Matrix stack full depth reached"));
    EXPECT_EQ(16, stack.GetDepth());
    // The saved matrices come back in reverse order.
    for (int i = 14; i >= 0; --i)
    {
        // The first pop gives matrix 14, not 99, so the refused push saved nothing.
        stack.Pop();
        EXPECT_TRUE(Same(Filled((float)i), stack.GetMatrix())) << i;
    }
    EXPECT_EQ(0u, log.Count("Matrix stack empty"));
}
