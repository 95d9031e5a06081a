/*
 * Turns one shadowed light into a shadow job: its casters, the size and format of its map, and the
 * matrices to render and sample it. PrepareShadowMaps does the calling thread's share: it waits
 * for caster culling, sends the callbacks, settles splits, size and format, extracts the nodes and
 * schedules PrepareShadowMapsJob. The job then fills the same ShadowMapJobHeader with caster lists
 * and the matrices for a point, spot or directional light. Both halves share that header, so its
 * inputs must be set before scheduling and its results read after prepareFence is done.
 */
#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"

#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Camera/Base/CubemapFaceBases.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Math/Frustum.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Base/ActiveLight.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Formats for a point light's shadow cube. Each value also indexes supportsRenderTextureFormat,
// and PrepareShadowMaps tries them in the order listed here.
const int kFormatRFloat = 14;
const int kFormatRGFloat = 12;
const int kFormatRHalf = 15;

// Fills matrix slots that have no result: the constructor, the split setup and disabled cascades
// use it. Any point multiplied by it gives zeros, w included.
Matrix4x4f Zero()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = 0.0f;
    return m;
}

// A singular matrix yields identity, so callers get a usable matrix without testing for failure.
Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    if (!InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr()))
        out = Matrix4x4f::identity;
    return out;
}

// Maps clip coordinates from -1..1 to 0..1 on all three axes: x = -1 gives -0.5 + 0.5 = 0, and x =
// 1 gives 1. It stands to the left of the projection in a product so that it acts after it.
Matrix4x4f TextureBias()
{
    Matrix4x4f bias = Matrix4x4f::identity;
    bias.Get(0, 0) = bias.Get(1, 1) = bias.Get(2, 2) = 0.5f;
    bias.Get(0, 3) = bias.Get(1, 3) = bias.Get(2, 3) = 0.5f;
    return bias;
}

void SetPosition(Matrix4x4f& m, const Vector3f& p)
{
    m.Get(0, 3) = p.x;
    m.Get(1, 3) = p.y;
    m.Get(2, 3) = p.z;
}

// A rigid matrix's inverse applied to a point.
Vector3f InverseMultiplyPoint3Affine(const Matrix4x4f& m, const Vector3f& p)
{
    // The dot products apply the transposed rotation, which equals the inverse as long as the axes
    // have unit length and stand at right angles. A scaled matrix would give wrong coordinates.
    const Vector3f d = p - m.GetPosition();
    return Vector3f(Dot(m.GetAxisX(), d), Dot(m.GetAxisY(), d), Dot(m.GetAxisZ(), d));
}

// Takes the light's own near plane unless it is below the smaller of 0.1 and one percent of the
// range. With a near plane of 0, range 5 gives 0.05 and range 50 gives 0.1, so a light with a
// positive range gets a near plane above zero, which a perspective matrix needs.
float LocalNear(const ShadowMapJobHeader& h, float lightNear)
{
    const float fallback = h.lightRange * 0.01f < 0.1f ? h.lightRange * 0.01f : 0.1f;
    return lightNear > fallback ? lightNear : fallback;
}

// A tagged replacement picks the replacement's sub-shader by the material's (or its shader's) tag
// value, and leaves out objects without one; without replacement the shader's active sub-shader.
int SubShaderIndexToUse(const Shader* shader, const ShadowJobData& data, const SharedMaterialData& material)
{
    return CalculateSubShaderIndexToUse(shader, ShaderReplaceData(data.replacementShader, data.replacementTag), material);
}

