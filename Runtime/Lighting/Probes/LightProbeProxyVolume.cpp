/*
 * Keeps a 3D texture of blended light probe coefficients for each registered volume and tells
 * renderers which volume to sample. The manager's update refits each volume's box, derives its
 * grid resolution from that box, and re-blends the grid in parallel jobs when the volume is dirty
 * or refreshes continuously. Blending writes into the texture set that was not active before, then
 * uploads it. Each update also rebuilds a list of samples, one per volume in the same order, and a
 * volume's slot is its index in that list. Volumes are held as raw pointers, so they must be
 * removed before they die.
 */
#include "Runtime/Lighting/Probes/LightProbeProxyVolume.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Textures/Texture3D.h"

IMPLEMENT_OBJECT_SERIALIZE(LightProbeProxyVolume)

namespace
{
// Null before InitializeClass and after CleanupClass, so the component and the callback test it
// before use.
LightProbeProxyVolumeManager* gProxyVolumeManager = nullptr;

const int kProxyVolumeTextureHideFlags = 61;
const unsigned kCellsPerJob = 64;
// Compared with squared extents. Without it a renderer with practically empty bounds would still
// stretch the box to its position.
const float kMinRendererExtentSqr = 1.1920929e-7f;

// Marks a custom box nobody has sized yet. Infinity works as a marker because it compares equal to
// itself, which NaN would not.
const Vector3f kUnsetBoxSize(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::infinity());

// A renderer of the hierarchy that shapes an automatic box or gives the start hint: active, asking
// for a proxy volume.
Renderer* AsProxyVolumeRenderer(Ostra::Component* component)
{
    // The class test is what makes the static_cast below valid, so it has to come first.
    if (component == nullptr || !component->IsDerivedFrom(kClassID_Renderer))
        return nullptr;
    Renderer* renderer = static_cast<Renderer*>(component);
    if (!renderer->IsActive() || !renderer->GetEnabled())
        return nullptr;
    if (renderer->GetRendererData().lightProbeUsage != kLightProbeUsageProxyVolume)
        return nullptr;
    return renderer;
}

// Depth-first over the active part of the hierarchy; `visit` answers false to stop descending below
// the current object (and true to go on).
template<class Visit>
void WalkActiveHierarchy(Transform& transform, Visit& visit)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    // An inactive object cuts off its whole subtree, active children included.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // This ends only the current branch: the caller's loop still goes on to the siblings. A
    // visitor that wants to end the whole walk must keep answering false.
    if (!visit(*gameObject))
        return;
    for (size_t i = 0; i < transform.GetChildrenCount(); i++)
        WalkActiveHierarchy(transform.GetChild(i), visit);
}

// The contributing renderers' bounds as one box: local ones (into the volume's space) or world ones.
bool GatherHierarchyBounds(Transform& root, bool local, MinMaxAABB& out)
{
    // Taken once, since it is the same for each renderer in the walk.
    const Matrix4x4f worldToVolume = root.GetWorldToLocalMatrix();
    bool any = false;
    auto visit = [&](GameObject& gameObject) {
        for (size_t i = 0; i < gameObject.GetComponentCount(); i++)
        {
            Renderer* renderer = AsProxyVolumeRenderer(gameObject.GetComponentPtrAtIndex(i));
            if (renderer == nullptr)
                continue;
            AABB bounds;
            if (local)
                renderer->GetLocalAABB(bounds);
            else
                renderer->GetWorldAABB(bounds);
            if (SqrMagnitude(bounds.GetExtent()) <= kMinRendererExtentSqr)
                continue;
            if (local)
            {
                // Goes from renderer space through world space into the volume's space. A renderer
                // rotated against the volume gets a new axis-aligned box around its turned one,
                // which can be larger than the original.
                const Matrix4x4f toVolume = worldToVolume * renderer->GetTransformInfo().worldMatrix;
                MinMaxAABB transformed;
                TransformAABBSlow(bounds, toVolume, transformed);
                out.Encapsulate(transformed);
            }
            else
                out.Encapsulate(bounds);
            any = true;
        }
        return true;
    };
    WalkActiveHierarchy(root, visit);
    // On false the output box was never touched, so callers must use their own default instead of
    // reading it.
    return any;
}

