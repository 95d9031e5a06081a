#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Memory.h"

using namespace trelim::animation;

namespace BlendTreeTest
{
// Records and their arrays in one chained block, so the offsets between them reach.
template<class Data, class T>
Data* MakeData(trelim::memory::ChainedAllocator& allocator, const std::vector<T>& elements, OffsetPtr<T> Data::*array)
{
    Data* data = trelim::memory::Construct<Data>(allocator);
    data->m_ChildCount = (uint32_t)elements.size();
    T* copy = trelim::memory::ConstructArray<T>(allocator, elements.size(), T());
    for (size_t i = 0; i < elements.size(); ++i)
        copy[i] = elements[i];
    (data->*array) = copy;
    return data;
}

std::vector<float> Weights1d(const std::vector<float>& thresholds, float x)
{
    trelim::memory::ChainedAllocator allocator(4096);
    Blend1dDataConstant* data = MakeData(allocator, thresholds, &Blend1dDataConstant::m_ChildThresholdArray);
    std::vector<float> weights(thresholds.size(), -1.0f);
    GetWeights1d(*data, weights.data(), x);
    return weights;
}

std::vector<float> WeightsDirectional(const std::vector<Vector2f>& positions, float x, float y)
{
    trelim::memory::ChainedAllocator allocator(4096);
    Blend2dDataConstant* data = MakeData(allocator, positions, &Blend2dDataConstant::m_ChildPositionArray);
    std::vector<float> weights(positions.size(), -1.0f);
    GetWeightsSimpleDirectional(*data, weights.data(), nullptr, nullptr, x, y, false);
    return weights;
}

void ExpectWeights(const std::vector<float>& expected, const std::vector<float>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-6f) << "child " << i;
}
} // namespace BlendTreeTest

using namespace BlendTreeTest;

TEST(BlendTree, OneDimensionalNeighboursShareTheWeight)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {{0.0f, 1.0f}, 0.25f, {0.75f, 0.25f}},
        {{0.0f, 1.0f}, -3.0f, {1.0f, 0.0f}},
        {{0.0f, 1.0f}, 7.0f, {0.0f, 1.0f}},
        {{-1.0f, 0.0f, 2.0f}, 1.5f, {0.0f, 0.25f, 0.75f}},
        {{-1.0f, 0.0f, 2.0f}, 0.0f, {0.0f, 1.0f, 0.0f}},
        {{0.0f, 0.5f, 0.5f, 1.0f}, 0.5f, {0.0f, 1.0f, 1.0f, 0.0f}},
        {{2.0f}, -5.0f, {1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", " << c.thresholds.size() << " children");
        ExpectWeights(c.weights, Weights1d(c.thresholds, c.x));
    }
}

TEST(BlendTree, SimpleDirectionalTakesTheEnclosingPairAndTheCentre)
{
    const std::vector<Vector2f> star = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    struct Case
    {
        std::vector<Vector2f> positions;
        float x, y;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {star, 0.5f, 0.5f, {0.0f, 0.5f, 0.5f, 0.0f, 0.0f}},
        {star, 0.25f, 0.0f, {0.75f, 0.25f, 0.0f, 0.0f, 0.0f}},
        {star, 0.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {star, -2.0f, -2.0f, {0.0f, 0.0f, 0.0f, 0.5f, 0.5f}}, // beyond the pair: scaled back to it
        // No centre child: the centre's share goes to everyone.
        {{{1, 0}, {0, 1}, {-1, 0}}, 0.0f, 0.0f, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
        {{{1, 0}, {0, 1}}, -1.0f, -0.1f, {0.5f, 0.5f}},
        // Exactly opposite best children span no pair.
        {{{1, 0}, {-1, 0}}, 0.0f, 1.0f, {0.5f, 0.5f}},
        {{{0, 0}, {1, 0}, {-1, 0}}, 0.0f, 1.0f, {1.0f, 0.0f, 0.0f}},
        // Two children at the centre: nothing is weighted.
        {{{0, 0}, {1, 0}, {0, 0}}, 0.5f, 0.5f, {0.0f, 0.0f, 0.0f}},
        {{{3, 4}}, -1.0f, 2.0f, {1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << "), " << c.positions.size() << " children");
        ExpectWeights(c.weights, WeightsDirectional(c.positions, c.x, c.y));
    }
}

TEST(BlendTree, AnglesAndDirectWeights)
{
    EXPECT_NEAR(0.5f * 3.14159265f, Angle(Vector2f(2, 0), Vector2f(0, -3)), 1e-6f);
    EXPECT_NEAR(3.14159265f, Angle(Vector2f(1, 1e-7f), Vector2f(-1, 0)), 1e-6f);
    EXPECT_EQ(0.0f, Angle(Vector2f(1, 1), Vector2f(1, 1)));

    std::vector<float> weights = {0.5f, 0.7f};
    BlendDirectDataConstant data;
    data.m_ChildCount = 2;
    GetWeightsDirect(data, weights.data());
    ExpectWeights({0.0f, 0.0f}, weights);
}
