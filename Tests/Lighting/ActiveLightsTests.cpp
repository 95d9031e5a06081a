// One camera's active lights: which lights culling keeps, their order and counts, the on-screen and
// off-screen split with its fades and rectangles, shadow eligibility, the block jobs over many lights,
// and the cameras' light step reaching all of it through the lighting services table.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <vector>

#include "LightingTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/LightCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lights/LightCulling.h"

namespace ActiveLightsTestsSupport
{
using namespace LightingTestSupport;

// Components are x, y, z, w: y = sin 90 = 1 and w = cos 90 = 0, a turn of 180 degrees about y.
const float kHalfTurnY[4] = {0, 1, 0, 0}; // the light shines along -z

// A camera at the origin looking along +z: 90 degrees vertical field of view, square, near 1, far 100.
class ActiveLightsTest : public LightSceneTest
{
protected:
    // Builds one camera and stores it twice: m_Shadow carries the matrices, distances and shadow
    // planes, m_Params the planes and mask used for culling. A test that changes one of them has
    // to keep the other in step where both matter.
    void SetUp() override
    {
        LightSceneTest::SetUp();
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
        Matrix4x4f view;
        // The projection looks down -z, while the camera looks along +z, so the view flips z.
        // Without the flip, lights at positive z would lie behind the camera.
        view.SetScale(Vector3f(1, 1, -1));
        m_Shadow.worldToClip = projection * view;
        m_Shadow.cameraPosition = Vector3f(0, 0, 0);
        m_Shadow.viewDirection = Vector3f(0, 0, 1);
        m_Shadow.nearClip = 1.0f;
        m_Shadow.farClip = 100.0f;
        // Half the far distance, so a light can be inside the frustum and still beyond the
        // shadows.
        m_Shadow.shadowDistance = 50.0f;
        m_Shadow.cullingMask = 0xFFFFFFFFu;
        Plane planes[6];
        ExtractProjectionPlanes(m_Shadow.worldToClip, planes);
        SetCullingPlanes(m_Params, planes, 6);
        for (int i = 0; i < 6; ++i)
            m_Shadow.shadowFrustumPlanes[i] = planes[i];
        // Accepts all layers; a test narrows the mask in m_Shadow.
        m_Params.cullingMask = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        // The job count override and the services table are global. Left set, they would carry
        // over into the next test, and the test that starts without services would find them
        // installed.
        SetCullingJobCountOverride(0);
        SetCameraLightingServices(nullptr);
        LightSceneTest::TearDown();
    }

    Light* Point(const Vector3f& position, float range, const char* name = "Point")
    {
        Light* light = MakeLight(kLightPoint, position, Quaternionf(0, 0, 0, 1), name);
        light->GetWritableLightData().m_Range = range;
        // Comes after the range is written, so that whatever is derived from the light's data uses
        // the new value.
        light->Precalc();
        return light;
    }
    Light* Spot(const Vector3f& position, const Quaternionf& rotation, float range, float angle)
    {
        Light* light = MakeLight(kLightSpot, position, rotation, "Spot");
        light->GetWritableLightData().m_Range = range;
        light->GetWritableLightData().m_SpotAngle = angle;
        light->Precalc();
        return light;
    }

    // The cameras' light step, as culling runs it.
    void Cull(CullResults& results)
    {
        // Must come before CullLights, which leaves the light list empty while no services are
        // installed.
        InstallCameraLightingServices();
        // The results get a copy of m_Shadow as it is now. Changes to m_Shadow after this call do
        // not reach them, so tests set it up first and call Cull again for each variation.
        results.shadowCullData = OSTRA_NEW_ALIGNED(ShadowCullData, kMemTempJobAlloc, 16)(m_Shadow);
        // The flag lives in both records, and copying it here means a test sets it in m_Shadow
        // alone.
        m_Params.stereo = m_Shadow.stereo;
        CullLights(m_Params, results);
    }

    ShadowCullData m_Shadow;
    SceneCullingParameters m_Params;
};
} // namespace ActiveLightsTestsSupport

