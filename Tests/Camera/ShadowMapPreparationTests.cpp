// Shadow-map preparation: the map sizes by light type, resolution, screen rectangle, ceilings and
// memory budget; the cascade splits; the cascade matrices and their atlas tiles; and the per-camera
// cache of rendered maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"

// Each row is one light on one screen, and the trailing number is the expected map edge in pixels.
// Rows share a base setup and change one input or two, so a failing name points at the rule that
// moved. A directional light ignores the light rectangle, which is why its rows leave it at 0.
TEST(ShadowMapSize, SizesFollowTheLightTheScreenAndTheCeilings)
{
    struct Case
    {
        const char* name;
        int type;
        // Right shift applied to the power-of-two size before the memory ceiling. With shift 2 the
        // directional row goes 8192 >> 2 = 2048, under the 4096 ceiling; shifting after the clamp
        // would give 1024.
        int shift;
        // -1 means no custom size, so the size comes from the screen. A custom size is rounded up
        // to a power of two and skips the shift: 3000 with shift 3 still gives 4096. The memory
        // ceiling still applies to it.
        int custom;
        float cameraW, cameraH;
        float rectW, rectH;
        float memoryMB;
        int maxRT, maxCube;
        int size;
    };
    // NaN makes every ordered comparison false, so these rows check that a bad camera or light
    // rectangle ends at the smallest size for its light type (32 directional, 16 point) and not at
    // a garbage value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // 1280 x 3.8 = 4864 -> 8192, clamped by memory.
        {"directional", kLightDirectional, 0, -1, 1280, 720, 0, 0, 512, 16384, 16384, 4096},
        {"directional, small memory", kLightDirectional, 0, -1, 1280, 720, 0, 0, 256, 16384, 16384, 2048},
        {"directional, device ceiling", kLightDirectional, 0, -1, 1280, 720, 0, 0, 512, 1024, 16384, 1024},
        {"directional, quality 1", kLightDirectional, 2, -1, 1280, 720, 0, 0, 512, 16384, 16384, 2048},
        // 20 x 3.8 = 76 -> 128 >> 3 = 16: raised to 32.
        {"directional, tiny", kLightDirectional, 3, -1, 20, 20, 0, 0, 512, 16384, 16384, 32},
        {"directional, custom 3000", kLightDirectional, 3, 3000, 1280, 720, 0, 0, 512, 16384, 16384, 4096},
        {"directional, custom 3000 small", kLightDirectional, 3, 3000, 1280, 720, 0, 0, 100, 16384, 16384, 2048},
        {"directional, custom 10^6", kLightDirectional, 0, 1000000, 1280, 720, 0, 0, 512, 16384, 16384, 4096},
        {"directional, NaN camera", kLightDirectional, 0, -1, nan, nan, 0, 0, 512, 16384, 16384, 32},
        // 2 x 1280 = 2560 -> 4096.
        {"spot covering", kLightSpot, 0, -1, 1280, 720, 1, 1, 512, 16384, 16384, 2048},
        {"spot covering, small memory", kLightSpot, 0, -1, 1280, 720, 1, 1, 256, 16384, 16384, 1024},
        // 2 x 0.1 x 1280 = 256.
        {"spot, tenth", kLightSpot, 0, -1, 1280, 720, 0.1f, 0.1f, 512, 16384, 16384, 256},
        {"spot, off screen", kLightSpot, 0, -1, 1280, 720, 0, 0, 512, 16384, 16384, 16},
        {"spot, custom 10^6", kLightSpot, 0, 1000000, 1280, 720, 1, 1, 512, 16384, 16384, 2048},
        // 1280 -> 2048.
        {"point covering", kLightPoint, 0, -1, 1280, 720, 1, 1, 512, 16384, 16384, 1024},
        {"point covering, small memory", kLightPoint, 0, -1, 1280, 720, 1, 1, 256, 16384, 16384, 512},
        {"point, cube ceiling", kLightPoint, 0, -1, 1280, 720, 1, 1, 512, 16384, 256, 256},
        {"point, NaN rectangle", kLightPoint, 0, -1, 1280, 720, nan, nan, 512, 16384, 16384, 16},
        {"area", kLightArea, 0, -1, 1280, 720, 1, 1, 512, 16384, 16384, 128},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so nothing carries over from the previous one.
        ShadowMapSizeInput in;
        in.lightType = c.type;
        in.resolutionShift = c.shift;
        in.customResolution = c.custom;
        in.cameraRectWidth = c.cameraW;
        in.cameraRectHeight = c.cameraH;
        in.lightRectWidth = c.rectW;
        in.lightRectHeight = c.rectH;
        in.graphicsMemoryMB = c.memoryMB;
        in.maxRenderTextureSize = c.maxRT;
        in.maxCubeMapSize = c.maxCube;
        EXPECT_EQ(c.size, CalculateShadowMapSize(in)) << c.name;
    }
    // Zero stays zero and exact powers are returned unchanged; only values in between are rounded
    // up.
    EXPECT_EQ(0u, NextPowerOfTwo(0));
    EXPECT_EQ(1u, NextPowerOfTwo(1));
    EXPECT_EQ(4096u, NextPowerOfTwo(3000));
    EXPECT_EQ(4096u, NextPowerOfTwo(4096));
}

