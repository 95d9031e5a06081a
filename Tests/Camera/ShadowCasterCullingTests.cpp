// Shadow-caster culling: the caster volume a frustum and a light give (planes counted and probed with
// boxes), the caster test (cast mode, lightmapping, layers, layer distances), the per-light lists the
// light step produces, split into range jobs or not, and the cascade masks.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Frustum.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

using RendererTestSupport::RendererTest;
using RendererTestSupport::TestRenderer;

namespace
{
// A camera at the origin looking along -z: 90 degrees, square, near 1, far 10.
struct TestFrustum
{
    Plane planes[6];
    Matrix4x4f clipToWorld;

    TestFrustum()
    {
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
        ExtractProjectionPlanes(projection, planes);
        for (Plane& p : planes)
            p.NormalizeRobust();
        InvertMatrix4x4_Full(projection.GetPtr(), clipToWorld.GetPtr());
    }
};

bool Keeps(const ShadowCasterCull& cull, const Vector3f& centre)
{
    return IntersectAABBPlaneBounds(AABB(centre, Vector3f(0.1f, 0.1f, 0.1f)), cull.planes, cull.planeCount);
}

Vector3f Normalized(const Vector3f& v)
{
    return v / Magnitude(v);
}
} // namespace

TEST(ShadowCasterVolume, PlanesFollowTheLightAndKeepOnlyBoxesThatCanShadowTheView)
{
    const TestFrustum frustum;
    struct Case
    {
        const char* name;
        int lightType;
        Vector3f lightVector;
        int planes;
        std::vector<Vector3f> kept;
        std::vector<Vector3f> dropped;
    };
    const std::vector<Case> cases = {
        // Shining along the view: the far plane and a prism back from the far rectangle.
        {"along the view", kLightDirectional, Vector3f(0, 0, -1), 5, {Vector3f(0, 0, 5), Vector3f(0, 0, -5)},
         {Vector3f(30, 0, 5), Vector3f(0, 0, -20)}},
        // From above: the bottom plane, two side edges, the near and far edges along it.
        {"from above", kLightDirectional, Vector3f(0, -1, 0), 5, {Vector3f(0, 50, -5), Vector3f(0, 0, -5)},
         {Vector3f(0, -50, -5), Vector3f(100, 50, -5), Vector3f(0, 50, 5)}},
        // A point light inside the view: the frustum itself.
        {"point inside", kLightPoint, Vector3f(0, 0, -5), 6, {Vector3f(0, 0, -5), Vector3f(2, 2, -8)},
         {Vector3f(0, 0, 5), Vector3f(20, 0, -5)}},
        // A point light behind the camera: the far plane and the planes through the far edges.
        {"point behind", kLightPoint, Vector3f(0, 0, 5), 5, {Vector3f(0, 0, 3), Vector3f(0, 0, -5)},
         {Vector3f(0, 0, 7), Vector3f(0, 0, -20), Vector3f(20, 0, 3)}},
    };
    for (const Case& c : cases)
    {
        ShadowCasterCull cull;
        CalculateShadowCasterCull(false, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 1.0f, 1.0f, c.lightType,
                                  c.lightVector, cull, nullptr);
        EXPECT_EQ(c.planes, cull.planeCount) << c.name;
        for (int i = 0; i < cull.planeCount; ++i)
            EXPECT_NEAR(1.0f, Magnitude(cull.planes[i].normal), 1e-4f) << c.name << " plane " << i;
        for (const Vector3f& p : c.kept)
            EXPECT_TRUE(Keeps(cull, p)) << c.name << " keeps " << p.x << " " << p.y << " " << p.z;
        for (const Vector3f& p : c.dropped)
            EXPECT_FALSE(Keeps(cull, p)) << c.name << " drops " << p.x << " " << p.y << " " << p.z;
    }
}