// Lists the nodes that have a shadow caster pass and sums up their bounds. For a directional light
// casterBounds covers the casters that meet the camera frustum, which keeps the depth range of the
// cascades tight. Casters outside it are still listed, since their shadows can fall into view.
void CollectCasters(ShadowMapJobHeader& h)
{
    MinMaxAABB outside;
    const bool directional = h.lightType == kLightDirectional;
    for (unsigned n = 0; n < h.nodes.GetNodeCount(); ++n)
    {
        const RenderNode& node = h.nodes.GetNode(n);
        // The parts of all casters share one array, and a caster owns the range from firstPart up
        // to, but not including, endPart. A node that adds parts 3 and 4 stores 3 and 5.
        const int firstPart = (int)h.casterParts.size();
        const AABB& bounds = node.rendererData.transformInfo.worldAABB;
        const bool inFrustum = directional && IntersectAABBPlaneBounds(bounds, h.jobData.cameraFrustumPlanes, 6);
        for (int m = 0; m < node.materialCount; ++m)
        {
            const SharedMaterialData* material = node.materials[m].sharedMaterialData;
            if (material == nullptr || material->shader == nullptr)
                continue;
            const int subShader = SubShaderIndexToUse(material->shader, h.jobData, *material);
            if (subShader < 0)
                continue;
            // With a replacement the sub-shader index counts the replacement's sub-shaders, so
            // index and shader have to be switched together.
            Shader* shader = h.jobData.replacementShader != nullptr ? h.jobData.replacementShader : material->shader;
            int passIndex = -1;
            // The pass index is not kept here; the call just tells whether this sub-shader can
            // cast a shadow at all.
            if (shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                continue;
            ShadowCasterPartData& part = h.casterParts.push_back();
            // Without a subset list, material m draws sub-mesh m.
            part.subMeshIndex = node.subsetIndices != nullptr ? node.subsetIndices[m] : m;
            part.subShaderIndex = subShader;
            part.shader = shader;
            part.material = material;
        }
        // A node whose materials all dropped out adds no caster, so each listed caster has at
        // least one part.
        if ((int)h.casterParts.size() == firstPart)
            continue;
        ShadowCasterData& caster = h.casters.push_back();
        caster.bounds = bounds;
        caster.hasBounds = true;
        caster.lodFade = node.lodFade;
        caster.nodeIndex = (int32_t)n;
        caster.visibleCascades = 1;
        caster.firstPart = firstPart;
        caster.endPart = (int)h.casterParts.size();
        if (inFrustum)
            h.casterBounds.Encapsulate(bounds);
        else
            outside.Encapsulate(bounds);
    }
    // Reached when no caster meets the frustum, and for every point or spot light, whose casters
    // all went into the other box.
    if (!h.casterBounds.IsValid())
        h.casterBounds = outside;
}

// Builds a view and a projection per cube face. Six views of 90 degrees with a square aspect cover
// every direction around the light without gaps or overlap.
void PreparePointLight(ShadowMapJobHeader& h, float lightNear)
{
    Matrix4x4f translate;
    translate.SetTranslate(-h.lightPosition);
    for (int f = 0; f < 6; ++f)
    {
        const Vector3f* b = kCubemapOrthoBases[f];
        Matrix4x4f rows;
        rows.SetBasisTransposed(b[0], b[1], b[2]);
        // The translation acts first and brings the light to the origin; the rows then turn the
        // world into the axes of the face.
        h.faceView[f] = rows * translate;
        // The view looks down its negative z axis, so the world direction of the face is the
        // negated third basis vector.
        h.faceDirection[f] = -b[2];
        // The far plane lies one percent past the range, so range 10 gives 10.1 and a surface
        // right at the range is not clipped.
        h.faceProjection[f].SetPerspective(90.0f, 1.0f, LocalNear(h, lightNear), h.lightRange * 1.01f);
    }
}

void PrepareSpotLight(ShadowMapJobHeader& h, float lightNear)
{
    // The light shines along its local +z while the projection expects the view to look down -z,
    // hence the mirrored z axis.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    h.spotView = flip * h.light->m_WorldToLocal;
    // A spot angle outside 1 to 179 degrees (0 gives an infinite cotangent) takes the nearer end.
    const float kMinCotan = 0.0087268677f, kMaxCotan = 114.588650f;
    const float cotan = h.light->m_CotanHalfSpotAngle;
    // The negated comparison also catches a NaN, which fails every comparison and so takes
    // kMinCotan.
    const float clamped = !(cotan >= kMinCotan) ? kMinCotan : (cotan > kMaxCotan ? kMaxCotan : cotan);
    h.spotProjection.SetPerspectiveCotan(clamped, LocalNear(h, lightNear), h.lightRange);
    // Read from right to left: world to light view, to clip space, to texture space. A spot light
    // has one map, so slot 0 is the one it fills.
    h.worldToShadow[0] = TextureBias() * h.spotProjection * h.spotView;
}

// Gives the cascade plain, invertible matrices along with the cleared flag, so code that reads
// them before testing the flag still gets finite numbers.
void DisableCascade(ShadowCascadeInfo& cascade)
{
    cascade.lightMatrix = Matrix4x4f::identity;
    cascade.projectionMatrix.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    cascade.enabled = false;
}

// Fits one cascade. It finds how much of the camera's depth range has shadows, cuts this cascade's
// slice out of the frustum, bounds the slice in light space, snaps the box to texels and builds
// the matrices from it. It needs casterBounds, the light direction, splitFractions and the tile
// size beforehand. Each early exit leaves the cascade disabled.
void ComputeCascade(ShadowMapJobHeader& h, int c)
{
    ShadowCascadeInfo& cascade = h.cascades[c];
    const ShadowJobData& d = h.jobData;
    cascade.worldToShadow = Matrix4x4f::identity;
    cascade.outerSphereCenter = Vector3f(0, 0, 0);
    cascade.outerSphereRadius = -1e9f;
    cascade.enabled = false;
    const bool stable = h.shadowProjection == 1;
    if (!h.casterBounds.IsValid())
    {
        DisableCascade(cascade);
        return;
    }
    float factor = 1.0f;
    Matrix4x4f clipToCamera;
    if (stable)
    {
        clipToCamera = Inverse(h.cameraProjection);
        const float* m = clipToCamera.GetPtr();
        // Summing the four columns transforms the clip point (1, 1, 1, 1), a far corner of the
        // frustum; w is its divisor, so a value near 0 is refused.
        const float w = m[3] + m[7] + m[11] + m[15];
        if (std::fabs(w) > 1e-7f && d.projectionFar > 0.0f)
        {
            const Vector3f k(m[0] + m[4] + m[8] + m[12], m[1] + m[5] + m[9] + m[13], m[2] + m[6] + m[10] + m[14]);
            const float r = Magnitude(k / w) / d.projectionFar;
            // In units of the shadow distance, a sphere centred at depth o with radius 1 - o ends
            // exactly at the shadow distance. For a perspective camera the factor is the depth
            // whose frustum corner lies on that sphere. With o = 0 it comes down to 1 / r: r =
            // 1.25 gives 0.8, so a shadow distance of 100 cuts the frustum at depth 80, where the
            // corners are 100 away.
            const float o = CalculateShadowSphereOffset(d.isOrthographic, d.fieldOfView);
            if (r > 0.0f)
                factor = (std::sqrt(r * r * (1 - o) * (1 - o) - r * r * o * o + o * o) + o) / (r * r);
        }
    }
    const float range = d.projectionFar - d.projectionNear;
    // The part of the near to far range that gets shadows. Near 1, far 101, shadow distance 51 and
    // factor 1 give (51 - 1) / 100 = 0.5. A cascade ending at split fraction 0.25 then ends at b =
    // 0.125, which is a splitFar of 13.5.
    const float f = range != 0.0f ? (d.shadowDistance * factor - d.projectionNear) / range : 0.0f;
    // Written as a negation so that a NaN disables the cascade too, as does a shadow distance that
    // ends at or before the near plane.
    if (!(f > Vector3f::epsilon))
    {
        DisableCascade(cascade);
        return;
    }
    Vector3f corners[8];
    // In the stable mode the corners are in camera space, otherwise in world space. Everything
    // that uses the slice further down depends on this difference.
    GetFrustumPoints(stable ? clipToCamera : d.shadowClipToWorld, corners);
    const float a = f * h.splitFractions[c];
    const float b = f * h.splitFractions[c + 1];
    cascade.splitNear = d.projectionNear + a * range;
    cascade.splitFar = d.projectionNear + b * range;
    Vector3f slice[8];
    GetFrustumPortion(corners, a, b, slice);

    dynamic_array<Vector3f> hull(kMemTempJobAlloc);
    if (h.shadowProjection == 0)
    {
        CalculateFocusedLightHull(slice, h.lightDirection, *h.receiverBounds, hull);
        // An empty hull leaves nothing to fit the box to.
        if (hull.empty())
        {
            DisableCascade(cascade);
            return;
        }
    }

    const Vector3f& right = h.light->m_LocalToWorld.GetAxisX();
    const Vector3f& up = h.light->m_LocalToWorld.GetAxisY();
    const Vector3f& forward = h.lightDirection;
    const Vector3f centre = h.casterBounds.GetCenter();
    const float halfDiagonal = Magnitude(h.casterBounds.GetMax() - h.casterBounds.GetMin()) * 0.5f;
    Matrix4x4f lightMatrix;
    lightMatrix.SetBasis(right, up, forward);
    // A first placement for measuring in light space. The origin is replaced below once the box is
    // known, while the axes stay.
    SetPosition(lightMatrix, centre - forward * (halfDiagonal * 1.2f));

    // The depth range comes from the whole caster and receiver boxes, not from the slice. A caster
    // between the light and the slice would otherwise be cut off and lose its shadow.
    MinMaxAABB both = h.casterBounds;
    if (h.receiverBounds->IsValid())
        both.Encapsulate(*h.receiverBounds);
    Vector3f boxCorners[8];
    AABB(both).CalculateVertices(boxCorners);
    float minZ = std::numeric_limits<float>::infinity();
    float maxZ = -minZ;
    for (const Vector3f& p : boxCorners)
    {
        const float z = InverseMultiplyPoint3Affine(lightMatrix, p).z;
        minZ = z < minZ ? z : minZ;
        maxZ = z > maxZ ? z : maxZ;
    }
    const float midZ = (minZ + maxZ) * 0.5f;
    const float halfDepth = (maxZ - minZ) * 0.5f;

    MinMaxAABB box;
    if (h.shadowProjection == 0)
    {
        for (const Vector3f& p : hull)
        {
            Vector3f l = InverseMultiplyPoint3Affine(lightMatrix, p);
            // Just x and y shape the box; a common z puts its centre at the middle of the depth
            // range, which the placement below relies on.
            l.z = midZ;
            box.Encapsulate(l);
        }
    }
    else if (stable)
    {
        Vector3f s;
        float radius;
        // The sphere is computed in camera space, so turning or moving the camera does not change
        // its radius and the map keeps its scale. A box fitted to the corners would change size
        // with every turn.
        CalculateBoundingSphereFromFrustumPoints(slice, s, radius);
        // The farthest depth the sphere reaches. The centre lies on the negative z side in camera
        // space, hence the absolute value; the shadow distance caps the result.
        const float reach = std::fabs(s.z) + radius;
        cascade.splitFar = d.shadowDistance < reach ? d.shadowDistance : reach;
        const Vector3f world = h.cameraToWorld.MultiplyPoint3(s);
        cascade.outerSphereCenter = world;
        cascade.outerSphereRadius = radius;
        Vector3f l = InverseMultiplyPoint3Affine(lightMatrix, world);
        l.z = midZ;
        box = MinMaxAABB(l - Vector3f(radius, radius, radius), l + Vector3f(radius, radius, radius));
    }
    else
    {
        for (const Vector3f& p : slice)
        {
            Vector3f l = InverseMultiplyPoint3Affine(lightMatrix, p);
            l.z = midZ;
            box.Encapsulate(l);
        }
    }
    float width = box.GetMax().x - box.GetMin().x;
    float height = box.GetMax().y - box.GetMin().y;
    // With several tiles in one map the box grows by about ten texels, five on each side, so
    // sampling near the edge of a slice stays inside its own tile. A width of 100 on a tile of
    // 1000 texels becomes 101.
    if (h.cascadeCount > 1)
    {
        width += width / (float)h.tileWidth * 10.0f;
        height += height / (float)h.tileHeight * 10.0f;
    }
    cascade.texelSize[0] = width / (float)h.tileWidth;
    cascade.texelSize[1] = height / (float)h.tileHeight;

    // Whole texels: the map does not shimmer while the camera moves.
    const Vector3f p = lightMatrix.MultiplyPoint3(box.GetCenter());
    // The remainder past a whole number of texels, which the placement below takes off. A position
    // of 10.3 along the axis with texels of 0.25 leaves 0.05, so the origin lands on 10.25. A
    // texel size of 0 skips the division, which would give a NaN.
    const double dx = cascade.texelSize[0] > 0.0f ? std::fmod((double)Dot(right, p), (double)cascade.texelSize[0]) : 0.0;
    const double dy = cascade.texelSize[1] > 0.0f ? std::fmod((double)Dot(up, p), (double)cascade.texelSize[1]) : 0.0;
    // Backs off from the centre by 1.1 times the half depth. With a half depth of 50 the origin is
    // 55 before the centre and the contents lie between 5 and 105, inside the planes at 5 and 110
    // set below.
    SetPosition(lightMatrix, p - right * (float)dx - up * (float)dy - forward * (halfDepth * 1.1f));
    cascade.lightMatrix = lightMatrix;
    // A positive offset pulls the near plane towards the light; a negative one is ignored. The
    // near value may drop below zero, which an orthographic projection allows.
    const float offset = h.nearPlaneOffset > 0.0f ? h.nearPlaneOffset : 0.0f;
    cascade.orthoNear = halfDepth * 0.1f - offset;
    cascade.orthoFar = halfDepth * 2.2f;
    cascade.projectionMatrix.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, cascade.orthoNear,
                                      cascade.orthoFar);
    // lightMatrix has +z along the light direction, while the view looks down -z. The flip is made
    // on a copy, so cascade.lightMatrix keeps the light's own orientation.
    Matrix4x4f negated = lightMatrix;
    negated.Get(0, 2) = -negated.Get(0, 2);
    negated.Get(1, 2) = -negated.Get(1, 2);
    negated.Get(2, 2) = -negated.Get(2, 2);
    cascade.viewMatrix = Inverse(negated);
    cascade.viewProjection = cascade.projectionMatrix * cascade.viewMatrix;
    cascade.worldToShadow = TextureBias() * cascade.viewProjection;
    cascade.enabled = true;
}

} // namespace

