// The light component: its stored form in every version it reads, its setters and the copy it
// makes before changing a record another holder uses, the light manager's list, transform changes,
// and the animation binding of its thirteen properties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LightingTestSupport.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Camera/Base/RenderEventsContext.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/Lighting/Lights/LightAnimationBinding.h"
#include "Runtime/Lighting/Lights/LightCulling.h"

namespace LightTestsSupport
{
using namespace LightingTestSupport;

// Adds nothing to the shared scene fixture; it gives these tests a suite name of their own.
class LightTest : public LightSceneTest
{
};

// Global because the colour space query is installed as a plain function pointer and cannot carry
// state.
int gLightTestColorSpace = kGammaColorSpace;
int LightTestColorSpace()
{
    return gLightTestColorSpace;
}

TypeTreeIterator FindLightField(const TypeTreeIterator& parent, const char* name)
{
    // Looks at direct children and does not descend, so a nested field has to be searched from its
    // own parent, as m_Bits is below. When nothing matches, the caller gets a null iterator and
    // must test it before using the node.
    for (TypeTreeIterator it = parent.Children(); !it.IsNull(); it = it.Next())
        if (it.Name() == name)
            return it;
    return TypeTreeIterator();
}

// The animation module as far as the light needs it: it records the registered bindings.
class RecordingAnimation : public IAnimation
{
public:
    // Keeps the raw pointer for comparison and takes no ownership of the binding.
    void RegisterIAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding) override
    {
        registered.push_back({classID, customBindingType, binding});
    }
    // The member order has to match the braces in the push_back above, which fill the entry by
    // position.
    struct Entry
    {
        int classID;
        int type;
        IAnimationBinding* binding;
    };
    std::vector<Entry> registered;
};
} // namespace LightTestsSupport

using namespace LightTestsSupport;

// Each row edits a stored light, reads it into a fresh Light and applies one predicate. Lambdas
// that capture nothing convert to the plain function pointers used here.
TEST_F(LightTest, OlderStoredVersionsConvertOnRead)
{
    struct Case
    {
        const char* what;
        void (*store)(StoredLight&);
        // Selects the project colour space reported during the read; the version 5 conversion
        // depends on it.
        bool linear;
        bool (*check)(const Light&);
    };
    // Worked values: a version 2 spot angle of 40 gives a cookie size of 80 and overrides the
    // stored 3. A version 5 intensity of 0.25 doubles to 0.5 and then goes through
    // LinearToGammaSpace. The 16-layer mask 0x21 has bits 0 and 5; with bit 5 set the upper
    // sixteen layers are switched on, giving 0xFFFF0021, while 0x3 lacks it and stays as it is.
    const Case cases[] = {
        {"v2 spot 40: cookie size from the angle", [](StoredLight& s) { s.version = 2; s.type = 0; s.spotAngle = 40; s.cookieSize = 3; }, false,
         [](const Light& l) { return l.GetCookieSize() == 80.0f && l.GetSpotAngle() == 40.0f; }},
        {"v3 keeps its cookie size", [](StoredLight& s) { s.version = 3; s.spotAngle = 40; s.cookieSize = 3; }, false,
         [](const Light& l) { return l.GetCookieSize() == 3.0f; }},
        {"v4 intensity 0.5 doubles", [](StoredLight& s) { s.version = 4; s.intensity = 0.5f; }, false,
         [](const Light& l) { return l.GetIntensity() == 1.0f; }},
        {"v5 in linear space: doubled, then to gamma", [](StoredLight& s) { s.version = 5; s.intensity = 0.25f; }, true,
         [](const Light& l) { return l.GetIntensity() == LinearToGammaSpace(0.5f); }},
        {"v6 intensity stays", [](StoredLight& s) { s.version = 6; s.intensity = 0.5f; }, true,
         [](const Light& l) { return l.GetIntensity() == 0.5f; }},
        {"v6 not lightmapped", [](StoredLight& s) { s.version = 6; s.actuallyLightmapped = false; }, false,
         [](const Light& l) { return l.GetBakedIndex() == -2; }},
        {"v6 lightmapped", [](StoredLight& s) { s.version = 6; s.actuallyLightmapped = true; }, false,
         [](const Light& l) { return l.GetBakedIndex() == -1; }},
        {"v7 baked index", [](StoredLight& s) { s.bakedIndex = 3; }, false, [](const Light& l) { return l.GetBakedIndex() == 3; }},
        {"the old bounce name", [](StoredLight& s) { s.bounceName = "m_IndirectIntensity"; s.bounceIntensity = 0.3f; }, false,
         [](const Light& l) { return l.GetBounceIntensity() == 0.3f; }},
        {"a 16-layer mask with layer 5", [](StoredLight& s) { s.cullingMask.version = 1; s.cullingMask.bits = 0x21; }, false,
         [](const Light& l) { return l.GetCullingMask() == 0xFFFF0021u; }},
        {"a 16-layer mask without layer 5", [](StoredLight& s) { s.cullingMask.version = 1; s.cullingMask.bits = 0x3; }, false,
         [](const Light& l) { return l.GetCullingMask() == 0x3u; }},
    };
    for (const Case& c : cases)
    {
        // Must be in place before the read, because the conversion happens while the light is
        // loading.
        gLightTestColorSpace = c.linear ? kLinearColorSpace : kGammaColorSpace;
        SetValidatedColorSpaceQuery(&LightTestColorSpace);
        StoredLight stored;
        c.store(stored);
        Light* light = New<Light>();
        ReadStoredObject(stored, *light);
        EXPECT_TRUE(c.check(*light)) << c.what << ": intensity " << light->GetIntensity() << ", cookie "
                                     << light->GetCookieSize() << ", baked " << light->GetBakedIndex();
        // Removes the query again so that the setting does not leak into the next case or another
        // test.
        SetValidatedColorSpaceQuery(nullptr);
    }
}

