/*
 * Draws a picture of each tree prototype into a strip of one shared texture with a hidden camera,
 * and derives billboard settings from the angle of that drawing. The constructor lays out the
 * strips and makes the texture and camera that later steps rely on. UpdateImposters is the entry
 * point: it compares the viewing camera's pitch and yaw with those last drawn and, when a new
 * drawing is due, calls Redraw, which runs DrawPrototype for each strip. The angles Redraw records
 * also feed GetBillboardParams, so its values match the drawn strips rather than the live camera.
 */
#include "Runtime/Terrain/TreeImposter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"

namespace TreeImposterDetail
{
enum
{
    kHiddenAndNotSaved = 61,
    kAwakeCreatedFromCode = 4,
    kRenderFlags = 4
};
const float kTwoPi = 6.2831855f;
const float kPi = 3.1415927f;
const float kRadToDeg = 57.295776f;
// A turn smaller than this (0.1 degree) keeps the strips.
const float kRedrawAngle = 0.0017453292f;

Transform* TransformOf(GameObject* go)
{
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}
} // namespace TreeImposterDetail

// Taking off whole turns with floor brings even a negative difference into one positive turn, and
// its upper half is then folded below zero. From 6.2 to 0.1 the raw delta is -6.1, one turn is
// added, and the result is about 0.18: a small turn across the seam.
float DeltaAngleRad(float from, float to)
{
    using TreeImposterDetail::kTwoPi;
    const float delta = to - from;
    float d = delta - std::floor(delta / kTwoPi) * kTwoPi;
    if (d > TreeImposterDetail::kPi)
        d -= kTwoPi;
    return d;
}

// Works in two passes: the first sums the wanted pixel widths to choose the texture width, the
// second turns each into a share of that sum. Aspects 0.5 and 1 give 129 + 257 = 386, which is 126
// from 512 and 130 from 256, so the width is 512. The first share is 128 / 386, about 0.33, and
// the second strip starts there.
int ImposterRenderTexture::ComputeLayout(const float* aspects, size_t count, dynamic_array<Rectf>& areas)
{
    areas.resize_initialized(count, Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    float sum = 0.0f;
    for (size_t i = 0; i < count; ++i)
        sum += 1.0f + (float)kTextureHeight * std::min(aspects[i], 1.0f);
    // Sums past the largest width need no exact power of two: they are capped below.
    const float g = std::min(std::floor(sum + 0.5f), (float)(kMaximumWidth * 2));
    int p = 1;
    while ((float)p < g)
        p *= 2;
    // The strict comparison sends a tie upward: 384 lies 128 from both 256 and 512 and gives 512.
    int width = (g - (float)(p / 2) < (float)p - g) ? p / 2 : p;
    // With no strips the nearest power comes out as 0, so the lower limit of 1 keeps the division
    // below valid.
    width = std::max(1, std::min(width, (int)kMaximumWidth));
    const float texel = 1.0f / (float)width;
    float offset = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const float m = sum > 0.0f ? (float)kTextureHeight * std::min(aspects[i], 1.0f) / sum : 0.0f;
        areas[i] = Rectf(offset + texel, 0.0f, m - 2.0f * texel, 1.0f);
        offset += m;
    }
    return width;
}

