// Transform-feedback skinning on Mesa at the ES 3.0 level: four-bone meshes skinned on the GPU
// against the same blend computed here, for each way of passing the bones; queued requests that
// wait for the flush; and a request whose generated program cannot be built.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace TransformFeedbackSkinningGLESTestsSupport
{
// Ten tightly packed floats, 40 bytes. The skinning pass writes the same layout when it captures
// position, normal and tangent, so one vertex in equals one vertex out in size.
struct SkinVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};
// Influence layout for requests with four bones a vertex: 32 bytes, with all weights ahead of all
// indices. Slot k of one array belongs to slot k of the other.
struct SkinInfluence4
{
    float weights[4];
    uint32_t indices[4];
};

// Builds a rotation about z combined with a uniform scale and a translation. With angle 0, no
// translation and scale 1 it yields the identity, which several tests use as a filler bone.
Matrix4x4f SkinBoneMatrix(float angle, float tx, float ty, float tz, float scale)
{
    Matrix4x4f m;
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    // Column-major order: each run of four values is one column, so the translation sits in
    // elements 12 to 14. SkinOnCPU indexes the blended matrix the same way, as row + 4 * column.
    const float data[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, scale, 0, tx, ty, tz, 1};
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = data[i];
    return m;
}

// The blend the generated shader computes: the first weight always, the others when above zero.
void SkinOnCPU(const SkinVertex& v, const SkinInfluence4& in, const std::vector<Matrix4x4f>& bones, float out[10])
{
    // The sum starts from zero because the matrices are blended first and the vertex is
    // transformed once by the result. For weights {0.5, 0.5, 0, 0} and indices {1, 2, 0, 0} it
    // ends as half of bone 1 plus half of bone 2.
    float l[16] = {};
    for (int k = 0; k < 4; ++k)
    {
        // An influence with weight zero is skipped whatever its index says. Slot 0 has no such
        // test, so its index must name an existing bone even if its weight were zero.
        if (k > 0 && !(in.weights[k] > 0.0f))
            continue;
        for (int e = 0; e < 16; ++e)
            l[e] += bones[in.indices[k]].m_Data[e] * in.weights[k];
    }
    // With w = 1 the translation column is added, as a position needs; with w = 0 it drops out, so
    // directions are only rotated and scaled.
    auto apply = [&](const float* x, float w, float* r) {
        for (int row = 0; row < 3; ++row)
            r[row] = l[row] * x[0] + l[row + 4] * x[1] + l[row + 8] * x[2] + l[row + 12] * w;
    };
    // Takes the bone scale back out of a direction. The length must not be zero, which holds for
    // the blended normals and tangents of the meshes compared here.
    auto normalize = [](float* r) {
        const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        for (int i = 0; i < 3; ++i)
            r[i] /= len;
    };
    // The output follows SkinVertex: position in 0 to 2, normal in 3 to 5, tangent in 6 to 9.
    apply(v.position, 1.0f, out);
    apply(v.normal, 0.0f, out + 3);
    normalize(out + 3);
    apply(v.tangent, 0.0f, out + 6);
    normalize(out + 6);
    // The fourth tangent component is a sign, not a direction, so it bypasses both the matrix and
    // the normalisation.
    out[9] = v.tangent[3];
}

