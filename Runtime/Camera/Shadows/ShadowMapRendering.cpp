/*
 * Draws a light's shadow casters into a temporary depth map, and for cascaded directional shadows
 * resolves that map into a screen-space texture. RenderShadowMaps takes the prepared record, gets
 * a pooled target, waits for the preparation job, then sets up each cube face, cascade tile or
 * spot view and hands the casters to RenderShadowCasters, which sorts and batches them. Bias
 * travels through a built-in shader vector on the device, so it has to be set before the casters
 * are drawn. ComputeScreenSpaceShadowMap then consumes the cascaded map, and the keyword and
 * parameter setters tell shaders which kind of map to sample. Global device state is shared
 * throughout, so the drawing functions save and restore the matrices they change.
 */
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BillboardShaderValues.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
enum
{
    kClearColor = 1,
    kClearDepth = 2,
    kClearStencil = 4,
    kClearAll = 7,
    kFilterPoint = 0,
    kFilterBilinear = 1
};

// By instance ID: scripts can find and destroy it; the next use makes it again.
PPtr<Material> gScreenSpaceShadowMaterial;

// One entry per caster part, small enough to sort cheaply while the casters stay in place.
// casterIndex points into the array given to RenderShadowCasters, partIndex into the header's
// casterParts.
struct CompactCasterSortData
{
    uint64_t key;
    int32_t casterIndex;
    int32_t partIndex;
};

// Projects the centre of the bounds to clip space and clamps z / w to 0..1, the range
// CalculateShadowCasterSortKey needs. It affects draw order and nothing else.
float CasterDepth(const ShadowJobData& data, const AABB& bounds)
{
    const Vector3f& c = bounds.GetCenter();
    const Matrix4x4f& m = data.shadowWorldToClip;
    const float z = m.Get(2, 0) * c.x + m.Get(2, 1) * c.y + m.Get(2, 2) * c.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * c.x + m.Get(3, 1) * c.y + m.Get(3, 2) * c.z + m.Get(3, 3);
    float depth = w != 0.0f ? z / w : 0.0f;
    // Written as a negated test so that NaN also becomes 0; converting NaN to an integer in the
    // sort key would be undefined.
    if (!(depth > 0.0f))
        depth = 0.0f;
    return depth < 1.0f ? depth : 1.0f;
}

// Renderer types 4 to 7 are drawn with the normal bias zeroed; see the bias switch in
// RenderShadowCasters.
bool IsLineLikeRenderer(const RenderNode& node)
{
    const int type = (int)node.rendererData.rendererType;
    return type >= 4 && type <= 7;
}

// x carries the depth bias and z the normal bias scale, the component RenderShadowCasters clears
// for line-like renderers.
void SetBias(GfxDevice& device, const Vector4f& value)
{
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecLightShadowBias, value);
}