using namespace ActiveLightsTestsSupport;

TEST_F(ActiveLightsTest, LightsAreKeptByMaskIntensityAndRangeAndGroupedInTheirFixedOrder)
{
    // The left plane is x + z = 0 (normal (1, 0, 1) / sqrt 2): at z = 10, x = -10 - 1.5 r sqrt 2 puts a
    // sphere of radius r 1.5 r outside it.
    const float r = 2.0f;
    const float root2 = std::sqrt(2.0f);
    // Created before the bright light on purpose for the order check: creation order alone would
    // put it first, but the expected list has it second.
    Light* dim = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Dim");
    Light* bright = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Bright");
    Light* unimportant = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Unimportant");
    // Its distance to the plane is (x + z) / sqrt 2 = -1.5 r = -3, so the sphere of radius 2
    // misses the view by 1. Such a light is kept, but as an off-screen one.
    Light* offScreenPoint = Point(Vector3f(-10 - 1.5f * r * root2, 0, 10), r, "Off");
    // At 2 r = 4 outside the plane, a whole radius past the point where the sphere stops touching
    // it, the light has faded out and is dropped.
    Light* droppedPoint = Point(Vector3f(-10 - 2.0f * r * root2, 0, 10), r, "Dropped");
    Light* onScreenPoint = Point(Vector3f(0, 0, 10), r, "On");
    Light* spot = Spot(Vector3f(0, 0, 5), Quaternionf(0, 0, 0, 1), 10, 40);
    Light* masked = Point(Vector3f(0, 0, 10), r, "Masked");
    Light* faint = Point(Vector3f(0, 0, 10), r, "Faint");
    dim->SetIntensity(0.5f);
    bright->SetIntensity(2);
    // The strongest of the three, yet expected last among them, so the render mode has to outrank
    // intensity in the order.
    unimportant->SetIntensity(8);
    unimportant->GetWritableLightData().m_RenderMode = kLightRenderModeNotImportant;
    unimportant->SetShadowType(1);
    masked->GetWritableLightData().m_CullingMask = 1u << 3;
    // Well inside the view and on an accepted layer; only its tiny intensity removes it.
    faint->SetIntensity(0.0005f);
    // Clears the one layer bit that the masked light has, so the two masks share no bit.
    m_Shadow.cullingMask = ~(1u << 3);

    CullResults results;
    Cull(results);
    const ActiveLights& active = results.activeLights;
    // Nine lights are made; the dropped, the masked and the faint one are gone.
    ASSERT_EQ(6u, active.lights.size());
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_TRUE(active.hasShadowedDirectionalLight) << "the unimportant light casts shadows";
    EXPECT_EQ(3, active.numDirLights);
    EXPECT_EQ(1, active.numOnscreenSpotLights);
    EXPECT_EQ(1, active.numOnscreenPointLights);
    EXPECT_EQ(0, active.numOffscreenSpotLights);
    EXPECT_EQ(1, active.numOffscreenPointLights);

    // Groups come in the order directional, on-screen spot, on-screen point, off-screen. The
    // counts above are what tells a reader of the list where each group starts: 3 directional
    // lights put the spot at index 3 and the point at index 4.
    const Light* expected[6] = {bright, dim, unimportant, spot, onScreenPoint, offScreenPoint};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(&expected[i]->GetLightData(), active.lights[i].lightData) << "record " << i;
    for (const ActiveLight& light : active.lights)
        EXPECT_NE(&droppedPoint->GetLightData(), light.lightData);

    const ActiveLight& main = active.lights[0];
    // A directional light has no position to test, so it counts as on screen with the whole view
    // as its rectangle.
    EXPECT_TRUE(main.isOnScreen && !main.isOffScreen && main.withinShadowRange);
    EXPECT_EQ(Rectf(0, 0, 1, 1), main.screenRect[0]);
    EXPECT_FLOAT_EQ(2.0f, main.luminance);

    // The cube of half-size 2 around (0, 0, 10) projects from its near face at z = 8: x and y in +-0.25.
    const ActiveLight& on = active.lights[4];
    EXPECT_TRUE(on.isOnScreen);
    EXPECT_FLOAT_EQ(1.0f, on.fade);
    // At z = 8 the half-size 2 gives 2 / 8 = 0.25 either side of the centre. Mapping -1..1 to 0..1
    // turns -0.25 into 0.375 and the width 0.5 into 0.25.
    EXPECT_NEAR(0.375f, on.screenRect[0].x, 1e-5f);
    EXPECT_NEAR(0.25f, on.screenRect[0].width, 1e-5f);
    EXPECT_NEAR(0.25f, on.screenRect[0].height, 1e-5f);
    EXPECT_EQ(Vector4f(0, 0, 10, r), on.positionRange);
    EXPECT_EQ(AABB(Vector3f(0, 0, 10), Vector3f(r, r, r)), on.boundingBox);
    EXPECT_TRUE(on.withinShadowRange) << "8 < shadow distance 50";
    EXPECT_FALSE(on.intersectsNear);

    const ActiveLight& off = active.lights[5];
    EXPECT_TRUE(off.isOffScreen && !off.isOnScreen);
    // The fade falls from 1 when the sphere touches the plane to 0 one radius further out: 1 - (3
    // - 2) / 2 = 0.5.
    EXPECT_NEAR(0.5f, off.fade, 1e-4f);
    EXPECT_EQ(Rectf(0, 0, 0, 0), off.screenRect[0]);

    // The spot cone from z = 5 reaches the far side of the near plane only: it starts before it.
    EXPECT_TRUE(active.lights[3].isOnScreen);
    // With a range of 10 the cone ends at z = 15, far short of the far plane at 100.
    EXPECT_FALSE(active.lights[3].intersectsFar);
}