// Splits the map into tiles, fits one cascade to each, culls the casters against them and moves
// each cascade's matrix into its tile. The tile size has to be known first, because ComputeCascade
// derives the texel size from it.
void CalculateDirectionalShadowMatrices(ShadowMapJobHeader& h)
{
    // Two cascades sit side by side, four form a 2 by 2 grid and one takes the whole map. A 2048
    // by 1024 map with two cascades has tiles of 1024 by 1024.
    h.cascadesAcross = h.cascadeCount == 2 || h.cascadeCount == 4 ? 2 : 1;
    h.cascadesDown = h.cascadeCount == 4 ? 2 : 1;
    h.tileWidth = h.width / h.cascadesAcross;
    h.tileHeight = h.height / h.cascadesDown;
    h.cascadesDone = 0;
    for (int row = 0; row < h.cascadesDown; ++row)
        for (int column = 0; column < h.cascadesAcross; ++column)
        {
            // The running count doubles as the index, row by row, which matches row *
            // cascadesAcross + column in the second loop.
            const int c = h.cascadesDone;
            ComputeCascade(h, c);
            const ShadowCascadeInfo& cascade = h.cascades[c];
            h.worldToShadow[c] = cascade.worldToShadow;
            const float r = cascade.outerSphereRadius;
            h.splitSpheres[c] = Vector4f(cascade.outerSphereCenter.x, cascade.outerSphereCenter.y,
                                         cascade.outerSphereCenter.z, r * r);
            ++h.cascadesDone;
        }
    Matrix4x4f lightAxes;
    lightAxes.SetBasis(h.light->m_LocalToWorld.GetAxisX(), h.light->m_LocalToWorld.GetAxisY(), h.lightDirection);
    // Culling takes all the cascades at once, so it waits until the loop has fitted every one of
    // them.
    CullDirectionalCascades(h.casters.data(), (int)h.casters.size(), h.cascades, h.cascadesDone, lightAxes,
                            h.lightDirection, h.jobData, h.shadowProjection);

    // Ends up as the lowest enabled cascade. If none is enabled it stays 3, a slot that holds
    // zeros by then, so every matrix becomes zero.
    int first = 3;
    for (int row = 0; row < h.cascadesDown; ++row)
        for (int column = 0; column < h.cascadesAcross; ++column)
        {
            const int c = row * h.cascadesAcross + column;
            if (!h.cascades[c].enabled)
            {
                h.worldToShadow[c] = Zero();
                continue;
            }
            first = c < first ? c : first;
            // Scales 0..1 down to one tile and shifts it into place. Cascade 1 of four is column
            // 1, row 0: x goes to 0.5..1 and y to 0..0.5.
            Matrix4x4f tile = Matrix4x4f::identity;
            tile.Get(0, 0) = 1.0f / (float)h.cascadesAcross;
            tile.Get(1, 1) = 1.0f / (float)h.cascadesDown;
            tile.Get(0, 3) = (float)column / (float)h.cascadesAcross;
            tile.Get(1, 3) = (float)row / (float)h.cascadesDown;
            h.worldToShadow[c] = tile * h.cascades[c].worldToShadow;
        }
    // Slots without a rendered cascade repeat the first enabled matrix, so a lookup that picks one
    // of them still lands in a rendered tile.
    const Matrix4x4f firstMatrix = h.worldToShadow[first];
    for (int c = 0; c < kMaxShadowCascades; ++c)
        if (c >= h.cascadesDone || !h.cascades[c].enabled)
            h.worldToShadow[c] = firstMatrix;
}

