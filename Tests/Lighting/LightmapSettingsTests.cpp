// The lightmap settings: additive loads merge lightmaps and shift renderers' indices, unloads cut
// them out again, the active scene takes over the merged data, the snapshot render passes hold, the
// stored forms of older versions, and the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LightingTestSupport.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Lighting/Flares/Flare.h"
#include "Runtime/Lighting/Halos/Halo.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Scenes/OstraScene.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/TestObjectClass.h"

namespace LightmapSettingsTestsSupport
{
using namespace LightingTestSupport;

// A renderer with nothing of its own: its lightmap indices are what the tests look at.
class LightmapTestRenderer : public Renderer
{
public:
    LightmapTestRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(kRendererTypeMesh, label, mode) {}
    // The class ID 24 appears here, in the fixture's RegisterClasses and in NewRenderer. The three
    // have to agree, or NewRenderer would cast an object of some other class.
    OSTRA_TEST_OBJECT_CLASS(LightmapTestRenderer, Renderer, 24, "LightmapTestRenderer")
};

// The colour space query is installed as a plain function pointer, which cannot carry state, so
// the answer it gives is kept in a global. A test sets it before each check that depends on it.
int gLightmapColorSpace = kGammaColorSpace;
int LightmapColorSpace()
{
    return gLightmapColorSpace;
}

// Adds the lightmap settings, the light probes and a bare renderer class to the base fixture, with
// helpers that build settings and renderers and play a scene load without a real scene file.
class LightmapSettingsTest : public LightingTest
{
protected:
    void RegisterClasses() override
    {
        LightingTest::RegisterClasses();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_GameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_LightmapSettings();
        RegisterClass_LightProbes();
        RegisterClass_Renderer();
        // Comes after Renderer, the class it derives from. The registration goes straight through
        // the callback because the test class has no RegisterClass_ function like the others.
        RegisterInitializeClassCallback(24, &LightmapTestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        LightingTest::SetUp();
        // Placed after the base set-up, which has by then registered and initialised the classes.
        ManagerContextInitializeClasses();
    }
    void TearDown() override
    {
        // Both globals would outlive the test: the context would point at settings the base class
        // is about to destroy, and the colour space query at a function that belongs to these
        // tests.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        SetValidatedColorSpaceQuery(nullptr);
        LightingTest::TearDown();
    }

    // Each entry gets a texture of its own, so a test can tell from the reference which lightmap
    // ended up at which index. A count of 0 still sets an empty array.
    LightmapSettings* NewSettings(int lightmaps)
    {
        LightmapSettings* settings = New<LightmapSettings>();
        settings->Reset();
        dynamic_array<LightmapData> array(kMemTempAlloc);
        for (int i = 0; i < lightmaps; ++i)
        {
            LightmapData data;
            data.m_Lightmap = PPtr<Texture2D>(NewTexture(4, 4));
            array.push_back(data);
        }
        settings->SetLightmaps(array);
        return settings;
    }
    LightmapSettings* NewActive(int lightmaps, int sceneHandle)
    {
        LightmapSettings* settings = NewSettings(lightmaps);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        // The handle names the owner of the lightmaps already present. With 3 lightmaps and handle
        // 1, the first merge leaves a range for scene 1 that starts at 0 and counts 3.
        settings->SetSceneHandle(sceneHandle);
        return settings;
    }
    // Indices are kept in 16 bits. The two highest values, 0xFFFE and 0xFFFF, do not name a
    // lightmap and must come through every shift unchanged; 0xFFFF is also the default for the
    // dynamic index.
    Renderer* NewRenderer(int staticIndex, int dynamicIndex = 0xFFFF)
    {
        Renderer* renderer = static_cast<Renderer*>(Object::Produce(24, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->GetWritableRendererData().lightmapIndex[kLightmapTypeStatic] = (uint16_t)staticIndex;
        renderer->GetWritableRendererData().lightmapIndex[kLightmapTypeDynamic] = (uint16_t)dynamicIndex;
        return renderer;
    }
    static int StaticIndex(const Renderer* renderer)
    {
        // Widened to int, so expectations can be written with plain numbers.
        return renderer->GetRendererData().lightmapIndex[kLightmapTypeStatic];
    }
    // A scene's load: its lightmap settings and its renderers, as the loader queues them.
    void LoadAdditively(int sceneHandle, LightmapSettings* loaded, const std::vector<Renderer*>& renderers, int mode = 1)
    {
        // The queue is only filled and handed over; no object in it is awakened, so any change to
        // a renderer's index comes from LightmapSettingsSceneLoaded. A null loaded stands for a
        // scene without lightmap settings. The tests pass mode 1 for an additive load and 0 for a
        // single one.
        AwakeFromLoadQueue queue(kMemTempAlloc);
        if (loaded != nullptr)
            queue.Add(*loaded);
        for (Renderer* renderer : renderers)
            queue.Add(*renderer);
        queue.RegisterObjectInstanceIDs();
        LightmapSettingsSceneLoaded(sceneHandle, queue, mode);
    }
};

// Carries a version of its own, separate from that of the record around it, so a test can pair old
// GI settings with a current record.
struct StoredGISettings
{
    int version = 2;
    float bounce = 1, indirect = 1, albedo = 1, coherence = 1;
    bool dynamicEnvironment = true;
    uint32_t environmentMode = 0;
    bool baked = true, realtime = true;
    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(bounce, "m_BounceScale");
        transfer.Transfer(indirect, "m_IndirectOutputScale");
        transfer.Transfer(albedo, "m_AlbedoBoost");
        transfer.Transfer(coherence, "m_TemporalCoherenceThreshold");
        // Version 1 has a one-byte flag where version 2 has a four-byte mode. No Align follows at
        // once, so version 1 packs three flags and one byte of padding into four bytes, while
        // version 2 takes four for the mode, two for the flags and two for padding.
        if (version <= 1)
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        else
            transfer.Transfer(environmentMode, "m_EnvironmentLightingMode");
        transfer.Transfer(baked, "m_EnableBakedLightmaps");
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        transfer.Align();
    }
};

struct StoredLightmapSettings
{
    // Only announced to the transfer: no field here depends on it, so older versions differ from
    // version 7 in how the reader interprets the same layout.
    int version = 7;
    EnlightenSceneMapping mapping;
    StoredRef<&kStoredMaterialRefType> probes; // any reference layout: two words
    int32_t mode = 1;
    StoredGISettings gi;
    int32_t cpuUsage = 25;
    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(mapping, "m_EnlightenSceneMapping");
        transfer.Transfer(probes, "m_LightProbes");
        // Always empty, so the record holds an array without elements. Lightmaps in the settings
        // that are read back therefore never come from this struct.
        std::vector<LightmapData> lightmaps;
        transfer.Transfer(lightmaps, "m_Lightmaps");
        transfer.Transfer(mode, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(gi, "m_GISettings");
        transfer.Transfer(cpuUsage, "m_RuntimeCPUUsage");
    }
};
} // namespace LightmapSettingsTestsSupport

using namespace LightmapSettingsTestsSupport;

// The active settings hold three lightmaps and the loaded ones two, so every loaded index moves up
// by three: 0 becomes 3 and 1 becomes 4. The two values that name no lightmap stay as they are.
TEST_F(LightmapSettingsTest, AnAdditiveLoadAppendsLightmapsAndShiftsTheLoadedRenderers)
{
    LightmapSettings* active = NewActive(3, 1);
    LightmapSettings* loaded = NewSettings(2);
    // Differs from the active mode only to bring on the message checked at the end.
    loaded->SetLightmapsMode(kSeparateDirectionalLightmapsMode);
    Renderer* a = NewRenderer(0, 1);
    Renderer* b = NewRenderer(1);
    Renderer* notBaked = NewRenderer(0xFFFE);
    Renderer* none = NewRenderer(0xFFFF);
    // Capturing starts just before the load, so the count below covers that load alone.
    LogCapture log;
    LoadAdditively(2, loaded, {a, b, notBaked, none});

    EXPECT_EQ(3, StaticIndex(a));
    EXPECT_EQ(4, StaticIndex(b));
    EXPECT_EQ(0xFFFE, StaticIndex(notBaked));
    EXPECT_EQ(0xFFFF, StaticIndex(none));
    EXPECT_EQ(1, a->GetRendererData().lightmapIndex[kLightmapTypeDynamic]) << "no GI atlases: no dynamic shift";
    EXPECT_EQ(5, active->GetLightmapCount());
    // The settings' own array and the shared data are checked separately, since render passes read
    // the shared data.
    EXPECT_EQ(5, active->GetSharedData().GetLightmapCount());
    // ASSERT, because the lines below index both ranges and must not run if one is missing.
    ASSERT_EQ(2u, active->GetSceneRanges().size());
    EXPECT_EQ(1, active->GetSceneRanges()[0].sceneHandle);
    EXPECT_EQ(0, active->GetSceneRanges()[0].first);
    EXPECT_EQ(3, active->GetSceneRanges()[0].count);
    EXPECT_EQ(2, active->GetSceneRanges()[1].sceneHandle);
    EXPECT_EQ(3, active->GetSceneRanges()[1].first);
    EXPECT_EQ(2, active->GetSceneRanges()[1].count);
    // The second loaded lightmap lands at 3 + 1 = 4 and still refers to the same texture.
    EXPECT_EQ(loaded->GetLightmaps()[1].m_Lightmap, active->GetLightmaps()[4].m_Lightmap);

    EXPECT_EQ(1u, log.Count("The loaded level has a different lightmaps mode than the current one. Current: Directional. "
                            "Loaded: Directional Specular. Will use: Directional."));
    // Nothing in the test sets the active mode, so this is the one Reset gave; the mode of the
    // loaded settings does not replace it.
    EXPECT_EQ(kCombinedDirectionalLightmapsMode, active->GetLightmapsMode());
}

// The array grows from 3 to 5 to 9 lightmaps, which gives scene 2 the indices 3 and 4, and scene 3
// the indices 5 to 8. The first renderer becomes 0 + 3 = 3 and the second 1 + 5 = 6.
TEST_F(LightmapSettingsTest, UnloadingAMergedSceneCutsItsRangeAndMovesTheLaterIndicesDown)
{
    LightmapSettings* active = NewActive(3, 1);
    Renderer* first = NewRenderer(0);
    LoadAdditively(2, NewSettings(2), {first});
    Renderer* second = NewRenderer(1);
    LoadAdditively(3, NewSettings(4), {second});
    EXPECT_EQ(3, StaticIndex(first));
    EXPECT_EQ(6, StaticIndex(second));
    // Made after both loads, so only the unloads could touch it.
    Renderer* untouched = NewRenderer(0xFFFE);

    // The first merged scene goes: what lies after its range moves down by its two lightmaps.
    LightmapSettingsSceneUnloaded(2);
    // 6 less the two lightmaps removed. Unlike a load, the unload is given no renderers: it
    // reaches the existing ones by itself.
    EXPECT_EQ(4, StaticIndex(second));
    // Only indices from 5 on, the end of the removed range, are moved; 3 is less than that.
    EXPECT_EQ(3, StaticIndex(first)) << "below the cut range: unchanged";
    EXPECT_EQ(0xFFFE, StaticIndex(untouched));
    // 9 - 2 = 7 lightmaps remain, and the range of scene 3 now starts at 3 instead of 5.
    EXPECT_EQ(7, active->GetLightmapCount());
    ASSERT_EQ(2u, active->GetSceneRanges().size());
    EXPECT_EQ(3, active->GetSceneRanges()[1].first);

    // The last merged scene goes: nothing moves.
    LightmapSettingsSceneUnloaded(3);
    // The removed range was the last in the array, so there is no later index to correct, and the
    // renderer keeps its 4 although only three lightmaps are left.
    EXPECT_EQ(4, StaticIndex(second));
    EXPECT_EQ(3, active->GetLightmapCount());
    EXPECT_EQ(1u, active->GetSceneRanges().size());
    // A scene without a range: the identity, and the array stays.
    EXPECT_TRUE(active->RemoveLightmaps(99).IsIdentity());
    EXPECT_EQ(3, active->GetLightmapCount());
}

// Looks at the remap that RemoveLightmaps returns, with the same 3, 2 and 4 lightmaps as above but
// without renderers, so the rule can be checked at its borders.
TEST_F(LightmapSettingsTest, RemovalRemapsTable)
{
    LightmapSettings* active = NewActive(3, 1);
    LoadAdditively(2, NewSettings(2), {});
    LoadAdditively(3, NewSettings(4), {});
    const RemapLightmapIndex middle = active->RemoveLightmaps(2);
    // The remap is expressed in old indices: the removed range covered 3 and 4, so 5 is the first
    // index that moves, and it moves down by two.
    EXPECT_EQ(5, middle.first);
    EXPECT_EQ(-2, middle.offset);
    EXPECT_EQ(3, active->GetSceneRanges()[1].first) << "the later range moved down";
    const RemapLightmapIndex last = active->RemoveLightmaps(3);
    // The range of scene 3 reaches to the end of the array, so nothing behind it needs a new
    // index.
    EXPECT_TRUE(last.IsIdentity());
    struct Case
    {
        uint16_t in, out;
    };
    // The pairs sit on both sides of each border: 4 is the last index that stays, 5 the first that
    // moves, 65533 the last that moves. 65534 and 65535 are the values that name no lightmap, so
    // subtracting two from them would turn them into real indices.
    const Case cases[] = {{4, 4}, {5, 3}, {7, 5}, {65533, 65531}, {65534, 65534}, {65535, 65535}};
    for (const Case& c : cases)
        EXPECT_EQ(c.out, middle.Apply(c.in)) << c.in;
}

TEST_F(LightmapSettingsTest, AppendingPastTheLimitIsRefused)
{
    // Neither placed in the context nor given a scene handle: appending works on the settings
    // object alone.
    LightmapSettings* active = NewSettings(0);
    dynamic_array<LightmapData> many(kMemTempAlloc);
    // Default entries without textures, which keeps an array this close to the limit cheap to
    // build.
    many.resize_initialized(65532, LightmapData());
    active->AppendLightmaps(1, many);
    EXPECT_EQ(65532, active->GetLightmapCount());
    dynamic_array<LightmapData> two(kMemTempAlloc);
    two.resize_initialized(2, LightmapData());
    // Starts after the large append, so only the refused one can be counted.
    LogCapture log;
    // 65532 + 2 = 65534 is one more than the 65533 allowed. The append is refused as a whole: not
    // even the one entry that would still fit is taken, and no range is added.
    active->AppendLightmaps(2, two);
    // The text ends in a blank.
    EXPECT_EQ(1u, log.Count("Can't append 2 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    EXPECT_EQ(65532, active->GetLightmapCount());
    // The only range is that of scene 1; the empty array the settings began with did not get one.
    EXPECT_EQ(1u, active->GetSceneRanges().size());
    // Nothing to append adds no range.
    active->AppendLightmaps(3, dynamic_array<LightmapData>(kMemTempAlloc));
    EXPECT_EQ(1u, active->GetSceneRanges().size());
}

TEST_F(LightmapSettingsTest, LightProbesAndTheNonAdditiveLoad)
{
    LightmapSettings* active = NewActive(0, 1);
    LightProbes* probes = New<LightProbes>();
    active->SetLightProbes(probes);
    // The probes object exists but holds no positions, which does not count as baked.
    EXPECT_FALSE(active->AreLightProbesBaked()) << "no positions";
    EXPECT_FALSE(active->HasLightProbeTetrahedra());

    // A scene without probes keeps the current ones; one with probes replaces them.
    LoadAdditively(2, NewSettings(1), {});
    EXPECT_EQ(probes, active->GetLightProbes());
    // Has probes but no lightmaps, which shows that the probes are taken over even when there is
    // nothing to append.
    LightmapSettings* withProbes = NewSettings(0);
    LightProbes* other = New<LightProbes>();
    withProbes->SetLightProbes(other);
    LoadAdditively(3, withProbes, {});
    EXPECT_EQ(other, active->GetLightProbes());
    // The free function finds its answer through the context, so it has to follow the change made
    // to the active settings.
    EXPECT_EQ(other, GetLightProbes());

    // A single load with no lightmaps leaves the ranges alone.
    const size_t ranges = active->GetSceneRanges().size();
    // Mode 0 is the single load, and null stands for a scene that brings no lightmap settings.
    LoadAdditively(4, nullptr, {}, 0);
    EXPECT_EQ(ranges, active->GetSceneRanges().size());

    active->SetLightProbes(nullptr);
    // The free function gives null in two separate cases: settings that hold no probes, and, after
    // the next step, no settings in the context at all.
    EXPECT_EQ(nullptr, GetLightProbes()) << "settings without probes";
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(nullptr, GetLightProbes()) << "no settings";
}

// The shared data is copied when it is about to change while someone else holds it. The test takes
// a reference as a render pass does, changes the settings, and expects the held data to show the
// old state.
TEST_F(LightmapSettingsTest, TheSnapshotARenderPassHoldsNeverChanges)
{
    LightmapSettings* settings = NewSettings(2);
    SharedLightmapSettingsData* pass = settings->AcquireSharedData();
    // Has to hold before element 0 is read below.
    ASSERT_EQ(2, pass->GetLightmapCount());
    const TextureID firstID = pass->GetLightmaps()[0].lightmap;
    EXPECT_NE(0u, firstID.m_ID);
    // NewSettings sets only the main texture of each entry, so the indirect one is missing here.
    EXPECT_EQ(builtintex::GetBlackTextureID(), pass->GetLightmaps()[0].indirect) << "no indirect texture: the black one";

    // The first change while the pass still holds its reference; from here on the settings and the
    // pass look at different data.
    settings->ClearLightmaps();
    settings->SetLightmapsMode(kNonDirectionalLightmapsMode);
    EXPECT_EQ(2, pass->GetLightmapCount());
    EXPECT_EQ(firstID, pass->GetLightmaps()[0].lightmap);
    // The mode belongs to the snapshot as well, so the pass keeps the one that was current when it
    // acquired the data.
    EXPECT_EQ(kCombinedDirectionalLightmapsMode, pass->m_LightmapsMode);
    EXPECT_EQ(0, settings->GetSharedData().GetLightmapCount());
    // Only the reference of the pass is left, which is why it must be given back by the Release
    // below, and why pass may not be used after that.
    EXPECT_EQ(1, pass->GetRefCount()) << "the settings moved to their own copy";
    pass->Release();

    // A reference that is no texture gives the black texture too.
    dynamic_array<LightmapData> broken(kMemTempAlloc);
    LightmapData missing;
    // An instance ID for which the test has made no object, so the reference is set but leads
    // nowhere.
    missing.m_Lightmap = PPtr<Texture2D>(987654);
    broken.push_back(missing);
    settings->SetLightmaps(broken);
    EXPECT_EQ(builtintex::GetBlackTextureID(), settings->GetSharedData().GetLightmaps()[0].lightmap);
}

// The colour space changes only the second component, 0.45454547 in gamma and 1 in linear, while
// the first stays at 5. The query has to be installed first, since the static function asks for
// the colour space on its own.
TEST_F(LightmapSettingsTest, DecodeValues)
{
    SetValidatedColorSpaceQuery(&LightmapColorSpace);
    gLightmapColorSpace = kGammaColorSpace;
    EXPECT_EQ(Vector4f(5.0f, 0.45454547f, 0, 0), LightmapSettings::GetRealtimeLightmapDecodeValues());
    gLightmapColorSpace = kLinearColorSpace;
    EXPECT_EQ(Vector4f(5.0f, 1.0f, 0, 0), LightmapSettings::GetRealtimeLightmapDecodeValues());
    LightmapSettings* empty = NewSettings(0);
    // Without a lightmap there is no texture to take a format from, so the result has to equal
    // that for the arguments 0 and 0.
    EXPECT_EQ(GetTextureDecodeValues(0, 0), empty->GetLightmapDecodeValues());
}

TEST_F(LightmapSettingsTest, OlderStoredVersionsConvertOnRead)
{
    // The lambdas capture nothing and so convert to plain function pointers: store changes one
    // default record, and check looks at the object read from it.
    struct Case
    {
        const char* what;
        void (*store)(StoredLightmapSettings&);
        bool (*check)(const LightmapSettings&);
    };
    // Each case stores a value that differs from the expected result where a conversion applies,
    // so an unconverted read would fail. Version 3 stores mode 2 and has to give 1, while version
    // 4 keeps the 2. In the last GI case environmentMode is 1 but is not written in version 1, so
    // the expected 0 can only come from the flag.
    const Case cases[] = {
        {"v3: the lightmaps mode becomes 1", [](StoredLightmapSettings& s) { s.version = 3; s.mode = 2; },
         [](const LightmapSettings& l) { return l.GetLightmapsMode() == 1; }},
        {"v4 keeps its mode", [](StoredLightmapSettings& s) { s.version = 4; s.mode = 2; },
         [](const LightmapSettings& l) { return l.GetLightmapsMode() == 2; }},
        {"v1: baked on, realtime off", [](StoredLightmapSettings& s) { s.version = 1; s.gi.baked = false; s.gi.realtime = true; },
         [](const LightmapSettings& l) {
             // The record stores the opposite of both flags, so these values show that version 1
             // sets them whatever the bytes say.
             return l.GetGISettings().m_EnableBakedLightmaps && !l.GetGISettings().m_EnableRealtimeLightmaps &&
                    l.GetGIWorkflowMode() == 1;
         }},
        {"GI v1 without a dynamic environment", [](StoredLightmapSettings& s) { s.gi.version = 1; s.gi.dynamicEnvironment = false; },
         [](const LightmapSettings& l) { return l.GetGISettings().m_EnvironmentLightingMode == 1; }},
        {"GI v1 with one", [](StoredLightmapSettings& s) { s.gi.version = 1; s.gi.dynamicEnvironment = true; s.gi.environmentMode = 1; },
         [](const LightmapSettings& l) { return l.GetGISettings().m_EnvironmentLightingMode == 0; }},
        {"the CPU usage", [](StoredLightmapSettings& s) { s.cpuUsage = 50; }, [](const LightmapSettings& l) { return l.GetRuntimeCPUUsage() == 50; }},
    };
    for (const Case& c : cases)
    {
        // Record and settings are new for each case, so a change made by one store function cannot
        // leak into the next.
        StoredLightmapSettings stored;
        c.store(stored);
        LightmapSettings* settings = NewSettings(0);
        ReadStoredObject(stored, *settings);
        EXPECT_TRUE(c.check(*settings)) << c.what;
    }
}

// Environment mode 1 together with baked lightmaps switched off is written as mode 0. The
// replacement is made only in the bytes, so the object being saved must still hold 1 afterwards.
TEST_F(LightmapSettingsTest, TheWriterStoresAnUnbakedBakedEnvironmentAsRealtime)
{
    LightmapSettings* settings = NewSettings(1);
    settings->GetGISettings().m_EnvironmentLightingMode = 1;
    settings->GetGISettings().m_EnableBakedLightmaps = false;
    // Set to see that writing alone already changes it: the check after the write looks at the
    // source object, not at the copy.
    settings->SetGIWorkflowMode(Lightmaps::kGIWorkflowLegacy);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(*settings);
    EXPECT_EQ(1, settings->GetGIWorkflowMode()) << "every transfer turns the old workflow into 1";
    // Starts with no lightmaps, so the one counted below must have come from the bytes.
    LightmapSettings* copy = NewSettings(0);
    TestSupport::ReadObjectStreamed<false>(bytes, *copy);
    EXPECT_EQ(0u, copy->GetGISettings().m_EnvironmentLightingMode);
    EXPECT_EQ(1, copy->GetLightmapCount());
    // The reference comes back equal, so both settings refer to the same texture; the texture
    // itself is not copied.
    EXPECT_EQ(settings->GetLightmaps()[0].m_Lightmap, copy->GetLightmaps()[0].m_Lightmap);
    EXPECT_EQ(1u, settings->GetGISettings().m_EnvironmentLightingMode) << "the object keeps its own value";
}

// When another scene becomes active, its settings take over lightmaps, ranges and realtime
// textures, but keep their own lightmaps mode and GI settings.
TEST_F(LightmapSettingsTest, TheNextActiveSceneTakesTheMergedData)
{
    LightmapSettings* previous = NewActive(3, 1);
    LoadAdditively(2, NewSettings(2), {});
    // Three different IDs, so a mix-up of the members would show; the directional one, checked
    // below, is 8.
    const RealtimeLightmapIDData realtime = {TextureID(7), TextureID(8), TextureID(9)};
    previous->SetDynamicGILightmapTextures(&realtime, 1);
    LightmapSettings* next = NewSettings(0);
    // The mode and the albedo boost are changed from what Reset gives, so that taking them over
    // from the previous settings would be noticed.
    next->SetLightmapsMode(kNonDirectionalLightmapsMode);
    next->GetGISettings().m_AlbedoBoost = 3;

    OstraScene a(1, OstraStr("a"), OstraStr(""), OstraGUID(), 0);
    OstraScene b(2, OstraStr("b"), OstraStr(""), OstraGUID(), 1);
    Object* aManagers[1] = {previous};
    Object* bManagers[1] = {next};
    // Hands each scene its managers; DidChangeActiveScene is given only the two scenes and has to
    // find the settings through them.
    a.ExtractLevelGameManagers(aManagers, 1);
    b.ExtractLevelGameManagers(bManagers, 1);
    LightmapSettings::DidChangeActiveScene(&a, &b);
    // All 3 + 2 merged lightmaps arrive, not only those the previous scene had to begin with.
    EXPECT_EQ(5, next->GetLightmapCount());
    EXPECT_EQ(5, next->GetSharedData().GetLightmapCount());
    EXPECT_EQ(2u, next->GetSceneRanges().size());
    // ASSERT, since the next line reads the first element.
    ASSERT_EQ(1, next->GetSharedData().GetRealtimeLightmapCount());
    EXPECT_EQ(8u, next->GetSharedData().GetRealtimeLightmaps()[0].directional.m_ID);
    EXPECT_EQ(kNonDirectionalLightmapsMode, next->GetLightmapsMode()) << "its own mode stays";
    EXPECT_EQ(3.0f, next->GetGISettings().m_AlbedoBoost) << "its own GI settings stay";
    // Without the previous scene's settings nothing moves.
    OstraScene empty(3, OstraStr("c"), OstraStr(""), OstraGUID(), 2);
    // The scene c was given no managers, so there is nothing to take over. The 5 also shows that
    // the earlier change copied the lightmaps and did not empty the previous settings.
    LightmapSettings::DidChangeActiveScene(&empty, &a);
    EXPECT_EQ(5, previous->GetLightmapCount());
}

namespace LightmapSettingsTestsSupport
{
// Lights, render settings and lightmap settings side by side, for the stored records of all three.
class DamagedLightingRecordTest : public LightSceneTest
{
protected:
    void RegisterClasses() override
    {
        // Starts from the set for lights and render settings and adds the remaining classes that
        // the table in the test below lists.
        LightSceneTest::RegisterClasses();
        RegisterClass_LightmapSettings();
        RegisterClass_LightProbes();
        RegisterClass_NamedObject();
        RegisterClass_Projector();
        RegisterClass_Halo();
        RegisterClass_Flare();
        RegisterClass_LensFlare();
    }
    void SetUp() override
    {
        LightSceneTest::SetUp();
        ManagerContextInitializeClasses();
    }
    void TearDown() override
    {
        // Only the lightmap settings are cleared here; the base class does the same for the render
        // settings before it destroys the objects.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        LightSceneTest::TearDown();
    }

    // A record of the class with its fields away from their defaults.
    Object* Sample(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->Reset();
        if (classID == kClassID_Light)
        {
            Light* light = static_cast<Light*>(object);
            light->SetType(kLightSpot);
            light->SetIntensity(2);
            light->GetWritableLightData().m_Range = 7;
        }
        else if (classID == kClassID_RenderSettings)
        {
            RenderSettings* render = static_cast<RenderSettings*>(object);
            render->SetUseFog(true);
            render->SetFogMode(kFogLinear);
            render->SetAmbientMode(kAmbientTrilight);
        }
        else if (classID == kClassID_Projector)
        {
            Projector* projector = static_cast<Projector*>(object);
            projector->SetOrthographic(true);
            // 0x120 is 0x100 + 0x20, so bits 8 and 5 are set and the mask has bits in two
            // different bytes.
            projector->SetIgnoreLayers(0x120);
        }
        else if (classID == kClassID_Halo)
            static_cast<Halo*>(object)->SetSize(2.5f);
        else if (classID == kClassID_Flare)
        {
            Flare* flare = static_cast<Flare*>(object);
            flare->SetName("Sample Flare");
            flare->SetTextureLayout(3);
            // Gives the record an array with content, so it holds a length word that the test can
            // damage.
            flare->GetElements().resize_initialized(3, Flare::FlareElement());
        }
        else if (classID == kClassID_LensFlare)
            static_cast<LensFlare*>(object)->SetBrightness(0.5f);
        else
        {
            // Every class ID without a branch of its own ends up here and is cast to
            // LightmapSettings, so a class added to the test's table needs a branch above.
            LightmapSettings* lightmaps = static_cast<LightmapSettings*>(object);
            dynamic_array<LightmapData> data(kMemTempAlloc);
            // Three entries of which only the middle one has a texture, so the array holds empty
            // references as well as a set one.
            data.resize_initialized(3, LightmapData());
            data[1].m_Lightmap = PPtr<Texture2D>(NewTexture(4, 4));
            lightmaps->SetLightmaps(data);
        }
        return object;
    }

    struct ReadResult
    {
        bool error = false;  // the reader flagged the data as corrupt
        size_t position = 0; // where the reader stood when the object was done
        bool guardSeen = false; // the object took in bytes from beyond the data
    };
    // One such byte may turn up in ordinary data, so HasGuardRun asks for four in a row before it
    // calls them guard bytes.
    static constexpr uint8_t kGuard = 0x5A;
    // The first `size` bytes of `source` in an array whose memory goes on with guard bytes: a read
    // past the data would take them in.
    static dynamic_array<uint8_t> Guarded(const dynamic_array<uint8_t>& source, size_t size)
    {
        // For a size of 10 this makes 74 guard bytes, overwrites the first 10 and then shrinks the
        // array to 10, leaving 64 guard bytes behind the end. That relies on the shrink keeping
        // the same memory. A copy need not carry the bytes behind its end, so Read takes the array
        // by reference.
        dynamic_array<uint8_t> bytes(size + 64, kGuard, kMemTempAlloc);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = source[i];
        bytes.resize_uninitialized(size);
        return bytes;
    }
    static bool HasGuardRun(const dynamic_array<uint8_t>& bytes)
    {
        // Written as i + 4 <= size because size - 4 would wrap around for arrays of fewer than
        // four bytes. All offsets are tried, since a field need not start on a word boundary.
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (bytes[i] == kGuard && bytes[i + 1] == kGuard && bytes[i + 2] == kGuard && bytes[i + 3] == kGuard)
                return true;
        return false;
    }
    // Reads the bytes into a fresh object of the class, streamed or by the type tree, writes what it
    // took in back out, then repairs it as loading does.
    static ReadResult Read(int classID, dynamic_array<uint8_t>& bytes, bool tolerant, const TypeTree& tree)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->Reset();
        ReadResult result;
        MemoryCacheReader source(bytes);
        if (tolerant)
        {
            SafeBinaryRead read;
            // The bytes were written without swapping, so no swap flag is given. The tree is used
            // only in this branch; the streamed reader relies on the order of the fields alone.
            read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemDefault);
            read.InitRead(source);
            object->VirtualRedirectTransfer(read);
            // Error and position are taken before End closes the reading.
            result.error = read.GetCachedReader().IsOutOfBounds();
            result.position = read.GetCachedReader().GetPosition();
            read.GetCachedReader().End();
        }
        else
        {
            StreamedBinaryRead<false> read;
            // The size is passed on as the end of the data, so the reader's limit lies exactly
            // where the guard bytes begin.
            read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            object->VirtualRedirectTransfer(read);
            result.error = read.GetCachedReader().IsOutOfBounds();
            result.position = read.GetCachedReader().GetPosition();
            read.GetCachedReader().End();
        }
        // Writing the object out again turns whatever it took in back into bytes, so guard bytes
        // show up in whichever field they landed. This has to come before CheckConsistency, which
        // could replace the very values being looked for.
        result.guardSeen = HasGuardRun(TestSupport::WriteObjectStreamed<false>(*object));
        object->CheckConsistency();
        // The test calls this once for every cut and every word, so the object is destroyed here
        // and not left to the fixture.
        DestroySingleObject(object);
        return result;
    }
};
} // namespace LightmapSettingsTestsSupport

// Cut short anywhere, or with a word made huge, a stored Light, RenderSettings, LightmapSettings,
// Projector, Halo, Flare or LensFlare record gives the reader's corruption error (logged once) and the object takes in nothing from the
// memory after the data; the intact record reads clean to its end.
TEST_F(DamagedLightingRecordTest, TruncatedAndDamagedRecordsGiveTheReadersErrorWithoutReadingPastTheData)
{
    // Only a part of the message, without its beginning, so one text serves for all the classes.
    const char* const kError = "is corrupted! Remove it and launch ostra again!\n[Position out of bounds!]";
    const struct
    {
        int classID;
        const char* name;
        bool hasArrays; // a length word made huge must then be refused
        // With 3, the record ends in a one-byte flag and three bytes of padding; a cut within that
        // padding loses no field and so is no error.
        size_t trailingPadding; // after a last bool: a record cut there holds every field
    } kClasses[] = {{kClassID_Light, "Light", false, 0},
                    {kClassID_RenderSettings, "RenderSettings", false, 0},
                    {kClassID_LightmapSettings, "LightmapSettings", true, 0},
                    {kClassID_Projector, "Projector", false, 0},
                    {kClassID_Halo, "Halo", false, 0},
                    {kClassID_Flare, "Flare", true, 3},
                    {kClassID_LensFlare, "LensFlare", false, 3}};
    for (const auto& c : kClasses)
    {
        Object* sample = Sample(c.classID);
        const dynamic_array<uint8_t> intact = TestSupport::WriteObjectStreamed<false>(*sample);
        TypeTree tree;
        // Built from the same sample as the bytes, while it still exists, so that the tolerant
        // reader gets a description that fits them.
        GenerateTypeTree(*sample, tree);
        DestroySingleObject(sample);
        // Also keeps the unsigned subtraction of the padding further down from wrapping, and the
        // loops from passing without having tested anything.
        ASSERT_GT(intact.size(), 16u) << c.name;
        // If the intact record already held four guard bytes in a row, guardSeen would be set
        // without any read past the end.
        ASSERT_FALSE(HasGuardRun(intact)) << c.name;
        for (bool tolerant : {false, true})
        {
            const char* reader = tolerant ? "tolerant" : "streamed";
            {
                LogCapture log;
                // Read needs an array it may change, and the intact bytes are used again for every
                // cut and word.
                dynamic_array<uint8_t> bytes = intact;
                const ReadResult whole = Read(c.classID, bytes, tolerant, tree);
                EXPECT_FALSE(whole.error) << c.name << " " << reader;
                // The reader may stop before or after the trailing padding: for a record of 40
                // bytes with 3 of padding, each position from 37 to 40 is accepted.
                EXPECT_LE(intact.size() - c.trailingPadding, whole.position) << c.name << " " << reader;
                EXPECT_GE(intact.size(), whole.position) << c.name << " " << reader;
                EXPECT_EQ(0u, log.Count(kError)) << c.name << " " << reader;
            }
            // Every cut before the last field's end.
            for (size_t cut = 0; cut < intact.size() - c.trailingPadding; ++cut)
            {
                // A new capture for each cut, so the count belongs to one read. It must be 1 even
                // though every field after the cut is missing as well.
                LogCapture log;
                dynamic_array<uint8_t> bytes = Guarded(intact, cut);
                const ReadResult r = Read(c.classID, bytes, tolerant, tree);
                EXPECT_TRUE(r.error) << c.name << " " << reader << " cut at " << cut;
                EXPECT_FALSE(r.guardSeen) << c.name << " " << reader << " cut at " << cut;
                EXPECT_EQ(1u, log.Count(kError)) << c.name << " " << reader << " cut at " << cut;
            }
            // Each aligned word in turn made huge: an array length that big is refused by the reader;
            // no word takes it past the data.
            bool refusedSomeWord = false;
            for (size_t at = 0; at + 4 <= intact.size(); at += 4)
            {
                LogCapture log;
                dynamic_array<uint8_t> bytes = Guarded(intact, intact.size());
                // 2147483632, just under the largest signed 32-bit value, so a length stays
                // positive and far beyond the data whether it is read as signed or unsigned.
                const uint32_t huge = 0x7FFFFFF0u;
                // Copies the bytes instead of writing through a cast pointer, which would break
                // the aliasing rules of the language.
                memcpy(bytes.data() + at, &huge, 4);
                const ReadResult r = Read(c.classID, bytes, tolerant, tree);
                EXPECT_FALSE(r.guardSeen) << c.name << " " << reader << " word at " << at;
                // A damaged word may just as well be an ordinary number that reads without
                // trouble, so an error is not demanded here, only that the flag and the log agree.
                EXPECT_EQ(r.error ? 1u : 0u, log.Count(kError)) << c.name << " " << reader << " word at " << at;
                refusedSomeWord |= r.error;
            }
            // Works in both directions: a class with arrays must have refused at least one of its
            // words, and a class without arrays none.
            EXPECT_EQ(c.hasArrays, refusedSomeWord) << c.name << " " << reader;
        }
    }
}