TEST_F(ActiveLightsTest, RectanglesFadesAndShadowRangeFollowTheCamera)
{
    struct Case
    {
        const char* what;
        int type;
        Vector3f position;
        bool shinesBack;
        float range;
        float shadowDistance;
        int bakedIndirect; // 1: baked for indirect light only
        bool onScreen;
        bool offScreen;
        float fade;
        bool withinShadowRange;
    };
    // The third row sets the shadow distance to 0.5, below the near plane at 1, so nothing can be
    // in shadow range. The last two rows differ in depth alone: a baked indirect light at z = 60
    // has its nearest point at 58, beyond 50, and is then neither on screen nor off screen, though
    // its record stays.
    const Case cases[] = {
        // Apex at z = 0.95 shining back: the whole cone lies before the near plane at 1, its sphere
        // (centre 0.95) reaches past it.
        {"spot behind the near plane", kLightSpot, Vector3f(0, 0, 0.95f), true, 0.9f, 50, 0, false, true, 1, true},
        {"point beyond the shadow distance", kLightPoint, Vector3f(0, 0, 60), false, 2, 50, 0, true, false, 1, false},
        {"shadows off (distance below near)", kLightPoint, Vector3f(0, 0, 10), false, 2, 0.5f, 0, true, false, 1, false},
        {"baked indirect, outside shadow range", kLightPoint, Vector3f(0, 0, 60), false, 2, 50, 1, false, false, 1, false},
        {"baked indirect, within shadow range", kLightPoint, Vector3f(0, 0, 10), false, 2, 50, 1, true, false, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Light* light = c.type == kLightSpot
                           ? Spot(c.position, c.shinesBack ? Quaternionf(kHalfTurnY) : Quaternionf(0, 0, 0, 1), c.range, 30)
                           : Point(c.position, c.range);
        if (c.bakedIndirect)
        {
            // The baked index and the lightmapping mode together select the baked indirect mode.
            // The assertion below stops the test if they do not, as the row would then check an
            // ordinary light.
            light->GetWritableLightData().m_BakedIndex = 0;
            light->GetWritableLightData().m_Lightmapping = kLightmappingRealtimeOnly;
            ASSERT_EQ(kLightmapModeBakedIndirect, GetLightmapModeForRender(*light));
        }
        m_Shadow.shadowDistance = c.shadowDistance;
        {
            // Lives in an inner scope, so its reference to the light's data is released before the
            // light is disabled.
            CullResults results;
            Cull(results);
            const ActiveLights& active = results.activeLights;
            ASSERT_EQ(1u, active.lights.size());
            const ActiveLight& a = active.lights[0];
            EXPECT_EQ(c.onScreen, a.isOnScreen);
            EXPECT_EQ(c.offScreen, a.isOffScreen);
            EXPECT_FLOAT_EQ(c.fade, a.fade);
            EXPECT_EQ(c.withinShadowRange, a.withinShadowRange);
            if (!a.isOnScreen)
            {
                EXPECT_EQ(Rectf(0, 0, 0, 0), a.screenRect[0]);
            }
            // Being within shadow range does not assign a shadow index; it is still -1 after this
            // step.
            EXPECT_EQ(-1, a.shadowedLightIndex);
        }
        // Without this the next row would find two lights, and the check for exactly one would
        // fail.
        light->SetEnabled(false); // leaves the light manager
    }
}

TEST_F(ActiveLightsTest, TheShadowSphereLimitsTheShadowRangeOfLocalLights)
{
    Point(Vector3f(0, 0, 10), 2);
    m_Shadow.useSphereCulling = true;
    m_Shadow.shadowCullRadius = 3;
    // Radius and square are separate fields and have to be set together: 3 * 3 = 9.
    m_Shadow.shadowCullSquaredRadius = 9;
    // The radii add up to 5. From the light at z = 10, a centre at 14.9 is 4.9 away and overlaps,
    // and one at 15.1 is 5.1 away and does not.
    const float centres[3] = {8, 14.9f, 15.1f}; // the light's sphere reaches 12, the shadow sphere's 3 below it
    const bool within[3] = {true, true, false};
    for (int i = 0; i < 3; ++i)
    {
        m_Shadow.shadowCullCenter = Vector3f(0, 0, centres[i]);
        CullResults results;
        Cull(results);
        // Missing the shadow sphere clears only the flag; the light itself stays active.
        ASSERT_EQ(1u, results.activeLights.lights.size());
        EXPECT_EQ(within[i], results.activeLights.lights[0].withinShadowRange) << centres[i];
    }
}

TEST_F(ActiveLightsTest, AStereoCameraKeepsALightOnlyOneEyeSees)
{
    // Two eyes side by side: the left one looks 40 degrees to the left, so a light to the right only
    // shows to the right eye.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4f view;
    view.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f turnLeft;
    // Turning the world by +40 degrees about y moves +z towards +x, which is the same as turning
    // the eye left. It is the rightmost factor below, so it acts on world positions before the
    // view flip.
    turnLeft.SetTRS(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 40.0f * 3.14159265f / 180.0f),
                    Vector3f(1, 1, 1));
    m_Shadow.stereo = true;
    m_Shadow.eyeWorldToClip[0] = projection * view * turnLeft;
    m_Shadow.eyeWorldToClip[1] = projection * view;
    // About 17 degrees to the right: inside the right eye's half angle of 30, but at about 57
    // degrees for the left eye. The 90-degree planes from SetUp are still in m_Params and let the
    // light through to the eye tests.
    Point(Vector3f(3, 0, 10), 0.5f);
    CullResults results;
    Cull(results);
    ASSERT_EQ(1u, results.activeLights.lights.size());
    const ActiveLight& a = results.activeLights.lights[0];
    EXPECT_TRUE(a.isOnScreen);
    // Each eye has its own rectangle, and one eye seeing the light is enough to put it on screen.
    EXPECT_TRUE(a.isStereo);
    EXPECT_EQ(Rectf(0, 0, 0, 0), a.screenRect[0]) << "the left eye does not see it";
    EXPECT_GT(a.screenRect[1].width, 0.0f);
    EXPECT_GT(a.screenRect[1].x, 0.5f) << "right of the right eye's centre";
}