// The last tetrahedron of the first qualifying renderer found depth-first: where the cell walks start.
int FindStartTetrahedron(Transform& root)
{
    int hint = -1;
    auto visit = [&](GameObject& gameObject) {
        // Needed because a false answer does not stop the siblings from being visited. A renderer
        // whose stored index is still -1 closes only its own branch, and the search goes on with
        // its siblings.
        if (hint != -1)
            return false;
        for (size_t i = 0; i < gameObject.GetComponentCount(); i++)
        {
            if (Renderer* renderer = AsProxyVolumeRenderer(gameObject.GetComponentPtrAtIndex(i)))
            {
                hint = renderer->GetRendererData().lastLightProbeTetIndex;
                return false;
            }
        }
        return true;
    };
    WalkActiveHierarchy(root, visit);
    return hint;
}

// An exact comparison without tolerance: the slightest movement counts as a change and leads to a
// new blend.
bool BoxesDiffer(const AABB& a, const AABB& b)
{
    return a.GetCenter() != b.GetCenter() || a.GetExtent() != b.GetExtent();
}

// The work of one job. Jobs share the pixel buffer without locking, which is sound because no two
// cells have a texel in common.
struct BlendProbesJobInput
{
    struct ProbeData
    {
        Vector3f position;
        // One texel per colour channel, counted in texels; the job multiplies by 4 to reach the
        // floats.
        unsigned texelIndices[3];
    };

    LightProbeContext context;
    int startTetrahedron;
    dynamic_array<ProbeData> cells{kMemTempJobAlloc};
    float* pixels; // four floats a texel
    bool swappedTexelOrder;
};

// Packs one channel into four floats: the constant term with c[6] taken off, and the coefficients
// 3, 1 and 2. With c[0] = 1 and c[6] = 0.2 the constant is 0.8. The swapped order holds the same
// four values with the constant last instead of first.
void WriteCoefficientTexel(float* texel, const float* c, bool swappedOrder)
{
    if (swappedOrder)
    {
        texel[0] = c[3];
        texel[1] = c[1];
        texel[2] = c[2];
        texel[3] = c[0] - c[6];
    }
    else
    {
        texel[0] = c[0] - c[6];
        texel[1] = c[3];
        texel[2] = c[1];
        texel[3] = c[2];
    }
}

void BlendProbesJob(void* userData, unsigned index)
{
    BlendProbesJobInput& input = static_cast<BlendProbesJobInput*>(userData)[index];
    // Each job starts from the shared hint and then carries its own, so jobs do not depend on each
    // other's order.
    int hint = input.startTetrahedron;
    for (const BlendProbesJobInput::ProbeData& cell : input.cells)
    {
        LightProbeSamplingCoordinates coordinates;
        CalculateLightProbeSamplingCoordinates(input.context, cell.position, hint, coordinates);
        // Consecutive cells are mostly neighbours, so starting at the cell just reached keeps the
        // next walk short. Without probe cells this becomes -1 and the coefficients below are
        // zero.
        hint = coordinates.tetrahedronIndex;
        SphericalHarmonicsL2 sh;
        InterpolateLightProbeCoefficients(input.context, coordinates, sh);
        for (int channel = 0; channel < 3; channel++)
            WriteCoefficientTexel(input.pixels + 4u * cell.texelIndices[channel],
                                  sh.GetPtr((SphericalHarmonics::ColorChannel)channel), input.swappedTexelOrder);
    }
}

void OnLightProbesChangedForProxyVolumes()
{
    if (gProxyVolumeManager != nullptr)
        gProxyVolumeManager->OnLightProbesUpdate();
}
} // namespace

// Rounds to the nearer power of two, ties going up: 5 gives 4, 6 and 7 give 8. Zero stays zero,
// which callers must handle.
unsigned ClosestPowerOfTwo(unsigned v)
{
    if (v <= 1)
        return v;
    unsigned p = 1;
    // The second condition stops at the highest bit; one more shift would make p zero and the loop
    // endless.
    while (p < v && p < 0x80000000u)
        p <<= 1;
    if (p < v)
        return p;
    const unsigned half = p >> 1;
    return (v - half < p - v) ? half : p;
}

// ---- the component ------------------------------------------------------------------------------

LightProbeProxyVolume::LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_BoundingBoxMode(kBoundingBoxAutomaticLocal),
      m_ResolutionX(2),
      m_ResolutionY(2),
      m_ResolutionZ(2),
      m_ResolutionProbesPerUnit(0.25f),
      m_BoundingBoxSize(kUnsetBoxSize),
      m_BoundingBoxOrigin(0.0f, 0.0f, 0.0f),
      m_ResolutionMode(0),
      m_ProbePositionMode(0),
      m_RefreshMode(kRefreshAutomatic),
      m_LocalBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
      m_WorldBox(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)),
      m_Resolution{1, 1, 1},
      m_SampleSlot(-1),
      m_Dirty(true),
      m_ActiveSet(0)
{
}