// Gives fields unusual values, writes and reads the light, and then looks at the flags and version
// in the type tree.
TEST_F(LightTest, TheCurrentFormRoundTripsWithItsMetaFlags)
{
    Light* light = MakeLight(kLightSpot);
    light->SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    light->SetIntensity(2.5f);
    light->SetBakedIndex(7);
    light->SetBounceIntensity(0.6f);
    // Direct writes to the record skip the setters, and with them the clamping and updates a
    // setter may do. That suffices here, where just the stored values matter.
    light->GetWritableLightData().m_AreaSize = Vector2f(3, 4);
    light->GetWritableLightData().m_CullingMask = 0x00F0F0F0u;
    light->GetWritableLightData().m_Shadows.m_NormalBias = 1.5f;

    dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(*light);
    Light* copy = New<Light>();
    TestSupport::ReadObjectStreamed<false>(bytes, *copy);
    // Two lights, two records: equal values on both sides come from the stream and not from
    // sharing.
    const SharedLightData& a = light->GetLightData();
    const SharedLightData& b = copy->GetLightData();
    EXPECT_EQ(a.m_Type, b.m_Type);
    EXPECT_EQ(a.m_Color, b.m_Color);
    EXPECT_EQ(2.5f, b.m_Intensity);
    EXPECT_EQ(7, b.m_BakedIndex);
    EXPECT_EQ(0.6f, copy->GetBounceIntensity());
    EXPECT_EQ(Vector2f(3, 4), b.m_AreaSize);
    EXPECT_EQ(0x00F0F0F0u, b.m_CullingMask);
    EXPECT_EQ(1.5f, b.m_Shadows.m_NormalBias);

    TypeTree tree;
    GenerateTypeTree(*light, tree);
    struct Flag
    {
        const char* field;
        uint32_t flags;
    };
    // Each entry lists bits that must be set, not the whole flag word. m_Color, for example, needs
    // both 0x200000 and 0x800.
    const Flag flags[] = {{"m_Type", 0x800},     {"m_Color", 0x200800}, {"m_Range", 0x800},
                          {"m_SpotAngle", 0x800}, {"m_DrawHalo", 0x800}, {"m_AreaSize", 0x200000},
                          {"m_BakedIndex", 0x800001}};
    for (const Flag& f : flags)
    {
        TypeTreeIterator field = FindLightField(tree.Root(), f.field);
        // Stops the test here if the field is missing, since a null iterator has no node to read
        // flags from.
        ASSERT_FALSE(field.IsNull()) << f.field;
        EXPECT_EQ(f.flags, field.GetNode()->m_MetaFlag & f.flags) << f.field;
    }
    TypeTreeIterator mask = FindLightField(tree.Root(), "m_CullingMask");
    ASSERT_FALSE(mask.IsNull());
    EXPECT_TRUE(mask.Type() == "BitField");
    // Version 2 is what tells this 32-layer mask from the version 1 masks with 16 layers in the
    // conversion test.
    EXPECT_EQ(2, (int)mask.GetNode()->m_Version);
    EXPECT_EQ(0x400001u, FindLightField(mask, "m_Bits").GetNode()->m_MetaFlag & 0x400001u);
}

