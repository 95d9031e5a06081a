/*
 * Supplies the render loops with drawing helpers that share one pattern: take a temporary texture
 * from the pool, make it the active target, draw into it, and put it in a slot of the render loop
 * so that the loop's clean-up can release it. The light helpers draw a light's volume either as a
 * quad or as a built-in mesh, and two mask functions work on layer bits alone. Material, meshes
 * and default cookie are looked up on first use and kept in file-level variables until
 * CleanupScreenQuadAndDepthUtilities clears them. Functions that change the active render target
 * leave it changed, so callers must set their own target again afterwards.
 */
#include "Runtime/Camera/RenderLoops/ScreenQuadAndDepthUtilities.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DepthAndReplacementPass.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Base/ActiveLight.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const char* const kCombineDepthNormalsShaderName = "Hidden/Internal-CombineDepthNormals";
const char* const kLightMeshNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};

Material* gCombineDepthNormalsMaterial = nullptr;
PPtr<Mesh> gLightMeshes[3];
// Kept apart from the pointers so that a mesh that was looked up and not found is told from one
// not looked up yet.
bool gLightMeshesResolved[3] = {false, false, false};
PPtr<Texture> gDefaultSpotCookie;
bool gDefaultSpotCookieTaken = false;

// Tries the script mapper first, so a shader listed by the game wins over the one in the built-in
// resources file. Null while neither source can answer; the caller keeps no record of that and
// asks again.
Shader* FindCombineDepthNormalsShader()
{
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        if (Shader* shader = mapper->FindShader(core::string(kCombineDepthNormalsShaderName)))
            return shader;
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    const int instanceID =
        GetResourcePersistence().GetInstanceIDFromPathAndFileID(kResourcePath, kBuiltinCombineDepthNormalsShaderFileID);
    // Instance ID 0 means the file has no such object. The class is checked before the cast
    // because the ID alone does not prove that the object is a shader.
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(kClassID_Shader) ? static_cast<Shader*>(object) : nullptr;
}

// Point-filtered, named, created; null when the pool or the device refuses.
RenderTexture* TakeScreenTexture(DepthBufferFormat depth, RenderTextureFormat format, const char* name)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(0, 0, depth, format, 0, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kTexFilterNearest);
    if (!texture->Create())
    {
        // No slot knows the texture yet, so it has to go back to the pool here; callers register
        // it only after this function succeeds.
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

// Position and normal are the only streams bound for the light meshes; the channels passed to
// RenderLightGeom serve its quad alone.
ChannelAssigns LightMeshChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    return channels;
}
} // namespace

// Viewport x and y from 0 to 1 become -1 to 1, so (0.5, 0.5) lands on the view axis. A z equal to
// the near distance gives clip depth -1. A projection that cannot be inverted yields a point
// straight ahead, (0, 0, v.z), instead of garbage.
Vector3f ViewportToCameraPoint(const Camera& camera, const Vector3f& v)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_Full(camera.GetProjectionMatrix().GetPtr(), inverse.GetPtr()))
        return Vector3f(0.0f, 0.0f, v.z);
    const float nearPlane = camera.GetNear();
    const float farPlane = camera.GetFar();
    // The test for a zero far plane avoids the division and falls back to the near depth, -1.
    const float depth = farPlane != 0.0f ? 2.0f * (v.z - nearPlane) / farPlane - 1.0f : -1.0f;
    Vector3f out;
    if (!inverse.PerspectiveMultiplyPoint3(Vector3f(2.0f * v.x - 1.0f, 2.0f * v.y - 1.0f, depth), out))
        out = Vector3f(0.0f, 0.0f, 0.0f);
    // The unprojected z is discarded: x and y come from the inverse projection, while z stays
    // exactly the distance the caller asked for.
    out.z = v.z;
    return out;
}