// The budget in these rows is 30% of the memory still free: 100 MB is 102400 KB, which gives 30720
// KB. A 4096 x 4096 map at 2 bytes a pixel needs 32768 KB, so it is halved once to 2048 x 2048, or
// 8192 KB.
TEST(ShadowMapSize, TheMemoryBudgetHalvesTheMapUntilItFits)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the whole process, so the old value is kept here and put back at the
    // end for the tests that follow.
    const bool samplers = caps.hasShadowSamplers;
    caps.hasShadowSamplers = true; // a shadow map is its 16-bit depth buffer: 2 bytes a pixel
    struct Case
    {
        float memoryMB;
        int64_t bytesInUse;
        // False means halving ran down to 4 pixels without meeting the budget, and the light then
        // has no shadow. The size is still written back in that case.
        bool fits;
        int size;
    };
    const Case cases[] = {
        {512, 0, true, 4096},                     // 32768 KB against 157286 KB
        {100, 0, true, 2048},                     // 30720 KB: 4096 does not fit, 2048 (8192 KB) does
        {20, 0, true, 1024},                      // 6144 KB
        {512, 500ll * 1024 * 1024, true, 1024},   // 12 MB free: 3686 KB
        {0.01f, 0, true, 32},                     // 10 KB of memory, 3 KB budget: 32 x 32 is 2 KB
        {0.001f, 0, false, 4},                    // 1 KB of memory, 0 KB budget: halved to 4 pixels, no shadow
        {0, 0, false, 4},                         // a device that reports nothing loses the shadow
        {512, 600ll * 1024 * 1024, false, 4},     // more in use than there is
    };
    for (const Case& c : cases)
    {
        // Passed by reference and overwritten with the halved size, so both start again at 4096
        // for each row.
        int width = 4096, height = 4096;
        EXPECT_EQ(c.fits, FitShadowMapIntoBudget(width, height, kRTFormatShadowMap, false, c.memoryMB, c.bytesInUse))
            << c.memoryMB << " " << c.bytesInUse;
        EXPECT_EQ(c.size, width) << c.memoryMB << " " << c.bytesInUse;
        EXPECT_EQ(c.size, height);
    }
    // Two cascades keep their 2:1 shape while halving.
    int width = 4096, height = 2048;
    // 4096 x 2048 at 2 bytes is 16384 KB, over the 12288 KB budget; one halving of both sides
    // gives 4096 KB, which fits.
    EXPECT_TRUE(FitShadowMapIntoBudget(width, height, kRTFormatShadowMap, false, 40, 0)); // 12288 KB
    EXPECT_EQ(2048, width);
    EXPECT_EQ(1024, height);
    // EXPECT failures do not leave the test, so this line is reached even when a row fails.
    caps.hasShadowSamplers = samplers;
}