TEST(ShadowCasterVolume, EdgeCasesAddNoBrokenPlanes)
{
    const TestFrustum frustum;
    Vector3f corners[8];
    GetFrustumPoints(frustum.clipToWorld, corners);
    // Along a side edge of the frustum and against it: no plane through that edge, nothing degenerate.
    const Vector3f edge = Normalized(corners[4] - corners[0]);
    for (const Vector3f& light : {edge, -edge, Vector3f(0, 0, 0)})
    {
        ShadowCasterCull cull;
        CalculateShadowCasterCull(false, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 1.0f, 1.0f,
                                  kLightDirectional, light, cull, nullptr);
        EXPECT_LE(cull.planeCount, kMaxShadowCasterPlanes);
        for (int i = 0; i < cull.planeCount; ++i)
        {
            EXPECT_TRUE(std::isfinite(cull.planes[i].distance));
            EXPECT_NEAR(1.0f, Magnitude(cull.planes[i].normal), 1e-3f);
        }
        EXPECT_TRUE(Keeps(cull, Vector3f(0, 0, -5)));
    }
    // A local light on the near plane keeps the plane (it faces it) but uses it for no silhouette:
    // the light sits inside the other five, so the volume is the frustum.
    ShadowCasterCull onNear;
    CalculateShadowCasterCull(false, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 1.0f, 1.0f, kLightPoint,
                              Vector3f(0, 0, -1.005f), onNear, nullptr);
    EXPECT_EQ(6, onNear.planeCount);
    // NaN light: no crash, at most the plane limit.
    ShadowCasterCull broken;
    const float nan = std::nanf("");
    CalculateShadowCasterCull(false, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 1.0f, 1.0f, kLightDirectional,
                              Vector3f(nan, nan, nan), broken, nullptr);
    EXPECT_LE(broken.planeCount, kMaxShadowCasterPlanes);
    // Skipped planes stay out.
    const bool skipSides[6] = {true, true, true, true, false, false};
    ShadowCasterCull skipped;
    CalculateShadowCasterCull(false, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 1.0f, 1.0f, kLightDirectional,
                              Vector3f(0, -1, 0), skipped, skipSides);
    EXPECT_EQ(2, skipped.planeCount); // the near and far edges along the bottom plane
}

class ShadowCasterCullingTest : public RendererTest
{
protected:
    void TearDown() override
    {
        SetShadowCasterJobRangeSizeForTests(0);
        RendererTest::TearDown();
    }

    // One caster node per renderer, its box at the renderer's position.
    void AddCaster(TestRenderer& renderer, const Vector3f& position, int layer)
    {
        SceneNode node;
        node.renderer = &renderer;
        node.layer = layer;
        m_Nodes.push_back(node);
        m_Bounds.push_back(AABB(position, Vector3f(0.5f, 0.5f, 0.5f)));
    }

    // A camera at the origin looking along -z (90 degrees, near 1, far 10, shadow distance 10).
    static void FillCullData(ShadowCullData& data)
    {
        Matrix4x4f projection;
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
        data.worldToClip = data.shadowWorldToClip = data.cullingMatrix = projection;
        InvertMatrix4x4_Full(projection.GetPtr(), data.shadowClipToWorld.GetPtr());
        ExtractProjectionPlanes(projection, data.shadowFrustumPlanes);
        for (Plane& p : data.shadowFrustumPlanes)
            p.NormalizeRobust();
        for (int i = 0; i < 6; ++i)
            data.cameraFrustumPlanes[i] = data.shadowFrustumPlanes[i];
        data.cullingMask = 0xFFFFFFFFu;
        data.cameraPosition = Vector3f(0, 0, 0);
        data.viewDirection = Vector3f(0, 0, -1);
        data.projectionNear = data.nearClip = 1;
        data.projectionFar = data.farClip = 10;
        data.shadowDistance = 10;
        data.shadowFarRatio = 1;
        data.fieldOfView = 90;
        data.aspect = 1;
        data.farPlaneBase = 0;
    }

