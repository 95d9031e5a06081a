/*
 * Checks the device base class and its helpers: matrices, default buffers, surfaces, identifiers,
 * statistics, texture maps, vertex declarations, plug-in interfaces and program compilation. Most
 * device tests change state through a public call, then compare getters, shader parameter values
 * or the recorded call log. Several touch process-wide state, such as the graphics caps, plug-in
 * callbacks, the texture map and the current device. Counts in shared tables are therefore
 * compared with a value read beforehand, and callbacks, the map and the device pointer are put
 * back at the end.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Support/LogCapture.h"

using gfxtest::RecordingDeviceTest;

namespace GfxDeviceBaseTestsSupport
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

class GfxDeviceBase : public RecordingDeviceTest
{
};
} // namespace
using namespace GfxDeviceBaseTestsSupport;

TEST_F(GfxDeviceBase, ViewMatrixResetsWorldAndFeedsTheBuiltinMatrices)
{
    // A world matrix is set first so that the reset shows: if SetViewMatrix kept it, the
    // world-view matrix would be view times this translation instead of the plain view.
    m_Device->SetWorldMatrix(Translation(5, 0, 0));
    const Matrix4x4f view = Translation(0, 2, -3);
    m_Device->SetViewMatrix(view);
    EXPECT_TRUE(CompareApproximately(view, m_Device->GetWorldViewMatrix()));
    EXPECT_EQ(0u, m_Device->GetTransformDirtyFlags() & 3u);
    // This is a reference to the device's live values, so the later checks through it see what the
    // following calls write.
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    EXPECT_TRUE(CompareApproximately(view, values.GetMatrixParam(kShaderMatView)));
    // The inverse of a pure translation negates it: (0, 2, -3) becomes (0, -2, 3).
    EXPECT_TRUE(CompareApproximately(Translation(0, -2, 3), values.GetMatrixParam(kShaderMatInvView)));

    Matrix4x4f proj;
    proj.SetPerspective(60, 1.5f, 0.1f, 100);
    m_Device->SetProjectionMatrix(proj); // without OpenGL conventions: depth mapped to [0, 1]
    EXPECT_TRUE(CompareApproximately(proj, m_Device->GetProjectionMatrix()));
    EXPECT_FALSE(CompareApproximately(proj, m_Device->GetDeviceProjectionMatrix()));
    GetGraphicsCaps().usesOpenGLTextureCoords = true;
    // The projection is set a second time so that the device matrix is built under the changed
    // flag; with OpenGL conventions it equals the matrix passed in.
    m_Device->SetProjectionMatrix(proj);
    // The combined matrix is read only after this explicit update, which also leaves bit 4 of the
    // dirty flags set.
    m_Device->UpdateViewProjectionMatrix();
    EXPECT_TRUE(CompareApproximately(proj, m_Device->GetDeviceProjectionMatrix()));
    EXPECT_TRUE(CompareApproximately(proj * view, values.GetMatrixParam(kShaderMatViewProj)));
    EXPECT_NE(0u, m_Device->GetTransformDirtyFlags() & 4u);

    m_Device->SetWorldMatrix(Translation(1, 0, 0));
    // The view stays on the left of the product: a vertex is moved by the world matrix first, then
    // by the view.
    EXPECT_TRUE(CompareApproximately(view * Translation(1, 0, 0), m_Device->GetWorldViewMatrix()));
}

// Sixteen different values make a swapped row or column visible. They are small whole numbers, so
// the halving below is exact in float and can be compared with equality.
TEST_F(GfxDeviceBase, DeviceProjectionConventions)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = (float)(i + 1);
    Matrix4x4f gl = m;
    m_Device->CalculateDeviceProjectionMatrix(gl, true, true);
    EXPECT_EQ(0, memcmp(&gl, &m, sizeof(m)));

    // Without OpenGL conventions row 1 is negated, which flips the image vertically, and row 2
    // becomes half of row 2 plus half of row 3. That maps depth from [-w, w] to [0, w]: z = -w
    // gives 0 and z = w stays w.
    Matrix4x4f d3d = m;
    m_Device->CalculateDeviceProjectionMatrix(d3d, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(-m.Get(1, c), d3d.Get(1, c));
        EXPECT_EQ(0.5f * m.Get(2, c) + 0.5f * m.Get(3, c), d3d.Get(2, c));
        EXPECT_EQ(m.Get(0, c), d3d.Get(0, c));
    }
}

TEST_F(GfxDeviceBase, InvertProjectionFlipsOnce)
{
    // With OpenGL conventions the device matrix starts out equal to the projection, so a sign
    // change in row 1 can only come from the invert flag.
    GetGraphicsCaps().usesOpenGLTextureCoords = true;
    Matrix4x4f proj;
    proj.SetPerspective(60, 1, 1, 10);
    m_Device->SetProjectionMatrix(proj);
    m_Device->SetInvertProjectionMatrix(true);
    // Setting the flag again must not negate row 1 a second time, as that would cancel the flip.
    m_Device->SetInvertProjectionMatrix(true);
    const Matrix4x4f& device = m_Device->GetDeviceProjectionMatrix();
    EXPECT_EQ(-proj.Get(1, 1), device.Get(1, 1));
    EXPECT_EQ(-proj.Get(1, 3), device.Get(1, 3));
    // The x component hands the flip to shaders: -1 while inverted, 1 otherwise. The matrix
    // returned by GetProjectionMatrix stays unflipped throughout.
    EXPECT_EQ(-1.0f, m_Device->GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
    EXPECT_TRUE(CompareApproximately(proj, m_Device->GetProjectionMatrix()));
    m_Device->SetInvertProjectionMatrix(false);
    EXPECT_EQ(proj.Get(1, 1), m_Device->GetDeviceProjectionMatrix().Get(1, 1));
    EXPECT_EQ(1.0f, m_Device->GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
}

TEST_F(GfxDeviceBase, StereoEyeAndWorldTypeBackface)
{
    m_Device->SetStereoActiveEye(1);
    EXPECT_EQ(1.0f, m_Device->GetBuiltinParamValues().GetVectorParam(kShaderVecStereoEyeIndex).x);
    m_Device->SetStereoActiveEye(0);
    EXPECT_EQ(0.0f, m_Device->GetBuiltinParamValues().GetVectorParam(kShaderVecStereoEyeIndex).x);
    m_Device->ClearLog();
    // An odd number of negative scales mirrors the geometry and reverses its winding, so the
    // device has to swap the back-face mode; the uniform scale after it switches the mode back.
    m_Device->SetWorldMatrixAndType(Matrix4x4f::identity, kOddNegativeScaleTransform);
    m_Device->SetWorldMatrixAndType(Matrix4x4f::identity, kUniformScaleTransform);
    EXPECT_EQ((std::vector<std::string>{"SetBackfaceMode 1", "SetBackfaceMode 0"}), m_Device->CallsNamed("SetBackfaceMode"));
    // The world matrix call is the first log entry, so it reaches the device before the back-face
    // change that it causes.
    EXPECT_EQ("SetWorldMatrixAndType type=4 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1", m_Device->GetLog()[0]);
}

// The new y is target - y - height, so 10 + 20 in 100 lands at 70. A negative result is cut to 0
// and taken off the height: 90 + 30 gives -20, hence y 0 and height 10. A rectangle wholly beyond
// the target, 120 + 10, gives -30 and ends with height 0.
TEST(GfxDeviceFlipRect, MirrorsInsideTheTarget)
{
    const struct { int y, h, target, newY, newH; } cases[] = {
        {10, 20, 100, 70, 20}, {0, 100, 100, 0, 100}, {90, 30, 100, 0, 10}, {-10, 20, 100, 90, 20}, {120, 10, 100, 0, 0}};
    for (const auto& c : cases)
    {
        RectT<int> r(3, c.y, 7, c.h);
        GfxDevice::FlipRectForViewport(r, c.target);
        EXPECT_EQ(c.newY, r.y) << c.y << "+" << c.h;
        EXPECT_EQ(c.newH, r.height) << c.y << "+" << c.h;
        EXPECT_EQ(3, r.x);
    }
}

TEST_F(GfxDeviceBase, DefaultVertexBuffersGrowInPowersOfTwo)
{
    // An element takes 8 bytes and the element count is rounded up to a power of two: 0 still
    // gives one element, 5 gives 8 elements or 64 bytes, 8 fits without an upload, and 9 doubles
    // the buffer to 128 bytes.
    const struct { unsigned count; bool refill; size_t bytes; } steps[] = {{0, true, 8}, {5, true, 64}, {8, false, 64}, {9, true, 128}};
    GfxBuffer* buffer = nullptr;
    for (const auto& s : steps)
    {
        m_Device->ClearLog();
        GfxBuffer* b = m_Device->GetDefaultVertexBuffer(kGfxDefaultVertexBufferRedBlue, s.count);
        ASSERT_NE(nullptr, b);
        if (buffer)
        {
            // Growth happens inside the same buffer object, so a pointer obtained earlier still
            // names the buffer.
            EXPECT_EQ(buffer, b);
        }
        buffer = b;
        EXPECT_EQ(s.refill ? 1u : 0u, m_Device->CallsNamed("UpdateBuffer").size()) << s.count;
        EXPECT_EQ(s.bytes, b->GetBufferSize()) << s.count;
    }
    const auto& bytes = static_cast<RecordingGfxBuffer*>(buffer)->Bytes();
    const uint8_t redBlue[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00};
    // Byte 120 is the start of element 15, the last of the 16, which shows that the fill reaches
    // the end of the grown buffer.
    EXPECT_EQ(0, memcmp(bytes.data() + 120, redBlue, 8));
    GfxBuffer* other = m_Device->GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, 1);
    const uint8_t blackWhite[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, memcmp(static_cast<RecordingGfxBuffer*>(other)->Bytes().data(), blackWhite, 8));
    EXPECT_EQ(2, m_Device->GetBufferCount(1, kGfxBufferTargetVertex));
    // The two kinds have separate buffers: 128 bytes grown above, plus a single 8-byte element.
    EXPECT_EQ(128u + 8u, m_Device->GetBufferBytes(1, kGfxBufferTargetVertex));
    EXPECT_EQ(0, m_Device->GetTotalBufferCount()); // label 0 only

    // Counts past the bound get no buffer and leave the one there alone (the doubling would wrap
    // to 0 and spin from 2^31 up).
    for (unsigned count : {GfxDevice::kMaxDefaultVertexElements + 1, 0x80000001u, 0xFFFFFFFFu})
    {
        m_Device->ClearLog();
        EXPECT_EQ(nullptr, m_Device->GetDefaultVertexBuffer(kGfxDefaultVertexBufferRedBlue, count)) << count;
        EXPECT_TRUE(m_Device->CallsNamed("UpdateBuffer").empty()) << count;
    }
    // The buffer still holds 16 elements after the refused requests, so this count gets it back.
    EXPECT_EQ(buffer, m_Device->GetDefaultVertexBuffer(kGfxDefaultVertexBufferRedBlue, 16));
}

TEST_F(GfxDeviceBase, RenderSurfacesAndTheBackBuffer)
{
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(7), 64, 32, 1, 1, kTexDim2D, 0, kSurfaceCreateMipmap);
    ASSERT_TRUE(color.IsValid());
    EXPECT_EQ(1, color.object->colorSurface);
    EXPECT_EQ(kSurfaceCreateMipmap, color.object->flags);
    // The alias is a record of its own, with a new texture id and the size of the original. It is
    // released through DeallocRenderSurface, so it does not count among the platform destroys
    // checked below.
    RenderSurfaceBase* alias = m_Device->AliasRenderSurface(TextureID(9), color.object);
    EXPECT_EQ(9u, alias->textureID.m_ID);
    EXPECT_EQ(64, alias->width);
    m_Device->DeallocRenderSurface(alias);

    m_Device->SetFailSurfaceCreation(true);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(8), 64, 32, 1, kTexDim2D, 1, 0);
    ASSERT_TRUE(depth.IsValid()); // still a record, marked as a dummy
    EXPECT_EQ((uint32_t)kSurfaceCreatePlatformFailed, depth.object->flags);
    EXPECT_EQ(1, depth.object->depth);
    EXPECT_EQ(0, depth.object->colorSurface);

    depth.object->backBuffer = 1;
    // DestroyRenderSurface clears the handle it is given when it succeeds, so a copy is passed; it
    // staying valid shows that the call was refused.
    RenderSurfaceHandle kept = depth;
    m_Device->ClearLog();
    m_Device->DestroyRenderSurface(kept); // back-buffer surfaces are never destroyed
    EXPECT_TRUE(kept.IsValid());
    EXPECT_TRUE(m_Device->GetLog().empty());
    // The mark has to be taken off first, otherwise this destroy would be refused too and the
    // record would remain.
    depth.object->backBuffer = 0;
    m_Device->DestroyRenderSurface(depth);
    m_Device->DestroyRenderSurface(color);
    EXPECT_FALSE(color.IsValid());
    EXPECT_EQ(2u, m_Device->CallsNamed("DestroyRenderSurfacePlatform").size());
    RenderSurfaceHandle empty;
    m_Device->DestroyRenderSurface(empty);
}

TEST_F(GfxDeviceBase, IdentifiersStartAtOneAndNeverRepeat)
{
    // The counter is shared by the whole process, and other tests may have created ids already, so
    // the new ids are compared with its present value rather than with 1.
    const uint32_t before = GfxDevice::GetCreatedTextureIDCount();
    const TextureID a = m_Device->CreateTextureID();
    const TextureID b = m_Device->CreateTextureID();
    EXPECT_EQ(before + 1, a.m_ID);
    EXPECT_EQ(a.m_ID + 1, b.m_ID);
    EXPECT_NE(0u, a.m_ID);
    const ComputeBufferID c = m_Device->CreateComputeBufferID();
    EXPECT_NE(0u, c.m_ID);
}

TEST_F(GfxDeviceBase, RenderTargetSizeLimitAndShaderTier)
{
    GetGraphicsCaps().maxRenderTextureSize = 256;
    // The limit is inclusive and applies to width and height alike: 256 passes, while 257 wide or
    // 300 high fails.
    EXPECT_TRUE(m_Device->IsRenderTargetConfigValid(256, 1, 0, 0));
    EXPECT_FALSE(m_Device->IsRenderTargetConfigValid(257, 1, 0, 0));
    EXPECT_FALSE(m_Device->IsRenderTargetConfigValid(1, 300, 0, 0));
    m_Device->SetShaderHardwareTier(0);
    EXPECT_EQ(0, GetGraphicsCaps().activeTier);
}

TEST_F(GfxDeviceBase, MarkersStateResetsAndContextCopy)
{
    // The marker variable is static so that the lambdas can write to it without a capture; a
    // lambda with captures would not convert to a plain function pointer.
    static int s_Marker = -1;
    SetPluginsRenderMarkerFunc([](int id) { s_Marker = id; });
    m_Device->InsertCustomMarker(42);
    EXPECT_EQ(42, s_Marker);
    // The marker function is process-wide, so it is removed before its target stops being of
    // interest to other tests.
    SetPluginsRenderMarkerFunc(nullptr);

    // Both settings are moved away from their defaults first, because the reset around the
    // callback could not be seen otherwise.
    m_Device->SetUserBackfaceMode(true);
    m_Device->SetForceCullMode(2);
    m_Device->InsertCustomMarkerCallback([](int v) { s_Marker = v * 2; }, 5);
    EXPECT_EQ(10, s_Marker);
    EXPECT_FALSE(m_Device->GetUserBackfaceMode()); // InvalidateState around the plug-in call
    EXPECT_EQ(-1, m_Device->GetForcedCullMode());

    m_Device->SetViewMatrix(Translation(1, 2, 3));
    m_Device->SetGlobalDepthBias(1.5f, 2.5f);
    RecordingGfxDevice other;
    // The copy brings over the view matrix and both depth bias values, without replaying the calls
    // that set them.
    other.CopyContextDataFrom(m_Device);
    EXPECT_TRUE(CompareApproximately(Translation(1, 2, 3), other.GetViewMatrix()));
    EXPECT_EQ(1.5f, other.GetGlobalDepthBias());
    EXPECT_EQ(2.5f, other.GetGlobalSlopeDepthBias());

    // The capture must exist before the calls that log; both calls below are expected to do
    // nothing visible but report one message each.
    LogCapture log;
    m_Device->CommonReloadResources(2);
    EXPECT_EQ(1u, log.Count("Cannot reload shaders on this platform"));
    alignas(16) static char s_NoPrograms[64] = {};
    m_Device->SetShadersMainThread(*reinterpret_cast<const SubPrograms*>(s_NoPrograms), nullptr, nullptr);
    EXPECT_EQ(1u, log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}

TEST(GfxDeviceStatsTest, ScreenBytesAndResets)
{
    GfxDeviceStats stats;
    // With the default settings a pixel costs 4 + (4 + 4) * 1 = 12 bytes. So 49152 bytes stand for
    // 4096 pixels, and 1280 * 720 * 12 gives the 11059200 below.
    EXPECT_EQ(49152u, stats.GetScreenBytes());
    // An argument of -1 leaves that setting as it is, which is why the cost per pixel does not
    // change here.
    stats.SetScreenParams(1280, 720, -1, -1, -1, -1);
    EXPECT_EQ(11059200u, stats.GetScreenBytes());
    stats.SetScreenParams(10, 10, -1, -1, -1, 4); // colour terms count four times
    EXPECT_EQ(10u * 10u * (4 + (4 + 4) * 4), stats.GetScreenBytes());

    stats.AddToDrawCounter(GfxDeviceStats::kSetPassCalls, 3);
    stats.GetClientStats().commandCount = 9;
    GfxDeviceStats saved;
    // Draw and client statistics are copied by separate calls, so a full snapshot needs both;
    // ResetFrame, in contrast, clears both groups.
    saved.CopyAllDrawStats(stats);
    saved.CopyClientStats(stats);
    EXPECT_EQ(3u, saved.GetDrawStats().counters[GfxDeviceStats::kSetPassCalls]);
    EXPECT_EQ(9u, saved.GetClientStats().commandCount);
    stats.ResetFrame();
    EXPECT_EQ(0u, stats.GetDrawStats().counters[GfxDeviceStats::kSetPassCalls]);
    EXPECT_EQ(0u, stats.GetClientStats().commandCount);
    stats.BeginFrameStats();
    EXPECT_TRUE(stats.IsCollecting());
    stats.EndClientFrameStats();
    EXPECT_FALSE(stats.IsCollecting());
    // Begin and end may fall on the same clock tick, so an elapsed time of zero is accepted.
    EXPECT_GE(stats.GetClientFrameTime(), 0.0f);
}

TEST(TextureIdHashMapTest, InsertUpdateEraseAndReservedKeys)
{
    TextureIdHashMap map;
    EXPECT_EQ(32u, map.bucket_count());
    // The two highest key values are reserved by the map, so Set refuses them and the size stays
    // 0.
    EXPECT_FALSE(map.Set(0xFFFFFFFFu, 1));
    EXPECT_FALSE(map.Set(0xFFFFFFFEu, 1));
    EXPECT_EQ(0u, map.size());

    EXPECT_TRUE(map.Set(5, 50));
    EXPECT_TRUE(map.Set(5, 55)); // overwrite, no new element
    EXPECT_EQ(1u, map.size());
    int32_t v = 0;
    EXPECT_TRUE(map.Find(5, &v));
    EXPECT_EQ(55, v);

    // The bucket is noted before the erase so that the new insert can be shown to take the freed
    // slot instead of using up another one.
    const int bucket = map.FindBucket(5);
    EXPECT_TRUE(map.Erase(5));
    // A null result pointer is allowed when only the presence of the key matters.
    EXPECT_FALSE(map.Find(5, nullptr));
    EXPECT_TRUE(map.Set(5, 56)); // the deleted slot is reused
    EXPECT_EQ(bucket, map.FindBucket(5));

    for (uint32_t id = 100; id < 1100; ++id)
        ASSERT_TRUE(map.Set(id, (int32_t)id * 2));
    // The 1000 new keys join key 5. Two buckets per element means at least 2002, and since the
    // count must be a power of two, at least 2048.
    EXPECT_EQ(1001u, map.size());
    EXPECT_GE(map.bucket_count(), 2u * map.size());
    EXPECT_EQ(0u, map.bucket_count() & (map.bucket_count() - 1));
    // Growing moves the elements to other buckets, so each key is looked up again to show that
    // none was lost or given another's value.
    for (uint32_t id = 100; id < 1100; ++id)
    {
        ASSERT_TRUE(map.Find(id, &v));
        ASSERT_EQ((int32_t)id * 2, v);
    }
    for (uint32_t id = 100; id < 1090; ++id)
        ASSERT_TRUE(map.Erase(id));
    // 1001 - 990 leaves key 5 and the ten keys from 1090 to 1099. As the table had at least 2048
    // buckets, any smaller count proves that it shrank.
    EXPECT_EQ(11u, map.size());
    EXPECT_LT(map.bucket_count(), 2048u); // shrank
    EXPECT_TRUE(map.Find(1095, &v));
}

TEST(TextureIdMapTest, DeviceRegistrationGoesThroughTheProcessMap)
{
    // The map has to be initialised before a device registers textures in it. Looking up an id
    // that has been unregistered gives 0.
    TextureIdMap::Initialize();
    RecordingGfxDevice device;
    device.RegisterNativeTexture(TextureID(3), 77, kTexDim2D);
    EXPECT_EQ(77, TextureIdMap::QueryNativeTexture(TextureID(3)));
    device.UnregisterNativeTexture(TextureID(3));
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(3)));
    TextureIdMap::Cleanup();
    EXPECT_FALSE(TextureIdMap::IsInitialized());
}

namespace
{
// Supplies the two hooks that the cache calls to make and free a declaration, and counts them, so
// a test can tell a cache hit from a new declaration.
class CountingDeclarationCache : public VertexDeclarationCache
{
public:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo&) override
    {
        ++created;
        return new VertexDeclaration();
    }
    void DestroyVertexDeclaration(VertexDeclaration* d) override
    {
        ++destroyed;
        delete d;
    }
    int created = 0;
    int destroyed = 0;
};
} // namespace

TEST(VertexDeclarationCacheTest, OneDeclarationPerLayoutCommittedAtFrameEnd)
{
    CountingDeclarationCache cache;
    VertexChannelsInfo a;
    a.channels[0].dimension = 3;
    VertexChannelsInfo b = a;
    b.channels[1].dimension = 3;
    VertexDeclaration* first = cache.GetVertexDecl(a);
    // The second lookup is answered from the pending set, before any commit, so created stays at
    // 1.
    EXPECT_EQ(first, cache.GetVertexDecl(a));
    EXPECT_EQ(1, cache.created);
    EXPECT_EQ(1u, cache.GetPendingCount());
    cache.Commit();
    EXPECT_EQ(0u, cache.GetPendingCount());
    EXPECT_EQ(1u, cache.GetCommittedCount());
    EXPECT_EQ(first, cache.GetVertexDecl(a));
    // Layout b is first asked for after the commit, so it is still pending when Clear runs. Clear
    // must free committed and pending entries alike, which gives two destroys.
    EXPECT_NE(first, cache.GetVertexDecl(b));
    // Clearing happens while the derived object is alive; from a base class destructor the virtual
    // call would no longer reach the counting override.
    cache.Clear();
    EXPECT_EQ(2, cache.destroyed);
    EXPECT_EQ(0u, cache.GetCommittedCount());
}

TEST(PluginInterfacesTest, LookupRegistrationAndDeviceEvents)
{
    OstraInterfaces& interfaces = GetOstraInterfaces();
    IOstraGraphics* graphics = (IOstraGraphics*)interfaces.GetInterface(kOstraGraphicsInterfaceGUID);
    ASSERT_NE(nullptr, graphics);
    EXPECT_EQ(nullptr, interfaces.GetInterface(OstraInterfaceGUID(1, 2)));

    IOstraInterface first, second, third;
    interfaces.RegisterInterface(OstraInterfaceGUID(1, 2), &first);
    interfaces.RegisterInterface(OstraInterfaceGUID(1, 2), &second); // the first stays
    interfaces.RegisterInterface(OstraInterfaceGUID(1, 3), &third);
    EXPECT_EQ(&first, interfaces.GetInterface(OstraInterfaceGUID(1, 2)));
    EXPECT_EQ(&third, interfaces.GetInterface(OstraInterfaceGUID(1, 3)));
    // The first half of the identifier decides the order and the second half only breaks ties, so
    // (1, all ones) still sorts before (2, 0).
    EXPECT_TRUE(OstraInterfaceGUID::LessThan(OstraInterfaceGUID(1, 2), OstraInterfaceGUID(1, 3)));
    EXPECT_TRUE(OstraInterfaceGUID::LessThan(OstraInterfaceGUID(1, ~0ull), OstraInterfaceGUID(2, 0)));

    static int s_Events = 0;
    auto callback = [](OstraGfxDeviceEventType) { ++s_Events; };
    CallbackArray1<int>& array = GlobalCallbacks::Get().graphicsDeviceEvent;
    // The callback array is process-wide and may already hold entries, so later counts are taken
    // relative to this one.
    const size_t before = array.GetNumRegistered();
    graphics->RegisterDeviceEventCallback(callback);
    // Registering the same function twice makes two entries, and one unregister removes just one.
    // A single entry is left, so the event below is delivered once.
    graphics->RegisterDeviceEventCallback(callback);
    graphics->UnregisterDeviceEventCallback(callback);
    EXPECT_EQ(before + 1, array.GetNumRegistered());
    PluginsDeliverDeviceEvent(0, kGfxRendererOpenGLES3x);
    EXPECT_EQ(1, s_Events);
    // Delivering the event also stores the renderer, which a plug-in can then query through the
    // graphics interface.
    EXPECT_EQ(kGfxRendererOpenGLES3x, graphics->GetRenderer());
    graphics->UnregisterDeviceEventCallback(callback);
    EXPECT_EQ(before, array.GetNumRegistered());

    LogCapture log;
    void (*filler)(int) = [](int) {};
    // Since duplicates are accepted, one function can fill the array to its limit. The next
    // registration must be refused with a log message and must not be stored.
    while (array.GetNumRegistered() < kMaxCallback)
        array.Register(filler);
    graphics->RegisterDeviceEventCallback(callback);
    EXPECT_EQ(1u, log.Count("Callback registration failed. Increase kMaxCallback."));
    EXPECT_FALSE(array.IsRegistered(callback));
    // Each call removes one entry, so the loop runs until the last filler is gone and the shared
    // array is usable for other tests.
    while (array.IsRegistered(filler))
        array.Unregister(filler);
}

// The log a threaded device is compared against: every call, in order, with its arguments.
TEST_F(GfxDeviceBase, RecordingDeviceLogsACallScriptInOrder)
{
    m_Device->SetViewport(RectT<int>(0, 0, 640, 480));
    m_Device->SetStencilRefWhenStencilWasSkipped(3);
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Immediate mode draws through the dynamic vertex buffer: beginning opens a chunk, which is
    // why the buffer is created, sized and opened for writing in the log before the first colour.
    // Ending closes the chunk and issues the draw.
    m_Device->ImmediateBegin(kPrimitiveLines, nullptr);
    m_Device->ImmediateColor(1, 0, 0, 1);
    m_Device->ImmediateVertex(0, 0, 0);
    m_Device->ImmediateVertex(1, 1, 0);
    m_Device->ImmediateEnd();
    m_Device->SetTextureParams(TextureID(2), kTexDim2D, 1, 0, 4, 0.5f, true, 0, 0);
    // The sizes follow from a stride of 88 bytes: the write opens 67584 bytes, room for 768
    // vertices, and closes with the 2 * 88 = 176 bytes used. Whole lists are compared, so an
    // extra, lost or reordered call fails.
    const std::vector<std::string> expected = {
        "SetViewport 0 0 640 480",
        "SetStencilRefWhenStencilWasSkipped 3",
        "Clear flags=1 color=(0,0,0,1) depth=1 stencil=0",
        "ImmediateBegin 3 channels=default",
        "CreateVertexBuffer id=1",
        "UpdateBuffer id=1 mode=2 label=1 size=1048576 data=0 flags=0",
        "BeginBufferWrite id=1 offset=0 size=67584",
        "ImmediateColor 1 0 0 1",
        "ImmediateVertex 0 0 0",
        "ImmediateVertex 1 1 0",
        "ImmediateEnd",
        "CreateVertexDeclaration mask=127",
        "EndBufferWrite id=1 bytes=176",
        "DrawBuffers ib=0 vb=1 stride=88 [topology=3 firstIndexByte=0 indexCount=0 baseVertex=0 firstVertex=0 vertexCount=2]",
        "SetTextureParams tex=2 dim=2 filter=1 wrap=0 aniso=4 bias=0.5 mips=1 cs=0 shadow=0"};
    EXPECT_EQ(expected, m_Device->GetLog());
    EXPECT_EQ(3, m_Device->GetStencilRefWhenSkipped());
}

namespace
{
// Counts the programs it makes and destroys; while making the first it lets a second compile of the
// same sub-program run to the end, as a compile on another thread would.
class CompileRaceDevice : public RecordingGfxDevice
{
public:
    class Program : public GpuProgram
    {
    };
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) override
    {
        // The count goes up before the check, so the nested Compile arrives here with created at 2
        // and does not nest again. It finishes and installs its program while the outer call is
        // still waiting to return its own.
        ++created;
        if (racing && created == 1)
            racing->Compile();
        return OSTRA_NEW(Program, kMemShader)();
    }
    void DestroyGpuProgram(const GpuProgram* program) override
    {
        ++destroyed;
        // The counter only observes; the base class does the actual release of the program
        // allocated above.
        RecordingGfxDevice::DestroyGpuProgram(program);
    }
    // Not owned. It must point to the sub-program before its first compile for the race to happen;
    // null turns the race off.
    ZazovoDor::SubProgram* racing = nullptr;
    int created = 0;
    int destroyed = 0;
};
} // namespace

TEST(SubProgramCompile, AProgramThatLosesTheRaceIsDestroyedAndTheFirstStays)
{
    gfxtest::EnsurePropertyNames();
    CompileRaceDevice device;
    // Compile finds its device through the global pointer, so the racing device has to be
    // installed first.
    SetGfxDevice(&device);
    dynamic_array<uint8_t> code(kMemTempAlloc);
    code.push_back(5);
    ZazovoDor::SubProgram* sub = OSTRA_NEW(ZazovoDor::SubProgram, kMemShader)(5, code, nullptr, ShaderKeywordSet());
    device.racing = sub;
    sub->Compile();
    // Two programs were made and only the nested one was installed. The outer compile has to
    // notice that and destroy its own, otherwise it would replace or leak a program already in
    // use.
    GpuProgram* kept = sub->GetGpuProgram();
    EXPECT_NE(nullptr, kept);
    EXPECT_EQ(2, device.created);
    EXPECT_EQ(1, device.destroyed) << "the outer compile's program is given back";
    device.racing = nullptr;
    // A program is present, so this returns without asking the device for another; created stays
    // at 2.
    sub->EnsureCompiled();
    EXPECT_EQ(kept, sub->GetGpuProgram());
    EXPECT_EQ(2, device.created);
    // Deleting the sub-program hands its program back to the device, so this must come before the
    // global pointer is cleared. Two created and two destroyed means nothing is left over.
    OSTRA_DELETE(sub, kMemShader);
    EXPECT_EQ(2, device.destroyed) << "the sub-program's own program goes with it";
    SetGfxDevice(nullptr);
}