namespace
{
// The camera shared by the split and matrix tests: near plane 0.3, far plane 100, shadows ending
// at 40. Tests that need a variation change their own copy.
ShadowCullData PerspectiveCamera()
{
    ShadowCullData data;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 100.0f);
    // With the camera at the origin and unrotated, the view matrix is the identity, so the
    // projection alone serves as world-to-clip for both the camera and the shadows.
    data.worldToClip = data.shadowWorldToClip = projection; // the camera at the origin looking along -z
    InvertMatrix4x4_Full(projection.GetPtr(), data.shadowClipToWorld.GetPtr());
    data.implicitProjection = projection;
    ExtractProjectionPlanes(projection, data.shadowFrustumPlanes);
    // Scales each plane to a unit normal, so a distance measured against it is in world units.
    for (Plane& p : data.shadowFrustumPlanes)
        p.NormalizeRobust();
    // Has to come after the normalizing loop, otherwise the camera planes would keep the unscaled
    // values.
    for (int i = 0; i < 6; ++i)
        data.cameraFrustumPlanes[i] = data.shadowFrustumPlanes[i];
    data.viewDirection = Vector3f(0, 0, -1);
    data.nearClip = data.projectionNear = 0.3f;
    data.farClip = data.projectionFar = 100.0f;
    data.shadowDistance = 40.0f;
    data.fieldOfView = 60.0f;
    data.aspect = 16.0f / 9.0f;
    // Shadow distance over far plane, 40 / 100; it has to change together with either of them.
    data.shadowFarRatio = 0.4f;
    data.cameraRectWidth = 1280;
    data.cameraRectHeight = 720;
    return data;
}

// Returns a light the caller must Release. The memory comes from the job allocator through
// placement new, and the same label goes to the constructor.
SharedLightData* Sun()
{
    SharedLightData* light = new (OSTRA_MALLOC(kMemTempJobAlloc, sizeof(SharedLightData))) SharedLightData(kMemTempJobAlloc);
    light->m_Type = kLightDirectional;
    // Shining down and a little forward: x right, y and z rotated about x.
    const float s = std::sqrt(0.5f);
    // With s = sqrt(0.5), each rotated axis has length sqrt(0.5 + 0.5) = 1, so the matrix turns
    // without scaling.
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetBasis(Vector3f(1, 0, 0), Vector3f(0, s, -s), Vector3f(0, -s, -s));
    light->m_LocalToWorld = m;
    // The two matrices must stay inverses of each other, so this follows the final value of the
    // forward matrix.
    InvertMatrix4x4_Full(m.GetPtr(), light->m_WorldToLocal.GetPtr());
    return light;
}

// Owns one job header for the length of a scope, so each case starts from a fresh header and gives
// it back even when an ASSERT returns early.
struct Header
{
    ShadowMapJobHeader* header;
    // The header is constructed with the address of this box, so it is a member that lasts as long
    // as the wrapper and not a local of the constructor.
    MinMaxAABB receivers;

    Header(const ShadowCullData& data, SharedLightData* light)
    {
        // A slab of ground in front of the camera, one unit thick with its top at y = 0, reaching
        // to the shadow distance of 40. It must be filled before the header is built from it.
        receivers = MinMaxAABB(Vector3f(-20, -1, -40), Vector3f(20, 0, -1));
        header = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16))
            ShadowMapJobHeader(data, light, &receivers);
    }
    // The header is given up through Release and not delete, since it was placed in allocator
    // memory.
    ~Header() { header->Release(); }
};
} // namespace