// A light's record can be held by others as well. A changed address shows that a setter made a
// copy, the same address that it wrote in place.
TEST_F(LightTest, SettersClampAndCopyTheRecordOnlyWhileItIsShared)
{
    Light* light = MakeLight(kLightPoint);
    // Intensity is kept within 0 to 8: 10 becomes 8 and -1 becomes 0.
    light->SetIntensity(10);
    EXPECT_EQ(8.0f, light->GetIntensity());
    light->SetIntensity(-1);
    EXPECT_EQ(0.0f, light->GetIntensity());
    light->SetIntensity(1);

    // Unshared: a change writes in place.
    const SharedLightData* before = &light->GetLightData();
    light->SetColor(ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(before, &light->GetLightData());

    // A frame in flight holds the record: the change goes to a copy, the frame's record is untouched.
    SharedLightData* frame = light->AcquireLightData();
    // The light and the frame now both hold the record, so writing in place would change a frame
    // that is still being drawn.
    light->SetColor(ColorRGBAf(0, 1, 0, 1));
    EXPECT_NE(frame, &light->GetLightData());
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), frame->m_Color);
    // The derived colour has to stay with the old colour too, or the frame would hold a mix of
    // both states.
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), frame->m_FinalColor);
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), light->GetColor());
    // The light gave up its reference when it moved to the copy, so the frame's is the one left.
    EXPECT_EQ(1, frame->GetRefCount());
    // The copy must still name the same light as its owner.
    EXPECT_EQ(light->GetInstanceID(), light->GetLightData().m_OwnerInstanceID);

    // Setting the baked index it already has does not copy again.
    SharedLightData* second = light->AcquireLightData();
    // The record is shared again at this point, so an unneeded write would show up as a new
    // address.
    light->SetBakedIndex(light->GetBakedIndex());
    EXPECT_EQ(second, &light->GetLightData());
    light->SetBakedIndex(4);
    EXPECT_NE(second, &light->GetLightData());
    light->ResetBakedIndex();
    EXPECT_EQ(-2, light->GetBakedIndex());
    // Each AcquireLightData needs its own Release; the light has already let go of both records.
    frame->Release();
    second->Release();
}