namespace
{
// Used on the failure paths of PrepareShadowMaps, where the job has not been scheduled and nobody
// else has the header.
void DestroyHeader(ShadowMapJobHeader* header)
{
    if (header != nullptr)
        header->Release();
}
} // namespace

// Rounds up to a power of two by copying the highest set bit into all lower ones and adding 1.
// Taking 1 off first lets exact powers map to themselves: 5 becomes 4, then 7, then 8, while 8
// becomes 7 and then 8. Input above 2^31 would wrap to 0, which is why callers limit theirs to
// 2^30.
uint32_t NextPowerOfTwo(uint32_t v)
{
    if (v == 0)
        return 0;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Keeps the address of the receiver bounds, not their content, so the caller's box has to live
// until the job is done.
ShadowMapJobHeader::ShadowMapJobHeader(const ShadowJobData& data, const SharedLightData* lightData,
                                       const MinMaxAABB* receivers)
    : light(lightData), receiverBounds(receivers), shadowProjection(0), width(0), height(0), isCubeMap(false),
      resolutionShift(0), customResolution(0), nearPlaneOffset(0), format(kRTFormatShadowMap),
      cameraProjection(Matrix4x4f::identity), cameraToWorld(Matrix4x4f::identity), jobData(data),
      casters(kMemTempJobAlloc), casterParts(kMemTempJobAlloc), lightType(0), lightRange(0), shadowType(0), bias(0),
      normalBias(0), lightPosition(0, 0, 0), lightDirection(0, 0, 1), nodes(kMemTempJobAlloc), cascadesAcross(1),
      cascadesDown(1), tileWidth(0), tileHeight(0), cascadesDone(0), cascadeCount(1), spotView(Zero()),
      spotProjection(Zero()), cascadedShadowsOnTier(false), hasShadows(false), hasSoftShadows(false), qualityShadows(0),
      qualityShadowDistance(0)
{
    // Starts empty: CollectCasters grows it box by box and takes IsValid as the sign that a caster
    // was added.
    casterBounds.Init();
    // The job reads the light data later on another thread, so the header holds a reference until
    // its destructor.
    if (light != nullptr)
        light->AddRef();
    const Matrix4x4f zero = Zero();
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        worldToShadow[i] = zero;
        ShadowCascadeInfo& c = cascades[i];
        c.enabled = false;
        c.lightMatrix = c.viewMatrix = c.projectionMatrix = c.viewProjection = c.worldToShadow = zero;
        c.outerSphereCenter = Vector3f(0, 0, 0);
        c.outerSphereRadius = 0;
        c.texelSize[0] = c.texelSize[1] = 0;
        c.splitNear = c.splitFar = c.orthoNear = c.orthoFar = 0;
        splitSpheres[i] = Vector4f(0, 0, 0, 0);
    }
    // There is one more boundary than there are cascades, hence the inclusive end.
    for (int i = 0; i <= kMaxShadowCascades; ++i)
        splitDistances[i] = splitFractions[i] = 0;
    for (int f = 0; f < 6; ++f)
    {
        faceView[f] = faceProjection[f] = zero;
        faceDirection[f] = Vector3f(0, 0, 0);
    }
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    nodes.Cleanup();
    if (light != nullptr)
        light->Release();
}

