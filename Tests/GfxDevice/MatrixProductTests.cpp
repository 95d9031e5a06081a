#include <cstdint>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/MatrixProduct.h"

namespace
{
Matrix4x4f RandomMatrix(std::mt19937& random, float range)
{
    std::uniform_real_distribution<float> value(-range, range);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = value(random);
    return m;
}

bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}
} // namespace

// The device's product must round exactly as the scalar kernel does: the pixels of every draw depend
// on it. Wide ranges make the order of the additions show in the last bits.
TEST(DeviceMatrixProduct, MatchesTheScalarKernelBitForBit)
{
    std::mt19937 random(12345);
    for (float range : {1.0f, 1000.0f, 1e-3f})
    {
        for (int i = 0; i < 2000; ++i)
        {
            const Matrix4x4f a = RandomMatrix(random, range);
            const Matrix4x4f b = RandomMatrix(random, range * 7.0f);
            Matrix4x4f expected;
            MultiplyMatrices4x4(a, b, expected);
            Matrix4x4f product;
            MultiplyDeviceMatrices(a, b, product);
            ASSERT_TRUE(SameBits(expected, product)) << "range " << range << ", case " << i;
        }
    }
}

TEST(DeviceMatrixProduct, OutputMayBeEitherOperand)
{
    std::mt19937 random(7);
    const Matrix4x4f a = RandomMatrix(random, 10.0f);
    const Matrix4x4f b = RandomMatrix(random, 10.0f);
    Matrix4x4f expected;
    MultiplyMatrices4x4(a, b, expected);
    Matrix4x4f left = a;
    MultiplyDeviceMatrices(left, b, left);
    EXPECT_TRUE(SameBits(expected, left));
    Matrix4x4f right = b;
    MultiplyDeviceMatrices(a, right, right);
    EXPECT_TRUE(SameBits(expected, right));
}