// The textures are not released here; MainThreadCleanup does that.
LightProbeProxyVolume::~LightProbeProxyVolume()
{
    ThreadedCleanup();
}

void LightProbeProxyVolume::MainThreadCleanup()
{
    DestroyTextures();
    Behaviour::MainThreadCleanup();
}

void LightProbeProxyVolume::DestroyTextures()
{
    // References are resolved by instance ID, so a texture that is already gone is skipped, and
    // each reference is cleared so that nothing resolves it later.
    for (PPtr<Texture3D>& texture : m_Textures)
    {
        if (Texture3D* object = ObjectCastIfOfClass<Texture3D>(Object::IDToPointer(texture.GetInstanceID())))
            DestroySingleObject(object);
        texture = PPtr<Texture3D>();
    }
}

// Restores the same setting defaults as the constructor. Textures and the computed resolution
// stay; the dirty flag makes the next enabled update blend again.
void LightProbeProxyVolume::Reset()
{
    Behaviour::Reset();
    m_BoundingBoxMode = kBoundingBoxAutomaticLocal;
    m_ResolutionX = m_ResolutionY = m_ResolutionZ = 2;
    m_ResolutionProbesPerUnit = 0.25f;
    m_BoundingBoxSize = kUnsetBoxSize;
    m_BoundingBoxOrigin = Vector3f(0.0f, 0.0f, 0.0f);
    m_ResolutionMode = 0;
    m_ProbePositionMode = 0;
    m_RefreshMode = kRefreshAutomatic;
    m_Dirty = true;
}

void LightProbeProxyVolume::CheckConsistency()
{
    Behaviour::CheckConsistency();
    auto clampResolution = [](uint32_t& r) { r = r < 1 ? 1 : (r > kMaxResolution ? (uint32_t)kMaxResolution : r); };
    clampResolution(m_ResolutionX);
    clampResolution(m_ResolutionY);
    clampResolution(m_ResolutionZ);
    // Written as a negated test so that NaN, for which each comparison is false, also ends up at
    // 0.01.
    if (!(m_ResolutionProbesPerUnit >= 0.01f))
        m_ResolutionProbesPerUnit = 0.01f;
    if (m_ResolutionProbesPerUnit > 1.0f)
        m_ResolutionProbesPerUnit = 1.0f;
    ValidateBoundingBoxSettings();
}

// Fits a custom box to the hierarchy once, while its size still holds the infinite marker. From
// then on the size is finite and later changes in the hierarchy do not alter it. The update calls
// this too, so the marker never reaches the box arithmetic for the custom mode.
void LightProbeProxyVolume::ValidateBoundingBoxSettings()
{
    if (m_BoundingBoxMode != kBoundingBoxCustom || m_BoundingBoxSize != kUnsetBoxSize)
        return;
    Transform* transform = GetTransform();
    MinMaxAABB bounds;
    if (transform != nullptr && GatherHierarchyBounds(*transform, true, bounds))
    {
        m_BoundingBoxOrigin = bounds.GetCenter();
        m_BoundingBoxSize = bounds.GetSize();
    }
    else
    {
        m_BoundingBoxOrigin = Vector3f(0.0f, 0.0f, 0.0f);
        m_BoundingBoxSize = Vector3f(1.0f, 1.0f, 1.0f);
    }
}

// The manager does not check for duplicates and a removal drops one entry, so each add needs
// exactly one matching remove.
void LightProbeProxyVolume::AddToManager()
{
    if (gProxyVolumeManager != nullptr)
        gProxyVolumeManager->AddProxyVolume(this);
}

// The slot is reset even when the manager is gone, so no renderer is handed a stale handle.
void LightProbeProxyVolume::RemoveFromManager()
{
    if (gProxyVolumeManager != nullptr)
        gProxyVolumeManager->RemoveProxyVolume(this);
    else
        m_SampleSlot = -1;
}

Transform* LightProbeProxyVolume::GetTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
}