// Picks the edge length of the map. A custom resolution wins over the screen-based size and
// ignores the quality shift; both give powers of two before the device limit is applied. A spot
// light covering half of a 1920 pixel wide camera has 960 pixels, doubled to 1920 and rounded to
// 2048; a shift of 1 makes it 1024.
int CalculateShadowMapSize(const ShadowMapSizeInput& in)
{
    // Enough graphics memory doubles each ceiling, for example from 1024 to 2048 for a spot light.
    const bool big = in.graphicsMemoryMB >= 480.0f;
    // Shifting a 32-bit value by 32 or more is undefined, hence the cap of 31.
    const int shift = in.resolutionShift < 0 ? 0 : (in.resolutionShift > 31 ? 31 : in.resolutionShift);
    // A custom size past every ceiling is clamped below; keep the power of two in range first.
    const uint32_t custom = in.customResolution >= 1 ? NextPowerOfTwo((uint32_t)(in.customResolution > (1 << 30) ? (1 << 30)
                                                                                                              : in.customResolution))
                                                     : 0;
    // The comparison runs in 64 bits, and the result fits an int because both limits do.
    auto clampTo = [](long long value, int a, int b) {
        long long limit = a < b ? a : b;
        return (int)(value < limit ? value : limit);
    };
    auto fromScreen = [&](float pixels) -> long long {
        if (!(pixels > 0.0f))
            return 0;
        // Whole pixels, as the integer conversion gives them.
        const float limited = pixels < 1073741824.0f ? pixels : 1073741824.0f;
        return (long long)(NextPowerOfTwo((uint32_t)(int)limited) >> shift);
    };
    const float rw = in.lightRectWidth * in.cameraRectWidth;
    const float rh = in.lightRectHeight * in.cameraRectHeight;
    const float screen = rw > rh ? rw : rh;
    switch (in.lightType)
    {
    case kLightDirectional:
    {
        float longest = in.cameraRectWidth > in.cameraRectHeight ? in.cameraRectWidth : in.cameraRectHeight;
        // The cap keeps the conversion to int in range and the product with 3.8 near 1.02 billion,
        // below the limit in fromScreen. A NaN turns into 0.
        longest = longest > 0.0f ? (longest < 268435456.0f ? longest : 268435456.0f) : 0.0f;
        const long long size = custom != 0 ? (long long)custom : fromScreen((float)(int)longest * 3.8f);
        // The minimum is returned before the limits are looked at, so a tiny or zero size still
        // gives 32.
        return size <= 31 ? 32 : clampTo(size, in.maxRenderTextureSize, big ? 4096 : 2048);
    }
    case kLightSpot:
    {
        const long long size = custom != 0 ? (long long)custom : fromScreen(2.0f * screen);
        return size < 16 ? 16 : clampTo(size, in.maxRenderTextureSize, big ? 2048 : 1024);
    }
    case kLightPoint:
    {
        const long long size = custom != 0 ? (long long)custom : fromScreen(screen);
        return size < 16 ? 16 : clampTo(size, in.maxCubeMapSize, big ? 1024 : 512);
    }
    default:
        return 128;
    }
}