// Also resets the world matrix, so nothing left from an earlier draw is combined with the new
// view.
void SetViewAndProjection(GfxDevice& device, const Matrix4x4f& view, const Matrix4x4f& projection)
{
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

// Where a view looks from: the translation of its inverse.
Vector3f ViewPosition(const Matrix4x4f& view)
{
    // A view that cannot be inverted yields the origin instead of an uninitialised matrix.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_General3D(view.GetPtr(), inverse.GetPtr()))
        return Vector3f(0, 0, 0);
    return inverse.GetPosition();
}


// Draws the casters for every view of the light, then restores view, projection, backface mode and
// wireframe. casters must be a writable copy because the point light path overwrites
// visibleCascades for each face. firstFace and lastFace are inclusive and matter to point lights
// alone.
void RenderShadowMapsJob(GfxDevice& device, const ShadowMapJobHeader& header, RenderTexture* target,
                         ShaderPassContext& context, dynamic_array<ShadowCasterData>& casters, bool dynamicBatching,
                         int firstFace, int lastFace)
{
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const bool backface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(header.lightType == kLightPoint);
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    {
        // Billboards face each light view; the camera's values come back before the
        // light's command buffers run.
        AutoBillboardShaderProps billboards(context.keywordSet, device.GetBuiltinParamValues());
        if (header.lightType == kLightPoint)
        {
            // A cube has no one direction: billboards face the light's position.
            billboards.Apply(true, Matrix4x4f::identity, header.lightPosition);
            for (int f = firstFace; f <= lastFace; ++f)
            {
                RenderTexture::SetActive(target, 0, (CubemapFace)f, 0, kRTActiveDontKeepColor | kRTActiveDontKeepDepth);
                // Each cube face is cleared as it is bound; RenderShadowMaps clears the target up
                // front for the other light types only.
                device.Clear(kClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
                SetViewAndProjection(device, header.faceView[f], header.faceProjection[f]);
                SetClippingPlaneShaderProps(device);
                Plane planes[6];
                ExtractProjectionPlanes(header.faceProjection[f] * header.faceView[f], planes);
                // The cascade mask is reused as a yes/no flag for the current face: bit 0 is set
                // when the bounds touch the face's frustum planes, which is why the call below
                // passes cascade index 0. Casters without bounds get 0 and are skipped.
                for (size_t i = 0; i < casters.size(); ++i)
                    casters[i].visibleCascades =
                        casters[i].hasBounds && IntersectAABBPlaneBounds(casters[i].bounds, planes, 4) ? 1u : 0u;
                RenderShadowCasters(0, header, context, casters.data(), (int)casters.size(), dynamicBatching);
            }
        }
        else if (header.lightType == kLightDirectional)
        {
            RenderTexture::SetActive(target, 0, kCubeFaceUnknown, 0, kRTActiveDontKeepColor | kRTActiveDontKeepDepth);
            const GraphicsCaps& caps = GetGraphicsCaps();
            for (int row = 0; row < header.cascadesDown; ++row)
                for (int column = 0; column < header.cascadesAcross; ++column)
                {
                    // Tiles are numbered row by row. With a 2 by 2 grid of 512-pixel tiles,
                    // cascade 3 is row 1, column 1, and its viewport starts at (512, 512).
                    const int c = row * header.cascadesAcross + column;
                    const ShadowCascadeInfo& cascade = header.cascades[c];
                    // A disabled cascade's tile is left without casters.
                    if (!cascade.enabled)
                        continue;
                    SetViewAndProjection(device, cascade.viewMatrix, cascade.projectionMatrix);
                    SetClippingPlaneShaderProps(device);
                    billboards.Apply(false, cascade.viewMatrix, ViewPosition(cascade.viewMatrix));
                    float scale = header.normalBias;
                    // Soft filtering reads texels further from the sample point, so the normal
                    // offset grows with it. A normalBias of 0.4 becomes 1.0 here, and with a texel
                    // size of 0.02 the z component ends up as 0.02.
                    if (header.shadowType == 2 && caps.shaderLevel >= 30 && header.cascadedShadowsOnTier &&
                        GetSoftShadowsEnabled(header.hasShadows, header.hasSoftShadows, header.qualityShadows,
                                              header.qualityShadowDistance))
                        scale *= 2.5f;
                    // Has to be read after SetViewAndProjection, since it is the device's form of
                    // this cascade's projection.
                    const Matrix4x4f& p = device.GetDeviceProjectionMatrix();
                    const float texel = std::max(cascade.texelSize[0], cascade.texelSize[1]);
                    // Multiplying by the projection's depth scale turns a distance into a clip
                    // depth offset: a bias of 0.05 with a scale of -0.02 gives 0.001. This must
                    // precede RenderShadowCasters, which reads the vector back as its full bias.
                    SetBias(device, Vector4f(-header.bias * p.Get(2, 2), 1.0f, scale * texel, 0.0f));
                    const RectT<int> tile(column * header.tileWidth, row * header.tileHeight, header.tileWidth,
                                          header.tileHeight);
                    device.SetViewport(tile);
                    // A single cascade fills the map, so drawing is inset by one pixel on each
                    // side and the border keeps its cleared depth of 1. A 1024-pixel tile is drawn
                    // from pixel 1 over a width of 1022.
                    if (header.cascadeCount == 1)
                        device.SetScissorRect(RectT<int>(tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2));
                    RenderShadowCasters(c, header, context, casters.data(), (int)casters.size(), dynamicBatching);
                    if (header.cascadeCount == 1)
                        device.DisableScissor();
                }
        }
        else
        {
            RenderTexture::SetActive(target, 0, kCubeFaceUnknown, 0, kRTActiveDontKeepColor | kRTActiveDontKeepDepth);
            SetViewAndProjection(device, header.spotView, header.spotProjection);
            SetClippingPlaneShaderProps(device);
            billboards.Apply(false, header.spotView, header.lightPosition);
            // OpenGL clip depth runs from -1 to 1, twice the span of 0 to 1, so the same bias
            // needs double the value.
            const float bias = GetGraphicsCaps().usesOpenGLTextureCoords ? header.bias * 2.0f : header.bias;
            SetBias(device, Vector4f(bias, 0, 0, 0));
            RenderShadowCasters(0, header, context, casters.data(), (int)casters.size(), dynamicBatching);
        }
    }
    // Camera state is put back before the light's own command buffers run below, so they do not
    // inherit the last face or cascade.
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetUserBackfaceMode(backface);
    device.SetWireframe(wireframe);
    if (header.light != nullptr)
    {
        // The flag is raised just for the duration of the command buffer and then returned to its
        // earlier value, a pattern repeated around each such call in this code.
        const bool flag = context.commandBufferFlag;
        context.commandBufferFlag = true;
        header.light->InvokeCommandBuffer(1, context, header.nodes);
        context.commandBufferFlag = flag;
    }
}

// The property name is built once, on the first call, and reused from then on.
ZazovoDor::FastPropertyName ShadowMapTextureName()
{
    static const ZazovoDor::KeptPropertyName name("_ShadowMapTexture");
    return name;
}
} // namespace

// Packs the sort order into 64 bits, most significant first: two-sided (bit 63), shadow caster
// hash (40 to 62), static batching (39), mesh ID (23 to 38), submesh (15 to 22), depth (0 to 14).
// Expensive pass changes are therefore minimised first, then mesh changes, and depth orders what
// remains from near to far. RenderShadowCasters relies on bits 40 and up to detect a new group, so
// moving a field means changing its mask too.
uint64_t CalculateShadowCasterSortKey(float depth01, int subMeshIndex, uint32_t meshID, bool staticBatched,
                                      uint32_t shadowCasterHash, bool twoSided)
{
    // depth01 must lie in 0..1. A depth of 0.5 gives 8191 and 1.0 gives 16383, both inside the 15
    // bits reserved for it.
    const uint64_t depth = (uint64_t)(uint32_t)(depth01 * 16383.0f) & 0x7FFFu;
    return depth | ((uint64_t)((uint32_t)subMeshIndex & 0xFFu) << 15) | ((uint64_t)(meshID & 0xFFFFu) << 23) |
           ((uint64_t)(staticBatched ? 1u : 0u) << 39) | ((uint64_t)(shadowCasterHash & 0x7FFFFFu) << 40) |
           ((uint64_t)(twoSided ? 1u : 0u) << 63);
}

// Collects the visible parts for one cascade, sorts them by key and feeds them to a BatchRenderer,
// applying a pass again when the group, fade sign or custom properties change. The caller must
// already have bound the target and set the view and bias. Returns the number of sorted parts,
// which includes parts whose shader offers no shadow caster pass.
int RenderShadowCasters(int cascadeIndex, const ShadowMapJobHeader& header, ShaderPassContext& context,
                        ShadowCasterData* casters, int casterCount, bool dynamicBatching)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    dynamic_array<CompactCasterSortData> entries(kMemTempJobAlloc);
    entries.reserve(header.casterParts.size());
    const RenderNodeQueue& nodes = header.nodes;
    for (int i = 0; i < casterCount; ++i)
    {
        const ShadowCasterData& caster = casters[i];
        // One bit per cascade: cascade 2 tests the value 4. Faces and spot views use bit 0.
        if ((caster.visibleCascades & (1u << cascadeIndex)) == 0 || !caster.hasBounds)
            continue;
        const RenderNode& node = nodes.GetNode((unsigned)caster.nodeIndex);
        // All parts of a caster share one depth, taken from the same jobData matrix whichever
        // cascade or face is being drawn.
        const float depth = CasterDepth(header.jobData, caster.bounds);
        for (int p = caster.firstPart; p < caster.endPart; ++p)
        {
            const ShadowCasterPartData& part = header.casterParts[p];
            CompactCasterSortData& entry = entries.push_back();
            entry.key = CalculateShadowCasterSortKey(depth, part.subMeshIndex, node.meshID, node.staticBatchIndex != 0,
                                                     part.material != nullptr ? part.material->shadowCasterHash : 0u,
                                                     node.rendererData.castShadows == kShadowCastingTwoSided);
            entry.casterIndex = i;
            entry.partIndex = p;
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const CompactCasterSortData& a, const CompactCasterSortData& b) { return a.key < b.key; });
    if (device.GetFrameStats().IsCollecting())
        device.GetFrameStats().AddToDrawCounter(GfxDeviceStats::kShadowCasters, (uint32_t)entries.size());
    // Returns before any device state is changed, so there is nothing to restore.
    if (entries.empty())
        return 0;

    device.SetGlobalDepthBias(1.0f, 1.0f);
    SetupLODFade(device, context, 0.0f);
    RenderLoopStats stats;
    BatchRenderer batch(stats, nodes, dynamicBatching, false);
    LODFadeCache lodFade(batch);
    // Captured once from the device, so both bias variants derive from what the caller set for
    // this view.
    const Vector4f fullBias = device.GetBuiltinParamValues().GetVectorParam(kShaderVecLightShadowBias);
    Vector4f noNormalBias = fullBias;
    noNormalBias.z = 0.0f;
    bool usingFull = true;
    uint64_t lastGroup = 0;
    // Fade signs are -1, 0 or 1, so 2 matches none of them.
    float lastSign = 2.0f; // none yet
    uint32_t lastPropertiesHash = 0;
    // -1 is also the value restored at the end. Two-sided casters sort last because of bit 63, so
    // the mode changes at most once in the loop.
    CullMode lastCull = -1;
    bool first = true;
    ZazovoDor::Pass* pass = nullptr;
    int passIndex = -1;
    for (const CompactCasterSortData& entry : entries)
    {
        const ShadowCasterData& caster = casters[entry.casterIndex];
        const RenderNode& node = nodes.GetNode((unsigned)caster.nodeIndex);
        const ShadowCasterPartData& part = header.casterParts[entry.partIndex];
        const bool full = !IsLineLikeRenderer(node);
        if (full != usingFull)
        {
            // Parts already queued belong to the old bias and must be drawn before it changes.
            batch.Flush();
            SetBias(device, full ? fullBias : noNormalBias);
            usingFull = full;
        }
        lodFade.ApplyValueOnly(caster.lodFade);
        const float sign = caster.lodFade == 0.0f ? 0.0f : (caster.lodFade < 0.0f ? -1.0f : 1.0f);
        // Clears the low 40 bits, leaving the caster hash and the two-sided bit. Two parts that
        // differ in mesh, submesh or depth stay in one group and can share a pass.
        const uint64_t group = entry.key & ~0xFFFFFFFFFFull;
        const bool groupChanged = first || group != lastGroup;
        if (!groupChanged && sign == lastSign && node.customPropertiesHash[0] == lastPropertiesHash)
        {
            // The state still fits, but a shader that disables batching must not be merged with
            // the parts queued before it.
            if (ShaderDisablesBatching(part.shader, caster.lodFade))
                batch.Flush();
        }
        else
        {
            // Queued parts must go out under the current keyword, cull mode and pass before any of
            // these change.
            batch.Flush();
            SetupLODFadeKeyword(context, (int)sign);
            const CullMode cull = node.rendererData.castShadows == kShadowCastingTwoSided ? 0 : -1;
            if (cull != lastCull)
            {
                device.SetForceCullMode(cull);
                lastCull = cull;
            }
            // The pass is looked up per group, and pass and passIndex are kept so that a change of
            // fade sign or properties alone can apply the same pass again. Without a pass, the
            // parts of the group are skipped.
            if (groupChanged)
                pass = part.shader != nullptr ? part.shader->GetShadowCasterPassToUse(part.subShaderIndex, passIndex) : nullptr;
            if (pass != nullptr && part.material != nullptr)
                batch.ApplyShaderPass(context, *part.material, part.shader, pass, passIndex, node.batchingFlags, false,
                                      nullptr);
            lastGroup = group;
            lastSign = sign;
            lastPropertiesHash = node.customPropertiesHash[0];
            first = false;
        }
        if (pass != nullptr)
            batch.Add((uint32_t)caster.nodeIndex, part.subMeshIndex);
    }
    batch.Flush();
    // The bias vector is not reset here; the next view or light sets its own.
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
    return (int)entries.size();
}