void RenderFullScreenQuad(GfxDevice& device, const Camera& camera, const ChannelAssigns* channels, const RectT<float>& rect,
                          float z, MonoOrStereoscopicEye eye)
{
    (void)eye; // the view rays are the same for both eyes
    const float corners[4][2] = {{rect.x, rect.y},
                                 {rect.x, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y + rect.height},
                                 {rect.x + rect.width, rect.y}};
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (const auto& corner : corners)
    {
        // Each corner gets its own ray, so interpolation across the quad gives every pixel a view
        // ray. The normal is set before the vertex because the vertex call takes the current
        // normal with it.
        const Vector3f ray = ViewportToCameraPoint(camera, Vector3f(corner[0], corner[1], z));
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

void RenderFullScreenQuad(GfxDevice& device, const Camera& camera, const ChannelAssigns* channels, const RectT<float>& rect,
                          float z)
{
    RenderFullScreenQuad(device, camera, channels, rect, z, kMonoOrStereoscopicEyeMono);
}

// Any early return leaves out, outID and resolved untouched, so the caller must initialize them
// before the call. outID and resolved may be null; out is required.
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat depthFormat, RenderTexture*& out,
                                     TextureID* outID, bool* resolved)
{
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    RenderTexture* texture = TakeScreenTexture(depthFormat, kRTFormatDepth, "Deferred Depth");
    if (texture == nullptr)
        return;
    // Registered before the resolve, so from here on the loop's clean-up is responsible for the
    // texture.
    AddRenderLoopTempBuffer(&loop, (BuiltinRenderTextureType)kBuiltinRTResolvedDepth, texture);
    device.ResolveDepthIntoTexture(texture->GetColorSurfaceHandle(), texture->GetDepthSurfaceHandle());
    out = texture;
    if (outID != nullptr)
        *outID = texture->GetTextureID();
    if (resolved != nullptr)
        *resolved = true;
}

// Draws the listed objects in list order; entries with a bad index, shader or material are skipped
// one by one without ending the pass. An empty list still returns a texture, cleared and with
// nothing drawn.
RenderTexture* RenderBasePassDepth(const RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                   dynamic_array<PrePassRenderData>& list, ShaderPassContext& passContext)
{
    if (!IsGfxDevice() || context.nodeQueue == nullptr)
        return nullptr;
    RenderTexture* texture = TakeScreenTexture(kDepthFormat24, kRTFormatDepth, "Deferred BasePassDepth");
    if (texture == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture);
    // Without a render loop no slot holds the texture, and the returned pointer is all the caller
    // has to release it by.
    if (context.renderLoop != nullptr)
        AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kBuiltinRTPrePassDepth, texture);
    // Must follow SetActive, since the clear acts on whichever target is active.
    device.Clear(7u, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int index = list[i].roDataIndex;
        if (index < 0 || (size_t)index >= objects.size())
            continue;
        const RenderObjectData& object = objects[(size_t)index];
        // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
        // rejects both ends of the range.
        if ((unsigned)object.nodeIndex >= queue.GetNodeCount() || object.shader == nullptr)
            continue;
        ZazovoDor::IntShader* parsed = object.shader->GetShader();
        // The sub-shader is looked up for the pre-pass path here; the object's own subShaderIndex
        // belongs to the forward loop and is not read.
        const int subShaderIndex = parsed != nullptr ? parsed->GetPathSubShaderIndex(ZazovoDor::kPathLightPrepass) : -1;
        if (subShaderIndex < 0 || subShaderIndex >= parsed->GetSubShaderCount())
            continue;
        const RenderNode& node = queue.GetNode((unsigned)object.nodeIndex);
        if (object.materialIndex < 0 || object.materialIndex >= node.materialCount || node.materials == nullptr ||
            node.renderCallback == nullptr)
            continue;
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedMaterialData;
        if (material == nullptr)
            continue;
        // The node's cross-fade and its mirrored transform, as the forward passes set them.
        SetupLODFade(device, passContext, node.lodFade);
        // Mirroring reverses the triangle winding. The flag is passed for every drawn object,
        // false included, so a mirrored node does not leave its setting behind for the next one.
        SetupOddNegativeScale(device, (node.rendererData.transformInfo.transformType & kOddNegativeScaleTransform) != 0);
        ZazovoDor::SubShader& subShader = parsed->GetSubShader(subShaderIndex);
        for (int p = 0; p < subShader.GetValidPassCount(); ++p)
        {
            ZazovoDor::Pass* pass = subShader.GetPass(p);
            if (pass == nullptr || pass->GetLightMode() != ZazovoDor::kPassPrepassBase)
                continue;
            const ChannelAssigns* channels =
                ApplyMaterialPassAndKeywordsWithCache(*material, passContext, object.shader, pass, p, false, nullptr, nullptr);
            // Without channels there is nothing to feed the mesh with, so only this pass is
            // skipped and the object's next pass is still tried.
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(node.rendererData.transformInfo.worldMatrix, node.rendererData.transformInfo.transformType);
            node.renderCallback(queue, (unsigned)object.nodeIndex, *channels, object.subsetIndex);
        }
    }
    return texture;
}