// Gives each test a GLES device of its own and puts back the process-wide state it changes: the
// DISPLAY variable, the requested level, the context settings and the current device. Tests may
// overwrite the graphics capabilities freely, since TearDown restores the copy taken in SetUp.
class TransformFeedbackSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // The value has to be copied into a string before unsetenv, because the pointer from
        // getenv need not stay valid after the environment changes.
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = 16;
        settings.defaultScreenHeight = 16;
        // Both the context settings and the requested level are global inputs, so they are set
        // ahead of the device creation below. The 16 by 16 screen is the size the drawing test
        // uses for its viewport and its read-back.
        SetContextGLESSettings(settings);
        SetRequestedGLESDeviceLevel(kGfxLevelES3);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        ASSERT_NE(nullptr, m_Device);
        SetGfxDevice(m_Device);
        // Copied only once the device exists, so that it holds the capabilities as they stand with
        // this device. Tests that shrink or inflate a limit go back to this copy.
        m_SavedCaps = GetGraphicsCaps().gles;
    }
    void TearDown() override
    {
        // Buffers are released through the device, so this has to come before the device is
        // deleted.
        DeleteBuffers();
        GetGraphicsCaps().gles = m_SavedCaps;
        // The global pointer is cleared first so that it does not outlive the object it points to.
        SetGfxDevice(nullptr);
        delete m_Device;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    }

    // A vertex buffer of the device, as the engine makes one (mode 3: written by the GPU).
    GfxBuffer* Buffer(size_t bytes, const void* data, GfxBufferMode mode)
    {
        GfxBuffer* buffer = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(buffer, mode, 0, (unsigned)bytes, data, 0);
        // Remembering the buffer here lets a test leave early on a failed ASSERT and still have it
        // released in TearDown.
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Maps the buffer for reading and copies it out. If there is no GL buffer or the mapping
    // fails, the result stays all zeros, which differs from the -7 sentinel and so shows up as a
    // mismatch in the tests that use it.
    std::vector<float> ReadBuffer(GfxBuffer* buffer, size_t floats)
    {
        ApiGLES& api = m_Device->GetApi();
        std::vector<float> out(floats, 0.0f);
        const DataBufferGLES* gl = static_cast<DrawBufferGLES*>(buffer)->GetGLBuffer();
        if (!gl)
            return out;
        const void* p = gles::MapBuffer(api, gl->GetName(), gl::kCopyReadBuffer, 0, (long)(floats * 4), GL_MAP_READ_BIT);
        if (p)
            memcpy(out.data(), p, floats * 4);
        gles::UnmapBuffer(api, gl->GetName(), gl::kCopyReadBuffer);
        return out;
    }
    // The list is emptied after the deletions, so a second call finds nothing to delete twice.
    void DeleteBuffers()
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        m_Buffers.clear();
    }

    // Owned by the fixture from SetUp until TearDown deletes it.
    GfxDeviceGLES* m_Device = nullptr;
    // Holds what Buffer() made. Index buffers and pose buffers are not in this list, so the tests
    // that create them delete them themselves.
    std::vector<GfxBuffer*> m_Buffers;
    GraphicsCapsGLES m_SavedCaps;
    // Kept apart from the string so that a DISPLAY that was set but empty is told from one that
    // was not set at all.
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};

// Normals and tangents have unit length, and the tangent signs are mixed so that a lost or altered
// fourth component is noticed.
const SkinVertex kSkinVertices[] = {
    {{0, 0, 0}, {0, 0, 1}, {1, 0, 0, 1}},
    {{1, 0, 0}, {0, 1, 0}, {0, 1, 0, -1}},
    {{0, 2, 0}, {1, 0, 0}, {0, 0, 1, 1}},
    {{-1, -1, 3}, {0.6f, 0.8f, 0}, {0.8f, -0.6f, 0, 1}},
    {{0.5f, 0.25f, -2}, {0, 0.6f, 0.8f}, {1, 0, 0, -1}},
};
// Each row's weights sum to 1. The rows cover a single bone, an even pair, four equal bones, a
// zero weight with a non-zero index, and four unequal weights. Indices reach 3, so a pose used
// with this table needs at least four bones.
const SkinInfluence4 kSkinInfluences[] = {
    {{1, 0, 0, 0}, {0, 0, 0, 0}},
    {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
    {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2, 3}},
    {{0.7f, 0.2f, 0.1f, 0}, {3, 1, 0, 2}},
    {{0.1f, 0.2f, 0.3f, 0.4f}, {2, 3, 1, 0}},
};
// Must match the number of rows in both tables above, since it sizes the destination and bounds
// the comparison loop.
const int kSkinVertexCount = 5;
} // namespace
using namespace TransformFeedbackSkinningGLESTestsSupport;