// Halves both sides until the map takes less than 30 percent of the free graphics memory, which
// keeps their ratio. Width and height are changed in place, also when the answer is false because
// a side shrank to 4 or less.
bool FitShadowMapIntoBudget(int& width, int& height, int format, bool isCubeMap, float graphicsMemoryMB,
                            int64_t bytesInUse)
{
    // A reported size past what an int of KB holds (or not a number) counts as none.
    const float memoryKB = graphicsMemoryMB * 1024.0f;
    const int totalKB = memoryKB > 0.0f && memoryKB < 2147483520.0f ? (int)memoryKB : 0;
    // With 1024 MB in total and 512 MB in use, 524288 KB are free and the budget is 157286 KB.
    // More in use than the total gives a budget of 0, which no size is below, so the map is
    // refused.
    const double budget = ((double)totalKB - (double)(bytesInUse >> 10)) * 0.3;
    const int budgetKB = budget > 0.0 ? (int)budget : 0;
    for (;;)
    {
        const int sizeKB = EstimateRenderTextureSize(width, height, 1, format, kDepthFormat16,
                                                     isCubeMap ? kTexDimCUBE : kTexDim2D, false) /
                           1024;
        if (sizeKB < budgetKB)
            break;
        width /= 2;
        height /= 2;
        if (width <= 4 || height <= 4)
            break;
    }
    return width > 4 && height > 4;
}

// Tells listeners which renderers cast into this light's map, with one call per renderer type that
// gathers the renderers from all visible lists. Types nobody listens to are sorted out first, so
// without listeners no list is built.
void SendCullingCallbacks(const CullingOutput& output, const ShadowCullData& cullData, const SharedLightData& light)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    bool wanted[kRendererTypeCount];
    bool any = false;
    for (int t = 0; t < kRendererTypeCount; ++t)
    {
        // The callback table has ten slots; testing t first keeps larger types from indexing past
        // it.
        wanted[t] = t < 10 && callbacks.rendererCullingOutput[t].GetNumRegistered() > 0;
        any = any || wanted[t];
    }
    if (!any || cullData.cameraCullParameters == nullptr)
        return;
    const RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    dynamic_array<BaseRenderer*> lists[10] = {
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc),
        dynamic_array<BaseRenderer*>(kMemTempJobAlloc), dynamic_array<BaseRenderer*>(kMemTempJobAlloc)};
    for (int l = 0; l < kVisibleListCount; ++l)
    {
        const RendererCullData& list = cullData.cameraCullParameters->renderers[l];
        const IndexList& visible = output.visible[l];
        for (int i = 0; i < visible.size; ++i)
        {
            const int index = visible.indices[i];
            // The cast turns a negative index into a huge one, so a single comparison rejects both
            // ends.
            if (list.nodes == nullptr || (uint32_t)index >= list.rendererCount)
                continue;
            // A node whose removal waits for the camera's end: its renderer may be destroyed already.
            BaseRenderer* renderer = list.nodes[index].disable ? nullptr : list.nodes[index].renderer;
            if (renderer == nullptr)
                continue;
            const int type = renderer->GetRendererType();
            if (type >= 0 && type < 10 && wanted[type])
                lists[type].push_back(renderer);
        }
    }
    for (int t = 0; t < 10; ++t)
        if (!lists[t].empty())
            callbacks.rendererCullingOutput[t].Invoke(lists[t].data(), (int)lists[t].size(), camera, light.m_WorldToLocal);
}