ImposterRenderTexture::ImposterRenderTexture(const TreeDatabase& database)
    : m_Database(&database), m_Areas(kMemTerrain), m_Supported(true),
      m_LastPitch(std::numeric_limits<float>::infinity()), m_LastYaw(std::numeric_limits<float>::infinity()),
      m_UseMipmap(true), m_UnchangedFrames(0), m_Width(0), m_CameraToWorld(Matrix4x4f::identity)
{
    using namespace TreeImposterDetail;
    // Without render textures the object keeps width 0, no areas and no camera, and
    // UpdateImposters turns back at its first check.
    if (!GetGraphicsCaps().hasRenderTextures)
    {
        m_Supported = false;
        return;
    }
    const std::vector<TreeDatabase::Prototype>& prototypes = database.GetRuntimePrototypes();
    dynamic_array<float> aspects(kMemTempAlloc);
    // A NaN would pass through std::min into the sum and from there into all the strips, so
    // unusable aspects count as 0.
    for (const TreeDatabase::Prototype& p : prototypes)
        aspects.push_back(std::isfinite(p.treeAspectRatio) && p.treeAspectRatio > 0.0f ? p.treeAspectRatio : 0.0f);
    m_Width = ComputeLayout(aspects.data(), aspects.size(), m_Areas);

    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(kClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(kHiddenAndNotSaved);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(m_Width);
    texture->SetHeight(kTextureHeight);
    texture->SetColorFormat(kRTFormatARGB32);
    texture->SetDepthFormat(kDepthFormat16);
    texture->SetMipMap(true);
    texture->SetMipMapBias(-1.0f);
    texture->SetSRGBReadWrite(false);
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    m_MipTexture = PPtr<RenderTexture>(texture);

    GameObject& go = CreateGameObjectWithHideFlags("Imposter Camera", true, kHiddenAndNotSaved, "Transform", "Camera", nullptr);
    m_CameraObject = PPtr<GameObject>(&go);
    if (Camera* camera = go.QueryComponent<Camera>())
    {
        camera->SetTargetTexture(texture);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
        camera->SetOrthographic(true);
        // An empty culling mask and a disabled camera mean it renders nothing of the scene by
        // itself; Redraw sets it up and DrawPrototype issues the meshes directly.
        camera->SetCullingMask(0);
        camera->SetEnabled(false);
    }
}

ImposterRenderTexture::~ImposterRenderTexture()
{
    if (GameObject* go = m_CameraObject)
        DestroyObjectHighLevel(go, true);
    if (RenderTexture* t = m_PlainTexture)
        DestroySingleObject(t);
    if (RenderTexture* t = m_MipTexture)
        DestroySingleObject(t);
}

RenderTexture* ImposterRenderTexture::GetTexture() const
{
    return m_UseMipmap ? (RenderTexture*)m_MipTexture : (RenderTexture*)m_PlainTexture;
}

Camera* ImposterRenderTexture::GetCamera() const
{
    GameObject* go = m_CameraObject;
    return go != nullptr ? go->QueryComponent<Camera>() : nullptr;
}

// Returns true only on a real switch. The texture now targeted need not hold the current strips,
// so UpdateImposters takes true as an order to redraw.
bool ImposterRenderTexture::SetUseMipmap(bool useMipmap)
{
    if (useMipmap == m_UseMipmap)
        return false;
    m_UseMipmap = useMipmap;
    if (Camera* camera = GetCamera())
        camera->SetTargetTexture(GetTexture());
    return true;
}

// Compares with the angles last drawn, not those of the previous frame, so a slow turn adds up
// until it passes the limit. The infinities set by the constructor fail the finite test, which
// makes the first update draw.
bool ImposterRenderTexture::AnglesUnchanged(float pitch, float yaw) const
{
    using TreeImposterDetail::kRedrawAngle;
    return std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw) &&
           std::fabs(DeltaAngleRad(m_LastPitch, pitch)) < kRedrawAngle && std::fabs(DeltaAngleRad(m_LastYaw, yaw)) < kRedrawAngle;
}

bool ImposterRenderTexture::UpdateImposters(const Camera& camera)
{
    if (!m_Supported)
        return false;
    bool forced = false;
    if (m_UnchangedFrames > 15)
        forced = SetUseMipmap(true);
    Transform* t = TreeImposterDetail::TransformOf(camera.GetGameObjectPtr());
    // Roll is dropped: only pitch and yaw, in radians, are passed on. A camera without a transform
    // counts as unrotated.
    const Vector3f euler = QuaternionToEuler(t != nullptr ? t->GetRotation() : Quaternionf::identity(), math::kOrderZXY);
    RenderTexture* target = GetTexture();
    if (!forced && target != nullptr && target->IsCreated() && AnglesUnchanged(euler.x, euler.y))
    {
        ++m_UnchangedFrames;
        return false;
    }
    // A script may have destroyed the hidden camera or its texture: then nothing can be drawn; nor
    // before the renderer's shared pass state exists.
    if (target == nullptr || GetCamera() == nullptr || g_SharedPassContext == nullptr)
        return false;
    Redraw(euler.x, euler.y);
    return true;
}