// Steers the choice of method by editing the capabilities, then queues a request, checks that
// nothing has run, flushes, and compares each output value with SkinOnCPU.
TEST_F(TransformFeedbackSkinningTest, FourBoneMeshesMatchTheBlendOnTheCPUForEveryBoneMethod)
{
    // The four bones differ in angle, offset and partly in scale, so a swapped index or a
    // misplaced weight changes the result.
    const std::vector<Matrix4x4f> bones = {SkinBoneMatrix(0.3f, 1, 0, 0, 1), SkinBoneMatrix(-0.7f, 0, 2, 1, 1.5f),
                                           SkinBoneMatrix(1.2f, -1, 0.5f, 0, 0.8f), SkinBoneMatrix(2.5f, 0.25f, -3, 2, 1)};
    struct MethodCase
    {
        const char* what;
        // A bone takes 48 bytes, or 12 components, as the block sizes in the bone count test show.
        // A limit of 40 has room for three bones while the pose is rounded up to eight, so plain
        // uniforms are ruled out.
        int vertexUniformComponents; // 0: the driver's
        // A size of 0 leaves no room for a block at all, which together with the low component
        // limit leaves the texture.
        int uniformBlockSize;        // -1: the driver's
        int kind;
        // Absolute error allowed per value. Half floats between 1 and 2 are about 0.001 apart, so
        // the texture case could not be held to 1e-4.
        float tolerance;
    };
    // The texture method's sampler keeps the vertex stage's default (low) precision, which Mesa
    // honours with half floats.
    const MethodCase cases[] = {
        {"uniforms", 0, -1, TFMethod::kUniforms, 1e-4f},
        {"uniform buffer", 40, -1, TFMethod::kUniformBuffer, 1e-4f},
        {"texture", 40, 0, TFMethod::kTexture, 2e-3f},
    };
    for (const MethodCase& c : cases)
    {
        GraphicsCapsGLES& g = GetGraphicsCaps().gles;
        // This is a reference to the live capabilities, so each round first undoes the limits of
        // the one before.
        g = m_SavedCaps;
        if (c.vertexUniformComponents)
            g.maxVertexUniformComponents = c.vertexUniformComponents;
        if (c.uniformBlockSize >= 0)
            g.maxUniformBlockSize = c.uniformBlockSize;
        GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
        ASSERT_NE(nullptr, pose) << c.what;
        m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 4);
        EXPECT_EQ(8, pose->GetBoneCount()) << c.what << ": rounded up to a multiple of 8";
        // Without this check a wrong choice of method could still give correct vertices, and the
        // intended path would go untested.
        ASSERT_EQ(c.kind, static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod()->GetKind()) << c.what;

        GfxBuffer* source = Buffer(sizeof(kSkinVertices), kSkinVertices, 0);
        GfxBuffer* influences = Buffer(sizeof(kSkinInfluences), kSkinInfluences, 0);
        // Ten floats for each of five vertices, 200 bytes, filled with a known value so that any
        // early write to the destination is visible.
        const std::vector<float> sentinel(kSkinVertexCount * 10, -7.0f);
        GfxBuffer* destination = Buffer(sentinel.size() * 4, sentinel.data(), 3);
        const VertexStreamSource stream = {source, sizeof(SkinVertex)};
        // These three flags together make the pass write 3 + 3 + 4 floats a vertex, which is the
        // 40 bytes the destination reserves.
        const unsigned flags = TransformFeedbackSkinning::kCapturePosition | TransformFeedbackSkinning::kHasNormals |
                               TransformFeedbackSkinning::kHasTangents;

        // Nothing runs before the flush.
        m_Device->SkinOnGPU(stream, influences, pose, destination, kSkinVertexCount, 4, flags, false);
        // The request above was made without a flush, so it has to be waiting, and the read-back
        // below has to show the untouched sentinel.
        EXPECT_EQ(1u, TransformFeedbackSkinning::GetQueuedRequestCount()) << c.what;
        EXPECT_EQ(sentinel, ReadBuffer(destination, sentinel.size())) << c.what;
        // A request for zero vertices adds no work of its own; with the last argument true it
        // serves here to flush the one already queued.
        TransformFeedbackSkinning::SkinMesh(stream, influences, pose, destination, 0, 4, flags, true);
        EXPECT_EQ(0u, TransformFeedbackSkinning::GetQueuedRequestCount()) << c.what;

        const std::vector<float> gpu = ReadBuffer(destination, sentinel.size());
        for (int v = 0; v < kSkinVertexCount; ++v)
        {
            float cpu[10];
            SkinOnCPU(kSkinVertices[v], kSkinInfluences[v], bones, cpu);
            for (int k = 0; k < 10; ++k)
                EXPECT_NEAR(cpu[k], gpu[v * 10 + k], c.tolerance) << c.what << " vertex " << v << " value " << k;
        }
        // If rasterizer discard stayed on after the pass, later draws would produce no pixels.
        EXPECT_FALSE(m_Device->GetApi().IsEnabled(gl::kRasterizerDiscard)) << c.what;
        EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError()) << c.what;
        m_Device->DeleteGPUSkinPoseBuffer(pose);
    }
    // The programs outlive the pose buffers deleted in the loop. The exact count of three also
    // requires that none were stored when the test began.
    EXPECT_EQ(3u, TransformFeedbackSkinning::GetShaderCount()) << "one program per method";
}