// Sets the cascade count and the boundaries between cascades, as distances and as fractions. Near
// 1, shadow distance 101 and a two-cascade split of 0.25 give the distances 1, 26 and 101.
// cascadedShadowsOnTier has to be set before the call.
void CalculateShadowSplits(ShadowMapJobHeader& h, const ShadowCullData& data, const ShadowQualityValues& quality,
                           int lightType)
{
    if (lightType == kLightDirectional && !data.isOrthographic)
    {
        const int asked = quality.shadowCascades;
        // Any count other than 2 or 4, or a tier without cascades, falls back to a single one.
        h.cascadeCount = h.cascadedShadowsOnTier && (asked == 2 || asked == 4) ? asked : 1;
        h.splitDistances[0] = data.nearClip;
        h.splitDistances[h.cascadeCount] = data.shadowDistance;
        h.splitFractions[0] = 0.0f;
        h.splitFractions[h.cascadeCount] = 1.0f;
        if (h.cascadeCount == 2)
            h.splitFractions[1] = quality.shadowCascade2Split;
        else if (h.cascadeCount == 4)
            for (int i = 0; i < 3; ++i)
                h.splitFractions[i + 1] = quality.shadowCascade4Split[i];
        for (int i = 1; i < h.cascadeCount; ++i)
            h.splitDistances[i] = data.nearClip + (data.shadowDistance - data.nearClip) * h.splitFractions[i];
    }
    else
    {
        h.cascadeCount = 1;
        h.splitDistances[0] = data.nearClip;
        h.splitDistances[1] = data.shadowDistance;
        h.splitFractions[0] = 0.0f;
        h.splitFractions[1] = 1.0f;
    }
    h.shadowProjection = quality.shadowProjection;
    // The stable fit alone works in camera space, so the other modes leave these matrices at
    // identity.
    if (h.shadowProjection == 1)
    {
        h.cameraProjection = data.implicitProjection;
        h.cameraToWorld = data.cameraToWorld;
    }
    // Unused boundaries continue one percent past the one before, so positive distances keep
    // rising: 101 is followed by 102.01.
    for (int i = h.cascadeCount + 1; i <= kMaxShadowCascades; ++i)
    {
        h.splitDistances[i] = h.splitDistances[i - 1] * 1.01f;
        h.splitFractions[i] = h.splitFractions[i - 1] * 1.01f;
    }
    // No squared distance is below minus infinity, so a point tested against an unused sphere
    // counts as outside.
    for (int i = 0; i < kMaxShadowCascades; ++i)
        h.splitSpheres[i] = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
    for (int i = h.cascadeCount; i < kMaxShadowCascades; ++i)
        h.worldToShadow[i] = Zero();
}