// A light changed while a frame holds its record keeps its own buffers; the record the frame holds
// got copies of them, and gives them back when the frame lets it go.
TEST_F(LightTest, ARecordSplitOffWhileAFrameHoldsItGivesBackItsCopiesOfTheBuffers)
{
    Light* light = MakeLight(kLightDirectional);
    // The new buffer starts with the creator's reference. The record takes one of its own, so
    // after the Release below the count of 1 belongs to the light.
    RenderingCommandBuffer* buffer = OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    light->GetWritableLightData().m_RenderEvents.AddCommandBuffer(kLightEventBeforeShadowMap, buffer);
    buffer->Release();
    ASSERT_EQ(1, buffer->GetRefCount());

    // Runs three rounds so that a reference lost or kept in each split would add up and show in
    // the final count.
    for (int frameIndex = 0; frameIndex < 3; ++frameIndex)
    {
        SharedLightData* frame = light->AcquireLightData();
        // Changing the colour is what forces the split, because the frame still holds the record.
        light->SetColor(ColorRGBAf(0.1f * (float)frameIndex, 1, 0, 1));
        ASSERT_NE(frame, &light->GetLightData()) << frameIndex;
        const RenderEventsContext::CommandBufferList& own = light->GetLightData().m_RenderEvents.GetCommandBuffers(0);
        ASSERT_EQ(1u, own.size());
        EXPECT_EQ(buffer, own[0]) << "the light keeps the buffer scripts attached";
        const RenderEventsContext::CommandBufferList& held = frame->m_RenderEvents.GetCommandBuffers(0);
        ASSERT_EQ(1u, held.size());
        RenderingCommandBuffer* copy = held[0];
        // The light keeps the original buffer, and the record left with the frame holds a
        // duplicate in its place.
        ASSERT_NE(buffer, copy);
        // The extra reference keeps the copy alive past the frame's release, so that its count can
        // still be read. A count of 1 then means the test is the last holder.
        copy->AddRef();
        frame->Release();
        EXPECT_EQ(1, copy->GetRefCount()) << frameIndex << ": the frame's record released its copy";
        copy->Release();
    }
    EXPECT_EQ(1, buffer->GetRefCount());
    // Drops the last reference to the buffer, so the pointer must not be used after this line.
    light->GetWritableLightData().m_RenderEvents.RemoveAllCommandBuffers();
}

TEST_F(LightTest, RemappingReferencesCopiesASharedRecordOnlyWhenItWritesBack)
{
    Light* light = MakeLight(kLightSpot);
    light->GetWritableLightData().m_Cookie = PPtr<Texture>(11);
    light->SetFlare(FlareRef(12));
    // Maps ID 11 to 21 for the cookie and 12 to 22 for the flare.
    const std::vector<RemapFunctorTempRemapTable::Entry> table = {{11, 21}, {12, 22}};
    RemapFunctorTempRemapTable functor(table);
    SharedLightData* frame = light->AcquireLightData();

    // The second argument decides whether new IDs are written back. With false the references are
    // visited and left as they are, so there is no reason to split the record.
    RemapPPtrTransfer collect(kNoTransferInstructionFlags, false);
    collect.SetGenerateIDFunctor(&functor);
    light->VirtualRedirectTransfer(collect);
    EXPECT_EQ(frame, &light->GetLightData()) << "a pass that only looks leaves the shared record";
    EXPECT_EQ(11, light->GetLightData().m_Cookie.GetInstanceID());

    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    light->VirtualRedirectTransfer(remap);
    // This pass does write, and the frame shares the record, so the light has to move to a copy
    // before the cookie's ID changes.
    EXPECT_NE(frame, &light->GetLightData());
    EXPECT_EQ(21, light->GetLightData().m_Cookie.GetInstanceID());
    EXPECT_EQ(22, light->GetFlare().GetInstanceID());
    EXPECT_EQ(11, frame->m_Cookie.GetInstanceID()) << "the frame's record keeps the old reference";
    frame->Release();
}