// Covers the smallest output, three floats a vertex. With one bone a vertex the influence stream
// is a bare 32-bit index with no weights.
TEST_F(TransformFeedbackSkinningTest, PositionOnlyAndOneBoneRequestsCaptureTwelveBytesAVertex)
{
    // Bone 0 only translates; bone 1 only rotates and scales, so each expected vertex below comes
    // from a single simple operation.
    const std::vector<Matrix4x4f> bones = {SkinBoneMatrix(0.0f, 1, 2, 3, 1), SkinBoneMatrix(1.5f, 0, 0, 0, 2)};
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 2);
    const float positions[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const uint32_t indices[] = {0, 1, 1};
    GfxBuffer* source = Buffer(sizeof(positions), positions, 0);
    GfxBuffer* influences = Buffer(sizeof(indices), indices, 0);
    GfxBuffer* destination = Buffer(sizeof(positions), nullptr, 3);
    const VertexStreamSource stream = {source, 12};
    ASSERT_TRUE(TransformFeedbackSkinning::SkinMesh(stream, influences, pose, destination, 3, 1,
                                                    TransformFeedbackSkinning::kCapturePosition, true));
    const std::vector<float> gpu = ReadBuffer(destination, 9);
    // Vertex 0 is (1, 0, 0) + (1, 2, 3) = (2, 2, 3). Vertex 1 picks the second column of bone 1,
    // (-2 sin 1.5, 2 cos 1.5, 0), and vertex 2 its third column, (0, 0, 2).
    const std::vector<float> expected = {2, 2, 3, 2 * -std::sin(1.5f), 2 * std::cos(1.5f), 0, 0, 0, 2};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], gpu[i], 1e-5f) << i;
    m_Device->DeleteGPUSkinPoseBuffer(pose);
}

TEST_F(TransformFeedbackSkinningTest, ARequestWhoseProgramCannotBeBuiltIsNotQueuedAndLeavesItsDestination)
{
    // The capabilities claim room for far more uniforms than the driver has: the generated program
    // for 20000 bones cannot be built.
    GetGraphicsCaps().gles.maxVertexUniformComponents = 4 * 100000;
    // 20000 is already a multiple of 8. At 12 components a bone it needs 240000, which fits the
    // claimed 400000, so the uniform method is chosen and the failure comes only when the program
    // is built.
    std::vector<Matrix4x4f> bones(20000, SkinBoneMatrix(0, 0, 0, 0, 1));
    GPUSkinPoseBuffer* bigPose = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(bigPose, bones.data(), (int)bones.size());
    ASSERT_EQ(TFMethod::kUniforms, static_cast<TransformFeedbackSkinPoseBuffer*>(bigPose)->GetMethod()->GetKind());

    GfxBuffer* source = Buffer(sizeof(kSkinVertices), kSkinVertices, 0);
    GfxBuffer* influences = Buffer(sizeof(kSkinInfluences), kSkinInfluences, 0);
    const std::vector<float> sentinel(kSkinVertexCount * 10, -7.0f);
    GfxBuffer* untouched = Buffer(sentinel.size() * 4, sentinel.data(), 3);
    const VertexStreamSource stream = {source, sizeof(SkinVertex)};
    const unsigned flags = TransformFeedbackSkinning::kCapturePosition | TransformFeedbackSkinning::kHasNormals |
                           TransformFeedbackSkinning::kHasTangents;
    // Compared as a difference, so the check does not depend on how many programs were stored
    // earlier.
    const size_t shaders = TransformFeedbackSkinning::GetShaderCount();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Created anew for each attempt, so the second one has to log its own error and cannot
        // pass on the text of the first.
        gfxtest::ConsoleCapture console;
        // The flush flag is false on purpose: a request that had been accepted would still be in
        // the queue when the count is read below.
        EXPECT_FALSE(TransformFeedbackSkinning::SkinMesh(stream, influences, bigPose, untouched, kSkinVertexCount, 4, flags, false));
        EXPECT_TRUE(console.Contains("ERROR: Unable to compile Transform Feedback vertex shader!") ||
                    console.Contains("ERROR: Unable to link Transform Feedback shader!"))
            << "attempt " << attempt << ": the shader is not stored, so each request tries again";
        EXPECT_EQ(0u, TransformFeedbackSkinning::GetQueuedRequestCount());
        EXPECT_EQ(shaders, TransformFeedbackSkinning::GetShaderCount());
    }

    // A good request flushed afterwards runs alone; the failed one's destination keeps its bytes.
    GetGraphicsCaps().gles = m_SavedCaps;
    // Four equal bones blended with weights that sum to 1 give that same matrix, so this request
    // does not depend on the indices.
    const std::vector<Matrix4x4f> fourBones(4, SkinBoneMatrix(0.5f, 1, 1, 1, 1));
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(pose, fourBones.data(), 4);
    GfxBuffer* destination = Buffer(sentinel.size() * 4, sentinel.data(), 3);
    EXPECT_TRUE(TransformFeedbackSkinning::SkinMesh(stream, influences, pose, destination, kSkinVertexCount, 4, flags, true));
    EXPECT_EQ(sentinel, ReadBuffer(untouched, sentinel.size()));
    // Only shows that the good request did run; the exact values are the concern of the CPU
    // comparison test.
    EXPECT_NE(sentinel, ReadBuffer(destination, sentinel.size()));
    m_Device->DeleteGPUSkinPoseBuffer(pose);
    m_Device->DeleteGPUSkinPoseBuffer(bigPose);
}