// A split distance is near + (shadow distance - near) x fraction. With near 0.3 and range 39.7,
// the fractions 0.1, 0.3 and 0.6 land at 4.27, 12.21 and 24.12, and the last split ends at 40.
TEST(ShadowMapSplits, CascadeCountsAndSplitsFollowQualityTierAndCamera)
{
    SharedLightData* sun = Sun();
    ShadowQualityValues quality;
    quality.shadowCascades = 4;
    quality.shadowCascade2Split = 0.25f;
    quality.shadowCascade4Split[0] = 0.1f;
    quality.shadowCascade4Split[1] = 0.3f;
    quality.shadowCascade4Split[2] = 0.6f;
    const ShadowCullData camera = PerspectiveCamera();
    const float range = 40.0f - 0.3f;
    {
        Header h(camera, sun);
        // Read by the split calculation, so it has to be set first; without it the count falls to
        // one, as the tier row below shows.
        h.header->cascadedShadowsOnTier = true;
        CalculateShadowSplits(*h.header, camera, quality, kLightDirectional);
        EXPECT_EQ(4, h.header->cascadeCount);
        const float fractions[5] = {0, 0.1f, 0.3f, 0.6f, 1};
        // Four cascades have five boundaries, from the near plane to the end of the shadows.
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_FLOAT_EQ(fractions[i], h.header->splitFractions[i]) << i;
            EXPECT_FLOAT_EQ(0.3f + range * fractions[i], h.header->splitDistances[i]) << i;
        }
        EXPECT_EQ(-std::numeric_limits<float>::infinity(), h.header->splitSpheres[3].w);
    }
    {
        // Two cascades: the entries past the count grow by 1.01 each, so none are equal.
        quality.shadowCascades = 2;
        Header h(camera, sun);
        h.header->cascadedShadowsOnTier = true;
        CalculateShadowSplits(*h.header, camera, quality, kLightDirectional);
        EXPECT_EQ(2, h.header->cascadeCount);
        // 0.3 + 39.7 x 0.25 = 10.225, where the first cascade hands over to the second.
        EXPECT_FLOAT_EQ(0.3f + range * 0.25f, h.header->splitDistances[1]);
        // Entry 2 is the end of the last cascade at 40, so the padding starts here: 40.4, then
        // 40.804.
        EXPECT_FLOAT_EQ(40.0f * 1.01f, h.header->splitDistances[3]);
        EXPECT_FLOAT_EQ(40.0f * 1.01f * 1.01f, h.header->splitDistances[4]);
        EXPECT_FLOAT_EQ(1.01f * 1.01f, h.header->splitFractions[4]);
    }
    // The block above left two cascades in the shared settings.
    quality.shadowCascades = 4;
    struct OneCascade
    {
        const char* name;
        bool tier;
        bool orthographic;
        int type;
        // Only the last row asks for an unsupported count. Three falls back to one cascade; it is
        // not rounded to two or four.
        int asked;
    };
    const OneCascade singles[] = {{"tier without cascades", false, false, kLightDirectional, 4},
                                  {"orthographic camera", true, true, kLightDirectional, 4},
                                  {"spot light", true, false, kLightSpot, 4},
                                  {"three cascades asked", true, false, kLightDirectional, 3}};
    for (const OneCascade& c : singles)
    {
        // A copy for each row, so the orthographic flag does not leak into the next one.
        ShadowCullData data = camera;
        data.isOrthographic = c.orthographic;
        quality.shadowCascades = c.asked;
        Header h(data, sun);
        h.header->cascadedShadowsOnTier = c.tier;
        CalculateShadowSplits(*h.header, data, quality, c.type);
        EXPECT_EQ(1, h.header->cascadeCount) << c.name;
        EXPECT_FLOAT_EQ(0.3f, h.header->splitDistances[0]) << c.name;
        EXPECT_FLOAT_EQ(40.0f, h.header->splitDistances[1]) << c.name;
        // The padding begins right after the single cascade: 40 x 1.01.
        EXPECT_FLOAT_EQ(40.4f, h.header->splitDistances[2]) << c.name;
    }
    sun->Release();
}