TEST_F(LightTest, TheManagerListsEnabledLightsInTheOrderTheyWereAdded)
{
    Light* a = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "A");
    Light* b = MakeLight(kLightPoint, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "B");
    Light* c = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "C");
    ASSERT_NE(nullptr, GetLightManagerPtr());
    LightManager& manager = GetLightManager();
    EXPECT_EQ(3u, manager.GetAllLights().size_slow());

    // Disabling takes the light out of the list and enabling appends it, so A, B, C becomes B, C
    // and then B, C, A.
    a->SetEnabled(false);
    EXPECT_EQ(2u, manager.GetAllLights().size_slow());
    a->SetEnabled(true);
    std::vector<Light*> order;
    for (LightManager::LightList::iterator it = manager.GetAllLights().begin(); it != manager.GetAllLights().end(); ++it)
        order.push_back(&*it);
    EXPECT_EQ((std::vector<Light*>{b, c, a}), order) << "re-added once, at the end";

    // C is now on layer 3 alone, while A keeps its default mask. Layer 5 therefore finds A, and
    // layer 3 finds C and A in list order.
    c->GetWritableLightData().m_CullingMask = 1u << 3;
    EXPECT_EQ((std::vector<Light*>{a}), manager.GetLights(kLightDirectional, 5));
    EXPECT_EQ((std::vector<Light*>{c, a}), manager.GetLights(kLightDirectional, 3));
    EXPECT_EQ((std::vector<Light*>{b}), manager.GetLights(kLightPoint, 31));
    // The mask has 32 bits, and in C++ shifting a 32-bit value by 40 or by -1 is undefined. Layers
    // outside 0 to 31 have to be handled before any shift.
    EXPECT_TRUE(manager.GetLights(kLightDirectional, 40).empty()) << "no light is on a layer past 31";
    EXPECT_TRUE(manager.GetLights(kLightDirectional, -1).empty());

    // Deactivating the object takes the light off the list just as disabling the component did.
    b->GetGameObjectPtr()->Deactivate();
    EXPECT_EQ(2u, manager.GetAllLights().size_slow());
    EXPECT_FALSE(b->IsInList());
}

TEST_F(LightTest, TransformChangesReachTheRecordWhileTheLightIsRegistered)
{
    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    // The fourth component is 1 for a point light, marking a position and not a direction.
    EXPECT_EQ(Vector4f(1, 2, 3, 1), light->GetLightData().m_VertexLight.position);
    // Nothing else is called: moving the transform is enough to update both the matrix and the
    // vertex light position.
    TransformOf(*light).SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(Vector3f(4, 5, 6), light->GetLightData().GetWorldPosition());
    EXPECT_EQ(Vector4f(4, 5, 6, 1), light->GetLightData().m_VertexLight.position);

    // Scale never reaches the light's matrices.
    TransformOf(*light).SetLocalScale(Vector3f(3, 3, 3));
    // The Z axis keeps length 1 under a scale of 3, so code that uses it as a direction need not
    // normalise it.
    EXPECT_NEAR(1.0f, Magnitude(light->GetLightData().m_LocalToWorld.GetAxisZ()), 1e-6f);

    light->SetEnabled(false);
    TransformOf(*light).SetPosition(Vector3f(9, 9, 9));
    // A disabled light goes on reporting its last position, so the record can be stale until the
    // light is enabled again.
    EXPECT_EQ(Vector3f(4, 5, 6), light->GetLightData().GetWorldPosition()) << "not registered: ignored";
    light->SetEnabled(true);
    EXPECT_EQ(Vector3f(9, 9, 9), light->GetLightData().GetWorldPosition()) << "taken when it registers again";
}