// The material is made on the first successful call and reused afterwards. The null returns before
// the blit leave the global texture properties as they were, so callers must test the result
// before relying on them.
RenderTexture* CombineDepthNormalsTexture(const RenderLoopContext& context, dynamic_array<RenderObjectData>& objects)
{
    (void)objects;
    if (gCombineDepthNormalsMaterial == nullptr)
    {
        // Retried on the next call while the shader is missing.
        Shader* shader = FindCombineDepthNormalsShader();
        if (shader == nullptr)
            return nullptr;
        gCombineDepthNormalsMaterial = Material::CreateMaterial(*shader, 61);
    }
    // Tests the material again because its creation may have failed just above; the shared pass
    // context and the device are needed by the blit below.
    if (gCombineDepthNormalsMaterial == nullptr || g_SharedPassContext == nullptr || !IsGfxDevice())
        return nullptr;
    RenderTexture* texture = TakeScreenTexture(kDepthFormatNone, 0, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture);
    GetGfxDevice().Clear(1u, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    // No source texture is passed, so whatever the material samples has to be set before this
    // call.
    ImageFilters::Blit(*g_SharedPassContext, nullptr, texture, gCombineDepthNormalsMaterial, 0, false, kCubeFaceUnknown,
                       Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    if (context.renderLoop != nullptr)
        AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kBuiltinRTDepthNormals, texture);
    static const ZazovoDor::KeptPropertyName kDepthNormals("_CameraDepthNormalsTexture");
    static const ZazovoDor::KeptPropertyName kLastDepthNormals("_LastCameraDepthNormalsTexture");
    // Both names point to the same texture, so shaders reading either one see the same image.
    texture->SetGlobalProperty(kDepthNormals, *g_SharedPassContext);
    texture->SetGlobalProperty(kLastDepthNormals, *g_SharedPassContext);
    return texture;
}

// Filters into a temporary list and leaves the caller's array as it was. It issues no clear of its
// own, so a caller that needs empty surfaces has to clear them first.
void RenderForwardObjectsIntoDepth(const RenderLoopContext& context, RenderTexture* target,
                                   dynamic_array<RenderObjectData>* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, int unusedA, int unusedB, bool allObjects)
{
    (void)unusedA;
    (void)unusedB;
    if (objects == nullptr || objects->empty() || context.sharedScene == nullptr || context.nodeQueue == nullptr ||
        g_SharedPassContext == nullptr || !IsGfxDevice())
        return;
    dynamic_array<RenderObjectData> kept(kMemTempAlloc);
    // With allObjects the list is copied unchecked; the node range and shader tests below apply
    // only to the filtered case.
    if (allObjects)
        kept = *objects;
    else
    {
        for (size_t i = 0; i < objects->size(); ++i)
        {
            const RenderObjectData& object = (*objects)[i];
            if ((unsigned)object.nodeIndex >= context.nodeQueue->GetNodeCount())
                continue;
            const RenderNode& node = context.nodeQueue->GetNode((unsigned)object.nodeIndex);
            const ZazovoDor::IntShader* parsed = object.shader != nullptr ? object.shader->GetShader() : nullptr;
            if (node.rendererData.receiveShadows && parsed != nullptr && parsed->GetPathSubShaderIndex(ZazovoDor::kPathForward) >= 0)
                kept.push_back(object);
        }
    }
    // Leaves before SetActive, so with nothing to draw the previous render target stays active.
    if (kept.empty())
        return;
    RenderTexture* textures[1] = {target};
    RenderTexture::SetActive(1, &color, depth, textures, 0, kCubeFaceUnknown, 0, 0);
    // The OpenGL ES device has no capability asking for a receiver depth bias: none is set.
    RenderSceneDepthPass(kept, *context.sharedScene, ShaderReplaceData(), true, *g_SharedPassContext);
}

// Null when the built-in resources are not up yet, when the name is unknown, or when the object
// found is not a mesh.
Mesh* GetBuiltinMeshResource(const char* name)
{
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    Object* object = GetBuiltinResourceManager().GetResource(kClassID_Mesh, name);
    return object != nullptr && object->IsDerivedFrom(kClassID_Mesh) ? static_cast<Mesh*>(object) : nullptr;
}

void InitLightMeshes()
{
    for (int i = 0; i < 3; ++i)
    {
        if (gLightMeshesResolved[i])
            continue;
        // Set before the lookup, so a failed lookup is final too. Call this only once the built-in
        // resources are initialized; otherwise the null stays until
        // CleanupScreenQuadAndDepthUtilities resets the flag.
        gLightMeshesResolved[i] = true;
        gLightMeshes[i] = PPtr<Mesh>(GetBuiltinMeshResource(kLightMeshNames[i]));
    }
}

// The first call looks up all three meshes, whichever one is asked for. An index outside 0 to 2
// gives null, as a missing mesh does, so callers need a single test.
Mesh* GetBuiltinLightMesh(int which)
{
    if (which < 0 || which > 2)
        return nullptr;
    InitLightMeshes();
    return gLightMeshes[which];
}

// Type 0 is drawn as a cone and type 2 as a sphere; other types get the quad. The cone is placed
// by lightMatrix and the sphere by position, so the two must describe the same light. Without
// light data, or without the mesh, nothing is drawn.
void RenderLightGeom(GfxDevice& device, const Camera& camera, const ActiveLight& light, const Vector3f& position,
                     const Matrix4x4f& lightMatrix, bool fullScreen, const ChannelAssigns* channels)
{
    if (light.lightData == nullptr)
        return;
    const SharedLightData& data = *light.lightData;
    const float range = data.GetRange();
    const bool spot = data.m_Type == 0;
    const bool point = data.m_Type == 2;
    if (fullScreen || (!spot && !point))
    {
        // The player renders one eye: the mono rectangle.
        RenderFullScreenQuad(device, camera, channels, light.screenRect[0], camera.GetNear() * 1.001f,
                             kMonoOrStereoscopicEyeMono);
        return;
    }
    const ChannelAssigns meshChannels = LightMeshChannels();
    if (spot)
    {
        Mesh* cone = GetBuiltinLightMesh(2);
        if (cone == nullptr)
            return;
        // Dividing by the cotangent multiplies by the tangent of the half angle, which gives the
        // cone's radius at full range. A 90 degree spot with range 10 has cotangent 1 and radius
        // 10; at 60 degrees the cotangent is about 1.73 and the radius about 5.8. A zero cotangent
        // is replaced by 1 to avoid an infinite scale.
        const float c = data.m_CotanHalfSpotAngle != 0.0f ? data.m_CotanHalfSpotAngle : 1.0f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range / c, range / c, range));
        Matrix4x4f matrix = lightMatrix;
        // Multiplied onto the light matrix, so the scale acts along the light's own axes and z
        // stays the spot's direction.
        matrix *= scale;
        DrawUtil::DrawMesh(meshChannels, *cone, matrix, -1);
        return;
    }
    // The light's share of the screen picks the sphere's detail.
    const float screenSize = std::max(light.screenRect[0].width, light.screenRect[0].height);
    // The larger side decides, not the area: a rectangle of 0.3 by 0.1 takes the fine sphere,
    // while exactly 0.25 still takes the coarse one.
    Mesh* sphere = GetBuiltinLightMesh(screenSize > 0.25f ? 1 : 0);
    if (sphere == nullptr)
        return;
    Matrix4x4f matrix;
    // A sphere looks the same from every side, so translation and a uniform scale by the range are
    // enough and the light's rotation is not needed.
    matrix.SetTranslate(position);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(range, range, range));
    matrix *= scale;
    DrawUtil::DrawMesh(meshChannels, *sphere, matrix, -1);
}