// Runs both projection modes with one, two and four cascades. For each cascade it takes a world
// point inside the slice, projects it with the atlas matrix, and checks that it falls within that
// cascade's own tile and depth range.
TEST(ShadowMapMatrices, CascadesMapTheirSlicesIntoTheirAtlasTiles)
{
    SharedLightData* sun = Sun();
    const ShadowCullData camera = PerspectiveCamera();
    ShadowQualityValues quality;
    quality.shadowCascade2Split = 0.25f;
    for (int projection : {0, 1})
        for (int cascades : {1, 2, 4})
        {
            quality.shadowCascades = cascades;
            quality.shadowProjection = projection;
            Header h(camera, sun);
            ShadowMapJobHeader& header = *h.header;
            header.cascadedShadowsOnTier = true;
            header.width = 2048;
            // Two cascades lie side by side, so the atlas is half as high and each tile stays
            // square at 1024 x 1024. Four cascades fill a 2 x 2 grid of the same tiles.
            header.height = cascades == 2 ? 1024 : 2048;
            // Size, light direction and caster bounds are inputs to the matrices and must be in
            // place before they are calculated.
            header.lightDirection = sun->GetWorldDirection();
            header.casterBounds = MinMaxAABB(Vector3f(-2, 0, -12), Vector3f(2, 3, -8));
            // Splits come first: they set the cascade count and the depth slices that the matrix
            // step works from.
            CalculateShadowSplits(header, camera, quality, kLightDirectional);
            CalculateDirectionalShadowMatrices(header);
            const int across = cascades == 1 ? 1 : 2;
            const int down = cascades == 4 ? 2 : 1;
            EXPECT_EQ(across, header.cascadesAcross);
            EXPECT_EQ(down, header.cascadesDown);
            EXPECT_EQ(2048 / across, header.tileWidth);
            EXPECT_EQ(header.height / down, header.tileHeight);
            for (int c = 0; c < cascades; ++c)
            {
                const ShadowCascadeInfo& info = header.cascades[c];
                ASSERT_TRUE(info.enabled) << projection << " " << cascades << " " << c;
                // A point on the ground in the middle of the cascade's depth range lands in its tile.
                const float depth = (info.splitNear + info.splitFar) * 0.5f;
                // The camera looks along -z, so a view depth becomes a negative z. A height of
                // -0.5 lies inside the receiver slab.
                const Vector3f ground(0, -0.5f, -depth);
                Vector3f uv;
                ASSERT_TRUE(header.worldToShadow[c].PerspectiveMultiplyPoint3(ground, uv));
                // Tiles fill row by row. With four cascades, cascade 3 is column 1, row 1, so its
                // u and v must both lie between 0.5 and 1.
                const int column = c % across, row = c / across;
                EXPECT_GE(uv.x, (float)column / across) << projection << " " << cascades << " " << c;
                EXPECT_LE(uv.x, (float)(column + 1) / across) << projection << " " << cascades << " " << c;
                EXPECT_GE(uv.y, (float)row / down) << projection << " " << cascades << " " << c;
                EXPECT_LE(uv.y, (float)(row + 1) / down) << projection << " " << cascades << " " << c;
                // Strict bounds: a receiver exactly on the near or far end of the map would be at
                // risk of clipping.
                EXPECT_GT(uv.z, 0.0f);
                EXPECT_LT(uv.z, 1.0f);
                // The caster sits nearer the light than the ground below it.
                Vector3f top;
                // Starts at the centre of the top face of the caster bounds and moves 3 units
                // along the light. Depth must grow in that direction, or the shadow comparison
                // would be reversed.
                header.cascades[c].worldToShadow.PerspectiveMultiplyPoint3(Vector3f(0, 3, -10), top);
                Vector3f below;
                header.cascades[c].worldToShadow.PerspectiveMultiplyPoint3(Vector3f(0, 3, -10) + header.lightDirection * 3.0f, below);
                EXPECT_LT(top.z, below.z);
            }
            // Entries past the count repeat the first cascade's matrix.
            for (int c = cascades; c < 4; ++c)
                for (int k = 0; k < 16; ++k)
                    EXPECT_EQ(header.worldToShadow[0].GetPtr()[k], header.worldToShadow[c].GetPtr()[k]);
        }
    sun->Release();
}

