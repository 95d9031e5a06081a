#pragma once
// Small drawing utilities of the render loops: the full-screen quad that carries camera-space view
// rays in its normals, depth resolved or drawn into temporary textures, the depth-normals combine,
// the light volumes with their built-in meshes and cookie, and the masks of lighting layers. What
// they make goes into the render loop's temporary-buffer slots, which CleanupAfterRenderLoop
// releases.
#include <cstdint>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/Texture.h"

class Camera;
class ChannelAssigns;
class GfxDevice;
class Material;
class Mesh;
class RenderTexture;
class ShaderPassContext;
class SharedLightData;
struct ActiveLight;

enum MonoOrStereoscopicEye
{
    kMonoOrStereoscopicEyeLeft = 0,
    kMonoOrStereoscopicEyeRight = 1,
    kMonoOrStereoscopicEyeMono = 2
};

// The render loop's slots these utilities fill.
enum
{
    kBuiltinRTDepthNormals = 4,
    kBuiltinRTResolvedDepth = 5,
    kBuiltinRTPrePassDepth = 6
};

// Our "Hidden/Internal-CombineDepthNormals" in the built-in resources file, for games whose script
// mapper does not list it.
enum
{
    kBuiltinCombineDepthNormalsShaderFileID = 9021
};

// The camera-space point of a viewport position: the inverse projection of
// (2x - 1, 2y - 1, 2 (z - near) / far - 1) with perspective division, its z replaced by v.z.
Vector3f ViewportToCameraPoint(const Camera& camera, const Vector3f& v);

// One immediate-mode quad over rect (viewport units) at depth 0 whose corners (x, y), (x, y + h),
// (x + w, y + h), (x + w, y) carry as normals the camera-space points of (corner, z).
void RenderFullScreenQuad(GfxDevice& device, const Camera& camera, const ChannelAssigns* channels, const RectT<float>& rect,
                          float z, MonoOrStereoscopicEye eye);
void RenderFullScreenQuad(GfxDevice& device, const Camera& camera, const ChannelAssigns* channels, const RectT<float>& rect,
                          float z);

// On the OpenGL ES 3 and core renderers: the current depth resolved into a new screen-sized depth
// texture ("Deferred Depth", slot 5); elsewhere the outputs stay as they are.
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat depthFormat, RenderTexture*& out,
                                     TextureID* outID, bool* resolved);

// One object drawn into the light pre-pass's base depth: its index among the render objects.
struct PrePassRenderData
{
    int32_t roDataIndex;
};
// The objects' pre-pass sub-shaders' "PREPASSBASE" passes into a new screen-sized depth texture
// ("Deferred BasePassDepth", slot 6), cleared first; null when the texture cannot be made.
RenderTexture* RenderBasePassDepth(const RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                   dynamic_array<PrePassRenderData>& list, ShaderPassContext& passContext);

// Combines the depth texture and view normals into "Camera DepthNormals" (slot 4, published as
// "_CameraDepthNormalsTexture" and "_LastCameraDepthNormalsTexture"); null without the shader.
RenderTexture* CombineDepthNormalsTexture(const RenderLoopContext& context, dynamic_array<RenderObjectData>& objects);

// Draws the objects (all, or only the shadow receivers with a forward sub-shader) with their depth
// passes into the target's surfaces.
void RenderForwardObjectsIntoDepth(const RenderLoopContext& context, RenderTexture* target,
                                   dynamic_array<RenderObjectData>* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, int unusedA, int unusedB, bool allObjects);

// The built-in light meshes ("icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"), resolved once
// each; a missing one stays null.
void InitLightMeshes();
Mesh* GetBuiltinLightMesh(int which); // 0 coarse sphere, 1 fine sphere, 2 spot cone
Mesh* GetBuiltinMeshResource(const char* name);

// A light's volume: a full-screen quad (directional and area lights, or when asked), the cone of a
// spot light, the sphere of a point light (the fine one when the light covers more than a quarter
// of the screen).
void RenderLightGeom(GfxDevice& device, const Camera& camera, const ActiveLight& light, const Vector3f& position,
                     const Matrix4x4f& lightMatrix, bool fullScreen, const ChannelAssigns* channels);
// "_LightTexture0" = the light's cookie, or the render settings' default spot cookie.
void AssignCookieToMaterial(const SharedLightData& light, Material* material);

struct LightingLayers
{
    int32_t count;
    int32_t slots[32]; // the lighting-layer bit of scene layer i, or -1
};
// For every layer i excluded by cullingMask, bit slots[i] (unless -1).
uint32_t LightMask(uint32_t cullingMask, const LightingLayers& layers);
// The layers at least one light excludes: the complement of the AND of the lights' non-zero masks.
uint32_t CalculateLightingLayers();

// Forgets the cached materials and meshes at graphics clean-up (the object system owns them).
void CleanupScreenQuadAndDepthUtilities();