TEST_F(LightTest, LightmapModeAndCullingEligibility)
{
    struct Case
    {
        int type;
        int bakedIndex;
        int lightmapping;
        int mode;
    };
    // Columns are type, baked index, lightmapping and expected mode. An area light gives 2 even
    // with index -1. For the other types a negative index gives 0 whatever the lightmapping says:
    // index -2 with lightmapping 2 is still 0. From index 0 upwards the lightmapping decides: 1
    // gives 1, while 2 and 4 give 2.
    const Case cases[] = {
        {kLightArea, -1, 4, 2}, {kLightPoint, -1, 4, 0}, {kLightPoint, -2, 2, 0},
        {kLightPoint, 0, 1, 1}, {kLightPoint, 0, 2, 2},  {kLightSpot, 5, 4, 2},
    };
    Light* light = MakeLight(kLightPoint);
    for (const Case& c : cases)
    {
        // Fetched again in each round, since asking for the writable record may return a different
        // one whenever it is shared.
        SharedLightData& d = light->GetWritableLightData();
        d.m_Type = c.type;
        d.m_BakedIndex = c.bakedIndex;
        d.m_Lightmapping = c.lightmapping;
        EXPECT_EQ(c.mode, GetLightmapModeForRender(*light)) << c.type << " " << c.bakedIndex << " " << c.lightmapping;
        // With all layers set the mask cannot reject the light, so the result follows the mode: a
        // light of mode 2 is left out of culling.
        EXPECT_EQ(c.mode != 2, IsLightActiveForCulling(*light, 0xFFFFFFFFu));
    }
    SharedLightData& d = light->GetWritableLightData();
    d.m_Type = kLightPoint;
    // A negative baked index gives mode 0, so the checks below turn on layer and intensity alone.
    d.m_BakedIndex = -1;
    d.m_CullingMask = 1u << 4;
    EXPECT_FALSE(IsLightActiveForCulling(*light, 1u << 5)) << "no shared layer";
    EXPECT_TRUE(IsLightActiveForCulling(*light, 1u << 4));
    d.m_Intensity = 0.0009f;
    EXPECT_FALSE(IsLightActiveForCulling(*light, 1u << 4)) << "too dim";
    // Puts the intensity back, so that the tiny range is the one reason left for rejection.
    d.m_Intensity = 1;
    d.m_Range = 1e-9f;
    EXPECT_FALSE(IsLightValidToRender(*light));
    // The range is made normal again in the next line, which leaves the spot angle as the single
    // failing value.
    d.m_Type = kLightSpot;
    d.m_Range = 1;
    d.m_SpotAngle = 0.0005f;
    EXPECT_FALSE(IsLightValidToRender(*light));
}

