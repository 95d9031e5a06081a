#pragma once
// One compact selection record per registered LOD group and, per camera, the level mask and fade
// value each group currently shows. Once per camera and frame, before scene culling, the camera asks
// every manager for its masks; culling keeps a renderer of a group only when its level bits meet the
// group's mask, and extraction asks for each visible renderer's fade value. Selection compares a
// relative distance (distance x 2 tan(fov / 2) / bias) against per-level thresholds: one square root
// and a short walk per group.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class Camera;
class LODGroup;
struct CullingParameters;
struct SceneNode;

// What culling gets of one manager for one camera; all null for a missing manager.
struct LODDataArray
{
    uint8_t* masks; // active-level mask per slot
    float* fades;   // fade value per slot
    uint32_t count;

    LODDataArray() : masks(nullptr), fades(nullptr), count(0) {}
};

class LODGroupManager
{
public:
    enum { kMaximumLODLevels = 8 };
    // The highest slot a scene node can name (its group index is 16 bits wide).
    enum { kMaxLODGroupSlot = 65535 };

    // Per-level fade data: 0 (no fade), a positive float (the length of the cross-fade band in
    // relative distance, ending at the level's distance) or one of these bit patterns.
    enum : uint32_t
    {
        kFadeDataSpeedTree = 0x80000000u,     // the level reports its progress through its band
        kFadeDataAnimatedFirst = 0x80000001u, // can fade in from the next coarser level (or culled) only
        kFadeDataAnimated = 0x80000003u       // can fade from the finer and the coarser level
    };
    // The fade of a renderer drawn outside LOD selection (a direct add to a node queue).
    static constexpr float kLODFadeDisabled = 0.0f;

    struct LODSelectionData
    {
        Vector3f worldReferencePoint;
        float worldSpaceSize;
        float maxDistance; // at or beyond it the group is culled
        uint32_t lodCount;
        float lodDistances[kMaximumLODLevels]; // worldSpaceSize / screenRelativeHeight of level i
        uint32_t lodFadeData[kMaximumLODLevels];
        LODGroup* lodGroup;
        uint32_t forceLODMask; // when not 0, the slot's mask instead of selecting
    };

    // What the records of one group share wherever it stands and however large it is: worked out once,
    // it registers many groups of one kind (a terrain's trees of one prefab) without reading the
    // group again for each.
    struct GroupShape
    {
        LODGroup* group;
        uint32_t lodCount;
        int32_t progressLevels; // levels reporting their progress (SpeedTree fading)
        bool animated;
        bool fades;
        float heights[kMaximumLODLevels];     // each level's screen-relative height
        float bandHeights[kMaximumLODLevels]; // where its cross-fade band starts
        bool bands[kMaximumLODLevels];        // whether it has one
    };
    static GroupShape MakeGroupShape(LODGroup& group);

    struct CameraLODData
    {
        const Camera* camera;
        double lastUsedTime; // seconds since start-up of the last computation; 0 when new
        dynamic_array<uint8_t> lodMasks; // one per slot; entry 0 stays 0
        dynamic_array<float> lodFades;

        explicit CameraLODData(MemLabelIdentifier label);
        bool Extract(LODDataArray& out);
        bool HasNotBeenUsedFor(float seconds) const;
        void AddAtBack(uint8_t mask, float fade);
        void RemoveAtIndex(unsigned index);
        void Reserve(unsigned count);
        void Clear();
    };

    explicit LODGroupManager(MemLabelIdentifier label);
    ~LODGroupManager();

    int GetManagerIndex() const { return m_ManagerIndex; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    float GetCrossFadeAnimationDuration() const { return m_CrossFadeAnimationDuration; }
    void SetCrossFadeAnimationDuration(float seconds) { m_CrossFadeAnimationDuration = seconds; }

    // Slots: 0 is reserved (mask always 0), groups occupy 1 and up.
    size_t GetSlotCount() const { return m_SelectionData.size(); }
    const LODSelectionData& GetSelectionData(int index) const { return m_SelectionData[(size_t)index]; }
    int AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSpaceSize);
    int AddLODGroup(const GroupShape& shape, const Vector3f& worldReferencePoint, float worldSpaceSize);
    // The last slot (and its per-camera values) moves into index; its group is told.
    void RemoveLODGroup(int index);
    void UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSpaceSize);
    void SetWorldReferencePoint(int index, const Vector3f& point)
    {
        m_SelectionData[(size_t)index].worldReferencePoint = point;
        m_CullRecords[(size_t)index].worldReferencePoint = point;
    }
    void SetForceLODMask(int index, uint32_t mask)
    {
        m_SelectionData[(size_t)index].forceLODMask = mask;
        RefreshCullRecord((size_t)index);
    }
    void ClearAllForceLODMask();
    void ReserveInternalArrays(unsigned count);
    void ClearInternalArrays();

    // The camera's masks and fades, brought up to date at most once per millisecond.
    LODDataArray CalculateLODDataArray(const CullingParameters& params, const Camera* camera, float deltaTime);
    // Destroys the camera records unused for longer than the cross-fade duration.
    void GarbageCollectCameraLODData();
    void DestroyCameraLODData(const Camera* camera);
    size_t GetCameraLODDataCount() const { return m_CameraLODData.size(); }

    // A renderer's fade: 0 outside a group, -1..0 for a level reporting progress, strictly inside
    // 0..1 (never 0.5) while two levels cross-fade.
    static float CalculateLODFade(const LODDataArray* list, const SceneNode& node);
    static float CalculateLODFade(unsigned groupIndex, unsigned rendererMask, const uint8_t* masks, const float* fades);

    // Every manager that applies to the camera, at its own index (entries may be null).
    static void CollectAllLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers,
                                           bool immediateObjectsOnly);

private:
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    void CalculateLODMasks(const CullingParameters& params, float deltaTime, uint8_t* masks, float* fades);
    void RefreshCullRecord(size_t index);
    static void FillSelectionData(LODSelectionData& slot, const GroupShape& shape, const Vector3f& worldReferencePoint,
                                  float worldSpaceSize);

    // What selection reads first of every slot, packed: most groups of a large scene are beyond
    // their last level, and reading only these 16 bytes of them keeps the pass out of the full
    // records. cullDistance is the slot's maxDistance when nothing but distance decides that the
    // slot is culled (no forced mask, no animated fade out of the last level), else infinity.
    struct LODCullRecord
    {
        Vector3f worldReferencePoint;
        float cullDistance;
    };

    int32_t m_ManagerIndex;
    dynamic_array<LODSelectionData> m_SelectionData;
    dynamic_array<LODCullRecord> m_CullRecords; // one per slot, kept beside m_SelectionData
    float m_LODBias;
    int32_t m_MaximumLODLevel;
    float m_CrossFadeAnimationDuration;
    dynamic_array<CameraLODData*> m_CameraLODData;
    MemLabelIdentifier m_Label;
};

// The global manager of all LOD group components (made at start-up).
LODGroupManager& GetLODGroupManager();
LODGroupManager* GetLODGroupManagerPtr();
void InitializeLODGroupManager();
void CleanupLODGroupManager();

// One slot's selection (mask and fade hold the camera's previous values on entry); public so that
// the selection rules can be checked on their own.
void CalculateLODMask(const LODGroupManager::LODSelectionData& slot, float relativeDistance, int maximumLevel,
                      uint8_t startBit, float fadeStep, uint8_t& mask, float& fade);