// Returns a pooled texture that has to go back through ReleaseTempBuffer, or null when there is no
// record, no light, a side of 4 pixels or less, or no usable target. The caller's reference to the
// header is left alone. The order matters: command buffers are prepared, the job is awaited, the
// target is bound and cleared, event 0 runs, the casters are drawn, and event 1 follows.
RenderTexture* RenderShadowMaps(const ShadowMapJobHeader* header, ShaderPassContext& context)
{
    if (header == nullptr || header->light == nullptr || header->width <= 4 || header->height <= 4)
        return nullptr;
    const ShadowMapJobHeader& h = *header;
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* map = pool.GetTempBuffer(h.width, h.height, kDepthFormat16, h.format,
                                            h.isCubeMap ? (unsigned)RenderBufferManager::kRBCubemap : 0u, 1, 0, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    // Bilinear filtering is kept for the dedicated shadow map format; blending raw depths from
    // another format would produce a depth that belongs to no surface. Hard shadows on a tier
    // without cascades use point filtering as well.
    int filter = h.format == kRTFormatShadowMap ? kFilterBilinear : kFilterPoint;
    if (!h.cascadedShadowsOnTier && h.shadowType < 2)
        filter = kFilterPoint;
    map->SetFilterMode(filter);
    if (!map->IsCreated() && !map->Create())
    {
        // The buffer already belongs to this call, so a failed creation has to hand it back to the
        // pool.
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }
    const SharedLightData& light = *h.light;
    const bool flag = context.commandBufferFlag;
    context.commandBufferFlag = true;
    RenderNodeQueue& nodes = const_cast<RenderNodeQueue&>(h.nodes);
    light.PrepareCommandBuffer(0, context, nodes);
    light.PrepareCommandBuffer(1, context, nodes);
    context.commandBufferFlag = flag;
    // Casters and matrices are written by the preparation job, so nothing that reads them may move
    // above this wait.
    SyncFence(const_cast<JobFence&>(h.prepareFence));

    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const Vector3f& p = h.lightPosition;
    if (h.lightType == kLightPoint)
    {
        // Passes the reciprocal of the range, for example 0.1 for a range of 10; a range of 0
        // gives 0 instead of a division by zero.
        values.SetVectorParam(kShaderVecLightPositionRange, Vector4f(p.x, p.y, p.z, h.lightRange > 0 ? 1.0f / h.lightRange : 0));
        values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1));
        // One bias serves all six faces, so it is set once here. Directional and spot lights set
        // theirs in RenderShadowMapsJob, next to the matrices.
        SetBias(device, Vector4f(caps.usesOpenGLTextureCoords ? h.bias * 2.0f : h.bias, 0, 0, 0));
    }
    else if (h.lightType == kLightDirectional)
        values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(h.lightDirection.x, h.lightDirection.y, h.lightDirection.z, 0));
    else
        values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1));
    if (h.lightType != kLightPoint)
    {
        RenderTexture::SetActive(map, 0, kCubeFaceUnknown, 0, kRTActiveDontKeepColor | kRTActiveDontKeepDepth);
        device.Clear(kClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    }
    context.commandBufferFlag = true;
    light.InvokeCommandBuffer(0, context, h.nodes);
    context.commandBufferFlag = flag;

    // One job on this platform: the device runs the render jobs one after another on this thread.
    ShaderPassContext jobContext;
    // The drawing code toggles keywords such as the fade one, so it works on a copy and the
    // caller's context keeps its own.
    jobContext.CopyFrom(context);
    jobContext.commandBufferFlag = false;
    dynamic_array<ShadowCasterData> casters(kMemTempJobAlloc);
    // Copied because the per-face culling writes into the casters while the header stays const.
    casters.assign(h.casters.begin(), h.casters.end());
    const bool dynamicBatching = GetShadowQualityValues().enableDynamicBatching && !context.jobifiedRendering;
    RenderShadowMapsJob(device, h, map, jobContext, casters, dynamicBatching, 0, 5);
    context.commandBufferFlag = true;
    light.m_RenderEvents.PostExecuteCommandBuffers(1, context);
    context.commandBufferFlag = flag;
    return map;
}

