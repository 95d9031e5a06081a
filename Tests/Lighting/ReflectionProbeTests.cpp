/*
 * Drives reflection probes from their stored form to the sample a render node receives: conversion
 * of old data, clamping, render jobs, texture allocation and renderer pooling, the manager's
 * context, and blending. The fixture installs a recording device, generous graphics caps and a
 * frame counter set by hand, then creates the manager that enabled probes join. Tests that sample
 * place their probes first and call UpdateSampleData, which rebuilds the context and gives the
 * probes their indices in it; sampling then reads that context and not the probes. The last two
 * tests take the same path through the table of functions that cameras use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "ProbeTestSupport.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Reflection/CubemapGPUFilters.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/SafeReadObject.h"

using namespace ProbeTestSupport;

namespace ReflectionProbeTestsSupport
{
// Render IDs follow this counter: a render scheduled while it is 40 gets ID 40. It outlives a
// single test, so SetUp sets it back to 0.
int gFrameCount = 0;
int FrameCountForTests()
{
    return gFrameCount;
}
// Handed over by address and therefore static; TearDown withdraws it by passing null.
const ReflectionProbeServices kFrameCountServices = {&FrameCountForTests};

// The stored form of older data: version 1 with a version-1 layer mask.
struct StoredProbeV1
{
    float intensity = 1.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;

    // The name written to the stored tree, so the data reads as a ReflectionProbe and not as this
    // stand-alone struct. OldMask does the same with the type name that m_CullingMask has in the
    // current layout.
    static const char* GetTypeString() { return "ReflectionProbe"; }
    struct OldMask
    {
        uint32_t bits;
        static const char* GetTypeString() { return "BitField"; }
        template<class T>
        void Transfer(T& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(bits, "m_Bits");
        }
    };
    // Writes a few fields under the names the current probe uses. Fields left out, such as
    // m_Resolution, are absent from the stored tree, so a reader has to match by name and keep its
    // own values for the rest.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        PPtr<GameObject> gameObject;
        transfer.Transfer(gameObject, "m_GameObject");
        uint8_t enabled = 1;
        transfer.Transfer(enabled, "m_Enabled");
        // The enabled flag takes one byte; padding to the next 4-byte boundary puts m_Mode where
        // an aligned reader looks for it.
        transfer.Align();
        // The conversion test expects this 1 back from every case, which shows that a field
        // without a conversion passes through unchanged.
        int32_t mode = 1;
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(intensity, "m_IntensityMultiplier");
        OldMask mask{cullingMask};
        transfer.Transfer(mask, "m_CullingMask");
    }
};

class ReflectionProbeTest : public ProbeObjectsTest
{
protected:
    // Caps, device and frame counter go in before the base class registers and initializes the
    // object classes; the render texture map and the manager follow once those classes exist.
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // A copy of the whole struct, taken before the first change, so that TearDown can restore
        // the fields altered here without listing them.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        // Larger than the 2048 limit the allocation test expects, so that limit cannot come from
        // the device.
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.hasRenderTextureMipMaps = true;
        caps.shaderLevel = 30;
        for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
            caps.supportsRenderTextureFormat[i] = true;
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        gFrameCount = 0;
        SetReflectionProbeServices(&kFrameCountServices);
        ProbeObjectsTest::SetUp();
        RenderTextureMap::Initialize();
        ReflectionProbes::InitializeClass(); // the render settings class makes it in the player
        ASSERT_NE(nullptr, GetReflectionProbes());
    }
    // The base class destroys the test's objects first, newest to oldest, while the manager still
    // exists for probes that leave it. The manager and the texture map go next, and the device
    // last.
    void TearDown() override
    {
        ProbeObjectsTest::TearDown();
        ReflectionProbes::CleanupClass();
        RenderTextureMap::Cleanup();
        EXPECT_EQ(nullptr, GetReflectionProbes());
        SetReflectionProbeServices(nullptr);
        // Clearing the global before the delete keeps it from pointing at a freed device.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }
    // The base SetUp calls this after its own registrations and before InitializeAllClasses, so
    // these classes are initialized together with the others. Registering them after the base
    // SetUp would miss that step.
    void RegisterExtraClasses() override
    {
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_Cubemap();
        RegisterClass_RenderTexture();
        RegisterClass_ReflectionProbe();
    }

    // An enabled probe on an active game object at `position`, in the manager's list.
    ReflectionProbe& NewProbe(const Vector3f& position, const Vector3f& size, int mode = ReflectionProbe::kModeBaked)
    {
        GameObject& gameObject = NewGameObject();
        // Adding the component wakes the probe, so the transform is already in place by then.
        static_cast<Transform*>(gameObject.QueryComponentTransform())->SetPosition(position);
        ReflectionProbe& probe = AddComponent<ReflectionProbe>(gameObject);
        probe.SetMode(mode);
        probe.SetBoxSize(size);
        // Mode and size were set after the probe first woke. Waking it again makes it act on them;
        // for a realtime mode this is where the first refresh is asked for.
        probe.AwakeFromLoad(0);
        return probe;
    }
    // Dereferences without a check: SetUp asserts that the manager exists, and a fatal failure
    // there keeps the test body from running.
    static ReflectionProbes& Manager() { return *GetReflectionProbes(); }

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};
} // namespace ReflectionProbeTestsSupport

using namespace ReflectionProbeTestsSupport;

TEST_F(ReflectionProbeTest, StoredFieldsDefaultsAndOldVersions)
{
    ReflectionProbe& probe = New<ReflectionProbe>();
    probe.Reset();
    TypeTree tree;
    GenerateTypeTree(probe, tree);
    std::string fields;
    // Walks the direct children alone, so m_Bits inside m_CullingMask does not appear in the
    // string; it is looked up by path further down.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields += std::string(it.Name().c_str()) + ":" + it.Type().c_str() + " ";
    // Order counts as much as names and types: a stream read without a stored tree takes the
    // fields by position, so moving one would shift those after it.
    EXPECT_EQ("m_GameObject:PPtr<GameObject> m_Enabled:UInt8 m_Type:int m_Mode:int m_RefreshMode:int "
              "m_TimeSlicingMode:int m_Resolution:int m_UpdateFrequency:int m_BoxSize:Vector3f m_BoxOffset:Vector3f "
              "m_NearClip:float m_FarClip:float m_ShadowDistance:float m_ClearFlags:unsigned int "
              "m_BackGroundColor:ColorRGBA m_CullingMask:BitField m_IntensityMultiplier:float m_BlendDistance:float "
              "m_HDR:bool m_BoxProjection:bool m_RenderDynamicObjects:bool m_UseOcclusionCulling:bool "
              "m_Importance:SInt16 m_CustomBakedTexture:PPtr<Texture> m_BakedTexture:PPtr<Texture> ",
              fields);
    // The probe's current version; data marked 1 goes through the conversions tested at the end.
    EXPECT_EQ(2, tree.Root().GetNode()->m_Version);
    const TypeTreeIterator color = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_BackGroundColor");
    // Tests a single flag and lets others be set, whereas the mask's bits below must match the
    // complete flag value.
    EXPECT_EQ(0x200000u, color.GetNode()->m_MetaFlag & 0x200000u);
    const TypeTreeIterator bits = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_CullingMask.m_Bits");
    ASSERT_FALSE(bits.IsNull());
    EXPECT_EQ(0x400001u, bits.GetNode()->m_MetaFlag);
    // Two bytes leave the stream off a 4-byte boundary, which is why the importance has to be
    // followed by padding.
    EXPECT_EQ(2, FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Importance").GetNode()->m_ByteSize);

    // The defaults survive a round trip; the stream is 4-byte aligned after the importance.
    dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(probe);
    EXPECT_EQ(0u, bytes.size() % 4);
    ReflectionProbe& loaded = New<ReflectionProbe>();
    TestSupport::ReadObjectStreamed<false>(bytes, loaded);
    EXPECT_EQ(128, loaded.GetResolution());
    EXPECT_EQ(Vector3f(10, 10, 10), loaded.GetBoxSize());
    EXPECT_FLOAT_EQ(0.3f, loaded.GetNearClip());
    EXPECT_EQ(1000.0f, loaded.GetFarClip());
    EXPECT_EQ(1u, loaded.GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0), loaded.GetBackgroundColor());
    EXPECT_EQ(0xFFFFFFFFu, loaded.GetCullingMask());
    EXPECT_TRUE(loaded.GetHDR());
    EXPECT_TRUE(loaded.GetUseOcclusionCulling());
    EXPECT_FALSE(loaded.GetBoxProjection());
    EXPECT_EQ(1, loaded.GetImportance());
    // This value and the next are not among the stored fields listed above, so they are the new
    // object's own starting state and not something read back.
    EXPECT_EQ(-1, loaded.GetLastRenderID());
    EXPECT_EQ(-9999, loaded.GetLastFinishedFrame());

    // Version 1 stored a linear intensity and a 16-layer mask.
    struct Case { float stored; float expected; uint32_t mask; uint32_t expectedMask; };
    // Intensity goes from linear to gamma in pieces: below zero gives 0; 0.002 lies on the
    // straight part and gives 0.02584; 0.5 lies on the curve and gives about 0.735; 1 stays 1;
    // above 1 a plain power applies, so 4 gives about 1.88. In the masks, bit 5 (0x20) decides:
    // where it is set the upper sixteen bits all become set, so 0x20 gives 0xFFFF0020 and
    // 0xABCD0021 gives 0xFFFF0021. Without it the mask stays as stored, as 0x1 and 0x10000 show.
    const Case cases[] = {
        {-1.0f, 0.0f, 0x0000FFFFu, 0xFFFFFFFFu},
        {0.002f, 0.002f * 12.92f, 0x00000020u, 0xFFFF0020u},
        {0.5f, 1.055f * std::pow(0.5f, 0.41666667f) - 0.055f, 0x00000001u, 0x00000001u},
        {1.0f, 1.0f, 0xABCD0021u, 0xFFFF0021u},
        {4.0f, std::pow(4.0f, 0.45454547f), 0x00010000u, 0x00010000u},
    };
    for (const Case& c : cases)
    {
        StoredProbeV1 old;
        old.intensity = c.stored;
        old.cullingMask = c.mask;
        dynamic_array<uint8_t> oldBytes = SafeReadTest::Write(old, false);
        TypeTree oldTree;
        SafeReadTest::StoredTree(old, oldTree);
        ReflectionProbe& converted = New<ReflectionProbe>();
        // The old data lacks most fields, so the probe gets its defaults first and the read then
        // replaces what the data does hold.
        converted.Reset();
        // Reads against the old tree, which is what brings the version-1 conversions into play;
        // the streamed round trip above has no such tree.
        TestSupport::ReadObjectSafely(converted, oldTree, oldBytes);
        EXPECT_FLOAT_EQ(c.expected, converted.GetIntensityMultiplier()) << c.stored;
        EXPECT_EQ(c.expectedMask, converted.GetCullingMask()) << std::hex << c.mask;
        EXPECT_EQ(1, converted.GetMode());
    }
}

TEST_F(ReflectionProbeTest, ConsistencyClampsAndAxisAlignedBoxes)
{
    ReflectionProbe& probe = New<ReflectionProbe>();
    probe.Reset();
    probe.SetResolution(1);
    probe.SetNearClip(0.0f);
    probe.SetFarClip(0.0f);
    probe.SetIntensityMultiplier(-2.0f);
    probe.SetImportance(-3);
    probe.CheckConsistency();
    EXPECT_EQ(2, probe.GetResolution());
    EXPECT_FLOAT_EQ(0.01f, probe.GetNearClip());
    // The far clip is held just beyond the near clip after that one has been raised: 0.01 +
    // 0.00001. Clamped against the original near clip of 0, it would have ended at 0.00001.
    EXPECT_FLOAT_EQ(0.01f + 0.00001f, probe.GetFarClip());
    EXPECT_EQ(0.0f, probe.GetIntensityMultiplier());
    EXPECT_EQ(0, probe.GetImportance());

    // Rotation and scale of the game object do not turn or grow the box.
    GameObject& gameObject = NewGameObject();
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentTransform());
    transform->SetPosition(Vector3f(1, 2, 3));
    transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f));
    transform->SetLocalScale(Vector3f(3, 3, 3));
    ReflectionProbe& placed = AddComponent<ReflectionProbe>(gameObject);
    placed.SetBoxSize(Vector3f(-4, 2, 6));
    placed.SetBoxOffset(Vector3f(0, 1, 0));
    // The centre is position plus offset, (1, 2, 3) + (0, 1, 0) = (1, 3, 3); a scaled offset would
    // put y at 5. The extent is half the size without its sign, so -4 gives 2, and the scale of 3
    // does not enter.
    const AABB box = placed.GetGlobalAABB();
    EXPECT_NEAR(1.0f, box.GetCenter().x, 1e-5f);
    EXPECT_NEAR(3.0f, box.GetCenter().y, 1e-5f);
    EXPECT_NEAR(3.0f, box.GetCenter().z, 1e-5f);
    EXPECT_EQ(Vector3f(2, 1, 3), box.GetExtent());
}

TEST_F(ReflectionProbeTest, TextureByModeAndTheUnknownMode)
{
    ReflectionProbe& probe = New<ReflectionProbe>();
    probe.Reset();
    Texture2D& baked = New<Texture2D>();
    Texture2D& custom = New<Texture2D>();
    probe.SetBakedTexture(PPtr<Texture>(&baked));
    probe.SetCustomBakedTexture(PPtr<Texture>(&custom));
    // Reset leaves the probe in baked mode, so the baked texture is returned although a custom one
    // is set as well.
    EXPECT_EQ(&baked, probe.GetTexture());
    probe.SetMode(ReflectionProbe::kModeCustom);
    EXPECT_EQ(&custom, probe.GetTexture());
    probe.SetMode(ReflectionProbe::kModeRealtime);
    EXPECT_EQ((Texture*)builtintex::GetBlackCube(), probe.GetTexture()); // no render finished yet
    LogCapture log;
    // 7 matches no known mode. The result is then null, not the black cube, and the log names the
    // number once.
    probe.SetMode(7);
    EXPECT_EQ(nullptr, probe.GetTexture());
    EXPECT_EQ(1u, log.Count("Unknown probe mode: 7"));
}

TEST_F(ReflectionProbeTest, RendersAreScheduledAsTimeSlicedJobs)
{
    ReflectionProbe& probe = NewProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2), ReflectionProbe::kModeRealtime);
    ReflectionProbes& manager = Manager();
    ASSERT_TRUE(manager.IsActiveProbe(&probe));
    // A realtime probe refreshed on awake asked for one full refresh.
    ASSERT_EQ(1u, manager.GetImmediateJobs().size());
    EXPECT_EQ(ReflectionProbeJob::kFullRefresh, manager.GetImmediateJobs()[0].type);
    EXPECT_TRUE(probe.IsRenderPending());
    probe.ScheduleFullRefresh();
    EXPECT_EQ(1u, manager.GetImmediateJobs().size()); // once per probe

    gFrameCount = 40;
    // The render is forced: the refresh from waking still counts as pending, and an unforced call
    // would hand back the pending render, as the call at frame 41 shows.
    const int id = probe.ScheduleRender(ReflectionProbe::kTimeSlicingIndividualFaces, PPtr<RenderTexture>(), true);
    EXPECT_EQ(40, id);
    // Six single-face jobs, one blur and one finish, in that order, since the blur needs all faces
    // and the finish needs the blur. The face masks run 1, 2, 4 up to 32.
    ASSERT_EQ(8u, manager.GetQueuedJobs().size());
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_EQ(ReflectionProbeJob::kRenderFaces, manager.GetQueuedJobs()[face].type);
        EXPECT_EQ(1 << face, manager.GetQueuedJobs()[face].faceMask);
    }
    EXPECT_EQ(ReflectionProbeJob::kBlurFaces, manager.GetQueuedJobs()[6].type);
    EXPECT_EQ(ReflectionProbeJob::kFinish, manager.GetQueuedJobs()[7].type);
    EXPECT_EQ(ReflectionProbe::GetTimeSlicedJobCountPerProbe(), (int)manager.GetQueuedJobs().size());
    EXPECT_TRUE(probe.IsRenderPending());
    // The finish job is still waiting in the queue, so this ID does not count as rendered.
    EXPECT_FALSE(probe.IsFinishedRendering(id));

    // Pending and not forced: the same render, nothing queued.
    gFrameCount = 41;
    EXPECT_EQ(40, probe.ScheduleRender(ReflectionProbe::kTimeSlicingAllFacesAtOnce, PPtr<RenderTexture>(), false));
    // Eight queued jobs and the one immediate refresh.
    EXPECT_EQ(9, manager.GetPendingJobCount());
    EXPECT_EQ(41, probe.ScheduleRender(ReflectionProbe::kTimeSlicingAllFacesAtOnce, PPtr<RenderTexture>(), true));
    // With all faces at once a render takes three jobs: one for the faces, a blur and a finish.
    // Forcing adds them behind the earlier eight, 8 + 3 = 11, so index 8 is the first new one, and
    // its mask is 1 + 2 + 4 + 8 + 16 + 32 = 63.
    EXPECT_EQ(11u, manager.GetQueuedJobs().size());
    EXPECT_EQ(63, manager.GetQueuedJobs()[8].faceMask);

    // A second probe's jobs stay when the first leaves; the first's go with it.
    ReflectionProbe& other = NewProbe(Vector3f(5, 0, 0), Vector3f(2, 2, 2), ReflectionProbe::kModeRealtime);
    other.ScheduleRender(ReflectionProbe::kTimeSlicingAllFacesAtOnce, PPtr<RenderTexture>(), true);
    // The queue holds 8 + 3 jobs of this probe and 3 of the other, 14 in all; disabling takes out
    // the 11. Jobs keep a pointer to their probe, so none may stay behind when it leaves.
    probe.SetEnabled(false);
    EXPECT_FALSE(manager.IsActiveProbe(&probe));
    EXPECT_EQ(-1, probe.GetContextIndex());
    ASSERT_EQ(3u, manager.GetQueuedJobs().size());
    for (const ReflectionProbeJob& job : manager.GetQueuedJobs())
        EXPECT_EQ(&other, job.probe);
    ASSERT_EQ(1u, manager.GetImmediateJobs().size());
    EXPECT_EQ(&other, manager.GetImmediateJobs()[0].probe);

    // A disabled probe: the warning, no job, and still a render ID.
    LogCapture log;
    gFrameCount = 50;
    // The ID is the frame count even though nothing was scheduled, so a caller cannot tell from it
    // that the render was refused; the unchanged count of 4 below (3 queued, 1 immediate) shows
    // it.
    EXPECT_EQ(50, probe.ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(), true));
    EXPECT_EQ(1u, log.Count("Attempting to update a disabled Reflection Probe. Action will be ignored."));
    EXPECT_EQ(4, manager.GetPendingJobCount());
    EXPECT_EQ(1, manager.RealtimeReflectionProbeCount());

    // Every-frame probes are scheduled by the automatic refresh; a forced refresh takes all.
    other.SetRefreshMode(ReflectionProbe::kRefreshEveryFrame);
    manager.RefreshAllRealtimeProbes();
    // The refresh that this probe asked for on waking is still listed, so the count stays at 1.
    EXPECT_EQ(1u, manager.GetImmediateJobs().size());
}

// The finished chain reads each level from a wider blurred one: for a 128 cube, level 1 at about 2.06;
// the last level always 7.
TEST(ReflectionProbeFilters, FinishedLevelsReadTheBlurredChainAtTheirConesLevelOfDetail)
{
    // Width 128 is 2 to the 7th, so its last level is 7; width 16 is 2 to the 4th, so level 4 is
    // already its last and gives 7. For 128 the result has reached that cap by level 6.
    const struct
    {
        unsigned level;
        int width;
        float lod;
    } kCases[] = {{1, 128, 2.0633f}, {2, 128, 3.9842f}, {6, 128, 7.0f}, {7, 128, 7.0f}, {4, 16, 7.0f}};
    for (const auto& c : kCases)
        EXPECT_NEAR(c.lod, CubemapConvolutionLevelOfDetail(c.level, c.width), 2e-3f) << c.level << " of " << c.width;
}

TEST_F(ReflectionProbeTest, RenderTexturesAreClampedAndPooledRenderersReused)
{
    ReflectionProbe& probe = NewProbe(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // The name is set because the warnings quote it and the texture takes it over.
    probe.GetGameObject()->SetName("Kitchen");
    struct Case { int resolution; int size; const char* warning; };
    // Allocation has its own limits, 16 and 2048, tighter at the low end than CheckConsistency,
    // which lets a resolution of 2 stand. Below, above and within the limits are covered, and the
    // last gives no warning.
    const Case cases[] = {
        {1, 16, "The minimum cubemap resolution is 16. The reflection probe 'Kitchen' will use this resolution instead when baking the cubemap."},
        {100000, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'Kitchen' will use this resolution instead when baking the cubemap."},
        {64, 64, nullptr},
    };
    for (const Case& c : cases)
    {
        probe.SetResolution(c.resolution);
        // A new capture for each case, so a warning from an earlier resolution is not counted
        // again.
        LogCapture log;
        RenderTexture* texture = ReflectionProbes::AllocateRenderTexture(probe, true);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.size, texture->GetDataWidth());
        EXPECT_EQ(c.size, texture->GetDataHeight());
        // With a warning expected, its exact text must appear once. Without one, the phrase shared
        // by both warnings must not appear at all.
        EXPECT_EQ(c.warning ? 1u : 0u, c.warning ? log.Count(c.warning) : log.Count("cubemap resolution"));
        EXPECT_EQ(kTexDimCUBE, texture->GetDimension());
        EXPECT_EQ(61, texture->GetHideFlags());
        EXPECT_STREQ("Kitchen", texture->GetName());
        EXPECT_TRUE(texture->HasMipMap());
        EXPECT_EQ(2, texture->GetFilterMode());
        EXPECT_EQ(kDepthFormatNone, texture->GetDepthFormat());
        // The texture was not made through New, so the fixture does not know of it and the test
        // has to destroy it.
        DestroySingleObject(texture);
    }
    probe.SetType(ReflectionProbe::kTypeCard);
    RenderTexture* card = ReflectionProbes::AllocateRenderTexture(probe, false);
    // A card gets a flat target. False was passed here and there is no mip chain; the cubes above
    // passed true and had one.
    EXPECT_EQ(kTexDim2D, card->GetDimension());
    EXPECT_FALSE(card->HasMipMap());
    DestroySingleObject(card);
    probe.SetType(ReflectionProbe::kTypeCube);

    // One renderer per settings key; a released one is handed out again.
    probe.SetResolution(32);
    ReflectionProbes& manager = Manager();
    ProbeRenderer* first = probe.GetCachedRenderer();
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->m_Released);
    // No target texture was given, so the renderer made its own and has to free it.
    EXPECT_TRUE(first->m_OwnsTextures);
    EXPECT_EQ(32, first->m_Texture->GetDataWidth());
    EXPECT_EQ(first, probe.GetCachedRenderer());
    // Scheduling a new render hands the renderer back to the pool rather than dropping it.
    probe.ScheduleRender(ReflectionProbe::kTimeSlicingNone, PPtr<RenderTexture>(), true);
    EXPECT_TRUE(first->m_Released);
    EXPECT_EQ(first, probe.GetCachedRenderer());
    EXPECT_EQ(1u, manager.GetRendererPool().size());
    // The resolution is part of the settings key. The released renderer for 32 no longer fits, so
    // a second one is made and both stay in the pool.
    probe.SetResolution(64);
    probe.ClearRenderTextures();
    EXPECT_TRUE(first->m_Released);
    ProbeRenderer* second = probe.GetCachedRenderer();
    EXPECT_NE(first, second);
    EXPECT_EQ(2u, manager.GetRendererPool().size());
    EXPECT_NE(ReflectionProbes::CalculateRendererKey(probe), first->m_Key);

    // Cleaning the pool frees released renderers only, with their textures when asked.
    const int firstTexture = first->m_Texture->GetInstanceID();
    manager.CleanupRendererPool(true);
    ASSERT_EQ(1u, manager.GetRendererPool().size());
    EXPECT_EQ(second, manager.GetRendererPool()[0]);
    EXPECT_EQ(nullptr, Object::IDToPointer(firstTexture));
    // The second renderer survived the cleanup because it was in use. Disabling the probe releases
    // it but leaves it in the pool, so the pointer can still be read.
    probe.SetEnabled(false); // releases the cached renderer
    EXPECT_TRUE(second->m_Released);
}

TEST_F(ReflectionProbeTest, TheContextHoldsEveryActiveProbe)
{
    ReflectionProbe& cube = NewProbe(Vector3f(1, 0, 0), Vector3f(2, 4, 6));
    cube.SetImportance(3);
    cube.SetBoxProjection(true);
    Texture2D& baked = New<Texture2D>();
    cube.SetBakedTexture(PPtr<Texture>(&baked));
    ReflectionProbe& card = NewProbe(Vector3f(0, 5, 0), Vector3f(1, 1, 1));
    card.SetType(ReflectionProbe::kTypeCard);
    ReflectionProbes& manager = Manager();
    manager.UpdateSampleData();
    const ReflectionProbesContext& context = manager.GetContext();
    ASSERT_EQ(1u, context.boxes.size());
    ASSERT_EQ(1u, context.planes.size());
    // Both indices are 0 because cubes and cards are counted apart: cubes fill boxes and
    // cubeInfos, cards fill planes and quads. An index means nothing without the probe's type.
    EXPECT_EQ(0, cube.GetContextIndex());
    EXPECT_EQ(0, card.GetContextIndex());
    EXPECT_EQ(Vector3f(1, 0, 0), context.boxes[0].GetCenter());
    // Half the size: (2, 4, 6) gives (1, 2, 3).
    EXPECT_EQ(Vector3f(1, 2, 3), context.boxes[0].GetExtent());
    EXPECT_EQ(baked.GetTextureID(), context.cubeInfos[0].texture);
    EXPECT_EQ(1.0f, context.cubeInfos[0].boxProjection);
    EXPECT_EQ(3, context.cubeInfos[0].importance);
    EXPECT_EQ(Vector3f(0, 5, 0), context.planes[0].origin);
    // The game object is not rotated, so the card faces along z with its right side along x.
    EXPECT_EQ(Vector3f(0, 0, 1), context.planes[0].normal);
    EXPECT_EQ(Vector3f(1, 0, 0), context.quads[0].right);
    // The card has no texture set and falls back to the flat black one; a cube falls back to the
    // black cube, as the forced null texture shows below.
    EXPECT_EQ(builtintex::GetBlackTextureID(), context.quads[0].texture);

    // A new texture shows at once; a forced texture overwrites the entry.
    Texture2D& other = New<Texture2D>();
    cube.SetBakedTexture(PPtr<Texture>(&other));
    // No UpdateSampleData in between: the setter writes through to the probe's existing entry.
    EXPECT_EQ(other.GetTextureID(), manager.GetContext().cubeInfos[0].texture);
    manager.ForceProbeToUseTexture(cube, nullptr);
    EXPECT_EQ(builtintex::GetBlackCubeTextureID(), manager.GetContext().cubeInfos[0].texture);

    // A probe whose type changed has no entry until the next rebuild: nothing is written out of place.
    card.SetType(ReflectionProbe::kTypeCube);
    // The index 0 it still holds was given out for the planes, while boxes[0] belongs to the other
    // probe. Going by the index alone would overwrite that probe's entry.
    manager.UpdateProbe(card, (unsigned)card.GetContextIndex());
    EXPECT_EQ(1u, manager.GetContext().boxes.size());
    // The rebuild sorts the probes by their present type: two boxes and no plane.
    manager.UpdateSampleData();
    EXPECT_EQ(2u, manager.GetContext().boxes.size());
    EXPECT_TRUE(manager.GetContext().planes.empty());
}

TEST_F(ReflectionProbeTest, SamplesBlendTheBestTwoProbes)
{
    ReflectionProbes& manager = Manager();
    ReflectionSample sample;
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); // volume 8

    // No probes: the default sample, both slots infinite, blend 0.
    manager.UpdateSampleData();
    // A stale value, to show that sampling without probes writes the blend and does not leave it.
    sample.blend = 5;
    // The index -1 cast to unsigned lies past the end of any context and so means no anchor; the 0
    // after it is the anchor's importance.
    SampleReflectionProbes(manager.GetContext(), renderer, (unsigned)-1, 0, kReflectionProbesBlendProbes, sample);
    EXPECT_EQ(0.0f, sample.blend);
    EXPECT_TRUE(std::isinf(sample.slots[0].box.GetExtent().x));
    EXPECT_TRUE(std::isinf(sample.slots[1].box.GetExtent().y));

    // One probe covering half the renderer (x from 0 to 1).
    ReflectionProbe& half = NewProbe(Vector3f(1.5f, 0, 0), Vector3f(3, 4, 4));
    manager.UpdateSampleData();
    struct Usage { ReflectionProbeUsage usage; float blend; };
    for (const Usage& u : {Usage{kReflectionProbesBlendProbes, 1.0f}, Usage{kReflectionProbesBlendProbesAndSkybox, 0.5f},
                           Usage{kReflectionProbesSimple, 1.0f}})
    {
        SampleReflectionProbes(manager.GetContext(), renderer, (unsigned)-1, 0, u.usage, sample);
        EXPECT_FLOAT_EQ(u.blend, sample.blend) << u.usage;
        EXPECT_EQ(Vector3f(1.5f, 0, 0), sample.slots[0].box.GetCenter());
        EXPECT_TRUE(std::isinf(sample.slots[1].box.GetExtent().x)); // slot 1: the default reflection
    }

    // Moves and resizes a probe without touching the context. The offset is cleared so that the
    // position is the centre of the box.
    auto place = [](ReflectionProbe& probe, const Vector3f& position, const Vector3f& size) {
        static_cast<Transform*>(probe.GetGameObject()->QueryComponentTransform())->SetPosition(position);
        probe.SetBoxSize(size);
        probe.SetBoxOffset(Vector3f(0, 0, 0));
    };
    // Rebuilds the context before each sample, since sampling does not see a moved probe or a
    // changed importance until then.
    auto sampleBy = [&](ReflectionProbeUsage usage) {
        manager.UpdateSampleData();
        SampleReflectionProbes(manager.GetContext(), renderer, (unsigned)-1, 0, usage, sample);
    };

    // Nested, equal importance, A (first) inside B: vA / V. A's overlap equals B's (B reaches on
    // outside the renderer) and A's centre is nearer.
    ReflectionProbe& inner = NewProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    place(inner, Vector3f(0.25f, 0, 0), Vector3f(1.5f, 2, 2));   // x -0.5..1, overlap 6
    place(half, Vector3f(1.75f, 0, 0), Vector3f(4.5f, 2, 2));    // x -0.5..4, overlap 6
    sampleBy(kReflectionProbesBlendProbes);
    EXPECT_EQ(Vector3f(0.25f, 0, 0), sample.slots[0].box.GetCenter());
    // The first probe keeps the share of the renderer it covers, 0.75, and the one around it gets
    // the remaining 0.25.
    EXPECT_FLOAT_EQ(6.0f / 8.0f, sample.blend);
    // B (second) inside A: 1 - vB / V.
    place(inner, Vector3f(0, 0, 0), Vector3f(1, 1, 1));          // overlap 1
    place(half, Vector3f(0, 0, 0), Vector3f(20, 20, 20));        // overlap 8
    sampleBy(kReflectionProbesBlendProbes);
    // The extent of 10 identifies the large box: its overlap of 8 beats 1, so it takes slot 0
    // although both centres coincide.
    EXPECT_EQ(Vector3f(10, 10, 10), sample.slots[0].box.GetExtent());
    // The inner probe in slot 1 gets the share it covers, 1/8, which leaves 0.875 for slot 0.
    EXPECT_FLOAT_EQ(1.0f - 1.0f / 8.0f, sample.blend);

    // Overlapping, not nested, equal importance: vA / (vA + vB).
    place(inner, Vector3f(-1, 0, 0), Vector3f(2, 2, 2));         // overlap 4
    place(half, Vector3f(1.5f, 0, 0), Vector3f(2, 2, 2));        // overlap 2
    sampleBy(kReflectionProbesBlendProbes);
    EXPECT_EQ(Vector3f(-1, 0, 0), sample.slots[0].box.GetCenter());
    EXPECT_FLOAT_EQ(4.0f / 6.0f, sample.blend);

    // Higher importance wins slot 0 with the smaller overlap: vA / V.
    half.SetImportance(5);
    sampleBy(kReflectionProbesBlendProbes);
    EXPECT_EQ(Vector3f(1.5f, 0, 0), sample.slots[0].box.GetCenter());
    // The same boxes as before, but now measured against the whole renderer: 2/8 = 0.25 for the
    // important probe, and the rest goes to the other one.
    EXPECT_FLOAT_EQ(2.0f / 8.0f, sample.blend);
    // Back to the default importance; otherwise the next case would be decided by importance
    // before overlap or distance mattered.
    half.SetImportance(1);

    // Overlaps within the epsilon count as equal: the nearer centre wins although its overlap is
    // a little smaller.
    place(half, Vector3f(0.9995f, 0, 0), Vector3f(2, 2, 1.999f)); // overlap 3.999999
    sampleBy(kReflectionProbesBlendProbes);
    EXPECT_EQ(Vector3f(0.9995f, 0, 0), sample.slots[0].box.GetCenter());

    // An anchor samples its probe alone; a box-projected slot grows to hold the renderer.
    inner.SetBoxProjection(true);
    manager.UpdateSampleData();
    const AABB far(Vector3f(30, 0, 0), Vector3f(1, 1, 1));
    // The probe's box ends at x = 0 and this renderer spans 29 to 31, so by bounds it would never
    // be chosen. The index selects it directly, and its box has to grow to x = 31 to contain the
    // renderer.
    SampleReflectionProbes(manager.GetContext(), far, (unsigned)inner.GetContextIndex(), 1, kReflectionProbesBlendProbes,
                           sample);
    EXPECT_EQ(1.0f, sample.blend);
    EXPECT_EQ(1.0f, sample.slots[0].boxProjection);
    EXPECT_TRUE(sample.slots[0].box.IsInside(far.GetMin()));
    EXPECT_TRUE(sample.slots[0].box.IsInside(far.GetMax()));
    // An anchor index this context does not have: sampled by bounds (nothing reaches x = 30).
    SampleReflectionProbes(manager.GetContext(), far, 40, 1, kReflectionProbesBlendProbes, sample);
    EXPECT_EQ(0.0f, sample.blend);
}

TEST_F(ReflectionProbeTest, ClosestProbesForScriptsAndAnchors)
{
    ReflectionProbes& manager = Manager();
    ReflectionProbe& a = NewProbe(Vector3f(-1, 0, 0), Vector3f(2, 2, 2));
    ReflectionProbe& b = NewProbe(Vector3f(1.5f, 0, 0), Vector3f(2, 2, 2));
    manager.UpdateSampleData();
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    dynamic_array<ReflectionProbeBlendInfo> list;
    // A leftover entry tells the cases apart: usage Off must keep it, and the next call must
    // replace it, giving 2 entries and not 3.
    list.push_back(ReflectionProbeBlendInfo{nullptr, 9.0f});
    manager.GetClosestProbes(renderer, nullptr, kReflectionProbesOff, list);
    ASSERT_EQ(1u, list.size()); // usage 0 leaves the list as it was
    manager.GetClosestProbes(renderer, nullptr, kReflectionProbesBlendProbes, list);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(&a, list[0].probe);
    // The overlaps are 4 and 2 and neither box contains the other, so the weights are 4/6 and 2/6
    // and add up to 1.
    EXPECT_FLOAT_EQ(4.0f / 6.0f, list[0].weight);
    EXPECT_FLOAT_EQ(2.0f / 6.0f, list[1].weight);
    // The simple usage still lists both probes, but the best one takes the full weight.
    manager.GetClosestProbes(renderer, nullptr, kReflectionProbesSimple, list);
    EXPECT_EQ(1.0f, list[0].weight);
    EXPECT_EQ(0.0f, list[1].weight);

    // Anchored to a cube probe with a context slot: that probe alone. Anchored to a plain object:
    // the renderer's box moves to the anchor.
    AABB box;
    // Set to 5 so that the -1 below is known to have been written by the call. Without a probe at
    // the anchor the index must be -1, or a caller would take it for an entry in the context.
    int16_t index = 5, importance = 5;
    EXPECT_EQ(nullptr, FindReflectionProbeFromAnchor(nullptr, renderer, box, index, importance));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(renderer, box);
    Transform* anchorOfB = static_cast<Transform*>(b.GetGameObject()->QueryComponentTransform());
    EXPECT_EQ(&b, FindReflectionProbeFromAnchor(anchorOfB, renderer, box, index, importance));
    // Valid because UpdateSampleData ran after the probe was made; the index belongs to that build
    // of the context.
    EXPECT_EQ(b.GetContextIndex(), index);
    EXPECT_EQ(1, importance);
    manager.GetClosestProbes(renderer, anchorOfB, kReflectionProbesBlendProbes, list);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(&b, list[0].probe);
    GameObject& plain = NewGameObject();
    Transform* plainAnchor = static_cast<Transform*>(plain.QueryComponentTransform());
    plainAnchor->SetPosition(Vector3f(40, 0, 0));
    EXPECT_EQ(nullptr, FindReflectionProbeFromAnchor(plainAnchor, renderer, box, index, importance));
    // The centre moves to the anchor and the extent stays. The box then spans x from 39 to 41,
    // which no probe reaches, so the list below ends up empty and the earlier entry is gone.
    EXPECT_EQ(Vector3f(40, 0, 0), box.GetCenter());
    EXPECT_EQ(Vector3f(1, 1, 1), box.GetExtent());
    manager.GetClosestProbes(renderer, plainAnchor, kReflectionProbesBlendProbes, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(ReflectionProbeTest, TheCamerasReachTheProbesThroughTheirServices)
{
    ReflectionProbe& probe = NewProbe(Vector3f(3, 0, 0), Vector3f(2, 2, 2));
    probe.SetImportance(4);
    Manager().UpdateSampleData();
    // A table of function pointers. The entries are asserted before use, since calling a null one
    // would crash the run instead of failing the test.
    const CameraLightingServices& services = GetProductionCameraLightingServices();
    ASSERT_NE(nullptr, services.copyReflectionProbesContext);
    ASSERT_NE(nullptr, services.findReflectionProbeFromAnchor);

    ReflectionProbesContext copy;
    services.copyReflectionProbesContext(copy);
    ASSERT_EQ(1u, copy.boxes.size());
    EXPECT_EQ(Vector3f(3, 0, 0), copy.boxes[0].GetCenter());
    EXPECT_EQ(4, copy.cubeInfos[0].importance);

    AABB box;
    // Neither expected result is -5, so both outputs have to be written by the call.
    int16_t index = -5, importance = -5;
    Transform* anchor = static_cast<Transform*>(probe.GetGameObject()->QueryComponentTransform());
    services.findReflectionProbeFromAnchor(anchor, AABB(Vector3f(9, 9, 9), Vector3f(1, 1, 1)), box, index, importance);
    EXPECT_EQ(0, index);
    EXPECT_EQ(4, importance);
    // The anchor supplies index and importance; the box stays the caller's own at 9 and moves
    // neither to the probe nor to its transform at x = 3.
    EXPECT_EQ(Vector3f(9, 9, 9), box.GetCenter());
}

// A render node's sample: its usage, probe box and anchor pair reach the sampling through the
// services; usage 0 and a missing entry give the fallback; anchor indices the context does not hold
// (past its end, negative) never index it and sample by the box.
TEST_F(ReflectionProbeTest, ARenderNodeSamplesThroughTheServices)
{
    ReflectionProbe& probe = NewProbe(Vector3f(3, 0, 0), Vector3f(2, 2, 2));
    Texture2D& baked = New<Texture2D>();
    probe.SetBakedTexture(PPtr<Texture>(&baked));
    Manager().UpdateSampleData();
    const CameraLightingServices& production = GetProductionCameraLightingServices();
    ASSERT_NE(nullptr, production.sampleReflectionProbes);
    ReflectionProbesContext context;
    production.copyReflectionProbesContext(context);
    // Its texture 777 and blend 0.25 occur in no other source, so a result shows whether it came
    // from the probe, from the context's default sample or from here.
    ReflectionSample fallback;
    fallback.blend = 0.25f;
    fallback.slots[0].texture = TextureID(777);

    RenderNode node = RenderNode();
    node.rendererData.reflectionProbeUsage = kReflectionProbesBlendProbes;
    // Spans x from 2.5 to 3.5, wholly inside the probe's 2 to 4, while the far box at 50 touches
    // nothing. The expected result for an index that cannot be used therefore depends on the box
    // alone.
    const AABB near(Vector3f(3, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    node.reflectionProbeIndices[0] = -1;
    node.reflectionProbeIndices[1] = -1;
    const AABB far(Vector3f(50, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    const struct
    {
        bool installed;
        int usage;
        AABB bounds;
        int16_t index;
        // Index 0 finds the probe even for the far box. Indices 40 and -7 fall back to the box and
        // miss; 32767 falls back as well but hits, because its box is the near one. The last two
        // rows never get as far as sampling.
        bool expectProbe; // else the context's default sample, or the fallback for usage 0 / no entry
    } kCases[] = {
        {true, kReflectionProbesBlendProbes, near, -1, true},
        {true, kReflectionProbesSimple, near, -1, true},
        {true, kReflectionProbesBlendProbes, far, -1, false},
        {true, kReflectionProbesBlendProbes, far, 0, true},     // the anchor's probe, whatever the box
        {true, kReflectionProbesBlendProbes, far, 40, false},   // past the context
        {true, kReflectionProbesBlendProbes, far, -7, false},   // negative
        {true, kReflectionProbesBlendProbes, near, 32767, true},
        {true, kReflectionProbesOff, near, 0, false},
        {false, kReflectionProbesBlendProbes, near, 0, false},
    };
    // The table is global, and some cases set it to null; it is put back after the loop.
    const CameraLightingServices* saved = GetCameraLightingServices();
    for (const auto& c : kCases)
        for (int recorded = 0; recorded < 2; ++recorded)
        {
            // The box in a probe record (an anchor's), or, without one, the node's world bounds; the
            // other box lies elsewhere, so a sample taken against it differs.
            RenderNodeRareRecord probes;
            // The box not in use is parked at x = -90. If the node's world bounds were read while
            // a record is present, or the other way round, the near cases would miss the probe.
            probes.reflectionProbeBounds = recorded ? c.bounds : AABB(Vector3f(-90, 0, 0), Vector3f(1, 1, 1));
            node.rendererData.transformInfo.worldAABB = recorded ? AABB(Vector3f(-90, 0, 0), Vector3f(1, 1, 1)) : c.bounds;
            // The record lives for one pass of the loop, so the pointer is set anew in each pass
            // before the node is sampled.
            node.rareRecord = recorded ? &probes : nullptr;
            SetCameraLightingServices(c.installed ? &production : nullptr);
            node.rendererData.reflectionProbeUsage = (uint32_t)c.usage;
            node.reflectionProbeIndices[0] = c.index;
            node.reflectionProbeIndices[1] = 1;
            ReflectionSample out;
            GetReflectionSample(context, node, fallback, out);
            // Without services or with usage 0 nothing is sampled and the caller's fallback comes
            // back. A sampled node that hits no probe gets the context's default sample instead.
            const bool toFallback = !c.installed || c.usage == kReflectionProbesOff;
            const TextureID expected =
                c.expectProbe ? baked.GetTextureID() : (toFallback ? TextureID(777) : context.defaultSample.slots[0].texture);
            EXPECT_EQ(expected, out.slots[0].texture) << "usage " << c.usage << ", index " << c.index << ", record " << recorded;
            // The blend tells the three sources apart as well: 1 for a probe, 0.25 for the
            // fallback, 0 for the context's default sample.
            EXPECT_EQ(c.expectProbe ? 1.0f : (toFallback ? 0.25f : 0.0f), out.blend)
                << "usage " << c.usage << ", index " << c.index << ", record " << recorded;
        }
    SetCameraLightingServices(saved);
}