// The light's own cookie takes precedence. The default is fetched once and then kept, so a later
// change of the setting shows only after CleanupScreenQuadAndDepthUtilities.
void AssignCookieToMaterial(const SharedLightData& light, Material* material)
{
    if (material == nullptr)
        return;
    static const ZazovoDor::KeptPropertyName kLightTexture("_LightTexture0");
    Texture* cookie = light.m_Cookie;
    if (cookie == nullptr)
    {
        if (!gDefaultSpotCookieTaken)
        {
            const CameraLightingServices* services = GetCameraLightingServices();
            if (services != nullptr && services->getDefaultSpotCookie != nullptr)
            {
                gDefaultSpotCookie = PPtr<Texture>(services->getDefaultSpotCookie());
                // Set only once the service has been asked, so calls made before it is installed
                // try again. An answer of null counts as taken.
                gDefaultSpotCookieTaken = true;
            }
        }
        cookie = gDefaultSpotCookie;
    }
    // Also reached with a null cookie, when neither the light nor the settings provide one.
    material->SetTexture(kLightTexture, cookie);
}

// With layer 2 as the only bit missing from cullingMask and slots[2] = 5, the result is 1 << 5 =
// 32. The slot of every excluded layer is read, so unused entries must hold -1. Layers that share
// a slot merge into one bit.
uint32_t LightMask(uint32_t cullingMask, const LightingLayers& layers)
{
    uint32_t mask = 0;
    for (int i = 0; i < 32; ++i)
    {
        if ((cullingMask & (1u << i)) != 0)
            continue;
        const int32_t slot = layers.slots[i];
        // The range test also keeps the shift defined, since shifting by a negative count or by 32
        // and more is not.
        if (slot >= 0 && slot < 32)
            mask |= 1u << slot;
    }
    return mask;
}

// Masks 0xFFFFFFFE and 0xFFFFFFFD AND to 0xFFFFFFFC, whose complement is 3: layers 0 and 1 are
// each excluded by some light. With no lights, or no service to ask, the result is 0.
uint32_t CalculateLightingLayers()
{
    const CameraLightingServices* services = GetCameraLightingServices();
    if (services == nullptr || services->getLightCullingMasks == nullptr)
        return 0;
    dynamic_array<uint32_t> masks(kMemTempAlloc);
    services->getLightCullingMasks(masks);
    uint32_t all = 0xFFFFFFFFu;
    // A zero mask is left out because a single one would turn the result into all 32 layers.
    for (size_t i = 0; i < masks.size(); ++i)
        if (masks[i] != 0)
            all &= masks[i];
    return ~all;
}

// Pointers and flags are reset together: a mesh cleared with its flag still set would never be
// looked up again, and GetBuiltinLightMesh would keep returning null.
void CleanupScreenQuadAndDepthUtilities()
{
    gCombineDepthNormalsMaterial = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        gLightMeshes[i] = PPtr<Mesh>();
        gLightMeshesResolved[i] = false;
    }
    gDefaultSpotCookie = PPtr<Texture>();
    gDefaultSpotCookieTaken = false;
}