// Draws a full-viewport quad that samples the cascaded map and returns the result, which the
// caller owns. Without stereo the shadowMap is released on every path, including the failing ones,
// so the caller must not use it afterwards; with stereo it remains the caller's. Null means no
// screen-space shadows.
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                           int shadowType, int shadowProjection, ShaderPassContext& context)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings != nullptr)
        settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).CreateMaterialIfNeeded(&gScreenSpaceShadowMaterial, 1, 0x3D);
    // In stereo the cascaded map stays for the second eye.
    const bool stereo = camera.GetStereoEnabled();
    RenderBufferManager& pool = GetRenderBufferManager();
    Material* shadowMaterial = gScreenSpaceShadowMaterial;
    if (shadowMaterial == nullptr || shadowMaterial->GetShader() == nullptr)
    {
        LogRepeatingStringWithFlags("Screenspace cascaded shadow map support is disabled in graphics settings", 512);
        if (!stereo && shadowMap != nullptr)
            pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    // The quad samples the cascaded map itself, so the depth keyword is chosen here. Soft is
    // passed as not allowed because the softness of this pass comes from the subshader picked
    // below.
    SetShadowsKeywords(context, kLightDirectional, shadowType, shadowProjection, false, false);
    RenderTexture* screen = pool.GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, 1, 0, 1);
    if (screen == nullptr)
    {
        // Without a target the quad would land on whatever is bound (the frame itself): no shadows.
        if (!stereo && shadowMap != nullptr)
            pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    screen->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(screen, 0, kCubeFaceUnknown, 0, 0);
    GfxDevice& device = GetGfxDevice();
    device.Clear(kClearColor, ColorRGBAf(1, 0, 1, 0), 1.0f, 0);
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    // Maps 0..1 to the whole target, so the quad's vertices can be plain viewport coordinates;
    // their depth of 0.1 lies within the -1 to 100 range.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    SetViewAndProjection(device, Matrix4x4f::identity, ortho);

    Material& material = *shadowMaterial;
    if (shadowMap != nullptr)
        material.SetTexture(ShadowMapTextureName(), shadowMap);
    RenderNodeQueue eventQueue(kMemTempJobAlloc);
    const bool flag = context.commandBufferFlag;
    context.commandBufferFlag = true;
    // Event 2 runs with the screen target bound, before the quad is drawn.
    light.PrepareCommandBuffer(2, context, eventQueue);
    light.InvokeCommandBuffer(2, context, eventQueue);
    context.commandBufferFlag = flag;

    int subShader = 0;
    const ShadowQualityValues quality = GetShadowQualityValues();
    if (shadowType == 2 &&
        GetSoftShadowsEnabled(quality.hasShadows, quality.hasSoftShadows, quality.shadows, quality.shadowDistance) &&
        GetGraphicsCaps().shaderLevel > 29)
    {
        // Soft shadows use the subshader tagged for the wider filter; a shader without one returns
        // a negative index and falls back to subshader 0.
        const int found = material.GetShader()->GetSubShaderWithTagValue(shadertag::GetShaderTagID("ShadowmapFilter"),
                                                                          shadertag::GetShaderTagID("PCF_5x5"));
        subShader = found >= 0 ? found : 0;
    }
    // Comes after the texture, keywords and subshader are settled, since it applies them. The
    // returned channels describe the vertex data for the quad below.
    const ChannelAssigns* channels = material.SetPassSlow(0, context, subShader);

    // The far-plane corners in view space (z flipped to look along +z) ride in the normals.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    const Matrix4x4f toView = flip * camera.GetWorldToCameraMatrix();
    const float far = camera.GetProjectionFar();
    const Vector2f viewport[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    Vector3f corners[4];
    // Each corner lies on the far plane, so with a far distance of 1000 all four have z = 1000.
    // Interpolated over the quad they give a ray per pixel, which scaled by linear 0..1 depth
    // yields the view-space position.
    for (int i = 0; i < 4; ++i)
        corners[i] = toView.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(viewport[i].x, viewport[i].y, far)));
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateTexCoordAll(viewport[i].x, viewport[i].y, 0);
        device.ImmediateNormal(corners[i].x, corners[i].y, corners[i].z);
        device.ImmediateVertex(viewport[i].x, viewport[i].y, 0.1f);
    }
    device.ImmediateEnd();
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    // Released only now because the quad above samples it.
    if (!stereo && shadowMap != nullptr)
        pool.ReleaseTempBuffer(shadowMap);
    // From here on receivers read the screen texture, so the keywords switch over before event 3
    // runs.
    SetShadowsKeywords(context, kLightDirectional, shadowType, shadowProjection, true, true);
    context.commandBufferFlag = true;
    light.PrepareCommandBuffer(3, context, eventQueue);
    light.InvokeCommandBuffer(3, context, eventQueue);
    context.commandBufferFlag = flag;
    eventQueue.Cleanup();
    return screen;
}