void ImposterRenderTexture::Redraw(float pitch, float yaw)
{
    using namespace TreeImposterDetail;
    Camera* camera = GetCamera();
    Transform* transform = TransformOf(m_CameraObject);
    GfxDevice& device = GetGfxDevice();
    // A caller may already be inside a device frame, so one is opened only when none is running,
    // and only that one is ended below.
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    if (transform != nullptr)
        transform->SetLocalEulerAngles(Vector3f(pitch * kRadToDeg, yaw * kRadToDeg, 0.0f), math::kOrderZXY);
    camera->TransformChanged();
    // Read before DrawPrototype starts moving the camera. The rotation stays the same for all
    // strips, so the axes hold for each of them; the position belongs to no particular tree.
    m_CameraToWorld = camera->GetCameraToWorldMatrix();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* previous = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    // DrawPrototype leaves the viewport on its strip and the clear flags on depth only, so both
    // are set back here before the whole texture is cleared.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetClearFlags(Camera::kClearSolidColor);
    if (manager != nullptr)
        manager->SetCurrentCamera(camera);
    ShaderPassContext& context = *g_SharedPassContext;
    camera->SetupRender(context, kRenderFlags);
    camera->ClearNoSkybox(false);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    // The areas were laid out at construction while the prototype list is read anew, so the loop
    // stops at the shorter of the two.
    for (size_t i = 0; i < prototypes.size() && i < m_Areas.size(); ++i)
        DrawPrototype(m_Areas[i], prototypes[i]);
    if (manager != nullptr)
        manager->SetCurrentCamera(previous);
    // The hidden camera's setup went through the same shared context, so the camera that was
    // current is set up again for whatever it still draws.
    if (previous != nullptr)
        previous->SetupRender(context, 0);
    if (began)
        device.EndFrame();
}

// Frames one prototype at its middle height and backs the camera off along its own view axis. A
// tree 10 high, 6 wide and with its top at 10 is viewed from 32 units away around y = 5, with an
// orthographic half height of 5. A prototype lacking a mesh or materials leaves its strip at the
// background colour.
void ImposterRenderTexture::DrawPrototype(const Rectf& area, const TreeDatabase::Prototype& prototype)
{
    using namespace TreeImposterDetail;
    Mesh* mesh = prototype.GetLegacyMesh();
    Camera* camera = GetCamera();
    Transform* transform = TransformOf(m_CameraObject);
    if (mesh == nullptr || prototype.imposterMaterials.empty() || camera == nullptr || transform == nullptr)
        return;
    const float height = prototype.treeHeight;
    const float width = prototype.treeWidth;
    const float top = prototype.bounds.m_Center.y + prototype.bounds.m_Extent.y;
    transform->SetPosition(Vector3f(0.0f, top - height * 0.5f, 0.0f));
    transform->SetPosition(transform->GetPosition() + transform->TransformDirection(Vector3f(0.0f, 0.0f, -2.0f * (height + width))));
    camera->TransformChanged();
    camera->SetClearFlags(Camera::kClearDepthOnly);
    camera->SetNormalizedViewportRect(area);
    camera->SetAspect(std::min(prototype.treeAspectRatio, 1.0f));
    camera->SetOrthographicSize(std::max(height, width) * 0.5f);
    ShaderPassContext& context = *g_SharedPassContext;
    camera->SetupRender(context, kRenderFlags);
    for (size_t i = 0; i < prototype.imposterMaterials.size(); ++i)
    {
        // The material's index doubles as the sub-mesh index, so a null entry is skipped without
        // shifting those after it.
        Material* material = prototype.imposterMaterials[i];
        if (material == nullptr)
            continue;
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
            if (const ChannelAssigns* channels = material->SetPass(pass, context))
                DrawUtil::DrawMesh(*channels, *mesh, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), (int)i);
    }
}

void ImposterRenderTexture::GetBillboardParams(float& cameraHeightFactor, float& upBlend) const
{
    float deg = std::isfinite(m_LastPitch) ? m_LastPitch * 0.5f / TreeImposterDetail::kPi * 360.0f : 0.0f;
    // Pitches just under a full turn mean looking slightly the other way: 350 degrees becomes -10.
    if (deg > 90.0f)
        deg -= 360.0f;
    cameraHeightFactor = 1.0f - std::cos(deg / 360.0f * TreeImposterDetail::kTwoPi);
    const float a = std::fabs(deg);
    if (a < 40.0f)
    {
        upBlend = 0.1f;
        return;
    }
    // A smooth step from 40 to 90 degrees, never below 0.1. At 60 degrees u is 0.4 and the blend
    // 0.352; at 45 degrees the curve gives only 0.028, so 0.1 is kept.
    const float u = std::min(std::max((a - 40.0f) / 50.0f, 0.0f), 1.0f);
    const float f = 3.0f * u * u - 2.0f * u * u * u;
    upBlend = f <= 0.1f ? 0.1f : f;
}