TEST_F(ActiveLightsTest, ManyLightsSplitIntoAtMostSixteenBlocksAndCombineInOrder)
{
    // 300 point lights in a row; every seventh sits just outside the left plane (off screen).
    const float root2 = std::sqrt(2.0f);
    std::vector<bool> outside;
    for (int i = 0; i < 300; ++i)
    {
        const float z = 10.0f + 0.1f * (float)i;
        // Hits i = 3, 10, ... 297, which is 43 lights and leaves 257 on screen.
        const bool off = i % 7 == 3;
        // The extra 1.5 * 0.5 * sqrt 2 in x puts the centre 0.75 outside the left plane at
        // whatever depth it has, so all of these lights fade to 0.5.
        Point(Vector3f(off ? -z - 1.5f * root2 * 0.5f : 0.0f, 0, z), 0.5f);
        outside.push_back(off);
    }
    std::vector<const SharedLightData*> order[2];
    std::vector<float> fades[2];
    // One block serves as the reference for sixteen. 300 does not divide evenly by 16, so the
    // blocks cannot all have the same size.
    const unsigned jobCounts[2] = {1, 16};
    for (int run = 0; run < 2; ++run)
    {
        SetCullingJobCountOverride(jobCounts[run]);
        CullResults results;
        Cull(results);
        const ActiveLights& active = results.activeLights;
        EXPECT_EQ(257, active.numOnscreenPointLights);
        EXPECT_EQ(43, active.numOffscreenPointLights);
        for (const ActiveLight& a : active.lights)
        {
            order[run].push_back(a.lightData);
            fades[run].push_back(a.fade);
        }
    }
    // Data pointers can be compared between the runs because no light is changed in between.
    EXPECT_EQ(order[0], order[1]);
    EXPECT_EQ(fades[0], fades[1]);
    // The on-screen group keeps the manager's order, then the off-screen group.
    LightManager::LightList& list = GetLightManager().GetAllLights();
    std::vector<const SharedLightData*> expected;
    for (int pass = 0; pass < 2; ++pass)
    {
        int i = 0;
        // i advances with the iterator and indexes outside, which relies on the manager listing
        // lights in the order they were created.
        for (LightManager::LightList::iterator it = list.begin(); it != list.end(); ++it, ++i)
            if (outside[i] == (pass == 1))
                expected.push_back(&it->GetLightData());
    }
    EXPECT_EQ(expected, order[1]);
    // The off-screen group comes last, so the final record is one of the lights beyond the plane.
    EXPECT_NEAR(0.5f, fades[1].back(), 1e-3f);
}