// Checks the rounding of bone counts, the reuse of a method, the limits that decide between
// uniform block and texture, and the bit layout of the shader key.
TEST_F(TransformFeedbackSkinningTest, BoneCountsRoundUpAndKeepTheirMethodWhileItFits)
{
    std::vector<Matrix4x4f> bones(300, SkinBoneMatrix(0, 0, 0, 0, 1));
    GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    // Used directly instead of through the device. As a local it is destroyed at the end of the
    // test body, before TearDown deletes the device.
    TransformFeedbackSkinPoseBuffer pose;
    pose.Update(bones.data(), 13);
    EXPECT_EQ(16, pose.GetBoneCount());
    TFMethod* method = pose.GetMethod();
    // 13 and 15 both round up to 16, so the second update finds a method of the right size and
    // must keep the same object.
    pose.Update(bones.data(), 15);
    EXPECT_EQ(16, pose.GetBoneCount());
    EXPECT_EQ(method, pose.GetMethod()) << "the method and its shaders are reused";

    // 300 bones (304) with 1024 vertex uniform components: uniform blocks of 16384 bytes hold 341
    // bones, blocks of 12288 bytes only 256, so the texture carries them.
    const struct { int blockSize; int kind; } cases[] = {{16384, TFMethod::kUniformBuffer}, {12288, TFMethod::kTexture}};
    for (const auto& c : cases)
    {
        // 304 bones at 12 components need 3648, far above 1024, so plain uniforms are out and the
        // block size alone decides.
        g.maxVertexUniformComponents = 1024;
        g.hasUniformBuffers = true;
        g.maxUniformBlockSize = c.blockSize;
        // A fresh pose in each round, because one that already had a method could keep it instead
        // of choosing again.
        TransformFeedbackSkinPoseBuffer large;
        large.Update(bones.data(), 300);
        EXPECT_EQ(304, large.GetBoneCount());
        EXPECT_EQ(c.kind, large.GetMethod()->GetKind()) << c.blockSize;
    }
    // The flags fill the low bits, the bones per vertex start at bit 16, the third argument at bit
    // 19 and the bone count at bit 25. 304 shifted by 25 no longer fits 32 bits, so the key has to
    // be 64 bits wide.
    EXPECT_EQ(TransformFeedbackSkinning::ShaderKey(0x83, 4, 1, 304),
              0x83ull + (4ull << 16) + (1ull << 19) + (304ull << 25));
}

namespace
{
// 12 bytes: two floats, then four colour bytes at offset 8. The channel layout in the test below
// repeats these offsets by hand and must change along with them.
struct ColoredVertex
{
    float x, y;
    uint8_t r, g, b, a;
};
} // namespace

