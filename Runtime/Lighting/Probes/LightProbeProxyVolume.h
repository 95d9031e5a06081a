#pragma once
// A proxy volume lights a large object from a grid of probe samples instead of one interpolated probe.
// The component defines the box (around the renderers of its hierarchy, or a custom box) and the grid;
// the manager keeps the enabled volumes, re-blends their grids when something changed, and publishes
// one sample per volume (its 3D coefficient texture, box and matrix) for the render loops to bind.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class BaseRenderer;
class Texture3D;
class Transform;

class LightProbeProxyVolume : public Behaviour
{
    DECLARE_OBJECT_CLASS(LightProbeProxyVolume, Behaviour, kClassID_LightProbeProxyVolume, false, true)

public:
    enum BoundingBoxMode { kBoundingBoxAutomaticLocal = 0, kBoundingBoxAutomaticWorld = 1, kBoundingBoxCustom = 2 };
    enum RefreshMode { kRefreshAutomatic = 0, kRefreshEveryFrame = 1, kRefreshViaScripting = 2 };
    enum { kMaxResolution = 32 };

    LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightProbeProxyVolume() override;
    void ThreadedCleanup() {}

    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Transform* GetTransform() const;
    void GetResolution(unsigned& x, unsigned& y, unsigned& z) const;
    // Modes 0 and 2: the transform's matrix (mode 2 moved by the custom origin), true; else identity, false.
    bool GetLocalToWorldMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    // The local box, enlarged in corner mode so that the outer texel centres lie on its faces.
    AABB GetProbeAABB() const;
    Texture3D* GetSHCoefficientsTexture() const;
    void GetRenderData(LightProbeProxyVolumeSample& out) const;
    static bool HasHardwareSupport();
    // A custom box still infinite takes the hierarchy's local bounds.
    void ValidateBoundingBoxSettings();

    int GetBoundingBoxMode() const { return m_BoundingBoxMode; }
    void SetBoundingBoxMode(int mode) { m_BoundingBoxMode = mode; }
    int GetResolutionMode() const { return m_ResolutionMode; }
    void SetResolutionMode(int mode) { m_ResolutionMode = mode; }
    void SetCustomResolution(unsigned x, unsigned y, unsigned z)
    {
        m_ResolutionX = x;
        m_ResolutionY = y;
        m_ResolutionZ = z;
    }
    // The stored resolution of one axis (0 x, 1 y, 2 z), as written: the effective one is clamped.
    unsigned GetCustomResolution(int axis) const { return axis == 0 ? m_ResolutionX : axis == 1 ? m_ResolutionY : m_ResolutionZ; }
    void SetCustomResolution(int axis, unsigned value) { (axis == 0 ? m_ResolutionX : axis == 1 ? m_ResolutionY : m_ResolutionZ) = value; }
    float GetResolutionProbesPerUnit() const { return m_ResolutionProbesPerUnit; }
    void SetResolutionProbesPerUnit(float value) { m_ResolutionProbesPerUnit = value; }
    const Vector3f& GetBoundingBoxSize() const { return m_BoundingBoxSize; }
    void SetBoundingBoxSize(const Vector3f& size) { m_BoundingBoxSize = size; }
    const Vector3f& GetBoundingBoxOrigin() const { return m_BoundingBoxOrigin; }
    void SetBoundingBoxOrigin(const Vector3f& origin) { m_BoundingBoxOrigin = origin; }
    int GetProbePositionMode() const { return m_ProbePositionMode; }
    void SetProbePositionMode(int mode) { m_ProbePositionMode = mode; }
    int GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int mode) { m_RefreshMode = mode; }

    // Run-time state the manager keeps.
    const AABB& GetLocalBox() const { return m_LocalBox; }
    const AABB& GetWorldBox() const { return m_WorldBox; }
    int GetSampleSlot() const { return m_SampleSlot; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty() { m_Dirty = true; }
    int GetActiveSet() const { return m_ActiveSet; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend class LightProbeProxyVolumeManager;
    void DestroyTextures();

    int32_t m_BoundingBoxMode;
    uint32_t m_ResolutionX;
    uint32_t m_ResolutionY;
    uint32_t m_ResolutionZ;
    float m_ResolutionProbesPerUnit;
    Vector3f m_BoundingBoxSize;
    Vector3f m_BoundingBoxOrigin;
    int32_t m_ResolutionMode;
    int32_t m_ProbePositionMode;
    int32_t m_RefreshMode;

    AABB m_LocalBox;
    AABB m_WorldBox;
    unsigned m_Resolution[3];
    int16_t m_SampleSlot;
    bool m_Dirty;
    PPtr<Texture3D> m_Textures[2];
    int m_ActiveSet;
};

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();

    static void InitializeClass();
    static void CleanupClass();

    void AddProxyVolume(LightProbeProxyVolume* volume);
    void RemoveProxyVolume(LightProbeProxyVolume* volume);
    // Once a frame, before the renderers update.
    void Update();
    void UpdateProxyVolume(LightProbeProxyVolume& volume, int slot);
    void UpdateBoundingBox(LightProbeProxyVolume& volume);
    void UpdateResolution(LightProbeProxyVolume& volume);
    void AllocateVolumeTextures(LightProbeProxyVolume& volume);
    Texture3D* AllocateVolumeTexture(LightProbeProxyVolume& volume, const char* name);
    // False when the current texture has no pixel memory (nothing was written).
    bool BlendLightProbes(LightProbeProxyVolume& volume);
    void UpdateSHCoeffsTextureData(LightProbeProxyVolume& volume);
    void SwapVolumeTextureSets(LightProbeProxyVolume& volume);
    void OnLightProbesUpdate();

    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const LightProbeProxyVolumeContext& GetContext() const { return m_Context; }

private:
    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    LightProbeProxyVolumeContext m_Context;
};

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();

// The volume sample a renderer binds: -1 unless the context is enabled and the renderer asks for a
// proxy volume; then the volume on its own game object (renderer types up to 8), else on its
// override game object.
int GetLightProbeProxyVolumeHandle(const LightProbeProxyVolumeContext& context, const BaseRenderer& renderer);

// p / 2 when v is nearer to it than to p, the smallest power of two >= v (ties go up); 0 gives 0.
unsigned ClosestPowerOfTwo(unsigned v);

void RegisterClass_LightProbeProxyVolume();