// These are the values of the last update, not the serialized settings; before the first update
// they are 1, 1, 1.
void LightProbeProxyVolume::GetResolution(unsigned& x, unsigned& y, unsigned& z) const
{
    x = m_Resolution[0];
    y = m_Resolution[1];
    z = m_Resolution[2];
}

// Returns whether the box lives in the volume's own space. In world mode the box is already in
// world coordinates, hence identity and false.
bool LightProbeProxyVolume::GetLocalToWorldMatrix(Matrix4x4f& out) const
{
    if (m_BoundingBoxMode != kBoundingBoxAutomaticLocal && m_BoundingBoxMode != kBoundingBoxCustom)
    {
        out = Matrix4x4f::identity;
        return false;
    }
    const Transform* transform = GetTransform();
    out = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    if (m_BoundingBoxMode == kBoundingBoxCustom)
    {
        // Multiplied on the right, so a point is shifted by the box origin first and then
        // transformed. This is why the custom box itself is kept centred on zero.
        Matrix4x4f translate;
        translate.SetTranslate(m_BoundingBoxOrigin);
        out = out * translate;
    }
    return true;
}

// For a custom box this undoes the two steps of GetLocalToWorldMatrix in reverse order. In world
// mode it still returns the transform's matrix, and GetRenderData supplies isLocal next to it to
// tell the cases apart.
Matrix4x4f LightProbeProxyVolume::GetWorldToLocalMatrix() const
{
    const Transform* transform = GetTransform();
    const Matrix4x4f worldToTransform = transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    if (m_BoundingBoxMode != kBoundingBoxCustom)
        return worldToTransform;
    Matrix4x4f translate;
    translate.SetTranslate(-m_BoundingBoxOrigin);
    return translate * worldToTransform;
}

// Gives the box that the grid of cells divides evenly. In position mode 0 it is widened so that
// the outermost cell centres land on the faces of the fitted box: extent 1 with 2 cells becomes
// extent 2, and the centres of the cells spanning -2..0 and 0..2 are -1 and 1. In other modes the
// box stays as fitted and the centres lie inside it.
AABB LightProbeProxyVolume::GetProbeAABB() const
{
    AABB box = m_LocalBox;
    if (m_ProbePositionMode == 0)
    {
        Vector3f extent = box.GetExtent();
        for (int axis = 0; axis < 3; axis++)
        {
            const unsigned r = m_Resolution[axis];
            // A single cell would divide by zero; its centre is the middle of the box whatever the
            // extent.
            if (r > 1)
                extent[axis] *= (float)r / (float)(r - 1);
        }
        box.SetCenterAndExtent(box.GetCenter(), extent);
    }
    return box;
}

Texture3D* LightProbeProxyVolume::GetSHCoefficientsTexture() const
{
    return ObjectCastIfOfClass<Texture3D>(Object::IDToPointer(m_Textures[m_ActiveSet].GetInstanceID()));
}

void LightProbeProxyVolume::GetRenderData(LightProbeProxyVolumeSample& out) const
{
    Texture3D* texture = GetSHCoefficientsTexture();
    if (texture == nullptr)
    {
        // An invalid sample is still a sample: the manager stores it anyway, which keeps list
        // positions equal to slots.
        out.Invalidate();
        return;
    }
    out.texture = texture->GetTextureID();
    // The width counts all blocks of a row, so 2 cells in x make 8 texels and a size of 0.125.
    out.texelSizeX = 1.0f / (float)texture->GetDataWidth();
    out.probeBox = GetProbeAABB();
    out.worldToLocal = GetWorldToLocalMatrix();
    out.isLocal = m_BoundingBoxMode == kBoundingBoxAutomaticLocal || m_BoundingBoxMode == kBoundingBoxCustom;
}

// Devices that swap the float texel order pass without reporting the float format; the blend
// writes the other component order for them.
bool LightProbeProxyVolume::HasHardwareSupport()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool floatTextures = caps.supportsTextureFormat[kTexFormatARGBFloat];
    return caps.has3DTextures && (floatTextures || caps.swapsFloatTexelOrder) && caps.shaderLevel >= 40;
}