// Lowers one candidate after another, so each expected winner shows one rule of the choice.
TEST_F(LightTest, TheBrightestDirectionalLightSkipsUnimportantOnesAndFavoursShadows)
{
    Light* dim = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Dim");
    Light* bright = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Bright");
    Light* shadowed = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Shadowed");
    // The highest intensity in the scene, yet it must not win, because it is not a directional
    // light.
    MakeLight(kLightPoint, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Point")->SetIntensity(8);
    dim->SetIntensity(0.5f);
    bright->SetIntensity(4);
    // The shadow factor lifts 0.3 to 4.8, which is more than the 4 of the bright light without
    // shadows.
    shadowed->SetIntensity(0.3f); // 0.3 x 16 beats 4
    shadowed->SetShadowType(1);
    EXPECT_EQ(shadowed, FindBrightestDirectionalLight(false));
    shadowed->GetWritableLightData().m_RenderMode = kLightRenderModeNotImportant;
    EXPECT_EQ(bright, FindBrightestDirectionalLight(false));
    // A light culling would skip (baked completely) is still the brightest unless only active ones count.
    bright->GetWritableLightData().m_BakedIndex = 0;
    // Index 0 together with baked-only lightmapping gives the mode that culling leaves out.
    bright->GetWritableLightData().m_Lightmapping = kLightmappingBakedOnly;
    EXPECT_EQ(bright, FindBrightestDirectionalLight(false));
    // Of the three, one is marked unimportant and one is inactive, so the weakest light is chosen.
    EXPECT_EQ(dim, FindBrightestDirectionalLight(true));

    // Equal scores: the first wins.
    const Light* twins[2] = {dim, dim};
    // The same light twice guarantees equal scores, so the result depends on the tie rule alone.
    EXPECT_EQ(0, FindBrightestLightIndex(twins, 2));
    // No candidates gives -1, which callers must check before using it as an index.
    EXPECT_EQ(-1, FindBrightestLightIndex(twins, 0));
}

TEST_F(LightTest, CookiesAreCheckedWhenTheyAreSet)
{
    Light* spot = MakeLight(kLightSpot);
    Texture2D* square = NewTexture(64, 64);
    Texture2D* wide = NewTexture(256, 128);
    spot->SetCookie(square);
    EXPECT_EQ(square, spot->GetCookie());
    // The flag in the record has to follow the cookie, because a holder of the record can read the
    // one without the other.
    EXPECT_TRUE(spot->GetLightData().m_HasCookie);
    {
        // The capture covers a single call, so the count of 1 belongs to this cookie and not to
        // the earlier one.
        LogCapture log;
        spot->SetCookie(wide);
        EXPECT_EQ(1u, log.Count("Spotlight cookies must be square (width and height must be equal)"));
    }
    // A refused cookie does not leave the previous one in place: the square texture is gone as
    // well.
    EXPECT_EQ(nullptr, spot->GetCookie());
    EXPECT_FALSE(spot->GetLightData().m_HasCookie);
    spot->SetCookie(nullptr);
    EXPECT_EQ(nullptr, spot->GetCookie());
}

TEST_F(LightTest, AHaloFollowsTheLightAndAFlareNeedsAResolvedAsset)
{
    // Has to be active before Precalc runs, because the halo takes its strength from these
    // settings.
    RenderSettings* settings = MakeActiveRenderSettings();
    settings->SetHaloStrength(0.5f);
    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    light->GetWritableLightData().m_Range = 4.0f;
    light->GetWritableLightData().m_DrawHalo = true;
    light->SetFlare(FlareRef(1234)); // no such object
    // Range and halo flag were written straight into the record, so the halo has to be brought up
    // to date by hand.
    light->Precalc();
    // Zero means no halo, while the flare handle below uses -1 for none; the two must not be mixed
    // up.
    ASSERT_NE(0, light->GetHaloHandle());
    const std::vector<HaloManager::Halo>& halos = GetHaloManager().GetHalos();
    ASSERT_EQ(1u, halos.size());
    EXPECT_EQ(light->GetHaloHandle(), halos[0].handle);
    // 0.5 * 4 = 2.
    EXPECT_FLOAT_EQ(0.5f * 4.0f, halos[0].size) << "halo strength x range";
    EXPECT_EQ(Vector3f(1, 2, 3), halos[0].position);
    // Goes through the same conversion and rounding helpers, so the expected byte does not depend
    // on a rounded constant.
    const uint8_t g = NormalizedToByte(LinearToGammaSpace(0.5f));
    EXPECT_EQ(g, halos[0].color.r);
    EXPECT_EQ(-1, light->GetFlareHandle()) << "a flare that does not resolve registers nothing";
    // No second Precalc is needed; the halo moves with the transform.
    TransformOf(*light).SetPosition(Vector3f(5, 6, 7));
    EXPECT_EQ(Vector3f(5, 6, 7), GetHaloManager().GetHalos()[0].position);
    light->SetEnabled(false);
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_TRUE(GetHaloManager().GetHalos().empty());
    // The unresolved reference is kept on the light, so its ID is not lost just because no object
    // answers to it.
    EXPECT_EQ(1234, light->GetFlare().GetInstanceID());
}

// Binds properties by path, writes through the binding and reads back, which shows the limits the
// setters put on a value.
TEST_F(LightTest, TheAnimationBindingWritesThroughTheLightsSetters)
{
    LightPropertyBinding binding;
    // The attributes are the standard CRC-32 of their paths.
    EXPECT_EQ(0x969c9947u, binding.GetAttribute(LightPropertyBinding::kColorR));
    EXPECT_EQ(0x35929989u, binding.GetAttribute(LightPropertyBinding::kIntensity));
    EXPECT_EQ(0xa8bddb9cu, binding.GetAttribute(LightPropertyBinding::kShadowNearPlane));
    EXPECT_EQ(0xb578b5feu, binding.GetAttribute(LightPropertyBinding::kSpotAngle));

    Light* light = MakeLight(kLightSpot);
    light->SetColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    // Turns a path into an attribute and binds it to the light. BindValue runs even for an unknown
    // path, which leaves a curve that failed to bind for the caller to try out; -2 marks that case
    // and differs from the -1 BindValue itself can return.
    auto bind = [&](const char* path, BoundCurve& bound) {
        GenericBinding generic;
        const bool known = binding.GenerateBinding(path, false, generic);
        // Reads and writes below receive the curve alone, so the target has to be stored in it.
        bound.targetObject = light;
        const int type = binding.BindValue(*light, generic, bound);
        return known ? type : -2;
    };
    struct Case
    {
        const char* path;
        int type;
        float set;
        float read;
    };
    // Set 200 on the spot angle and 179 comes back; range -3 becomes 0 and intensity 12 becomes 8.
    // The halo switch is a yes or no, so 0.3 reads as 1. The shadow bias has no limit in this
    // range and keeps 42. The unknown m_Flare path ignores the write and reads 0.
    const Case cases[] = {
        {"m_Color.g", 100002, 0.5f, 0.5f},       {"m_SpotAngle", 100002, 200.0f, 179.0f},
        {"m_Range", 100002, -3.0f, 0.0f},        {"m_DrawHalo", 100001, 0.3f, 1.0f},
        {"m_Intensity", 100002, 12.0f, 8.0f},    {"m_CookieSize", 100002, -5.0f, 0.0f},
        {"m_Shadows.m_Bias", 100002, 42.0f, 42.0f}, {"m_Flare", -2, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A new curve for each row, so a failed binding cannot pass by using what the row before
        // left in it.
        BoundCurve bound;
        EXPECT_EQ(c.type, bind(c.path, bound)) << c.path;
        binding.SetFloatValue(bound, c.set);
        EXPECT_EQ(c.read, binding.GetFloatValue(bound)) << c.path;
    }
    // Green only, and the final colour follows.
    EXPECT_EQ(ColorRGBAf(0.2f, 0.5f, 0.2f, 1), light->GetColor());
    // The intensity is 8 because the m_Intensity row above was clamped to it, so the value
    // converted to linear is 0.5 * 8 = 4. Changing that row changes this check.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f * 8.0f), light->GetLightData().m_FinalColor.g);

    GenericBinding reference;
    reference.isPPtrCurve = true;
    BoundCurve bound;
    EXPECT_EQ(-1, binding.BindValue(*light, reference, bound)) << "object-reference curves do not bind";
}

TEST_F(LightTest, TheBindingIsRegisteredOnlyWithAnAnimationModule)
{
    // The lookup returns null until a binding has been registered, so callers have to allow for
    // that.
    EXPECT_EQ(nullptr, GetLightPropertyBinding()) << "class initialisation found no module";
    RecordingAnimation animation;
    // The module must be set before the initialise call, which looks for it and registers the
    // binding there.
    SetIAnimation(&animation);
    InitializeLightAnimationBindingInterface();
    ASSERT_EQ(1u, animation.registered.size());
    EXPECT_EQ(108, animation.registered[0].classID);
    EXPECT_EQ(25, animation.registered[0].type);
    // The module and the lookup function must hand out the same binding object.
    EXPECT_EQ(GetLightPropertyBinding(), animation.registered[0].binding);
    CleanupLightAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetLightPropertyBinding());
    // The module is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope.
    SetIAnimation(nullptr);
}