// Drops the reference without destroying the material object.
void CleanupScreenSpaceShadows()
{
    gScreenSpaceShadowMaterial = PPtr<Material>();
}

// Reads four matrices, four spheres and five distances whatever cascadeCount is, so callers must
// fill the unused entries too. cascadeCount itself only selects the single-cascade keyword.
void SetCascadedShadowShaderParams(const Matrix4x4f* worldToShadow, int cascadeCount, const float* splitDistances,
                                   const Vector4f* splitSpheres, ShaderPassContext& context)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Starts at 1: the first cascade's matrix is not written here.
    for (int i = 1; i < 4; ++i)
        values.SetMatrixParam(kShaderMatWorldToShadow + i, worldToShadow[i]);
    const float* d = splitDistances;
    // Cascade i spans d[i] to d[i + 1]. Distances 0, 10, 30, 70, 150 give near (0, 10, 30, 70) and
    // far (10, 30, 70, 150).
    values.SetVectorParam(kShaderVecLightSplitsNear, Vector4f(d[0], d[1], d[2], d[3]));
    values.SetVectorParam(kShaderVecLightSplitsFar, Vector4f(d[1], d[2], d[3], d[4]));
    for (int i = 0; i < 4; ++i)
        values.SetVectorParam(kShaderVecShadowSplitSpheres0 + i, splitSpheres[i]);
    // w already holds the squared radius, so it is passed on without squaring.
    values.SetVectorParam(kShaderVecShadowSplitSqRadii,
                          Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    float lengths[4];
    for (int i = 0; i < 4; ++i)
    {
        const Matrix4x4f& m = worldToShadow[i];
        // The length of the first column measures how strongly a cascade scales world space. The
        // small addend keeps the divisions below finite for the zeroed matrices of unused
        // cascades. Lengths of 0.05 and 0.025 give the second cascade a scale of about 2.
        lengths[i] = Magnitude(Vector3f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0))) + 0.000001f;
    }
    values.SetVectorParam(kShaderVecShadowCascadeScales,
                          Vector4f(1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2], lengths[0] / lengths[3]));
    if (cascadeCount < 2)
        context.keywordSet.Enable(kKeywordShadowsSingleCascade);
    else
        context.keywordSet.Disable(kKeywordShadowsSingleCascade);
}