    SharedLightData* NewLight(int type, const Vector3f& position, const Vector3f& direction)
    {
        SharedLightData* light = new (OSTRA_MALLOC(kMemTempJobAlloc, sizeof(SharedLightData))) SharedLightData(kMemTempJobAlloc);
        light->m_Type = type;
        light->m_Range = 20;
        light->m_CullingMask = 0xFFFFFFFFu;
        light->m_Shadows.m_Type = 1;
        light->m_CotanHalfSpotAngle = 1.0f;
        Matrix4x4f m = Matrix4x4f::identity;
        const Vector3f z = Normalized(direction);
        const Vector3f x = Normalized(Cross(std::fabs(z.y) > 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0), z));
        const Vector3f y = Cross(z, x);
        m.SetBasis(x, y, z);
        m.Get(0, 3) = position.x;
        m.Get(1, 3) = position.y;
        m.Get(2, 3) = position.z;
        light->m_LocalToWorld = m;
        InvertMatrix4x4_Full(m.GetPtr(), light->m_WorldToLocal.GetPtr());
        return light;
    }

    // Culls with one active shadow-casting light; returns the kept indices of list 1.
    std::vector<int> Cull(SharedLightData* light, bool excludeLightmapped = false, int lightmapMode = 0)
    {
        CullResults results;
        results.shadowCullData = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16)) ShadowCullData();
        FillCullData(*results.shadowCullData);
        for (int l = 0; l < 32; ++l)
            results.shadowCullData->layerCullDistances[l] = m_LayerDistances[l];
        results.shadowCullData->layerCullSpherical = m_Spherical;
        SceneCullingParameters& params = results.sceneCullParameters;
        params.renderers[kDynamicRenderers] = RendererCullData(m_Bounds.data(), m_Nodes.data(), (uint32_t)m_Nodes.size());
        params.renderPath = m_RenderPath;
        params.excludeLightmappedShadowCasters = excludeLightmapped;
        ActiveLight active;
        active.lightData = light;
        active.isOnScreen = true;
        active.withinShadowRange = true;
        active.type = light->m_Type;
        active.lightmapMode = lightmapMode;
        light->AddRef(); // the active lights release theirs
        results.activeLights.lights.push_back(active);
        const bool directional = light->m_Type == kLightDirectional;
        results.activeLights.numDirLights = directional ? 1 : 0;
        results.activeLights.numOnscreenPointLights = directional ? 0 : 1;
        const Vector3f p = light->GetWorldPosition();
        results.activeLights.localLightBoundingSpheres.push_back(Vector4f(p.x, p.y, p.z, light->m_Range));
        const int added = AddShadowedLights(results, 0, 1);
        std::vector<int> kept;
        if (added != 1)
            return kept;
        if (directional)
            CullDirectionalShadowCasters(1, params, results);
        else
            CullLocalLightShadowCasters(0, 1, excludeLightmapped, results);
        const IndexList& list = results.shadowedLights[0].cullingOutput.visible[kDynamicRenderers];
        for (int i = 0; i < list.size; ++i)
            kept.push_back(list.indices[i]);
        return kept;
    }

    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    float m_LayerDistances[32] = {};
    bool m_Spherical = false;
    int m_RenderPath = 1;
};

TEST_F(ShadowCasterCullingTest, CastersAreKeptByCastModeLightmappingLayerAndDistance)
{
    TestRenderer& plain = NewRenderer("plain");
    TestRenderer& off = NewRenderer("off");
    TestRenderer& twoSided = NewRenderer("two sided");
    TestRenderer& lightmapped = NewRenderer("lightmapped");
    TestRenderer& otherLayer = NewRenderer("other layer");
    TestRenderer& farLayer = NewRenderer("far layer");
    TestRenderer& behind = NewRenderer("behind the far plane");
    off.GetWritableRendererData().castShadows = kShadowCastingOff;
    twoSided.GetWritableRendererData().castShadows = kShadowCastingTwoSided;
    lightmapped.GetWritableRendererData().lightmapIndex[kLightmapTypeStatic] = 3;
    AddCaster(plain, Vector3f(0, 0, -5), 0);        // 0
    AddCaster(off, Vector3f(0, 0, -5), 0);          // 1
    AddCaster(twoSided, Vector3f(1, 0, -5), 0);     // 2
    AddCaster(lightmapped, Vector3f(0, 1, -5), 0);  // 3
    AddCaster(otherLayer, Vector3f(0, 0, -6), 7);   // 4
    AddCaster(farLayer, Vector3f(0, 0, -8), 9);     // 5
    AddCaster(behind, Vector3f(0, 0, -30), 0);      // 6
    m_LayerDistances[9] = 6.0f; // layer 9 stops at 6 along the view

    SharedLightData* light = NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    EXPECT_EQ(std::vector<int>({0, 2, 3, 4}), Cull(light));
    // Lightmapped casters go only for a light whose lightmap mode says so, when the camera asks.
    EXPECT_EQ(std::vector<int>({0, 2, 3, 4}), Cull(light, true, 0));
    EXPECT_EQ(std::vector<int>({0, 2, 4}), Cull(light, true, 1));
    // The light's layers.
    light->m_CullingMask = ~(1u << 7);
    EXPECT_EQ(std::vector<int>({0, 2, 3}), Cull(light));
    // Spherical layer distances: 8 is past 6 both ways; 5.9 is not.
    light->m_CullingMask = 0xFFFFFFFFu;
    m_Spherical = true;
    m_LayerDistances[0] = 5.05f;
    EXPECT_EQ(std::vector<int>({0, 4}), Cull(light));
    // The vertex-lit path culls no casters; a light without shadows gets no entry.
    m_Spherical = false;
    m_LayerDistances[0] = 0.0f;
    m_RenderPath = 0;
    EXPECT_TRUE(Cull(light).empty());
    m_RenderPath = 1;
    light->m_Shadows.m_Type = 0;
    EXPECT_TRUE(Cull(light).empty());
    light->Release();
}