// Only the settings are transferred. Boxes, resolution, textures, slot and dirty flag are working
// state that the manager's update derives again.
template<class TransferFunction>
void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BoundingBoxMode, "m_BoundingBoxMode");
    transfer.Transfer(m_ResolutionX, "m_ResolutionX");
    transfer.Transfer(m_ResolutionY, "m_ResolutionY");
    transfer.Transfer(m_ResolutionZ, "m_ResolutionZ");
    transfer.Transfer(m_ResolutionProbesPerUnit, "m_ResolutionProbesPerUnit");
    transfer.Transfer(m_BoundingBoxSize, "m_BoundingBoxSize");
    transfer.Transfer(m_BoundingBoxOrigin, "m_BoundingBoxOrigin");
    transfer.Transfer(m_ResolutionMode, "m_ResolutionMode");
    transfer.Transfer(m_ProbePositionMode, "m_ProbePositionMode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
}

// ---- the manager --------------------------------------------------------------------------------

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager() : m_Volumes(kMemRenderer)
{
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return gProxyVolumeManager;
}

void LightProbeProxyVolumeManager::InitializeClass()
{
    if (gProxyVolumeManager == nullptr)
        gProxyVolumeManager = new LightProbeProxyVolumeManager();
    GlobalCallbacks::Get().lightProbesChanged.Register(&OnLightProbesChangedForProxyVolumes);
}

// The callback is unregistered before the manager is deleted, and the pointer is cleared so that
// volumes detaching afterwards take the branch without a manager.
void LightProbeProxyVolumeManager::CleanupClass()
{
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&OnLightProbesChangedForProxyVolumes);
    delete gProxyVolumeManager;
    gProxyVolumeManager = nullptr;
}

// The volume gets its slot at the next Update; until then no renderer can use it.
void LightProbeProxyVolumeManager::AddProxyVolume(LightProbeProxyVolume* volume)
{
    m_Volumes.push_back(volume);
}

// Fills the gap with the last entry, so the order changes. Removing A from A, B, C leaves C, B,
// while C keeps slot 2; that still matches the old sample list until Update renumbers both
// together.
void LightProbeProxyVolumeManager::RemoveProxyVolume(LightProbeProxyVolume* volume)
{
    volume->m_SampleSlot = -1;
    for (size_t i = 0; i < m_Volumes.size(); i++)
    {
        if (m_Volumes[i] != volume)
            continue;
        m_Volumes[i] = m_Volumes.back();
        m_Volumes.pop_back();
        return;
    }
}

void LightProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    m_Context.samples.clear();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    // Recomputed at each update, so volumes start or stop blending as baked probes appear or go.
    m_Context.enabled = lightmaps != nullptr && lightmaps->AreLightProbesBaked() && LightProbeProxyVolume::HasHardwareSupport();
    for (size_t i = 0; i < m_Volumes.size(); i++)
    {
        LightProbeProxyVolume& volume = *m_Volumes[i];
        // Must come before GetRenderData, which reads the box, the resolution and the active
        // texture set this call may change.
        UpdateProxyVolume(volume, (int)i);
        LightProbeProxyVolumeSample sample;
        volume.GetRenderData(sample);
        m_Context.samples.push_back(sample);
    }
}

void LightProbeProxyVolumeManager::UpdateProxyVolume(LightProbeProxyVolume& volume, int slot)
{
    volume.m_SampleSlot = (int16_t)slot;
    // The box comes first because the resolution is derived from it. Both are refreshed even while
    // blending is disabled, and a change found then stays recorded in the dirty flag.
    UpdateBoundingBox(volume);
    UpdateResolution(volume);
    // A mode from a damaged file defines no box: nothing is blended into or uploaded for it.
    const bool knownBox = volume.m_BoundingBoxMode >= LightProbeProxyVolume::kBoundingBoxAutomaticLocal &&
                          volume.m_BoundingBoxMode <= LightProbeProxyVolume::kBoundingBoxCustom;
    if (!m_Context.enabled || !knownBox)
        return;
    if (volume.m_RefreshMode != LightProbeProxyVolume::kRefreshEveryFrame && !volume.m_Dirty)
        return;
    // The textures must match the new resolution before the blend computes texel offsets from it.
    AllocateVolumeTextures(volume);
    if (BlendLightProbes(volume))
        UpdateSHCoeffsTextureData(volume);
    // Cleared after a failed blend as well, so a refused texture size is not tried again until
    // something marks the volume dirty.
    volume.m_Dirty = false;
}

