/*
 * Checks how blend shape deltas are stored sparsely, looked up by channel, and added to vertex
 * buffers. SetBlendShapeVertices appends moved vertices to a shared array and describes their
 * range in a BlendShape; a channel then names a run of those frames, each with the weight at which
 * it applies fully. ApplyBlendShapes takes one weight per channel through SkinMeshInfo and writes
 * the moved vertices to a separate output. The data is built by hand, so shapes and fullWeights
 * must stay parallel, and a channel's frame range must match the order in which frames were added.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Meshes/BlendShapes.h"

namespace
{
// Frames of one channel over a buffer of bare positions, or positions followed by a normal and a tangent.
struct BlendShapeFixture
{
    BlendShapeData data;

    // Call this in ascending order of fullWeight within a channel. The new entries go to the end
    // of data.vertices, after those of earlier frames, and null normals mean the frame carries
    // position deltas only.
    void AddFrame(const std::vector<Vector3f>& deltas, float fullWeight, const std::vector<Vector3f>* normals = nullptr)
    {
        BlendShape frame;
        SetBlendShapeVertices(deltas.data(), normals ? normals->data() : nullptr, nullptr, data.vertices, frame,
                              deltas.size());
        data.shapes.push_back(frame);
        data.fullWeights.push_back(fullWeight);
    }
    // frameIndex counts into data.shapes, not into the vertex array. The range is not checked
    // here, which lets tests build channels that point outside the frames.
    void AddChannel(const char* name, int frameIndex, int frameCount)
    {
        BlendShapeChannel channel;
        InitializeChannel(name, frameIndex, frameCount, channel);
        data.channels.push_back(channel);
    }
};

TEST(BlendShapeTest, FramesKeepOnlyTheVerticesTheyMove)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Vertex 2 moves only its normal, by a little more than the threshold; vertex 3 by less.
    const std::vector<Vector3f> normals = {{0, 0, 0}, {0, 0, 0}, {0, 2e-5f, 0}, {0, 5e-6f, 0}};
    dynamic_array<BlendShapeVertex> vertices;
    vertices.push_back(BlendShapeVertex()); // an earlier frame's entry
    BlendShape frame;
    SetBlendShapeVertices(positions.data(), normals.data(), nullptr, vertices, frame, positions.size());
    // One entry was already present, so the frame starts at 1. Vertices 1 and 2 are kept; 0 has no
    // delta and 3 has a normal delta of 5e-6, below the threshold.
    EXPECT_EQ(1u, frame.firstVertex);
    ASSERT_EQ(2u, frame.vertexCount);
    EXPECT_EQ(1u, vertices[1].index);
    EXPECT_EQ(2u, vertices[2].index);
    EXPECT_EQ(Vector3f(0, 0, 0), vertices[2].vertex);
    EXPECT_TRUE(frame.hasNormals);
    EXPECT_FALSE(frame.hasTangents);

    // Both flags are set wrong on purpose, so the checks pass only if UpdateFlags works them out
    // again from the stored deltas.
    frame.hasNormals = false;
    frame.hasTangents = true;
    frame.UpdateFlags(vertices);
    EXPECT_TRUE(frame.hasNormals);
    EXPECT_FALSE(frame.hasTangents);

    // Reading back: vertices outside the frame read zero; null outputs are skipped.
    std::vector<Vector3f> outPositions(4, Vector3f(9, 9, 9)), outNormals(4, Vector3f(9, 9, 9));
    // The outputs start at 9 so that a zero proves the call wrote it. Vertex 3 was dropped when
    // the frame was built, so its small normal delta cannot be read back.
    GetBlendShapeVertices(outPositions.data(), outNormals.data(), nullptr, vertices, frame, 4);
    EXPECT_EQ(Vector3f(1, 0, 0), outPositions[1]);
    EXPECT_EQ(Vector3f(0, 0, 0), outPositions[3]);
    EXPECT_EQ(Vector3f(0, 2e-5f, 0), outNormals[2]);
    EXPECT_EQ(Vector3f(0, 0, 0), outNormals[0]);
    GetBlendShapeVertices(outPositions.data(), nullptr, nullptr, vertices, frame, 4);
    EXPECT_EQ(Vector3f(1, 0, 0), outPositions[1]);

    // An entry past the caller's vertex count is not written.
    std::vector<Vector3f> roomy(8, Vector3f(9, 9, 9));
    // The buffer has 8 slots while the call is told 4, so a stray write to index 7 would land in
    // valid memory and show up. Vertex 1 now has no entry and reads zero.
    vertices[1].index = 7;
    GetBlendShapeVertices(roomy.data(), nullptr, nullptr, vertices, frame, 4);
    EXPECT_EQ(Vector3f(0, 0, 0), roomy[1]);
    EXPECT_EQ(Vector3f(9, 9, 9), roomy[7]);
}

TEST(BlendShapeTest, ChannelsAreFoundByExactNameOrCrc)
{
    BlendShapeFixture f;
    f.AddChannel("Smile", 0, 0);
    f.AddChannel("abc", 0, 0);
    f.AddChannel("", 0, 0);
    EXPECT_EQ(1, GetChannelIndex(f.data, "abc"));
    // Names match by case, and a miss gives -1.
    EXPECT_EQ(-1, GetChannelIndex(f.data, "smile"));
    EXPECT_EQ(1, GetChannelIndex(f.data, 0x352441C2u)); // CRC-32 of "abc"
    EXPECT_EQ(2, GetChannelIndex(f.data, 0u));
    EXPECT_EQ(-1, GetChannelIndex(f.data, 1u));
    EXPECT_STREQ("Smile", GetChannelName(f.data, 0));
    // An index below zero or equal to the channel count gives an empty string rather than null, so
    // callers can use the result directly.
    EXPECT_STREQ("", GetChannelName(f.data, -1));
    EXPECT_STREQ("", GetChannelName(f.data, 3));
    ClearBlendShapes(f.data);
    EXPECT_TRUE(f.data.channels.empty());
    EXPECT_EQ(-1, GetChannelIndex(f.data, "abc"));
}

TEST(BlendShapeTest, WeightsBlendTheFramesAroundThem)
{
    // Vertex 0 moves by x in the first frame and by y in the second; vertex 1 never moves.
    BlendShapeFixture two;
    two.AddFrame({{1, 0, 0}, {0, 0, 0}}, 50);
    two.AddFrame({{0, 1, 0}, {0, 0, 0}}, 100);
    two.AddChannel("two", 0, 2);
    BlendShapeFixture one;
    one.AddFrame({{1, 0, 0}, {0, 0, 0}}, 100);
    one.AddChannel("one", 0, 1);
    BlendShapeFixture same; // two frames at one full weight
    same.AddFrame({{1, 0, 0}, {0, 0, 0}}, 100);
    same.AddFrame({{0, 1, 0}, {0, 0, 0}}, 100);
    same.AddChannel("same", 0, 2);
    // At 75, between full weights 50 and 100, the share is (75 - 50) / (100 - 50) = 0.5 of each
    // frame. At 25, below the first, that frame is scaled by 25 / 50. Weights past the last full
    // weight hold the last frame instead of extrapolating. With two frames at 100 the gap is zero,
    // so the last frame must be chosen without dividing by it.
    struct Case
    {
        const BlendShapeFixture* shapes;
        float weight;
        Vector3f moved;
    } cases[] = {
        {&two, 75, {0.5f, 0.5f, 0}}, {&two, 25, {0.5f, 0, 0}}, {&two, 100, {0, 1, 0}}, {&two, 150, {0, 1, 0}},
        {&two, 0.00005f, {0, 0, 0}}, {&one, 250, {1, 0, 0}},  {&one, 50, {0.5f, 0, 0}}, {&same, 100, {0, 1, 0}},
    };
    const Vector3f source[2] = {{10, 0, 0}, {0, 10, 0}};
    for (const Case& c : cases)
    {
        SkinMeshInfo skin;
        skin.inVertices = source;
        skin.inStride = sizeof(Vector3f);
        skin.vertexCount = 2;
        // The skin info holds a pointer to the weight, which must stay alive until
        // ApplyBlendShapes returns.
        skin.blendshapeWeights = &c.weight;
        skin.blendshapeCount = 1;
        skin.blendshapes = &c.shapes->data;
        Vector3f out[2];
        ApplyBlendShapes(skin, (uint8_t*)out);
        EXPECT_NEAR(10 + c.moved.x, out[0].x, 1e-5f) << c.weight;
        EXPECT_NEAR(c.moved.y, out[0].y, 1e-5f) << c.weight;
        // No frame has an entry for vertex 1, so it must come through exactly equal to the source,
        // without a tolerance.
        EXPECT_EQ(source[1], out[1]) << c.weight;
    }
}

TEST(BlendShapeTest, NormalsAndTangentsMoveOnlyWhenSkinnedAndPresent)
{
    struct Vertex
    {
        Vector3f position, normal;
        Vector4f tangent;
    };
    BlendShapeData data;
    const Vector3f p = {1, 0, 0}, n = {0, 1, 0}, t = {0, 0, 1};
    BlendShape frame;
    SetBlendShapeVertices(&p, &n, &t, data.vertices, frame, 1);
    data.shapes.push_back(frame);
    data.fullWeights.push_back(100);
    BlendShapeChannel channel;
    InitializeChannel("c", 0, 1, channel);
    data.channels.push_back(channel);
    // Weight 50 of 100 adds half of each delta: normal y becomes 1 + 0.5 = 1.5, which also shows
    // the result is not normalized here. The last two rows show that tangents stay still whenever
    // normals do, even with skinTangents on.
    struct Case
    {
        bool skinNormals, skinTangents, frameNormals;
        Vector3f normal;
        float tangentZ;
    } cases[] = {
        {true, true, true, {0, 1.5f, 0}, 0.5f},
        {true, false, true, {0, 1.5f, 0}, 0},
        {false, true, true, {0, 1, 0}, 0},
        {true, true, false, {0, 1, 0}, 0},
    };
    for (const Case& c : cases)
    {
        // Only the flag changes; the stored normal deltas remain, so the flag alone decides
        // whether they are used. It is set on every pass because the data is shared by the cases.
        data.shapes[0].hasNormals = c.frameNormals;
        const Vertex source = {{0, 0, 0}, {0, 1, 0}, {0, 0, 0, -1}};
        SkinMeshInfo skin;
        skin.inVertices = &source;
        skin.inStride = sizeof(Vertex);
        skin.vertexCount = 1;
        skin.normalOffset = offsetof(Vertex, normal);
        skin.tangentOffset = offsetof(Vertex, tangent);
        skin.skinNormals = c.skinNormals;
        skin.skinTangents = c.skinTangents;
        const float weight = 50;
        skin.blendshapeWeights = &weight;
        skin.blendshapeCount = 1;
        skin.blendshapes = &data;
        Vertex out;
        ApplyBlendShapes(skin, (uint8_t*)&out);
        EXPECT_EQ(Vector3f(0.5f, 0, 0), out.position);
        EXPECT_EQ(c.normal, out.normal) << c.skinNormals << c.skinTangents << c.frameNormals;
        EXPECT_EQ(c.tangentZ, out.tangent.z) << c.skinNormals << c.skinTangents << c.frameNormals;
        // The tangent's w is carried over from the source in every case, since the deltas have
        // only three components.
        EXPECT_EQ(-1.0f, out.tangent.w);
    }
}

TEST(BlendShapeTest, ChannelsOutsideTheirFramesAreSkipped)
{
    BlendShapeFixture f;
    f.AddFrame({{1, 0, 0}}, 100);
    // Three frames are claimed but one exists. The whole channel is dropped, since using just the
    // valid first frame at weight 100 would move x to 1.
    f.AddChannel("past", 0, 3);
    f.AddChannel("negative", -1, 1);
    const Vector3f source = {0, 0, 0};
    const float weights[2] = {100, 100};
    SkinMeshInfo skin;
    skin.inVertices = &source;
    skin.inStride = sizeof(Vector3f);
    skin.vertexCount = 1;
    skin.blendshapeWeights = weights;
    skin.blendshapeCount = 2;
    skin.blendshapes = &f.data;
    Vector3f out;
    ApplyBlendShapes(skin, (uint8_t*)&out);
    EXPECT_EQ(source, out);
}
} // namespace
