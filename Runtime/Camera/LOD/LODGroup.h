#pragma once
// The component that turns several renderers of one object into levels of detail: up to 8 levels,
// each with its renderers and the screen-relative height below which the next level takes over.
// It never selects a level itself: it registers a compact record in the global LOD group manager,
// which selects per camera during culling, and it writes into the scene node of every renderer it
// lists which manager slot and which level bits the renderer belongs to.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Renderer;

class LODGroup : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(LODGroup, Ostra::Component, kClassID_LODGroup, false, false)

public:
    enum { kMaximumLODLevels = 8 };

    enum LODFadeMode
    {
        kFadeModeNone = 0,
        kFadeModeCrossFade = 1,
        kFadeModeSpeedTree = 2
    };

    struct LODRenderer
    {
        PPtr<Renderer> renderer;

        static const char* GetTypeString() { return "LODRenderer"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(renderer, "renderer");
        }
    };

    struct LOD
    {
        float screenRelativeHeight; // the level is used while the group's screen height is above this
        float fadeTransitionWidth;  // 0..1: the part of the level's band over which it cross-fades
        std::vector<LODRenderer> renderers;

        LOD() : screenRelativeHeight(0.0f), fadeTransitionWidth(0.0f) {}
        static const char* GetTypeString() { return "LOD"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    // The level record of version-1 data.
    struct LODStruct50
    {
        float screenRelativeHeight;
        int32_t fadeMode;
        float fadeTransitionWidth;
        std::vector<LODRenderer> renderers;

        LODStruct50() : screenRelativeHeight(0.0f), fadeMode(0), fadeTransitionWidth(0.0f) {}
        static const char* GetTypeString() { return "LOD"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    LODGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LODGroup() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(DeactivateOperation operation) override;

    int GetLODCount() const { return (int)m_LODs.size(); }
    const LOD& GetLOD(int index) const { return m_LODs[(size_t)index]; }
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    Vector3f GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    float GetSize() const { return m_Size; }
    LODFadeMode GetFadeMode() const { return (LODFadeMode)m_FadeMode; }
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    bool GetEnabled() const { return m_Enabled; }
    int GetLODGroupManagerIndex() const { return m_LODGroupManagerIndex; }
    const dynamic_array<Renderer*>& GetCachedRenderers() const { return m_CachedRenderers; }

    Vector3f GetWorldReferencePoint();
    float GetWorldSpaceScale();
    float GetWorldSpaceSize() { return GetWorldSpaceScale() * m_Size; }

    // These re-register the group (a new slot).
    void SetLocalReferencePoint(const Vector3f& point);
    void SetSize(float size);
    void SetLODArray(const std::vector<LOD>& levels);
    void SetEnabled(bool enabled);
    // These refresh the existing slot in place.
    void SetFadeMode(LODFadeMode mode);
    void SetAnimateCrossFading(bool animate);

    // mask: bit i for every level listing the renderer (by instance ID, without resolving);
    // index: the group's manager slot.
    void GetLODGroupIndexAndMask(Renderer* renderer, unsigned* index, unsigned* mask) const;
    void RemoveFromCachedRenderers(Renderer* renderer);
    void NotifyLODGroupManagerIndexChange(int index);
    void OnTransformChanged(int changeMask);

    void UpgradeFrom50Asset(const std::vector<LODStruct50>& levels);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void Create();
    void Cleanup();
    void RegisterCachedRenderers();
    void ClearCachedRenderers();
    void SyncLODGroupManager();
    void UpdateEnabledState(bool active);

    Vector3f m_LocalReferencePoint;
    float m_Size;
    int32_t m_FadeMode;
    bool m_AnimateCrossFading;
    std::vector<LOD> m_LODs;
    // -1 not registered; 0 registered while disabled (the reserved slot); 1 and up a live slot.
    int32_t m_LODGroupManagerIndex;
    bool m_Enabled;
    dynamic_array<Renderer*> m_CachedRenderers;
};

// Forces a level of the group in the global manager (-1: back to selection).
void ForceLODLevel(const LODGroup& group, int level);

// Bounds of the group's renderers in the group's local space.
void GetLODGroupAABB(MinMaxAABB& out, LODGroup& group);
// The reference point becomes the bounds' centre and the size their largest side (origin and 1
// without renderers).
void CalculateLODGroupBoundingBox(LODGroup& group);

void RegisterClass_LODGroup();