// Fits the local box for the current mode, derives its world box, and marks the volume dirty if
// that moved. Without contributing renderers the automatic modes use a unit cube, at the volume's
// origin or at its world position.
void LightProbeProxyVolumeManager::UpdateBoundingBox(LightProbeProxyVolume& volume)
{
    volume.ValidateBoundingBoxSettings();
    Transform* transform = volume.GetTransform();
    AABB local;
    switch (volume.m_BoundingBoxMode)
    {
        case LightProbeProxyVolume::kBoundingBoxAutomaticLocal:
        {
            MinMaxAABB bounds;
            if (transform != nullptr && GatherHierarchyBounds(*transform, true, bounds))
                local = AABB(bounds);
            else
                local = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
            break;
        }
        case LightProbeProxyVolume::kBoundingBoxAutomaticWorld:
        {
            MinMaxAABB bounds;
            if (transform != nullptr && GatherHierarchyBounds(*transform, false, bounds))
                local = AABB(bounds);
            else
                local = AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f),
                             Vector3f(0.5f, 0.5f, 0.5f));
            break;
        }
        case LightProbeProxyVolume::kBoundingBoxCustom:
            // Centred on zero because the custom origin is already part of the local-to-world
            // matrix; adding it here would shift the box twice.
            local = AABB(Vector3f(0.0f, 0.0f, 0.0f), volume.m_BoundingBoxSize * 0.5f);
            break;
        default:
            // No box is defined for other modes: keep the previous one.
            local = volume.m_LocalBox;
            break;
    }
    volume.m_LocalBox = local;
    Matrix4x4f localToWorld;
    volume.GetLocalToWorldMatrix(localToWorld);
    AABB world;
    TransformAABBSlow(local, localToWorld, world);
    // Comparing world boxes catches a moved, turned or scaled volume even when its local box is
    // unchanged. The old box must be compared before it is overwritten below.
    if (volume.m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic && BoxesDiffer(world, volume.m_WorldBox))
        volume.m_Dirty = true;
    volume.m_WorldBox = world;
}

void LightProbeProxyVolumeManager::UpdateResolution(LightProbeProxyVolume& volume)
{
    Vector3f size = volume.m_LocalBox.GetExtent() * 2.0f;
    // Local boxes are scaled because the density counts probes per world unit. The absolute value
    // keeps mirrored axes from giving a negative size.
    if (volume.m_BoundingBoxMode == LightProbeProxyVolume::kBoundingBoxAutomaticLocal ||
        volume.m_BoundingBoxMode == LightProbeProxyVolume::kBoundingBoxCustom)
    {
        const Transform* transform = volume.GetTransform();
        const Vector3f scale = transform != nullptr ? transform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
        for (int axis = 0; axis < 3; axis++)
            size[axis] = std::fabs(size[axis] * scale[axis]);
    }
    unsigned r[3];
    if (volume.m_ResolutionMode == 0)
    {
        // Limited here too, so the range holds whatever value the field has at this point.
        float density = volume.m_ResolutionProbesPerUnit;
        density = density < 0.01f ? 0.01f : (density > 1.0f ? 1.0f : density);
        for (int axis = 0; axis < 3; axis++)
        {
            // Adding 0.5 makes the truncation round. Size 10 at density 0.25 gives 3.0, so 3,
            // which becomes 4 as a power of two. Size 1 gives 0.75, so 0, which is raised to 1
            // below.
            const float cells = 0.5f + size[axis] * density;
            // Sizes far past the cap only need to saturate before the power-of-two rounding.
            const unsigned truncated = cells >= 65536.0f ? 65536u : (unsigned)cells;
            r[axis] = ClosestPowerOfTwo(truncated);
            if (r[axis] == 0)
                r[axis] = 1;
        }
    }
    else
    {
        // Zero would mean a grid without cells. Unlike the automatic case, values here are not
        // rounded to a power of two.
        r[0] = volume.m_ResolutionX != 0 ? volume.m_ResolutionX : 1;
        r[1] = volume.m_ResolutionY != 0 ? volume.m_ResolutionY : 1;
        r[2] = volume.m_ResolutionZ != 0 ? volume.m_ResolutionZ : 1;
    }
    bool changed = false;
    for (int axis = 0; axis < 3; axis++)
    {
        if (r[axis] > LightProbeProxyVolume::kMaxResolution)
            r[axis] = LightProbeProxyVolume::kMaxResolution;
        // Uses |= rather than returning at the first difference, since all three axes still have
        // to be stored.
        changed |= r[axis] != volume.m_Resolution[axis];
        volume.m_Resolution[axis] = r[axis];
    }
    if (changed && volume.m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic)
        volume.m_Dirty = true;
}