TEST_F(ShadowCasterCullingTest, PointLightsKeepCastersInTheirSphereAndRangeJobsGiveTheSameLists)
{
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 40; ++i)
    {
        TestRenderer& r = NewRenderer("caster");
        renderers.push_back(&r);
        AddCaster(r, Vector3f((float)(i % 8) - 4.0f, (float)(i / 8) - 2.0f, -2.0f - (float)i * 0.5f), 0);
    }
    SharedLightData* point = NewLight(kLightPoint, Vector3f(0, 0, -5), Vector3f(0, 0, -1));
    point->m_Range = 3;
    const std::vector<int> inline_ = Cull(point);
    ASSERT_FALSE(inline_.empty());
    for (int index : inline_)
    {
        const Vector3f d = m_Bounds[index].GetCenter() - Vector3f(0, 0, -5);
        EXPECT_LE(Magnitude(d), 3.0f + Magnitude(Vector3f(0.5f, 0.5f, 0.5f))) << index;
    }
    SharedLightData* sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -1, 0.2f));
    const std::vector<int> sunInline = Cull(sun);
    for (int size : {1, 3, 7})
    {
        SetShadowCasterJobRangeSizeForTests(size);
        EXPECT_EQ(inline_, Cull(point)) << size;
        EXPECT_EQ(sunInline, Cull(sun)) << size;
    }
    point->Release();
    sun->Release();
}

TEST(ShadowCascadeMasks, CastersLoseTheCascadesTheyCannotReach)
{
    ShadowCullData data;
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    InvertMatrix4x4_Full(projection.GetPtr(), data.shadowClipToWorld.GetPtr());
    ExtractProjectionPlanes(projection, data.shadowFrustumPlanes);
    for (Plane& p : data.shadowFrustumPlanes)
        p.NormalizeRobust();
    data.shadowFrustumPlanes[5].distance = 40; // shadow distance 40
    data.nearClip = data.projectionNear = 1;
    data.projectionFar = 100;
    data.shadowDistance = 40;

    ShadowCascadeInfo cascades[2] = {};
    cascades[0].enabled = cascades[1].enabled = true;
    cascades[0].splitNear = 1;
    cascades[0].splitFar = cascades[1].splitNear = 10;
    cascades[1].splitFar = 40;
    const AABB nearBox(Vector3f(0, 0, -5), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB farBox(Vector3f(0, 0, -30), Vector3f(0.5f, 0.5f, 0.5f));
    ShadowCasterData casters[2] = {};
    casters[0].bounds = nearBox;
    casters[1].bounds = farBox;
    casters[0].hasBounds = casters[1].hasBounds = true;
    casters[0].visibleCascades = casters[1].visibleCascades = 1;

    // One cascade, close fit: untouched.
    CullDirectionalCascades(casters, 2, cascades, 1, Matrix4x4f::identity, Vector3f(0, -1, 0), data, 0);
    EXPECT_EQ(1u, casters[0].visibleCascades);
    EXPECT_EQ(1u, casters[1].visibleCascades);
    // Two cascades, light from above: each box is drawn into the cascade of its depth.
    CullDirectionalCascades(casters, 2, cascades, 2, Matrix4x4f::identity, Vector3f(0, -1, 0), data, 0);
    EXPECT_EQ(1u, casters[0].visibleCascades);
    EXPECT_EQ(2u, casters[1].visibleCascades);
    // Stable fit: a cascade sphere far off to the side loses both.
    cascades[0].outerSphereCenter = Vector3f(100, 0, 0);
    cascades[0].outerSphereRadius = 5;
    cascades[1].outerSphereCenter = Vector3f(0, 0, -30);
    cascades[1].outerSphereRadius = 20;
    Matrix4x4f light;
    light.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    CullDirectionalCascades(casters, 2, cascades, 2, light, Vector3f(0, -1, 0), data, 1);
    EXPECT_EQ(0u, casters[0].visibleCascades & 1u);
    EXPECT_EQ(2u, casters[1].visibleCascades);
}