// Two ways to end up with nothing to render. The results must still be well formed, because the
// matrices can be read for a disabled cascade too.
TEST(ShadowMapMatrices, WithoutCastersOrShadowRangeCascadesAreDisabled)
{
    SharedLightData* sun = Sun();
    ShadowCullData camera = PerspectiveCamera();
    ShadowQualityValues quality;
    quality.shadowCascades = 2;
    quality.shadowProjection = 0;
    {
        Header h(camera, sun);
        h.header->cascadedShadowsOnTier = true;
        h.header->width = 2048;
        h.header->height = 1024;
        CalculateShadowSplits(*h.header, camera, quality, kLightDirectional);
        CalculateDirectionalShadowMatrices(*h.header); // no caster bounds
        EXPECT_FALSE(h.header->cascades[0].enabled);
        EXPECT_FALSE(h.header->cascades[1].enabled);
    }
    {
        camera.shadowDistance = 0.3f; // shadows end at the near plane: no fraction of the view left
        Header h(camera, sun);
        h.header->cascadedShadowsOnTier = true;
        h.header->width = 2048;
        h.header->height = 1024;
        // Casters are supplied here, so the missing shadow range is the only reason left for the
        // cascade to be disabled.
        h.header->casterBounds = MinMaxAABB(Vector3f(-1, 0, -5), Vector3f(1, 1, -4));
        CalculateShadowSplits(*h.header, camera, quality, kLightDirectional);
        CalculateDirectionalShadowMatrices(*h.header);
        EXPECT_FALSE(h.header->cascades[0].enabled);
        // The range from near plane to shadow end is zero here, so dividing by it would give
        // infinity or NaN. All four entries are checked, including those past the cascade count.
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 16; ++k)
                EXPECT_TRUE(std::isfinite(h.header->worldToShadow[c].GetPtr()[k]));
    }
    sun->Release();
}

// Entries are found by an integer key. The records hold no textures, so the test covers the
// bookkeeping without needing a graphics device.
TEST(ShadowMapCache, StoresOnceClearsEachMapOnceAndDestroysWithoutReleasing)
{
    ShadowMapCache* cache = CreateShadowMapCache();
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, 5));
    ShadowCachingData first;
    first.cascadeCount = 2;
    ShadowCachingData second;
    second.cascadeCount = 4;
    StoreShadowMapInCache(cache, first, 5);
    StoreShadowMapInCache(cache, second, 5);
    ASSERT_NE(nullptr, FindShadowMapInCache(cache, 5));
    // The second store under key 5 was ignored: the count is still 2, not 4.
    EXPECT_EQ(2, FindShadowMapInCache(cache, 5)->cascadeCount);
    StoreShadowMapInCache(cache, second, 6);
    // Another key gets its own entry, so the first-store rule applies per key.
    EXPECT_EQ(4, FindShadowMapInCache(cache, 6)->cascadeCount);
    ClearShadowMapCache(cache); // no maps: nothing goes back to the pool
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, 5));
    DestroyShadowMapCache(cache);
    // Destroy, find and clear all accept a null cache, so a caller need not check for one.
    DestroyShadowMapCache(nullptr);
    EXPECT_EQ(nullptr, FindShadowMapInCache(nullptr, 5));
    ClearShadowMapCache(nullptr);
}

// The input is completed one step at a time, and each call must still return null. The order
// matters: every call gets past the check before it and stops at the next.
TEST(ShadowMapPreparation, BadInputGivesNoJob)
{
    SharedLightData* sun = Sun();
    CullResults results;
    ActiveLight light;
    light.lightData = sun;
    light.shadowedLightIndex = 0;
    // A default-constructed box counts as empty, which is what the first call relies on.
    const MinMaxAABB empty;
    const MinMaxAABB receivers(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // Empty receivers, no camera record, no shadowed-light entry, an index past the entries.
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, empty));
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, receivers));
    results.shadowCullData = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16)) ShadowCullData();
    // The record exists now, but index 0 points into an empty list of shadowed lights.
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, receivers));
    light.shadowedLightIndex = -1;
    // A negative index marks a light without an entry and must be refused before it is used to
    // index the list.
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, receivers));
    // An entry whose casters are not culled yet: nothing to extract.
    results.shadowCullData->cameraCullParameters = &results.sceneCullParameters;
    // Makes index 0 valid, so the next call gets as far as the casters.
    results.shadowedLights.push_back_construct();
    light.shadowedLightIndex = 0;
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, receivers));
    // Everything else stays as in the call above, leaving a light without data as the new
    // condition.
    light.lightData = nullptr;
    EXPECT_EQ(nullptr, PrepareShadowMaps(results, light, receivers));
    sun->Release();
}