// Makes both texture sets fit the current resolution, so the swap before a blend lands on a usable
// one. A row holds four blocks of the x resolution, one for each colour channel and one spare: 8 x
// 4 x 2 cells need 32 x 4 x 2 texels.
void LightProbeProxyVolumeManager::AllocateVolumeTextures(LightProbeProxyVolume& volume)
{
    const int width = 4 * (int)volume.m_Resolution[0];
    const int height = (int)volume.m_Resolution[1];
    const int depth = (int)volume.m_Resolution[2];
    for (PPtr<Texture3D>& reference : volume.m_Textures)
    {
        Texture3D* texture = ObjectCastIfOfClass<Texture3D>(Object::IDToPointer(reference.GetInstanceID()));
        if (texture != nullptr &&
            (texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetDepth() != depth))
        {
            // Destroyed rather than resized; the cleared reference makes the code below create the
            // replacement in the same pass.
            DestroySingleObject(texture);
            texture = nullptr;
            reference = PPtr<Texture3D>();
        }
        if (texture == nullptr)
        {
            texture = AllocateVolumeTexture(volume, "LPPV_SHCoefficients");
            reference = PPtr<Texture3D>(texture);
        }
    }
}

// Returns a texture object even if its size was refused. The reference is then set but has no
// pixel memory, which BlendLightProbes checks for.
Texture3D* LightProbeProxyVolumeManager::AllocateVolumeTexture(LightProbeProxyVolume& volume, const char* name)
{
    Texture3D* texture = static_cast<Texture3D*>(ProduceObjectOfType<Texture3D>(kMemTexture, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(kProxyVolumeTextureHideFlags);
    texture->SetName(name);
    // A refused size (a custom resolution that is not a power of two) leaves no pixel memory; the
    // blend then skips the volume.
    if (texture->InitTexture(4 * (int)volume.m_Resolution[0], (int)volume.m_Resolution[1], (int)volume.m_Resolution[2],
                             kTexFormatARGBFloat, false) &&
        texture->GetImageDataPointer() != nullptr)
        // The fourth block of each row is never blended: upload zeros there, not stale memory.
        memset(texture->GetImageDataPointer(), 0, texture->GetImageDataSize());
    texture->SetFilterMode(1);
    texture->SetAnisoLevel(0);
    texture->SetWrapMode(1);
    // Comes after the setters so that it applies the values they have just stored.
    texture->ApplySettings();
    return texture;
}

void LightProbeProxyVolumeManager::SwapVolumeTextureSets(LightProbeProxyVolume& volume)
{
    volume.m_ActiveSet = 1 - volume.m_ActiveSet;
}

// Evaluates the probes at each grid cell and writes the coefficients to the texture's memory,
// without uploading. Returns false when that memory is missing or too small. The texture sets have
// been swapped by then in either case.
bool LightProbeProxyVolumeManager::BlendLightProbes(LightProbeProxyVolume& volume)
{
    const unsigned rx = volume.m_Resolution[0], ry = volume.m_Resolution[1], rz = volume.m_Resolution[2];
    // Swapping first makes the lookup below return the set that was not active, so the
    // coefficients blended last time are not overwritten.
    SwapVolumeTextureSets(volume);
    Texture3D* texture = volume.GetSHCoefficientsTexture();
    const size_t texelCount = (size_t)4 * rx * ry * rz;
    // Four floats a texel make 16 bytes: a 2 x 2 x 2 grid has 32 texels and needs 512 bytes.
    if (texture == nullptr || texture->GetImageDataPointer() == nullptr ||
        texture->GetImageDataSize() < texelCount * 4 * sizeof(float))
        return false;
    float* pixels = reinterpret_cast<float*>(texture->GetImageDataPointer());

    const unsigned cellCount = rx * ry * rz;
    // Rounds up so that a partly filled job is counted: 64 cells need one job, 65 need two.
    const unsigned jobCount = (cellCount + kCellsPerJob - 1) / kCellsPerJob;
    Transform* transform = volume.GetTransform();
    // The hierarchy is searched here once, before scheduling; the jobs receive just the resulting
    // index.
    const int hint = transform != nullptr ? FindStartTetrahedron(*transform) : -1;
    const bool swappedOrder = GetGraphicsCaps().swapsFloatTexelOrder;
    std::unique_ptr<BlendProbesJobInput[]> inputs(new BlendProbesJobInput[jobCount]);
    for (unsigned j = 0; j < jobCount; j++)
    {
        BlendProbesJobInput& input = inputs[j];
        LightingInitLightProbeContext(input.context);
        input.startTetrahedron = hint;
        input.pixels = pixels;
        input.swappedTexelOrder = swappedOrder;
        input.cells.reserve(kCellsPerJob);
    }

    // The widened box, not the fitted one, so that cell centres agree with the box handed out in
    // the render data.
    const AABB box = volume.GetProbeAABB();
    Matrix4x4f localToWorld;
    const bool local = volume.GetLocalToWorldMatrix(localToWorld);
    const Vector3f minimum = box.GetMin();
    const Vector3f size = box.GetExtent() * 2.0f;
    unsigned cell = 0;
    for (unsigned z = 0; z < rz; z++)
        for (unsigned y = 0; y < ry; y++)
            for (unsigned x = 0; x < rx; x++, cell++)
            {
                BlendProbesJobInput::ProbeData data;
                // Samples the centre of each cell: with 2 cells on an axis, at 0.25 and 0.75 of
                // the box.
                Vector3f position = minimum + Scale(size, Vector3f((x + 0.5f) / rx, (y + 0.5f) / ry, (z + 0.5f) / rz));
                // The lookup takes world positions, so cells of local boxes are converted and
                // those of world boxes are used as they are.
                data.position = local ? localToWorld.MultiplyPoint3(position) : position;
                // A row is four blocks wide. With rx = 2 and ry = 2, the cell x = 1, y = 1, z = 0
                // gets 1 + 8 * 1 = 9 for the first channel, then 11 and 13; texel 15 in the spare
                // block is left alone.
                const unsigned i = x + 4 * rx * (y + ry * z);
                data.texelIndices[0] = i;
                data.texelIndices[1] = i + rx;
                data.texelIndices[2] = i + 2 * rx;
                inputs[cell / kCellsPerJob].cells.push_back(data);
            }

    JobFence fence;
    ScheduleJobForEachInternal(fence, &BlendProbesJob, inputs.get(), jobCount, nullptr);
    // The jobs work on the input array and the pixel buffer, so this wait must finish before the
    // array is freed on return and before the caller uploads.
    SyncFence(fence);
    return true;
}

// Has to run after the blend: the swap made the freshly written set the active one, and that is
// the one fetched here.
void LightProbeProxyVolumeManager::UpdateSHCoeffsTextureData(LightProbeProxyVolume& volume)
{
    if (Texture3D* texture = volume.GetSHCoefficientsTexture())
        texture->UpdateImageData(false);
}

// Marks automatic volumes only. Those refreshing every frame blend anyway, and the remaining mode
// keeps its result when the probes change.
void LightProbeProxyVolumeManager::OnLightProbesUpdate()
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (volume->m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic)
            volume->m_Dirty = true;
}

// Returns the index of the renderer's volume in the context's samples, or -1 for none. A volume on
// the renderer's own object wins; the override object is consulted only if that gives no slot.
int GetLightProbeProxyVolumeHandle(const LightProbeProxyVolumeContext& context, const BaseRenderer& renderer)
{
    if (!context.enabled || renderer.GetRendererData().lightProbeUsage != kLightProbeUsageProxyVolume)
        return -1;
    auto handleOn = [](const GameObject* gameObject) -> int {
        if (gameObject == nullptr)
            return -1;
        const LightProbeProxyVolume* volume = gameObject->QueryComponent<LightProbeProxyVolume>();
        return volume != nullptr ? volume->GetSampleSlot() : -1;
    };
    // The type range guards the cast: only renderers that are components can be treated as
    // Renderer and asked for a game object.
    if (renderer.GetRendererType() <= kLastComponentRendererType && renderer.GetRendererType() != kRendererTypeNone)
    {
        const int handle = handleOn(static_cast<const Renderer&>(renderer).GetGameObjectPtr());
        if (handle != -1)
            return handle;
    }
    const GameObject* overrideObject =
        ObjectCastIfOfClass<GameObject>(Object::IDToPointer(renderer.GetLightProbeVolumeOverride().GetInstanceID()));
    return handleOn(overrideObject);
}

// Hooks up the class registration alone. The manager is not created by it; that takes its own
// InitializeClass.
void RegisterClass_LightProbeProxyVolume()
{
    RegisterInitializeClassCallback(LightProbeProxyVolume::GetClassIDStatic(), &LightProbeProxyVolume::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