TEST_F(ActiveLightsTest, RecordsHoldOneReferenceEachAndCopiesOneMore)
{
    Light* light = Point(Vector3f(0, 0, 10), 2);
    // Read before culling, so the checks below count only what the results and the copy add.
    const int base = light->GetLightData().GetRefCount();
    {
        CullResults results;
        Cull(results);
        ASSERT_EQ(1u, results.activeLights.lights.size());
        EXPECT_EQ(base + 1, light->GetLightData().GetRefCount());
        {
            ActiveLights copy;
            // The copy takes its own reference, which it gives back at the end of this scope, so
            // the original results and the copy can be destroyed in either order.
            CopyActiveLights(results.activeLights, copy);
            EXPECT_EQ(1, copy.numOnscreenPointLights);
            EXPECT_EQ(base + 2, light->GetLightData().GetRefCount());
        }
        EXPECT_EQ(base + 1, light->GetLightData().GetRefCount());
        // The light changes while the frame holds its record: the frame keeps the old one.
        light->SetIntensity(3);
        // The frame shares the record, so the write goes to a new one. A data pointer kept from
        // before such a change no longer identifies the light.
        EXPECT_NE(&light->GetLightData(), results.activeLights.lights[0].lightData);
        EXPECT_EQ(1.0f, results.activeLights.lights[0].lightData->m_Intensity);
    }
    // This reads the light's new record, which must carry the same count the first one started
    // with.
    EXPECT_EQ(base, light->GetLightData().GetRefCount());
}