// Returns null when the light gets no shadow. Otherwise the header comes back with its job
// scheduled, and the caller has to wait for prepareFence before reading what the job writes and
// release its reference in the end.
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& activeLight,
                                      const MinMaxAABB& receiverBounds)
{
    if (!receiverBounds.IsValid() || results.shadowCullData == nullptr || activeLight.lightData == nullptr)
        return nullptr;
    const int shadowedIndex = activeLight.shadowedLightIndex;
    if (shadowedIndex < 0 || (size_t)shadowedIndex >= results.shadowedLights.size())
        return nullptr;
    // The results are const here, but waiting on the fence needs write access to the entry.
    ShadowedLight& entry = const_cast<ShadowedLight&>(results.shadowedLights[shadowedIndex]);
    const ShadowCullData& cullData = *results.shadowCullData;
    const SceneCullingParameters* camera = cullData.cameraCullParameters;
    if (camera == nullptr)
        return nullptr;
    // The culling output is complete once this fence is done, so the wait comes before the
    // callbacks and the extraction that read it.
    SyncFence(entry.cullFence);
    GlobalCallbacks::Get().cullingScene.Invoke(entry.cullingOutput, camera->renderers);
    const SharedLightData& light = *activeLight.lightData;
    // A light whose transform is broken (a NaN direction) casts no shadow.
    const Vector3f direction = light.GetWorldDirection();
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z))
        return nullptr;
    SendCullingCallbacks(entry.cullingOutput, cullData, light);

    // The header is constructed in raw aligned memory, so it is given up through Release and not
    // through delete.
    void* memory = OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), 16);
    if (memory == nullptr)
        return nullptr;
    ShadowMapJobHeader* header = new (memory) ShadowMapJobHeader(cullData, &light, &receiverBounds);
    ShadowMapJobHeader& h = *header;
    const ShadowQualityValues quality = GetShadowQualityValues();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    h.cascadedShadowsOnTier = settings != nullptr && settings->GetTierSettings(caps.activeTier).useCascadedShadowMaps;
    // A final resolution of 3 gives shift 0, the full size; 0 gives shift 3, an eighth of it.
    h.resolutionShift = 3 - light.GetFinalShadowResolution();
    h.customResolution = light.m_Shadows.m_CustomResolution;

    CalculateShadowSplits(h, cullData, quality, light.m_Type);
    h.hasShadows = quality.hasShadows;
    h.hasSoftShadows = quality.hasSoftShadows;
    h.qualityShadows = quality.shadows;
    h.qualityShadowDistance = quality.shadowDistance;
    h.nearPlaneOffset = quality.shadowNearPlaneOffset;

    const LODDataArray* lods = camera->lodDataArray;
    // The extraction stays open while size and format are settled. Each exit in between has to end
    // it before the header goes, because it fills h.nodes, which lives inside the header.
    RenderNodeQueuePrepareContext* extraction =
        BeginRenderQueueExtraction(h.nodes, camera->renderers, entry.cullingOutput, lods, kExtractShadowCastersOnly);
    if (extraction == nullptr)
    {
        DestroyHeader(header);
        return nullptr;
    }

    ShadowMapSizeInput size;
    size.lightType = light.m_Type;
    size.resolutionShift = h.resolutionShift;
    size.customResolution = h.customResolution;
    size.cameraRectWidth = cullData.cameraRectWidth;
    size.cameraRectHeight = cullData.cameraRectHeight;
    size.lightRectWidth = activeLight.screenRect[0].width;
    size.lightRectHeight = activeLight.screenRect[0].height;
    // Both eyes share one map, so the larger extent of the two decides.
    if (cullData.stereo)
    {
        size.lightRectWidth = std::max(size.lightRectWidth, activeLight.screenRect[1].width);
        size.lightRectHeight = std::max(size.lightRectHeight, activeLight.screenRect[1].height);
    }
    size.graphicsMemoryMB = caps.graphicsMemoryMB;
    size.maxRenderTextureSize = caps.maxRenderTextureSize;
    size.maxCubeMapSize = caps.maxCubeMapSize;
    h.width = h.height = CalculateShadowMapSize(size);

    if (light.m_Type == kLightPoint)
    {
        // Stays at none when the device cannot render into cubemaps or supports no fitting format;
        // the light then goes without shadows.
        int format = kShadowMapFormatNone;
        if (caps.hasRenderToCubemap)
        {
            if (caps.prefersRGBAPointShadows)
            {
                if (caps.supportsRenderTextureFormat[kRTFormatARGB32])
                    format = kRTFormatARGB32;
            }
            else
            {
                const int candidates[3] = {kFormatRFloat, kFormatRGFloat, kFormatRHalf};
                for (int c : candidates)
                    if (caps.supportsRenderTextureFormat[c])
                    {
                        format = c;
                        break;
                    }
            }
        }
        if (format == kShadowMapFormatNone)
        {
            EndRenderQueueExtraction(extraction);
            DestroyHeader(header);
            return nullptr;
        }
        h.format = format;
        h.isCubeMap = true;
    }
    else
    {
        // Half the height makes the two side-by-side tiles square: 2048 by 1024 holds two of 1024
        // by 1024.
        if (h.cascadeCount == 2)
            h.height = h.width / 2;
        h.format = caps.hasShadowSamplers ? kRTFormatShadowMap : kRTFormatDepth;
    }

    // What textures and render textures already hold comes off the free graphics memory.
    const int64_t textureBytes = IsGfxDevice() ? GetGfxDevice().GetTextureMemory() : 0;
    const int64_t bytesInUse = textureBytes + RenderTexture::GetTotalRenderTextureMemory();
    if (!FitShadowMapIntoBudget(h.width, h.height, h.format, h.isCubeMap, caps.graphicsMemoryMB, bytesInUse))
    {
        EndRenderQueueExtraction(extraction);
        DestroyHeader(header);
        return nullptr;
    }
    if (!EndRenderQueueExtraction(extraction))
    {
        DestroyHeader(header);
        return nullptr;
    }
    // Scheduling comes last, because from here on the job may be writing to the header on another
    // thread.
    ScheduleJobInternal(h.prepareFence, &PrepareShadowMapsJob, header);
    return header;
}

// Copies the light's values into the header first, since the helpers read type, range, position
// and direction from there.
void PrepareShadowMapsJob(void* userData)
{
    ShadowMapJobHeader& h = *static_cast<ShadowMapJobHeader*>(userData);
    const SharedLightData& light = *h.light;
    h.lightPosition = light.GetWorldPosition();
    h.lightDirection = light.GetWorldDirection();
    h.lightRange = light.GetRange();
    h.shadowType = light.m_Shadows.m_Type;
    h.bias = light.m_Shadows.m_Bias;
    h.normalBias = light.m_Shadows.m_NormalBias;
    h.lightType = light.m_Type;
    const float lightNear = light.m_Shadows.m_NearPlane;

    CollectCasters(h);
    // Without casters the light's matrices stay unset, and the empty caster list is the sign that
    // there is nothing to render.
    if (h.casters.empty())
        return;
    if (h.lightType == kLightPoint)
        PreparePointLight(h, lightNear);
    else if (h.lightType != kLightDirectional)
        PrepareSpotLight(h, lightNear);
    else
        CalculateDirectionalShadowMatrices(h);
}
