/*
 * Checks a property sheet that takes values either at once through its setters or through a queue
 * that a flush merges in. Properties are kept in one index range per type, and merging must widen
 * the right range and shift the later ones without losing a name or value. The tests set up
 * existing entries, queue more, then flush or discard, and compare the range bounds and the layout
 * in index order. Queued entries stay out of normal lookups until the flush.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Shaders/Materials/DynamicPropertySheet.h"
#include "ShaderTestSupport.h"
#include "Support/LogCapture.h"

namespace dynamic_sheet_test
{
typedef ShaderPropertySheet Sheet;

ZazovoDor::FastPropertyName N(const char* name)
{
    return ZazovoDor::FastPropertyName(name);
}

// Gives the first index of each type's range and then the total count. {0, 2, 2, 2, 3, 3} means
// two floats at 0 and 1, no vectors or matrices, one texture at 2 and no buffers; equal neighbours
// mark an empty range.
std::vector<int> Bounds(const Sheet& s)
{
    std::vector<int> b;
    for (int t = 0; t < Sheet::kShaderPropTypeCount; ++t)
        b.push_back(s.GetTypeBegin((Sheet::PropertyType)t));
    b.push_back(s.GetPropertyCount());
    return b;
}

// Name text and stored value (first component) of each property in index order; textures give 0.
std::vector<std::pair<std::string, float>> Layout(const Sheet& s)
{
    std::vector<std::pair<std::string, float>> out;
    for (int i = 0; i < s.GetPropertyCount(); ++i)
    {
        float v = 0;
        // Floats, vectors and matrices come before textures and buffers, so this bound keeps out
        // the types that have no float to read. For a vector or matrix the float at its offset is
        // the first component.
        if (i < s.GetTypeEnd(Sheet::kShaderPropMatrix))
            v = s.GetFloat(s.GetPropertyOffset(i));
        out.push_back(std::make_pair(std::string(s.GetPropertyName(i).GetName()), v));
    }
    return out;
}

TEST(DynamicPropertySheetTest, FlushMergesQueuedEntriesAfterTheirTypesExistingOnes)
{
    DynamicPropertySheet s(kMemShader);
    s.SetFloat(N("_DynF0"), 1.0f);
    s.SetFloat(N("_DynF1"), 2.0f);
    s.SetTextureWithNoAuxiliaryProperties(N("_DynTex"), TextureID(), kTexDim2D);
    ASSERT_EQ((std::vector<int>{0, 2, 2, 2, 3, 3}), Bounds(s));

    const Vector4f v(5, 6, 7, 8);
    const float f = 3.0f;
    // The vector is queued before the float on purpose: the flush has to place entries by type,
    // not by arrival.
    ASSERT_TRUE(s.QueueProperty(Sheet::kShaderPropVector, N("_DynV"), &v));
    ASSERT_TRUE(s.QueueProperty(Sheet::kShaderPropFloat, N("_DynF2"), &f));
    EXPECT_TRUE(s.IsDirty());
    // Not visible before the flush.
    EXPECT_EQ(-1, s.FindPropertyIndex(N("_DynF2"), Sheet::kShaderPropFloat));

    s.FlushQueue();
    EXPECT_FALSE(s.IsDirty());
    // The new float takes index 2, so the vector range starts at 3 and the texture moves from 2 to
    // 4. Indices found before a flush may be out of date after it.
    EXPECT_EQ((std::vector<int>{0, 3, 4, 4, 5, 5}), Bounds(s));
    const std::vector<std::pair<std::string, float>> expected = {
        {"_DynF0", 1.0f}, {"_DynF1", 2.0f}, {"_DynF2", 3.0f}, {"_DynV", 5.0f}, {"_DynTex", 0.0f}};
    EXPECT_EQ(expected, Layout(s));
    EXPECT_EQ(v, s.GetVector(s.FindPropertyOffset(N("_DynV"), Sheet::kShaderPropVector)));
    EXPECT_EQ(3, s.FindPropertyIndex(N("_DynV"), Sheet::kShaderPropVector));
    EXPECT_EQ(4, s.FindPropertyIndex(N("_DynTex"), Sheet::kShaderPropTexture));
}

TEST(DynamicPropertySheetTest, EveryTypeMixInQueueOrderKeepsValuesReachable)
{
    // Existing entries of every queued type, queued ones of each in interleaved order: each name
    // lands in its own type's range, existing ones first, queued ones in queue order.
    DynamicPropertySheet s(kMemShader);
    s.SetFloat(N("_MixF"), 1.0f);
    s.SetVector(N("_MixV"), Vector4f(2, 0, 0, 0));
    Matrix4x4f m = Matrix4x4f::identity;
    // Layout reads only the first component, so that is the one made distinctive.
    m[0] = 3.0f;
    s.SetMatrix(N("_MixM"), m);
    s.SetComputeBuffer(N("_MixB"), ComputeBufferID());

    Matrix4x4f qm = Matrix4x4f::identity;
    qm[0] = 13.0f;
    const Vector4f qv1(12, 0, 0, 0), qv2(22, 0, 0, 0);
    const float qf = 11.0f;
    ASSERT_TRUE(s.QueueProperty(Sheet::kShaderPropMatrix, N("_MixQM"), &qm));
    ASSERT_TRUE(s.QueueProperty(Sheet::kShaderPropVector, N("_MixQV1"), &qv1));
    ASSERT_TRUE(s.QueueProperty(Sheet::kShaderPropFloat, N("_MixQF"), &qf));
    ASSERT_TRUE(s.QueueProperty(Sheet::kShaderPropVector, N("_MixQV2"), &qv2));
    s.FlushQueue();

    // Two floats, three vectors, two matrices, no textures and one buffer start at 0, 2, 5, 7 and
    // 7, and end at 8.
    EXPECT_EQ((std::vector<int>{0, 2, 5, 7, 7, 8}), Bounds(s));
    const std::vector<std::pair<std::string, float>> expected = {
        {"_MixF", 1.0f},   {"_MixQF", 11.0f}, {"_MixV", 2.0f}, {"_MixQV1", 12.0f},
        {"_MixQV2", 22.0f}, {"_MixM", 3.0f},  {"_MixQM", 13.0f}, {"_MixB", 0.0f}};
    EXPECT_EQ(expected, Layout(s));
}

TEST(DynamicPropertySheetTest, EmptyFlushDiscardAndQueueLookup)
{
    DynamicPropertySheet s(kMemShader);
    s.SetFloat(N("_QF"), 1.0f);
    const std::vector<int> before = Bounds(s);
    s.FlushQueue();
    EXPECT_EQ(before, Bounds(s));
    EXPECT_FALSE(s.IsDirty());

    const float f = 4.0f;
    ASSERT_TRUE(s.QueueProperty(Sheet::kShaderPropFloat, N("_QNew"), &f));
    // The queue lookup needs both name and type to match and does not look at entries already in
    // the sheet, such as _QF.
    EXPECT_TRUE(s.HasQueuedProperty(N("_QNew"), Sheet::kShaderPropFloat));
    EXPECT_FALSE(s.HasQueuedProperty(N("_QNew"), Sheet::kShaderPropVector));
    EXPECT_FALSE(s.HasQueuedProperty(N("_QF"), Sheet::kShaderPropFloat));

    // Measured after queueing, so it includes the value of _QNew. Discarding drops the entry but
    // does not shrink the buffer.
    const size_t valueBytes = s.GetValueBufferSize();
    s.DiscardQueue();
    EXPECT_FALSE(s.IsDirty());
    EXPECT_EQ(before, Bounds(s));
    EXPECT_EQ("_QF", std::string(s.GetPropertyName(0).GetName()));
    EXPECT_EQ(valueBytes, s.GetValueBufferSize()); // the value stays where it was appended
}

TEST(DynamicPropertySheetTest, TexturesAndBuffersAreNotQueued)
{
    DynamicPropertySheet s(kMemShader);
    LogCapture log;
    // Only gives the calls a valid address to pass.
    const uint32_t word = 0;
    EXPECT_FALSE(s.QueueProperty(Sheet::kShaderPropTexture, N("_QT"), &word));
    EXPECT_FALSE(s.QueueProperty(Sheet::kShaderPropBuffer, N("_QB"), &word));
    EXPECT_FALSE(s.IsDirty());
    // A refused property must leave nothing behind, neither a queue entry nor value bytes; each
    // refusal logs one message.
    EXPECT_EQ(0u, s.GetValueBufferSize());
    EXPECT_EQ(2u, log.Count("can be queued"));
}
} // namespace dynamic_sheet_test
