/*
 * Checks blend tree evaluation from the bare weight functions up to whole trees, and then the
 * stored form and the validity check. Small helpers build the constant data in a chained
 * allocator, run one weight function and return plain vectors for comparison. The tests of whole
 * trees go through a fixture that owns the parameter values, the clip set and a replaced clip
 * lookup function, which its destructor puts back. Nodes refer to each other by their position in
 * the list handed to the tree, with the root at index 0. Output that a call must overwrite is
 * often filled beforehand with impossible values, so a skipped write shows up.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Animation/Core/Memory.h"

using namespace trelim::animation;

namespace BlendTreeTest
{
// Records and their arrays in one chained block, so the offsets between them reach.
template<class Data, class T>
Data* MakeData(trelim::memory::ChainedAllocator& allocator, const std::vector<T>& elements, OffsetPtr<T> Data::*array)
{
    // The record comes from the same allocator as its array, and only the count and the array
    // named by the member pointer are filled in. That is enough for the 1D and simple directional
    // functions; the freeform tests need data built by CreateBlendTreeNodeConstant instead.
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
    // The allocator dies with this call, taking the record with it, so only the weights leave, in
    // a vector of their own.
    trelim::memory::ChainedAllocator allocator(4096);
    Blend1dDataConstant* data = MakeData(allocator, thresholds, &Blend1dDataConstant::m_ChildThresholdArray);
    // A weight is not expected to be negative, so a child the function forgets to write stands out
    // as -1.
    std::vector<float> weights(thresholds.size(), -1.0f);
    GetWeights1d(*data, weights.data(), x);
    return weights;
}

std::vector<float> WeightsDirectional(const std::vector<Vector2f>& positions, float x, float y)
{
    trelim::memory::ChainedAllocator allocator(4096);
    Blend2dDataConstant* data = MakeData(allocator, positions, &Blend2dDataConstant::m_ChildPositionArray);
    std::vector<float> weights(positions.size(), -1.0f);
    // The two null pointers stand where the freeform functions take their scratch arrays for
    // neighbours and vectors; the simple directional weights are computed without them.
    GetWeightsSimpleDirectional(*data, weights.data(), nullptr, nullptr, x, y, false);
    return weights;
}

void ExpectWeights(const std::vector<float>& expected, const std::vector<float>& actual)
{
    // A size mismatch leaves this helper before the loop could index past the shorter vector. It
    // does not end the calling test, which goes on to its next statement.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-6f) << "child " << i;
}
} // namespace BlendTreeTest

using namespace BlendTreeTest;

TEST(BlendTree, OneDimensionalNeighboursShareTheWeight)
{
    // One row: the children's thresholds in rising order, the parameter value, and the weight
    // expected for each child in the same order.
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    // Between two thresholds the weight is linear: 1.5 lies three quarters of the way from 0 to 2,
    // giving 0.25 and 0.75, and the child at -1 gets nothing. Outside the range the end child
    // takes everything. At a value shared by two equal thresholds both children get the full 1, so
    // the weights then sum to 2 and a caller can't count on a sum of one.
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
        // The trace names the row in failure output, since the rows share the same expectation
        // line.
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", " << c.thresholds.size() << " children");
        ExpectWeights(c.weights, Weights1d(c.thresholds, c.x));
    }
}

TEST(BlendTree, SimpleDirectionalTakesTheEnclosingPairAndTheCentre)
{
    // A centre child followed by four on the axes, counter-clockwise from (1, 0); the expected
    // weights below follow this order.
    const std::vector<Vector2f> star = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    struct Case
    {
        std::vector<Vector2f> positions;
        float x, y;
        std::vector<float> weights;
    };
    // The point is written as a sum of the two children around its direction, and the centre takes
    // what is left. At (0.25, 0) child 1 gets 0.25 and the centre 0.75. At (-2, -2) the shares
    // would be 2 and 2, so they are divided by their sum of 4 and the centre gets nothing. Where
    // no pair encloses the direction, the whole weight falls to the centre, or is split evenly if
    // there is none.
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
    // The angle is unsigned and independent of length: a clockwise quarter turn between vectors of
    // lengths 2 and 3 still gives plus half pi.
    EXPECT_NEAR(0.5f * 3.14159265f, Angle(Vector2f(2, 0), Vector2f(0, -3)), 1e-6f);
    // Nearly opposite vectors, where the cosine sits at the edge of its range and rounding matters
    // most; the result has to come out as pi, not as NaN.
    EXPECT_NEAR(3.14159265f, Angle(Vector2f(1, 1e-7f), Vector2f(-1, 0)), 1e-6f);
    // An exact comparison: identical vectors may not yield even a rounding-sized angle.
    EXPECT_EQ(0.0f, Angle(Vector2f(1, 1), Vector2f(1, 1)));

    // Starts from non-zero weights, so the zeros expected below can only have been written by the
    // call.
    std::vector<float> weights = {0.5f, 0.7f};
    BlendDirectDataConstant data;
    data.m_ChildCount = 2;
    GetWeightsDirect(data, weights.data());
    ExpectWeights({0.0f, 0.0f}, weights);
}

namespace BlendTreeTest
{
using trelim::memory::ChainedAllocator;

// The parameter IDs differ from the positions 0 to 3, so code that confused an ID with an index
// would not pass by luck. No value layout here contains kMissing.
const uint32_t kX = 101, kY = 102, kA = 201, kB = 202, kMissing = 999;

// Float parameters kX, kY, kA, kB in that order, and the leaves' clip set.
struct TreeFixture
{
    ChainedAllocator allocator{1 << 16};
    trelim::ValueArrayConstant* layout = nullptr;
    trelim::ValueArray* values = nullptr;
    // Points at the layout and values above, so Set changes what the next evaluation reads without
    // the input being rebuilt.
    BlendTreeInput input;
    AnimationSet* set = nullptr;
    // Owns the clips the animation set points into. Resizing it after construction would leave
    // those pointers dangling.
    std::vector<ClipMuscleConstant> clips;
    // The lookup function that was installed before this fixture, kept so that the destructor can
    // restore it.
    BlendTreeClipConstantFunction previous = nullptr;

    explicit TreeFixture(const std::vector<float>& clipLengths = {})
    {
        // All four values are floats, so a parameter's place in the layout is also its place in
        // the float array, which Set relies on.
        const uint32_t types[] = {trelim::kValueFloat, trelim::kValueFloat, trelim::kValueFloat, trelim::kValueFloat};
        layout = trelim::CreateValueArrayConstant(types, 4, allocator);
        const uint32_t ids[] = {kX, kY, kA, kB};
        for (int i = 0; i < 4; ++i)
            layout->m_ValueArray[i].m_ID = ids[i];
        values = trelim::CreateValueArray(layout, allocator);
        input.valuesConstant = layout;
        input.values = values;
        // Sized before the loop below takes the address of each element; growing the vector inside
        // the loop could move the clips.
        clips.resize(clipLengths.size());
        set = CreateAnimationSet((uint32_t)clipLengths.size(), 0, 0, allocator);
        for (size_t i = 0; i < clipLengths.size(); ++i)
        {
            // A start other than zero makes the length depend on both ends: a duration taken from
            // the stop time alone would be 1 too long.
            clips[i].m_StartTime = 1.0f;
            clips[i].m_StopTime = 1.0f + clipLengths[i];
            set->m_ClipArray[i].m_Clip = &clips[i];
        }
        previous = GetBlendTreeClipConstantFunction();
        // Here m_Clip points straight at a ClipMuscleConstant, so the lookup is a plain cast. The
        // setting is shared beyond this object, so fixtures that overlap must be destroyed in
        // reverse order of creation.
        SetBlendTreeClipConstantFunction([](void* clip) { return (const ClipMuscleConstant*)clip; });
    }
    // Without this, later tests would keep the casting lookup and misread clips of another kind.
    ~TreeFixture() { SetBlendTreeClipConstantFunction(previous); }
    void Set(float x, float y, float a = 0.0f, float b = 0.0f)
    {
        // The same order as the IDs in the constructor: kX, kY, kA, kB. Parameters left out go
        // back to zero, so nothing carries over from an earlier case.
        const float v[] = {x, y, a, b};
        for (int i = 0; i < 4; ++i)
            values->m_FloatValues[i] = v[i];
    }
    // The duration factor scales the clip's length and divides its speed; 1 leaves both alone.
    BlendTreeNodeConstant* Leaf(uint32_t clip, float duration = 1.0f) { return CreateBlendTreeNodeConstant(clip, duration, false, 0.0f, allocator); }
    BlendTreeConstant* Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        return CreateBlendTreeConstant(nodes.data(), (uint32_t)nodes.size(), allocator);
    }
    // The weights per clip and the duration.
    std::vector<float> Evaluate(const BlendTreeConstant& tree, float& duration)
    {
        // A tree can't have more leaves than nodes, so the node count is always room enough for
        // the records.
        BlendTreeOutput* output = CreateBlendTreeOutput(tree.m_NodeCount, allocator);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree.m_NodeCount, allocator);
        EvaluateBlendTree(tree, input, *output, *workspace, set);
        std::vector<float> weights(clips.size(), 0.0f);
        // Records are packed from the front and the first kBlendNoClip ends them. Weights are
        // added up, so a clip used by several leaves reports its total, and at() throws on a clip
        // ID outside the fixture's clips.
        for (uint32_t i = 0; i < output->maxBlendCount && output->outputs[i].clipID != kBlendNoClip; ++i)
            weights.at(output->outputs[i].clipID) += output->outputs[i].blendValue;
        duration = output->duration;
        return weights;
    }
};

Blend2dDataConstant* Freeform(ChainedAllocator& allocator, uint32_t type, const std::vector<Vector2f>& positions)
{
    // The children are numbered from 1, as if the node were the root at index 0. The node never
    // joins a tree; it is made only because its creation also derives the pair vectors, magnitudes
    // and neighbour lists from the positions.
    std::vector<uint32_t> children(positions.size());
    for (size_t i = 0; i < children.size(); ++i)
        children[i] = (uint32_t)i + 1;
    BlendTreeNodeConstant* node =
        CreateBlendTreeNodeConstant(kX, kY, type, (uint32_t)positions.size(), children.data(), positions.data(), allocator);
    return node->m_Blend2dData.Get();
}

std::vector<float> FreeformWeights(const Blend2dDataConstant& data, uint32_t type, float x, float y)
{
    const size_t n = data.m_ChildCount;
    std::vector<float> weights(n, -1.0f);
    // Scratch for the weight function, one entry per child.
    std::vector<int> neighbors(n);
    std::vector<Vector2f> vectors(n);
    if (type == kBlendFreeformDirectional2d)
        GetWeightsFreeformDirectional(data, weights.data(), neighbors.data(), vectors.data(), x, y, false);
    else
        GetWeightsFreeformCartesian(data, weights.data(), neighbors.data(), vectors.data(), x, y, false);
    return weights;
}
} // namespace BlendTreeTest

TEST(BlendTree, TreesHandTheirWeightsDownToTheLeaves)
{
    // The five lengths all differ, so most mistakes about which leaf got which weight also show in
    // the duration.
    TreeFixture f({2.0f, 4.0f, 1.0f, 3.0f, 5.0f});
    const uint32_t pair[] = {1, 2};
    const float thresholds[] = {0.0f, 1.0f};
    // The child indices 1 and 2 are positions in this list, counting the root as 0, so the order
    // of the list is part of the tree.
    BlendTreeConstant* oneD = f.Tree({CreateBlendTreeNodeConstant(kX, 2, pair, thresholds, f.allocator), f.Leaf(0), f.Leaf(1)});

    const uint32_t star[] = {1, 2, 3, 4, 5};
    const Vector2f positions[] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    BlendTreeConstant* directional = f.Tree({CreateBlendTreeNodeConstant(kX, kY, kBlendSimpleDirectional2d, 5, star, positions, f.allocator),
                                             f.Leaf(0), f.Leaf(1), f.Leaf(2), f.Leaf(3), f.Leaf(4)});
    const uint32_t directIDs[] = {kA, kB};
    BlendTreeConstant* direct = f.Tree({CreateBlendTreeNodeConstant(2, pair, directIDs, true, f.allocator), f.Leaf(0), f.Leaf(1)});
    BlendTreeConstant* directPlain = f.Tree({CreateBlendTreeNodeConstant(2, pair, directIDs, false, f.allocator), f.Leaf(0), f.Leaf(1)});

    struct Case
    {
        const char* name;
        BlendTreeConstant* tree;
        float x, y, a, b;
        std::vector<float> weights;
        float duration;
    };
    // The duration is the average of the leaf durations by weight, not their plain sum. Direct
    // weights of 0.25 and 0.25 over lengths 2 and 4 add up to 1.5, and dividing by their total of
    // 0.5 gives 3. With normalising on, 0.5 and 0.75 are first divided by 1.25 and become 0.4 and
    // 0.6. A tree in which no leaf has weight reports a duration of 1.
    const Case cases[] = {
        {"1D at 0.25", oneD, 0.25f, 0, 0, 0, {0.75f, 0.25f, 0, 0, 0}, 0.75f * 2 + 0.25f * 4},
        {"simple directional between two", directional, 0.5f, 0.5f, 0, 0, {0, 0.5f, 0.5f, 0, 0}, 0.5f * 4 + 0.5f * 1},
        {"simple directional near the centre", directional, 0.25f, 0.25f, 0, 0, {0.5f, 0.25f, 0.25f, 0, 0}, 0.5f * 2 + 0.25f * 5},
        {"direct normalised", direct, 0, 0, 0.5f, 0.75f, {0.4f, 0.6f, 0, 0, 0}, 0.4f * 2 + 0.6f * 4},
        // Sum 0.5 after the negative parameter: the duration is divided by it.
        {"direct with a negative parameter", direct, 0, 0, -1.0f, 1.5f, {0, 1.5f, 0, 0, 0}, 1.5f * 4},
        {"direct summing to a half", directPlain, 0, 0, 0.25f, 0.25f, {0.25f, 0.25f, 0, 0, 0}, (0.25f * 2 + 0.25f * 4) / 0.5f},
        {"no weighted leaf", directPlain, 0, 0, 0, 0, {0, 0, 0, 0, 0}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The trees are checked as valid first, so a wrong weight points at the evaluation and not
        // at a badly built tree.
        EXPECT_TRUE(IsValidBlendTreeConstant(*c.tree));
        f.Set(c.x, c.y, c.a, c.b);
        float duration = 0.0f;
        ExpectWeights(c.weights, f.Evaluate(*c.tree, duration));
        EXPECT_NEAR(c.duration, duration, 1e-5f);
    }

    // Leaf records: speed from the duration factor, flags and the leaf's place among all leaves.
    BlendTreeNodeConstant* slow = CreateBlendTreeNodeConstant(1, 2.0f, true, 0.25f, f.allocator);
    BlendTreeConstant* records = f.Tree({CreateBlendTreeNodeConstant(kX, 2, pair, thresholds, f.allocator), f.Leaf(0, 0.0f), slow});
    // At x = 1 the whole weight goes to the second child. The first leaf has weight 0 and gets no
    // record, so the slow leaf comes first in the output.
    f.Set(1.0f, 0);
    BlendTreeOutput* output = CreateBlendTreeOutput(2, f.allocator);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(3, f.allocator);
    EvaluateBlendTree(*records, f.input, *output, *workspace, f.set);
    EXPECT_EQ(output->outputs[0].clipID, 1u);
    // Still 1 although this is record 0: the index counts all leaves of the tree, including those
    // left out for lack of weight.
    EXPECT_EQ(output->outputs[0].leafIndex, 1u);
    // The inverse of the duration factor 2. The same factor stretches the clip's length of 4 to
    // the duration of 8 checked below.
    EXPECT_EQ(output->outputs[0].timeScale, 0.5f);
    EXPECT_TRUE(output->outputs[0].mirror);
    EXPECT_EQ(output->outputs[0].cycleOffset, 0.25f);
    EXPECT_EQ(output->outputs[1].clipID, kBlendNoClip);
    EXPECT_NEAR(output->duration, 4.0f * 2.0f, 1e-6f);
    // A tree larger than the workspace lists nothing.
    BlendTreeWorkspace* small = CreateBlendTreeWorkspace(2, f.allocator);
    // The output is reused on purpose: its first record still holds clip 1, so the check below
    // proves that the refused evaluation cleared it.
    EvaluateBlendTree(*records, f.input, *output, *small, f.set);
    EXPECT_EQ(output->outputs[0].clipID, kBlendNoClip);
}

TEST(BlendTree, AMissingParameterReadsZeroInsteadOfTheLastNodesWeights)
{
    TreeFixture f({1.0f, 1.0f, 1.0f, 1.0f});
    // Root 1D on x over two 1D nodes; the second reads a parameter the layout lacks. Weights left
    // in the shared scratch by the first (0, 1) must not reach the second's children.
    const uint32_t rootChildren[] = {1, 2}, firstChildren[] = {3, 4}, secondChildren[] = {5, 6};
    const float thresholds[] = {0.0f, 1.0f};
    BlendTreeConstant* tree = f.Tree({CreateBlendTreeNodeConstant(kX, 2, rootChildren, thresholds, f.allocator),
                                      CreateBlendTreeNodeConstant(kY, 2, firstChildren, thresholds, f.allocator),
                                      CreateBlendTreeNodeConstant(kMissing, 2, secondChildren, thresholds, f.allocator),
                                      f.Leaf(0), f.Leaf(1), f.Leaf(2), f.Leaf(3)});
    ASSERT_TRUE(IsValidBlendTreeConstant(*tree));
    // At x = 0.5 each inner node gets half. With y = 1 the first passes its half to clip 1. The
    // missing parameter reads as 0, so the second passes its half to clip 2; leftover weights
    // would have sent it to clip 3.
    f.Set(0.5f, 1.0f);
    float duration = 0.0f;
    ExpectWeights({0.0f, 0.5f, 0.5f, 0.0f}, f.Evaluate(*tree, duration));
}

TEST(BlendTree, ALoneLeafTakesTheWholeWeight)
{
    // Clip 0 of length 2, clip 1 of length 4; clip 7 is past the set and has no length.
    TreeFixture f({2.0f, 4.0f});
    const float nan = std::nanf("");
    const uint32_t none[] = {0};
    const float noThreshold[] = {0.0f};
    // One row describes the only node, the room given to the evaluation, and the single record
    // expected. The fields after listed, apart from duration, matter only when listed is true.
    struct Case
    {
        const char* name;
        BlendTreeNodeConstant* node; // the tree's only node
        uint32_t maxBlendCount;      // the records the output holds
        uint32_t workspaceNodes;
        bool withSet;
        bool listed;                 // one record, as below
        float timeScale;
        bool mirror;
        float cycleOffset;
        float duration;
    };
    // The time scale is the inverse of the duration factor and keeps its sign, while the duration
    // uses its size: a factor of -0.5 on length 4 gives speed -2 and duration 2. A factor of 0
    // gives speed 1 and duration 0 instead of a division by zero. A clip without a length is still
    // listed, with duration 0, whereas a tree that lists nothing reports 1.
    const Case cases[] = {
        {"a plain clip", f.Leaf(1), 1, 1, true, true, 1.0f, false, 0.0f, 4.0f},
        {"a slowed, mirrored, offset clip", CreateBlendTreeNodeConstant(0, 2.0f, true, 0.25f, f.allocator), 1, 1, true, true, 0.5f, true, 0.25f, 4.0f},
        {"a reversed clip", CreateBlendTreeNodeConstant(1, -0.5f, false, 0.75f, f.allocator), 1, 1, true, true, -2.0f, false, 0.75f, 2.0f},
        {"a clip of no duration factor", f.Leaf(0, 0.0f), 1, 1, true, true, 1.0f, false, 0.0f, 0.0f},
        {"a duration factor that is no number", f.Leaf(0, nan), 1, 1, true, true, nan, false, 0.0f, nan},
        {"a clip past the set", f.Leaf(7), 1, 1, true, true, 1.0f, false, 0.0f, 0.0f},
        {"no set", f.Leaf(1), 1, 1, false, true, 1.0f, false, 0.0f, 0.0f},
        {"room for three records", f.Leaf(1, 2.0f), 3, 4, true, true, 0.5f, false, 0.0f, 8.0f},
        {"room for no record", f.Leaf(1), 0, 1, true, false, 0, false, 0, 1.0f},
        {"a workspace too small", f.Leaf(1), 1, 0, true, false, 0, false, 0, 1.0f},
        {"a node of no clip and no children", CreateBlendTreeNodeConstant(kX, 0, none, noThreshold, f.allocator), 1, 1, true, false, 0, false, 0, 1.0f},
    };
    // Compares bit patterns, because NaN equals nothing, not even itself, and because == would let
    // -0 pass for 0.
    const auto sameBits = [](float a, float b) { return memcmp(&a, &b, sizeof(a)) == 0; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, nullptr);
        BlendTreeConstant* tree = f.Tree({c.node});
        // Records and weights left from another tree: each is written or cleared.
        std::vector<BlendTreeLeafOutput> records(c.maxBlendCount + 1);
        for (BlendTreeLeafOutput& record : records)
            record = BlendTreeLeafOutput{-3.0f, 5u, -3.0f, true, -3.0f, 9u};
        // Built by hand rather than by CreateBlendTreeOutput, so the count can be set to 0 and the
        // records can start out dirty.
        BlendTreeOutput output;
        output.outputs = records.data();
        output.maxBlendCount = c.maxBlendCount;
        output.duration = -3.0f;
        // Room for at least one node is allocated even when the case asks for none. The count is
        // lowered afterwards, so nodeWeights[0] exists and can be checked for being left alone.
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(c.workspaceNodes > 0 ? c.workspaceNodes : 1, f.allocator);
        workspace->nodeCount = c.workspaceNodes;
        workspace->nodeWeights[0] = -3.0f;
        EvaluateBlendTree(*tree, f.input, output, *workspace, c.withSet ? f.set : nullptr);

        EXPECT_TRUE(sameBits(c.duration, output.duration)) << output.duration;
        const uint32_t listed = c.listed ? 1u : 0u;
        if (c.listed)
        {
            const BlendTreeLeafOutput& record = records[0];
            EXPECT_TRUE(sameBits(1.0f, record.blendValue)) << record.blendValue;
            EXPECT_EQ(c.node->m_ClipID, record.clipID);
            EXPECT_TRUE(sameBits(c.timeScale, record.timeScale)) << record.timeScale;
            EXPECT_EQ(c.mirror, record.mirror);
            EXPECT_TRUE(sameBits(c.cycleOffset, record.cycleOffset)) << record.cycleOffset;
            EXPECT_EQ(0u, record.leafIndex);
        }
        // Each record after the last one listed must carry the end mark, not just the first,
        // because all of them started with clip 5.
        for (uint32_t k = listed; k < c.maxBlendCount; ++k)
            EXPECT_EQ(kBlendNoClip, records[k].clipID) << "record " << k;
        // The record past the output's count is not the tree's to touch.
        EXPECT_EQ(5u, records[c.maxBlendCount].clipID);
        // The root's weight becomes 1 whenever the workspace is large enough, even if no record
        // can be listed. A workspace that is too small is not written to at all.
        EXPECT_EQ(c.workspaceNodes > 0 ? 1.0f : -3.0f, workspace->nodeWeights[0]);
    }
}

TEST(BlendTree, FreeformWeightsPeakAtTheirChildrenAndSumToOne)
{
    ChainedAllocator allocator(1 << 16);
    // Includes a centre child and pairs in the same direction at distances 1 and 2, so some
    // children are hidden behind others and can drop out of neighbour lists.
    const std::vector<Vector2f> ring = {{0, 0}, {1, 0}, {0.7f, 0.7f}, {0, 1}, {-1, 0}, {0, -1}, {2, 0}, {0, 2}};
    for (uint32_t type : {kBlendFreeformDirectional2d, kBlendFreeformCartesian2d})
    {
        SCOPED_TRACE(type);
        Blend2dDataConstant* data = Freeform(allocator, type, ring);
        // Sampled exactly at a child's position, that child has weight 1 and the others 0.
        for (size_t i = 0; i < ring.size(); ++i)
        {
            std::vector<float> expected(ring.size(), 0.0f);
            expected[i] = 1.0f;
            ExpectWeights(expected, FreeformWeights(*data, type, ring[i].x, ring[i].y));
        }
        // The neighbour lists only skip children that cannot limit: over a grid, the weights equal
        // those against every other child.
        std::vector<std::vector<uint32_t> > others(ring.size());
        // For each child the indices of the seven others: the longest list possible, used as the
        // reference.
        for (uint32_t i = 0; i < ring.size(); ++i)
            for (uint32_t j = 0; j < ring.size(); ++j)
                if (j != i)
                    others[i].push_back(j);
        ChainedAllocator& listAllocator = allocator; // one block: the offsets must reach
        MotionNeighborList* lists = trelim::memory::ConstructArray<MotionNeighborList>(listAllocator, ring.size(), MotionNeighborList());
        for (uint32_t i = 0; i < ring.size(); ++i)
        {
            uint32_t* copy = trelim::memory::ConstructArray<uint32_t>(listAllocator, others[i].size(), 0u);
            std::copy(others[i].begin(), others[i].end(), copy);
            lists[i].m_NeighborArray = copy;
            lists[i].m_NeighborCount = (uint32_t)others[i].size();
        }
        // Takes over the positions and derived arrays of the data under test; only the neighbour
        // lists are replaced, so any difference in weights comes from them.
        Blend2dDataConstant* full = trelim::memory::Construct<Blend2dDataConstant>(listAllocator);
        *full = *data;
        full->m_ChildNeighborListArray = lists;
        bool someListIsShorter = false;
        // Guards the comparison below: if every list already named all seven others, both sides
        // would be the same and the test would prove nothing.
        for (uint32_t i = 0; i < ring.size(); ++i)
            someListIsShorter |= data->m_ChildNeighborListArray[i].m_NeighborCount < ring.size() - 1;
        EXPECT_TRUE(someListIsShorter);
        // The samples run from -1.5 to about 2.2 on both axes, while the children lie between -1
        // and 2, so points outside the ring are covered too.
        for (float x = -1.5f; x <= 2.5f; x += 0.37f)
            for (float y = -1.5f; y <= 2.5f; y += 0.41f)
            {
                const std::vector<float> listed = FreeformWeights(*data, type, x, y);
                const std::vector<float> against = FreeformWeights(*full, type, x, y);
                float sum = 0.0f;
                for (size_t i = 0; i < ring.size(); ++i)
                {
                    EXPECT_NEAR(against[i], listed[i], 1e-5f) << "(" << x << ", " << y << ") child " << i;
                    EXPECT_GE(listed[i], 0.0f);
                    sum += listed[i];
                }
                EXPECT_NEAR(1.0f, sum, 1e-5f);
            }
    }
}

TEST(BlendTree, FreeformEdgeCases)
{
    ChainedAllocator allocator(1 << 16);
    // Directional at the origin: every child vector is (0, -|P|).
    Blend2dDataConstant* data = Freeform(allocator, kBlendFreeformDirectional2d, {{3, 4}, {0, 2}, {-1, 0}});
    std::vector<float> weights(3);
    std::vector<int> neighbors(3);
    std::vector<Vector2f> vectors(3);
    // Called directly instead of through FreeformWeights, because the vectors left in the scratch
    // array are what is checked here.
    GetWeightsFreeformDirectional(*data, weights.data(), neighbors.data(), vectors.data(), 0, 0, false);
    EXPECT_EQ(vectors[0], Vector2f(0, -5));
    EXPECT_EQ(vectors[1], Vector2f(0, -2));
    EXPECT_EQ(vectors[2], Vector2f(0, -1));
    EXPECT_EQ(data->m_ChildMagnitudeArray[0], 5.0f);
    // Pair data is indexed as i + j * count. For children 0 and 1 the average length is (5 + 2) /
    // 2, and its inverse 2/7. The y of the pair vector is the difference in length times that
    // inverse, (2 - 5) * 2/7. Its x is the signed angle from i to j, so swapping the two children
    // flips the sign.
    EXPECT_NEAR(data->m_ChildPairAvgMagInvArray[0 + 1 * 3], 2.0f / 7.0f, 1e-7f);
    EXPECT_NEAR(data->m_ChildPairVectorArray[0 + 1 * 3].y, (2.0f - 5.0f) * 2.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(data->m_ChildPairVectorArray[1 + 2 * 3].x, 0.5f * 3.14159265f, 1e-6f); // (0, 2) to (-1, 0): counter-clockwise
    EXPECT_NEAR(data->m_ChildPairVectorArray[2 + 1 * 3].x, -0.5f * 3.14159265f, 1e-6f);

    // Cartesian weights that all vanish share the node evenly: two children at one place.
    Blend2dDataConstant* twins = Freeform(allocator, kBlendFreeformCartesian2d, {{1, 1}, {1, 1}});
    ExpectWeights({0.5f, 0.5f}, FreeformWeights(*twins, kBlendFreeformCartesian2d, 3, -2));
    // Only the position along the line between the two children counts: 0.25 of the way gives 0.75
    // and 0.25, and moving 5 off to the side changes nothing.
    Blend2dDataConstant* line = Freeform(allocator, kBlendFreeformCartesian2d, {{0, 0}, {1, 0}});
    for (const Vector2f& at : {Vector2f(0.25f, 0), Vector2f(0.25f, 5)})
        ExpectWeights({0.75f, 0.25f}, FreeformWeights(*line, kBlendFreeformCartesian2d, at.x, at.y));
    // With no other child to limit it, a lone child keeps the full weight however far away the
    // point is.
    Blend2dDataConstant* lone = Freeform(allocator, kBlendFreeformCartesian2d, {{1, 1}});
    ExpectWeights({1.0f}, FreeformWeights(*lone, kBlendFreeformCartesian2d, -4, 9));
}

TEST(BlendTree, MaxBlendCountAndParameters)
{
    TreeFixture f;
    const uint32_t two[] = {1, 2}, three[] = {1, 2, 3};
    const float thresholds[] = {0.0f, 1.0f};
    const Vector2f positions[] = {{1, 0}, {0, 1}, {-1, 0}};
    // A 1D node blends at most two neighbours, while a 2D node may weight all its children at
    // once, hence 2 and 3.
    EXPECT_EQ(2u, GetMaxBlendCount(*f.Tree({CreateBlendTreeNodeConstant(kX, 2, two, thresholds, f.allocator), f.Leaf(0), f.Leaf(1)})));
    EXPECT_EQ(3u, GetMaxBlendCount(*f.Tree({CreateBlendTreeNodeConstant(kX, kY, kBlendFreeformCartesian2d, 3, three, positions, f.allocator),
                                            f.Leaf(0), f.Leaf(1), f.Leaf(2)})));
    // Created from a node count alone, with no nodes supplied, such a tree still reports one; a
    // tree of zero nodes reports none.
    EXPECT_EQ(1u, GetMaxBlendCount(*CreateBlendTreeConstant(4, f.allocator)));
    EXPECT_EQ(0u, GetMaxBlendCount(*f.Tree({})));
    // A 1D node over a 2D node of three leaves and a leaf: the neighbouring pair, 3 + 1.
    const uint32_t rootChildren[] = {1, 2}, planeChildren[] = {3, 4, 5};
    const uint32_t directChildren[] = {1}, directIDs[] = {kA};
    BlendTreeConstant* nested = f.Tree({CreateBlendTreeNodeConstant(kX, 2, rootChildren, thresholds, f.allocator),
                                        CreateBlendTreeNodeConstant(kY, kX, kBlendSimpleDirectional2d, 3, planeChildren, positions, f.allocator),
                                        f.Leaf(0), f.Leaf(1), f.Leaf(2), f.Leaf(3)});
    EXPECT_EQ(4u, GetMaxBlendCount(*nested));
    dynamic_array<int32_t> ids;
    // IDs come in the order in which the nodes first use them, without repeats: kX drives both the
    // root and the 2D node but is listed once.
    GetAllBlendValue(*nested, ids);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ((int32_t)kX, ids[0]);
    EXPECT_EQ((int32_t)kY, ids[1]);
    // The same array is passed again without being cleared. The call adds to it, so kA lands at
    // index 2 behind the two IDs already there.
    GetAllBlendValue(*f.Tree({CreateBlendTreeNodeConstant(1, directChildren, directIDs, false, f.allocator), f.Leaf(0)}), ids);
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ((int32_t)kA, ids[2]);
}

namespace BlendTreeTest
{
// Root 1D over a freeform directional node of three leaves and a leaf; then the three leaves.
BlendTreeConstant* MakeStoredTree(ChainedAllocator& allocator)
{
    // The nodes are numbered 0 root, 1 plane, 2 the root's own leaf, 3 to 5 the plane's leaves.
    // The damage cases further down write to these indices and rely on the plane having three
    // children, so a change to this shape has to be carried over to them.
    const uint32_t rootChildren[] = {1, 2}, planeChildren[] = {3, 4, 5};
    const float thresholds[] = {-1.0f, 2.0f};
    const Vector2f positions[] = {{1, 0}, {0, 1}, {-1, -1}};
    BlendTreeNodeConstant* nodes[] = {
        CreateBlendTreeNodeConstant(kX, 2, rootChildren, thresholds, allocator),
        CreateBlendTreeNodeConstant(kX, kY, kBlendFreeformDirectional2d, 3, planeChildren, positions, allocator),
        CreateBlendTreeNodeConstant(0, 1.5f, true, 0.25f, allocator),
        CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator),
        CreateBlendTreeNodeConstant(2, 1.0f, false, 0.0f, allocator),
        CreateBlendTreeNodeConstant(3, 1.0f, false, 0.0f, allocator)};
    return CreateBlendTreeConstant(nodes, 6, allocator);
}

// A node as version 1 stored it: the thresholds directly under the node, no 1D data.
struct NodeVersion1
{
    // Borrowed: the node and its 1D data must outlive this wrapper, and the 1D data must be
    // present because Transfer reads through it.
    BlendTreeNodeConstant* source = nullptr;
    // Gives the current node's type name, so the stored data is read as an older version of that
    // type and not as an unrelated one.
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        BlendTreeNodeConstant& n = *source;
        // Marks the data as version 1, which is how the reader can tell that the thresholds lie
        // directly under the node.
        transfer.SetVersion(1);
        transfer.Transfer(n.m_BlendType, "m_BlendType");
        transfer.Transfer(n.m_BlendEventID, "m_BlendEventID");
        TransferOffsetPtr(n.m_ChildIndices, "m_ChildIndices", n.m_ChildCount, transfer);
        // Written under the old field name at the top level, while the array and its count are
        // fetched from where the current node keeps them.
        TransferOffsetPtr(n.m_Blend1dData->m_ChildThresholdArray, "m_ChildThresholdArray", n.m_Blend1dData->m_ChildCount, transfer);
        transfer.Transfer(n.m_ClipID, "m_ClipID");
        transfer.Align();
    }
};
} // namespace BlendTreeTest

TEST(BlendTree, StoredTreesRoundTripAndOldNodesMoveTheirThresholds)
{
    using namespace AnimationTest;
    ChainedAllocator source(1 << 16);
    BlendTreeConstant* tree = MakeStoredTree(source);
    ASSERT_TRUE(IsValidBlendTreeConstant(*tree));
    // The checks cover each kind of content: nested nodes, IDs, the derived 2D arrays and the leaf
    // flags. An ASSERT in here leaves only the lambda, so the old node test below still runs.
    ExpectStoredRoundTrip(*tree, [&](const BlendTreeConstant& read) {
        ASSERT_EQ(read.m_NodeCount, 6u);
        EXPECT_TRUE(IsValidBlendTreeConstant(read));
        const BlendTreeNodeConstant& root = *read.m_NodeArray[0];
        EXPECT_EQ(root.m_BlendEventID, kX);
        EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[1], 2.0f);
        const Blend2dDataConstant& plane = *read.m_NodeArray[1]->m_Blend2dData;
        const Blend2dDataConstant& original = *tree->m_NodeArray[1]->m_Blend2dData;
        EXPECT_EQ(read.m_NodeArray[1]->m_BlendEventYID, kY);
        // One entry for each ordered pair of the three children, 3 * 3. This must hold before the
        // pair arrays are indexed below.
        ASSERT_EQ(plane.m_ChildPairVectorCount, 9u);
        EXPECT_EQ(plane.m_ChildPairVectorArray[5], original.m_ChildPairVectorArray[5]);
        EXPECT_EQ(plane.m_ChildPairAvgMagInvArray[7], original.m_ChildPairAvgMagInvArray[7]);
        EXPECT_EQ(plane.m_ChildMagnitudeArray[2], original.m_ChildMagnitudeArray[2]);
        for (uint32_t i = 0; i < 3; ++i)
        {
            // Equal counts are required before the entries are compared, or the loop could read
            // past the original's list.
            ASSERT_EQ(plane.m_ChildNeighborListArray[i].m_NeighborCount, original.m_ChildNeighborListArray[i].m_NeighborCount);
            for (uint32_t k = 0; k < plane.m_ChildNeighborListArray[i].m_NeighborCount; ++k)
                EXPECT_EQ(plane.m_ChildNeighborListArray[i].m_NeighborArray[k], original.m_ChildNeighborListArray[i].m_NeighborArray[k]);
        }
        const BlendTreeNodeConstant& leaf = *read.m_NodeArray[2];
        EXPECT_EQ(leaf.m_ClipID, 0u);
        EXPECT_EQ(leaf.m_Duration, 1.5f);
        EXPECT_EQ(leaf.m_CycleOffset, 0.25f);
        EXPECT_TRUE(leaf.m_Mirror);
    });

    // Writes the root as a version 1 node and reads it back as a current one. The type tree and
    // the bytes both come from the wrapper, so the reader sees the old layout described
    // consistently.
    NodeVersion1 old;
    old.source = tree->m_NodeArray[0].Get();
    TypeTree types;
    StoredTree(old, types);
    dynamic_array<uint8_t> bytes = WriteStored(old, false);
    ChainedAllocator owner(4096);
    BlendTreeNodeConstant* read = nullptr;
    ReadSafe(types, bytes, false, read, owner);
    // The old data has no 1D record, so reading has to create one, with the count of 2 and both
    // thresholds moved into it. Tested first, since the lines below go through the pointer.
    ASSERT_FALSE(read->m_Blend1dData.IsNull());
    ASSERT_EQ(read->m_Blend1dData->m_ChildCount, 2u);
    EXPECT_EQ(read->m_Blend1dData->m_ChildThresholdArray[0], -1.0f);
    EXPECT_EQ(read->m_Blend1dData->m_ChildThresholdArray[1], 2.0f);
    EXPECT_EQ(read->m_ChildIndices[1], 2u);
}

TEST(BlendTree, DamagedTreesAreRefused)
{
    using Damage = void (*)(BlendTreeConstant&);
    // Each case breaks one rule of a valid tree: a child's index is below the node count and above
    // its parent's, each node but the root has exactly one parent, thresholds are numbers that do
    // not fall, and the 2D arrays match the number of children. Setting child 0 of node 1 to 1,
    // for instance, makes the node its own child, and setting it to 2 takes a leaf the root
    // already owns.
    const struct
    {
        const char* name;
        Damage damage;
    } cases[] = {
        {"child index beyond the nodes", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ChildIndices[1] = 6; }},
        {"child before its parent", [](BlendTreeConstant& t) { t.m_NodeArray[1]->m_ChildIndices[0] = 1; }},
        {"child of two parents", [](BlendTreeConstant& t) { t.m_NodeArray[1]->m_ChildIndices[0] = 2; }},
        {"a leaf with children", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_ClipID = 3; }},
        {"a null node", [](BlendTreeConstant& t) { t.m_NodeArray[4] = nullptr; }},
        {"thresholds fewer than the children", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData->m_ChildCount = 1; }},
        {"NaN threshold", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[0] = NAN; }},
        {"falling thresholds", [](BlendTreeConstant& t) { t.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[0] = 3.0f; }},
        {"positions fewer than the children", [](BlendTreeConstant& t) { t.m_NodeArray[1]->m_Blend2dData->m_ChildCount = 2; }},
        {"pair data short", [](BlendTreeConstant& t) { t.m_NodeArray[1]->m_Blend2dData->m_ChildPairVectorCount = 8; }},
        {"no magnitudes", [](BlendTreeConstant& t) { t.m_NodeArray[1]->m_Blend2dData->m_ChildMagnitudeCount = 0; }},
        {"neighbour outside the children",
         [](BlendTreeConstant& t) {
             MotionNeighborList& list = t.m_NodeArray[1]->m_Blend2dData->m_ChildNeighborListArray[0];
             // The plane has children 0 to 2, so 3 is the first index outside them. The last entry
             // is replaced and the count stays as it was, so only the value is wrong.
             list.m_NeighborArray[list.m_NeighborCount - 1] = 3;
         }},
        {"more nodes than the array", [](BlendTreeConstant& t) { t.m_NodeCount = 7; }},
        {"an orphan node", [](BlendTreeConstant& t) {
             // Both counts drop together, so they still agree with each other, but node 5 is left
             // without a parent.
             t.m_NodeArray[1]->m_ChildCount = 2;
             t.m_NodeArray[1]->m_Blend2dData->m_ChildCount = 2;
         }},
    };
    for (const auto& c : cases)
    {
        // A fresh tree for each case, because the damage is done in place and would otherwise pile
        // up.
        ChainedAllocator allocator(1 << 16);
        BlendTreeConstant* tree = MakeStoredTree(allocator);
        // Picks out the case that raises the node count, by its position in the table. Adding or
        // removing a case before it means this index has to change as well.
        if (c.damage == cases[12].damage)
        {
            // The count grows over a real eighth pointer, so the refusal is the tree's, not a read past it.
            OffsetPtr<BlendTreeNodeConstant>* wider = trelim::memory::ConstructArray<OffsetPtr<BlendTreeNodeConstant> >(
                allocator, 7, OffsetPtr<BlendTreeNodeConstant>());
            // Copied through Get(), so each new slot works out its own offset to the node; the new
            // array lies at a different address from the old one.
            for (int i = 0; i < 6; ++i)
                wider[i] = tree->m_NodeArray[i].Get();
            // A proper leaf fills the last slot. Once the count is 7, this node is readable but is
            // no node's child.
            wider[6] = CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, allocator);
            tree->m_NodeArray = wider;
        }
        c.damage(*tree);
        EXPECT_FALSE(IsValidBlendTreeConstant(*tree)) << c.name;
    }
    AnimationTest::ExpectDamagedFormsRefused<BlendTreeConstant>([](ChainedAllocator& a) { return MakeStoredTree(a); },
                                                                [](const BlendTreeConstant& t) { return IsValidBlendTreeConstant(t); });
}