// Sets or clears each keyword it handles, so nothing carries over from the previous light, and
// leaves exactly one of the depth, screen and cube keywords enabled. The single-cascade keyword
// belongs to SetCascadedShadowShaderParams.
void SetShadowsKeywords(ShaderPassContext& context, int lightType, int shadowType, int shadowProjection, bool screenSpace,
                        bool softAllowed)
{
    ShaderKeywordSet& k = context.keywordSet;
    if (shadowType == 2 && softAllowed)
        k.Enable(kKeywordShadowsSoft);
    else
        k.Disable(kKeywordShadowsSoft);
    if (shadowType != 0 && lightType == kLightDirectional && shadowProjection == 1)
        k.Enable(kKeywordShadowsSplitSpheres);
    else
        k.Disable(kKeywordShadowsSplitSpheres);
    k.Disable(kKeywordShadowsDepth);
    k.Disable(kKeywordShadowsScreen);
    k.Disable(kKeywordShadowsCube);
    // Screen space takes precedence over the light type, because the receiver then samples the
    // resolved texture and not the light's own map.
    if (screenSpace)
        k.Enable(kKeywordShadowsScreen);
    else if (lightType == kLightPoint)
        k.Enable(kKeywordShadowsCube);
    else
        k.Enable(kKeywordShadowsDepth);
}