// Draws a mesh, runs a skinning pass with other vertex attributes, and draws the mesh again;
// attribute or buffer state left behind by the pass would spoil the second image.
TEST_F(TransformFeedbackSkinningTest, AMeshDrawnAgainAfterSkinningReadsItsOwnVertices)
{
    const int kSize = 16;
    ApiGLES& api = m_Device->GetApi();
    m_Device->BeginFrame();
    m_Device->SetViewport(RectT<int>(0, 0, kSize, kSize));
    const uint32_t program = realdraw::BuildVertexColorProgram(api);
    ASSERT_NE(0u, program);
    // Left half red, right half blue.
    const ColoredVertex vertices[8] = {{-1, -1, 255, 0, 0, 255}, {0, -1, 255, 0, 0, 255}, {0, 1, 255, 0, 0, 255}, {-1, 1, 255, 0, 0, 255},
                                       {0, -1, 0, 0, 255, 255},  {1, -1, 0, 0, 255, 255}, {1, 1, 0, 0, 255, 255}, {0, 1, 0, 0, 255, 255}};
    // Two triangles for each half; vertices 0 to 3 are the left quad and 4 to 7 the right one,
    // with no vertex shared across the colour edge.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    GfxBuffer* vb = Buffer(sizeof(vertices), vertices, 0);
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsInfo layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat32, 2};
    // Normalised bytes, so 255 reaches the shader as 1.0.
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 8, kVertexFormatUNorm8, 4};
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(layout);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    const VertexStreamSource mesh = {vb, sizeof(ColoredVertex)};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 12, 0, 0, 8, 0, 0};
    const auto drawAndRead = [&]() {
        // Clearing to black first means the second read-back cannot pass on pixels left from the
        // first draw.
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        // Bound on every call because the skinning pass in between runs a program of its own.
        api.BindProgram(program);
        m_Device->DrawBuffers(ib, &mesh, 1, &range, 1, decl, channels);
        return realdraw::ReadPixels(api, kSize, kSize);
    };
    // Clip-space x = 0 falls on the border between pixels 7 and 8, so columns 0 to 7 are red and 8
    // to 15 blue.
    const auto halves = [&](int x, int) { return x < kSize / 2 ? realdraw::Pixel{255, 0, 0, 255} : realdraw::Pixel{0, 0, 255, 255}; };
    ASSERT_EQ("", realdraw::FirstMismatch(drawAndRead(), kSize, kSize, 0, halves)) << "the first draw";

    // A skinning pass in between, with attributes of its own (normals, tangents, four bones).
    const std::vector<Matrix4x4f> bones(4, SkinBoneMatrix(0.5f, 1, 1, 1, 1));
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 4);
    GfxBuffer* source = Buffer(sizeof(kSkinVertices), kSkinVertices, 0);
    GfxBuffer* influences = Buffer(sizeof(kSkinInfluences), kSkinInfluences, 0);
    GfxBuffer* destination = Buffer(kSkinVertexCount * 40, nullptr, 3);
    const unsigned flags = TransformFeedbackSkinning::kCapturePosition | TransformFeedbackSkinning::kHasNormals |
                           TransformFeedbackSkinning::kHasTangents;
    // Flushed at once, so the pass has been issued before the second draw rather than waiting in
    // the queue behind it.
    m_Device->SkinOnGPU({source, sizeof(SkinVertex)}, influences, pose, destination, kSkinVertexCount, 4, flags, true);

    EXPECT_EQ("", realdraw::FirstMismatch(drawAndRead(), kSize, kSize, 0, halves)) << "the same mesh after skinning";
    m_Device->DeleteBuffer(ib);
    m_Device->DeleteGPUSkinPoseBuffer(pose);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Follows the buffer that carries the bones: once the pose is deleted, the pool must hold one
// buffer more.
TEST_F(TransformFeedbackSkinningTest, UniformBufferBonesLiveInThePoolsBuffers)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 40; // too few uniforms: the bones go into a uniform buffer
    const std::vector<Matrix4x4f> bones(4, SkinBoneMatrix(0.5f, 1, 1, 1, 1));
    GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 4);
    ASSERT_EQ(TFMethod::kUniformBuffer, static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod()->GetKind());
    BufferManagerGLES* pool = GetBufferManagerGLESIfExists();
    ASSERT_NE(nullptr, pool);
    // A returned buffer may be counted as free or as pending, so the sum is compared and the test
    // does not depend on which.
    const size_t pooled = pool->GetFreeCount() + pool->GetPendingCount();
    m_Device->DeleteGPUSkinPoseBuffer(pose);
    EXPECT_EQ(pooled + 1, pool->GetFreeCount() + pool->GetPendingCount()) << "the bone buffer went back to the pool";
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}