TEST_F(ActiveLightsTest, WithoutTheServicesOrTheCameraRecordThereAreNoLights)
{
    MakeLight(kLightDirectional);
    Point(Vector3f(0, 0, 10), 2);
    CullResults results;
    // A stale value that the call has to clear: without services the results are reset, not left
    // untouched.
    results.activeLights.hasMainLight = true;
    CullLights(m_Params, results); // no services installed
    EXPECT_EQ(0u, results.activeLights.lights.size());
    EXPECT_FALSE(results.activeLights.hasMainLight);
    InstallCameraLightingServices();
    // The services are there now, but shadowCullData has not been set in these results, and that
    // alone gives an empty list.
    CullLights(m_Params, results); // no shadow-culling record
    EXPECT_EQ(0u, results.activeLights.lights.size());
    Cull(results);
    // The same results object is filled again after two empty runs. The count covers both the
    // directional and the point light.
    EXPECT_EQ(2, results.activeLights.GetLightCount());
}

TEST_F(ActiveLightsTest, ALightOfAnUnknownTypeIsReported)
{
    Light* light = Point(Vector3f(0, 0, 10), 2);
    // Written straight into the data, as 9 is not one of the types that the search sorts into its
    // lists.
    light->GetWritableLightData().m_Type = 9;
    dynamic_array<const Light*> directional(kMemTempAlloc), local(kMemTempAlloc);
    dynamic_array<Vector4f> spheres(kMemTempAlloc);
    dynamic_array<int> flags(kMemTempAlloc);
    // Has to exist before the search runs, or the message would not be counted.
    LogCapture log;
    // Called directly, not through Cull, so the check covers the search alone. The light ends up
    // in neither list and gives one message.
    FindActiveLights(directional, local, spheres, flags, m_Shadow);
    EXPECT_TRUE(directional.empty());
    EXPECT_TRUE(local.empty());
    EXPECT_EQ(1u, log.Count("Unsupported light type"));
}

namespace ActiveLightsTestsSupport
{
// An occlusion module whose query hides every candidate light above y = 0.25; it keeps the rest of
// each block in order and records the blocks it was asked about.
class HidingAboveUmbra : public IUmbra
{
public:
    // The queries other than the local light one do nothing or return empty values; this test has
    // no use for them.
    const Umbra::Tome* LoadUmbraTome(const uint8_t*, uint32_t) override { return nullptr; }
    void CleanupUmbraTomeData(const Umbra::Tome*) override {}
    int GetTomeSize(const Umbra::Tome*) override { return 0; }
    int GetUmbraObjectCount(const Umbra::Tome*) override { return 0; }
    int GetObjectUserID(const Umbra::Tome*, int) override { return -1; }
    Umbra::ShadowCuller* CreateShadowCuller() override { return nullptr; }
    void DeleteShadowCuller(Umbra::ShadowCuller*) override {}
    Umbra::OcclusionBuffer* GetUmbraVisibilityOutputBuffer(const Umbra::Visibility*) override { return nullptr; }
    Umbra::Visibility* AllocateVisibility(const Umbra::Tome*, int*, MemLabelIdentifier) override { return nullptr; }
    void FreeVisibility(Umbra::Visibility*, bool, MemLabelIdentifier) override {}
    void SetOcclusionPortalEnabled(const Umbra::Tome*, void*, uint32_t, bool) override {}
    void* SetupPortals() override { return nullptr; }
    void OcclusionCullLocalLights(LocalLightCullJobData& job, BlockRange& range) override
    {
        // The blocks share one index array, and each works on its own part from startIndex, so
        // blocks running at the same time do not overwrite each other.
        int32_t* indices = job.visibleList->indices + range.startIndex;
        unsigned kept = 0;
        for (unsigned k = 0; k < range.rangeSize; ++k)
            if (job.spheres[indices[k]].y <= 0.25f)
                indices[kept++] = indices[k];
        // The new size is how the block reports its result; the slots after it still hold old
        // indices and must not be read.
        range.rangeSize = kept;
        ++blocks;
    }
    int CullShadowCastersWithUmbraThreaded(ShadowCullingJobData&, BlockRange&, int) override { return 0; }
    void RemoveDuplicatesFromMultipleIndexLists(CullingOutput&, const Umbra::Tome*, Umbra::Visibility**, int) override {}
    bool QueryPortalVisibility(Umbra::Visibility*, const SceneCullingParameters*, uint32_t, int, int) override
    {
        return false;
    }
    void BuildMaskShadowCuller(Umbra::ShadowCuller&, const Umbra::Visibility*, const SceneCullingParameters*,
                               const Vector3f*, const Vector3f*, int) override
    {
    }
    void CullDynamicObjectsUmbra(const AABB*, const Umbra::OcclusionBuffer*, IndexList&) override {}
    void CullBoundingSpheresUmbra(const Vector4f*, const Umbra::OcclusionBuffer*, uint32_t, uint32_t, uint8_t*, uint8_t,
                                  bool) override
    {
    }
    // Atomic because blocks may run on several threads at once.
    std::atomic<int> blocks{0};
};
} // namespace ActiveLightsTestsSupport