void SetNoShadowsKeywords(ShaderPassContext& context)
{
    // Depends on the shadow keywords having consecutive values from the depth one to the
    // single-cascade one; a keyword placed outside that range would stay enabled.
    for (int keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        context.keywordSet.Disable(keyword);
}

// Soft shadows need a quality of at least 2 and a positive distance; a quality of 1 still allows
// hard shadows in ShouldUseShadows.
bool GetSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int quality, float shadowDistance)
{
    // The OpenGL ES 2.0 level has no soft shadows.
    return hasShadows && hasSoftShadows && !GetGraphicsCaps().isES2Level && quality >= 2 && shadowDistance > 0.0f;
}

bool CheckPlatformSupportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The ES 2.0 level qualifies only when it has native depth textures.
    const bool depthTargets = !caps.isES2Level || caps.hasNativeDepthTexture;
    return caps.hasRenderTextures && depthTargets && caps.hasRenderToCubemap && caps.npotRenderTextureSupport != 0;
}

// With requireDistance false, a shadow distance of 0 does not rule shadows out; the quality level
// and platform checks apply either way.
bool ShouldUseShadows(bool requireDistance)
{
    const ShadowQualityValues quality = GetShadowQualityValues();
    if (!quality.hasShadows || !CheckPlatformSupportsShadows() || quality.shadows == 0)
        return false;
    return !requireDistance || quality.shadowDistance > 0.0f;
}