// With an occlusion module installed, the local lights its query hides in any block stay out of the
// combined visible list: they are neither active lights nor counted, and the rest keep their order.
// Directional lights never reach the query.
TEST_F(ActiveLightsTest, LocalLightsTheOcclusionQueryHidesAreNotActive)
{
    // 64 point lights in a row ahead of the camera (four blocks of 16 at most), every third raised to
    // y 0.5 (hidden), and a sun.
    std::set<const SharedLightData*> hidden;
    // Every light lies on screen, from z = 10 to 28.9, so the query alone can remove one. The rule
    // i % 3 == 1 hits 21 of the 64 and leaves 43.
    for (int i = 0; i < 64; ++i)
    {
        Light* light = Point(Vector3f(0, i % 3 == 1 ? 0.5f : 0.0f, 10.0f + 0.3f * (float)i), 0.2f);
        if (i % 3 == 1)
            hidden.insert(&light->GetLightData());
    }
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), "Sun");
    const unsigned jobCounts[2] = {1, 4};
    std::vector<const SharedLightData*> kept[2];
    for (int run = 0; run < 2; ++run)
    {
        SetCullingJobCountOverride(jobCounts[run]);
        // A new module for each run, so its block count starts at 0.
        HidingAboveUmbra umbra;
        IUmbra* saved = GetIUmbra();
        SetIUmbra(&umbra);
        CullResults results;
        Cull(results);
        // Put back right after culling: the module is a local object, and a failed assertion below
        // would leave the test with the global pointer still aimed at it.
        SetIUmbra(saved);
        const ActiveLights& active = results.activeLights;
        EXPECT_GE(umbra.blocks.load(), (int)jobCounts[run]) << "every block goes through the query";
        EXPECT_EQ(1, active.numDirLights);
        EXPECT_EQ(64 - (int)hidden.size(), active.numOnscreenPointLights) << jobCounts[run] << " blocks";
        EXPECT_EQ(0, active.numOffscreenPointLights);
        // The sun plus 43 visible point lights make 44 records.
        ASSERT_EQ(size_t(1 + 64 - hidden.size()), active.lights.size());
        for (const ActiveLight& a : active.lights)
        {
            EXPECT_EQ(0u, hidden.count(a.lightData)) << "a hidden light is active";
            // The sun is left out, so the comparison after the loop is about the order of the
            // local lights alone.
            if (a.type != kLightDirectional)
                kept[run].push_back(a.lightData);
        }
    }
    EXPECT_EQ(kept[0], kept[1]);
    // Without the module the same lights are all active.
    SetCullingJobCountOverride(4);
    CullResults results;
    Cull(results);
    // The control run: all 64 come back, which shows that the losses above came from the query and
    // not from the frustum.
    EXPECT_EQ(64, results.activeLights.numOnscreenPointLights);
}
