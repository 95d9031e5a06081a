/*
 * Chooses, per camera, which level of each LOD group is shown and how far it has faded. Selection
 * records, compact cull records and the masks and fades of every camera are parallel arrays
 * indexed by slot, so adding and removing must change them together; slot 0 is reserved and stands
 * for no record. Adding a group converts its screen heights into distances, which
 * CalculateLODMasks compares with a scaled camera distance. CalculateLODDataArray finds or creates
 * the arrays of a camera and updates them, and CalculateLODFade then turns a scene node's slot and
 * level bits into the fade of one renderer. Animated fades rely on the mask left by the previous
 * update.
 */
#include "Runtime/Camera/LOD/LODGroupManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"

namespace
{
// Null before InitializeLODGroupManager and after CleanupLODGroupManager.
LODGroupManager* gLODGroupManager = nullptr;

// All managers (the global one and those of tree renderers) take their index from one generator.
UniqueIDGenerator& LODGroupManagerIndexGenerator()
{
    // Built on first use, so it exists before the first manager asks for an index.
    static UniqueIDGenerator generator(kMemRenderer);
    return generator;
}

void InitializeLODGroupManagerCallback(void*)
{
    InitializeLODGroupManager();
}

void CleanupLODGroupManagerCallback(void*)
{
    CleanupLODGroupManager();
}

RegisterRuntimeInitializeAndCleanup gLODGroupManagerRegistration(&InitializeLODGroupManagerCallback,
                                                                 &CleanupLODGroupManagerCallback);

double LODTimeSinceStartup()
{
    return GetUtilityPlayerServices().GetTimeSinceStartup();
}

// A level's fade entry is either the bit pattern of a float band width or one of the kFadeData
// markers. Copying the bytes reinterprets them without breaking the aliasing rules.
float FadeDataAsFloat(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t FloatAsFadeData(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The content of reserved slot 0: no group, no levels and a maximum distance of 0.
LODGroupManager::LODSelectionData EmptySelectionData()
{
    LODGroupManager::LODSelectionData slot;
    slot.worldReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    slot.worldSpaceSize = 0.0f;
    slot.maxDistance = 0.0f;
    slot.lodCount = 0;
    for (int i = 0; i < LODGroupManager::kMaximumLODLevels; ++i)
    {
        slot.lodDistances[i] = 0.0f;
        slot.lodFadeData[i] = 0;
    }
    slot.lodGroup = nullptr;
    slot.forceLODMask = 0;
    return slot;
}

bool IsAnimatedFadeData(uint32_t bits)
{
    // Ignoring bit 1 lets one comparison accept kFadeDataAnimatedFirst and the value that differs
    // from it in that bit alone.
    return (bits & ~2u) == LODGroupManager::kFadeDataAnimatedFirst;
}

int CountBits(unsigned value)
{
    int count = 0;
    // Each round clears the lowest set bit: 6 becomes 4, then 0, which counts two.
    for (; value != 0; value &= value - 1)
        ++count;
    return count;
}

// A running fade between two adjacent levels, or its start; false when none applies.
bool CalculateAnimatedCrossFade(uint32_t fadeData, uint8_t bit, float step, uint8_t& mask, float& fade)
{
    // Without elapsed time no fade runs, and the caller switches to the wanted level at once.
    if (step <= 0.0f)
        return false;
    const uint8_t previous = mask;
    const uint8_t finer = (uint8_t)(bit >> 1);
    const uint8_t coarser = (uint8_t)(bit << 1);
    // The level marked kFadeDataAnimatedFirst skips this branch, so it never fades in from a finer
    // level. If that is level 0, the finer bit would be 0 and an empty mask would wrongly match
    // it.
    if (fadeData == LODGroupManager::kFadeDataAnimated)
    {
        if (previous == finer)
        {
            mask = (uint8_t)(previous | bit);
            fade = 1.0f;
            return true;
        }
        if (previous == (uint8_t)(finer | bit))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = bit;
                fade = 0.0f;
            }
            return true;
        }
    }
    // For the last level the coarser bit is the culled bit, so a group coming back into range
    // fades in from nothing.
    if (previous == coarser)
    {
        mask = (uint8_t)(previous | bit);
        fade = 0.0f;
        return true;
    }
    if (previous == (uint8_t)(coarser | bit))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = bit;
            fade = 0.0f;
        }
        return true;
    }
    // The previous mask was neither a neighbour nor a running pair, for example after a jump over
    // two levels; the caller then switches directly.
    return false;
}

// The last level fading out into the culled bit.
bool CalculateAnimatedCrossFadeCulled(uint8_t culledBit, float step, uint8_t& mask, float& fade)
{
    if (step <= 0.0f)
        return false;
    const uint8_t last = (uint8_t)(culledBit >> 1);
    if (mask == last)
    {
        mask = (uint8_t)(last | culledBit);
        fade = 1.0f;
        return true;
    }
    if (mask == (uint8_t)(last | culledBit))
    {
        fade -= step;
        if (fade <= 0.0f)
        {
            mask = culledBit;
            fade = 0.0f;
        }
        return true;
    }
    return false;
}
} // namespace

// ---- CameraLODData -------------------------------------------------------------------------------

LODGroupManager::CameraLODData::CameraLODData(MemLabelIdentifier label)
    : camera(nullptr), lastUsedTime(0.0), lodMasks(label), lodFades(label)
{
}

bool LODGroupManager::CameraLODData::Extract(LODDataArray& out)
{
    // Hands out pointers into the arrays, not copies. They hold until the arrays are next resized,
    // as adding a group does.
    out.masks = lodMasks.data();
    out.fades = lodFades.data();
    out.count = (uint32_t)lodMasks.size();
    return true;
}

bool LODGroupManager::CameraLODData::HasNotBeenUsedFor(float seconds) const
{
    return LODTimeSinceStartup() - lastUsedTime > (double)seconds;
}

void LODGroupManager::CameraLODData::AddAtBack(uint8_t mask, float fade)
{
    lodMasks.push_back(mask);
    lodFades.push_back(fade);
}

void LODGroupManager::CameraLODData::RemoveAtIndex(unsigned index)
{
    if (index >= lodMasks.size())
        return;
    // Uses the same move of the last entry as RemoveLODGroup, so the entries keep matching the
    // slot numbers.
    lodMasks[index] = lodMasks.back();
    lodFades[index] = lodFades.back();
    lodMasks.pop_back();
    lodFades.pop_back();
}

void LODGroupManager::CameraLODData::Reserve(unsigned count)
{
    lodMasks.reserve(count);
    lodFades.reserve(count);
}

void LODGroupManager::CameraLODData::Clear()
{
    // Shrinks to the entry of reserved slot 0.
    lodMasks.resize_initialized(1, 0);
    lodFades.resize_initialized(1, 0.0f);
    lodMasks[0] = 0;
    lodFades[0] = 0.0f;
}

// ---- manager -------------------------------------------------------------------------------------

LODGroupManager::LODGroupManager(MemLabelIdentifier label)
    : m_ManagerIndex((int32_t)LODGroupManagerIndexGenerator().CreatePureIndex() - 1), m_SelectionData(label),
      m_CullRecords(label), m_LODBias(1.0f), m_MaximumLODLevel(0), m_CrossFadeAnimationDuration(0.5f), m_CameraLODData(label), m_Label(label)
{
    // Occupies slot 0 in both arrays, so live groups start at 1 and an index of 0 can mean that
    // there is no record.
    m_SelectionData.push_back(EmptySelectionData());
    m_CullRecords.push_back(LODCullRecord{Vector3f(0.0f, 0.0f, 0.0f), 0.0f});
}

LODGroupManager::~LODGroupManager()
{
    for (size_t i = 0; i < m_CameraLODData.size(); ++i)
        OSTRA_DELETE(m_CameraLODData[i], m_Label);
    m_CameraLODData.clear();
    // Adds back the 1 that the constructor took off the generated index.
    LODGroupManagerIndexGenerator().DestroyPureIndex((uint32_t)(m_ManagerIndex + 1));
}

int LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSpaceSize)
{
    // The shape holds what does not depend on place or size; FillSelectionData combines it with
    // both.
    return AddLODGroup(MakeGroupShape(group), worldReferencePoint, worldSpaceSize);
}

int LODGroupManager::AddLODGroup(const GroupShape& shape, const Vector3f& worldReferencePoint, float worldSpaceSize)
{
    // New groups go at the end, so the index is the length before growth.
    const int index = (int)m_SelectionData.size();
    // A scene node keeps its group's slot in 16 bits: a slot past that would name another group.
    if (index > kMaxLODGroupSlot)
    {
        DebugStringToFile(Format("Too many LOD groups: LODGroup '%s' is not added (at most %d are active at once).",
                                 shape.group->GetName(), kMaxLODGroupSlot),
                          0, __FILE__, __LINE__, kLogModeError, shape.group->GetInstanceID());
        // The caller gets the reserved slot, the same state as a disabled group.
        return 0;
    }
    // The memory is not initialised. FillSelectionData writes the other members, and the force
    // mask has to be cleared separately below.
    m_SelectionData.resize_uninitialized((size_t)index + 1);
    LODSelectionData& slot = m_SelectionData[(size_t)index];
    FillSelectionData(slot, shape, worldReferencePoint, worldSpaceSize);
    slot.forceLODMask = 0;
    m_CullRecords.push_back(LODCullRecord{worldReferencePoint, 0.0f});
    // Cameras already known need an entry for the new slot too, or their arrays would be shorter
    // than the slot list.
    for (size_t i = 0; i < m_CameraLODData.size(); ++i)
        m_CameraLODData[i]->AddAtBack(0, 0.0f);
    // Replaces the placeholder cull distance of 0, which would hide the group at any distance. It
    // needs the finished record and the cleared force mask.
    RefreshCullRecord((size_t)index);
    return index;
}

void LODGroupManager::RemoveLODGroup(int index)
{
    // The reserved slot and unknown indices are ignored.
    if (index <= 0 || (size_t)index >= m_SelectionData.size())
        return;
    // The last record fills the gap, so its group must learn its new index. With slots 1 to 3 in
    // use, removing 1 makes the group of slot 3 the new owner of slot 1. When the removed slot is
    // itself the last, its group is told the index it already has.
    LODSelectionData& last = m_SelectionData.back();
    if (last.lodGroup != nullptr)
        last.lodGroup->NotifyLODGroupManagerIndexChange(index);
    m_SelectionData[(size_t)index] = last;
    m_SelectionData.pop_back();
    m_CullRecords[(size_t)index] = m_CullRecords.back();
    m_CullRecords.pop_back();
    for (size_t i = 0; i < m_CameraLODData.size(); ++i)
        m_CameraLODData[i]->RemoveAtIndex((unsigned)index);
}

LODGroupManager::GroupShape LODGroupManager::MakeGroupShape(LODGroup& group)
{
    GroupShape shape;
    const int count = group.GetLODCount() < kMaximumLODLevels ? group.GetLODCount() : kMaximumLODLevels;
    shape.group = &group;
    shape.lodCount = (uint32_t)count;

    // A last level of exactly one billboard renderer is not the last mesh level.
    bool billboard = false;
    if (count > 0)
    {
        const LODGroup::LOD& lastLevel = group.GetLOD(count - 1);
        if (lastLevel.renderers.size() == 1)
        {
            Object* target = lastLevel.renderers[0].renderer;
            billboard = target != nullptr && target->IsDerivedFrom(kClassID_BillboardRenderer);
        }
    }
    // Levels below this count report their progress through the level instead of cross-fading.
    // With four levels it is 3, or 2 when the last is a billboard, so the change to the billboard
    // can fade. A lone billboard level would give -1, hence the clamp.
    int progressLevels = 0;
    if (group.GetFadeMode() == LODGroup::kFadeModeSpeedTree && count > 0)
    {
        progressLevels = billboard ? count - 2 : count - 1;
        if (progressLevels < 0)
            progressLevels = 0;
    }
    shape.progressLevels = progressLevels;
    bool animated = group.GetAnimateCrossFading();
    // An animated group marks being culled with the bit after its last level. With eight levels
    // that would be bit 8, which does not fit the 8-bit mask.
    if (animated && count == kMaximumLODLevels)
    {
        DebugStringToFile(Format("Animated Cross-fading is disabled for LODGroups with %d LODs.", (int)kMaximumLODLevels),
                          0, __FILE__, __LINE__, kLogModeWarning, group.GetInstanceID());
        animated = false;
    }
    shape.animated = animated;
    shape.fades = group.GetFadeMode() != LODGroup::kFadeModeNone;
    for (int i = 0; i < kMaximumLODLevels; ++i)
    {
        shape.heights[i] = 0.0f;
        shape.bandHeights[i] = 0.0f;
        shape.bands[i] = false;
    }
    for (int i = 0; i < count; ++i)
    {
        const LODGroup::LOD& level = group.GetLOD(i);
        shape.heights[i] = level.screenRelativeHeight;
        // Finds the screen height at which the fade to the next level begins, as a fraction of the
        // way up to the previous level's height, or to 1 for level 0. With heights 0.6 and 0.3 and
        // a width of 0.5, level 1 starts fading at 0.3 + 0.5 * 0.3 = 0.45.
        if (level.fadeTransitionWidth > 1e-5f)
        {
            const float h = level.screenRelativeHeight;
            const float above = i == 0 ? 1.0f : group.GetLOD(i - 1).screenRelativeHeight;
            shape.bandHeights[i] = h + level.fadeTransitionWidth * (above - h);
            shape.bands[i] = true;
        }
    }
    return shape;
}

// Leaves forceLODMask alone, so a refresh through UpdateLODGroupParameters keeps a forced level.
void LODGroupManager::FillSelectionData(LODSelectionData& slot, const GroupShape& shape, const Vector3f& worldReferencePoint,
                                        float worldSpaceSize)
{
    const int count = (int)shape.lodCount;
    slot.worldReferencePoint = worldReferencePoint;
    slot.lodGroup = shape.group;
    slot.worldSpaceSize = worldSpaceSize;
    slot.lodCount = shape.lodCount;
    float maxDistance = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // The relative distance at which the level ends: size 2 and height 0.5 give 4. For a
        // positive size a height of 0 gives infinity, so such a level has no far end.
        slot.lodDistances[i] = worldSpaceSize / shape.heights[i];
        slot.lodFadeData[i] = 0;
        // Takes the largest distance, not the last one, as the heights need not be in descending
        // order.
        if (slot.lodDistances[i] > maxDistance)
            maxDistance = slot.lodDistances[i];
    }
    for (int i = count; i < kMaximumLODLevels; ++i)
    {
        slot.lodDistances[i] = 0.0f;
        slot.lodFadeData[i] = 0;
    }
    // A group of practically no size gets no fade data and switches hard between levels.
    if (std::fabs(worldSpaceSize) > 1e-6f && shape.fades)
    {
        for (int i = 0; i < count; ++i)
        {
            // Progress levels come first, then animation, and the distance band applies only when
            // neither does. The first level after the progress ones gets its own marker, so that
            // it does not fade in from a progress level.
            if (i < shape.progressLevels)
                slot.lodFadeData[i] = kFadeDataSpeedTree;
            else if (shape.animated)
                slot.lodFadeData[i] = i == shape.progressLevels ? kFadeDataAnimatedFirst : kFadeDataAnimated;
            else if (shape.bands[i])
            {
                // Converts the band from heights to distances. Size 0.9 with heights 0.3 and 0.45
                // gives 3 - 2 = 1, so the level fades between distances 2 and 3.
                const float band = worldSpaceSize / shape.heights[i] - worldSpaceSize / shape.bandHeights[i];
                slot.lodFadeData[i] = FloatAsFadeData(band);
            }
        }
    }
    slot.maxDistance = maxDistance;
}

// The index must be a live slot; it is not checked here.
void LODGroupManager::UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& worldReferencePoint,
                                               float worldSpaceSize)
{
    FillSelectionData(m_SelectionData[(size_t)index], MakeGroupShape(group), worldReferencePoint, worldSpaceSize);
    RefreshCullRecord((size_t)index);
}

// Must run after a change of the reference point, the distances, the fade data or the force mask,
// because the selection loop reads the cull record first.
void LODGroupManager::RefreshCullRecord(size_t index)
{
    const LODSelectionData& slot = m_SelectionData[index];
    LODCullRecord& record = m_CullRecords[index];
    record.worldReferencePoint = slot.worldReferencePoint;
    const bool fadesOut = slot.lodCount > 0 && IsAnimatedFadeData(slot.lodFadeData[slot.lodCount - 1]);
    // Infinity sends the group through the full selection. A forced level has to show at any
    // distance, and an animated last level still has to fade out and keep its culled bit, where
    // the short path would write mask 0.
    record.cullDistance = slot.forceLODMask == 0 && !fadesOut ? slot.maxDistance : INFINITY;
}

void LODGroupManager::ClearAllForceLODMask()
{
    for (size_t i = 0; i < m_SelectionData.size(); ++i)
    {
        m_SelectionData[i].forceLODMask = 0;
        RefreshCullRecord(i);
    }
}

void LODGroupManager::ReserveInternalArrays(unsigned count)
{
    // The count includes reserved slot 0, so room for n groups takes n + 1.
    m_SelectionData.reserve(count);
    m_CullRecords.reserve(count);
    for (size_t i = 0; i < m_CameraLODData.size(); ++i)
        m_CameraLODData[i]->Reserve(count);
}

void LODGroupManager::ClearInternalArrays()
{
    m_SelectionData.resize_uninitialized(1);
    m_CullRecords.resize_uninitialized(1);
    for (size_t i = 0; i < m_CameraLODData.size(); ++i)
        m_CameraLODData[i]->Clear();
}

LODDataArray LODGroupManager::CalculateLODDataArray(const CullingParameters& params, const Camera* camera, float deltaTime)
{
    CameraLODData* record = nullptr;
    for (size_t i = 0; i < m_CameraLODData.size() && record == nullptr; ++i)
        if (m_CameraLODData[i]->camera == camera)
            record = m_CameraLODData[i];
    // A new camera starts with empty masks. These match no neighbouring level, so animated groups
    // appear at once on the first update instead of fading in.
    if (record == nullptr)
    {
        record = OSTRA_NEW(CameraLODData, m_Label)(m_Label);
        record->camera = camera;
        record->lodMasks.resize_initialized(m_SelectionData.size(), 0);
        record->lodFades.resize_initialized(m_SelectionData.size(), 0.0f);
        m_CameraLODData.push_back(record);
    }
    LODDataArray result;
    // The pointers lead into the record, so the update below writes straight into what is
    // returned. If the update is skipped, the caller gets the previous result.
    record->Extract(result);
    const double now = LODTimeSinceStartup();
    // A camera culled twice within a millisecond does not advance its fades twice.
    if (now - record->lastUsedTime > 0.001)
    {
        record->lastUsedTime = now;
        CalculateLODMasks(params, deltaTime, result.masks, result.fades);
    }
    return result;
}

void LODGroupManager::CalculateLODMasks(const CullingParameters& params, float deltaTime, uint8_t* masks, float* fades)
{
    float scale;
    // The scale turns a distance into the height of the view at that distance, which is what the
    // stored distances are compared with. At a field of view of 60 degrees it is 2 * tan(30°),
    // about 1.155, so 10 units away becomes 11.55. An orthographic view has the same height
    // everywhere, so distance plays no part there.
    if (params.isOrthographic)
        scale = 2.0f * params.lodParams.orthoSize;
    else
        scale = 2.0f * std::tan(params.lodParams.fieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f);
    // A bias of 2 halves the relative distance, so levels last twice as far.
    scale /= m_LODBias;
    // The share of a whole fade covered by this update: 0.1 seconds at the default duration of 0.5
    // gives 0.2.
    const float step = deltaTime / m_CrossFadeAnimationDuration;
    const int maximumLevel = m_MaximumLODLevel < 0 ? 0 : m_MaximumLODLevel;
    // Limited to bit 7 so the shift stays inside the mask. A higher maximum level exceeds any
    // level count, and those groups are culled before the bit is used.
    const uint8_t startBit = (uint8_t)(1u << (maximumLevel < 7 ? maximumLevel : 7));
    fades[0] = 0.0f;
    // Held in locals: the byte stores through `masks` may alias anything, which would otherwise
    // reload the slot arrays and the camera position for every group.
    const Vector3f camera = params.lodParams.cameraPosition;
    const bool orthographic = params.isOrthographic;
    const float scaleSquared = scale * scale;
    const LODSelectionData* slots = m_SelectionData.data();
    const LODCullRecord* records = m_CullRecords.data();
    const size_t slotCount = m_SelectionData.size();
    for (size_t i = 1; i < slotCount; ++i)
    {
        const LODCullRecord& record = records[i];
        float distance;
        if (orthographic)
            distance = scale;
        else
        {
            const Vector3f offset = record.worldReferencePoint - camera;
            // Equals scale times distance, with the scale moved under the root.
            distance = std::sqrt(scaleSquared * Dot(offset, offset));
        }
        // Beyond the last level with nothing else to decide: culled without reading the full slot
        // (NaN fails the test and takes the full path, as it did).
        if (distance >= record.cullDistance)
        {
            masks[i] = 0;
            fades[i] = 0.0f;
            continue;
        }
        CalculateLODMask(slots[i], distance, maximumLevel, startBit, step, masks[i], fades[i]);
    }
}

// Mask and fade are input as well as output: they arrive holding this camera's previous result,
// which the animated fades continue from.
void CalculateLODMask(const LODGroupManager::LODSelectionData& slot, float relativeDistance, int maximumLevel,
                      uint8_t startBit, float fadeStep, uint8_t& mask, float& fade)
{
    // Checked before the distance, so a forced level shows even where the group would be culled.
    if (slot.forceLODMask != 0)
    {
        mask = (uint8_t)slot.forceLODMask;
        fade = 0.0f;
        return;
    }
    const int count = (int)slot.lodCount;
    // A maximum level at or past the count leaves no permitted level. This also catches a group
    // without levels, so the code below can rely on at least one.
    if (relativeDistance >= slot.maxDistance || maximumLevel >= count)
    {
        if (count > 0 && IsAnimatedFadeData(slot.lodFadeData[count - 1]))
        {
            // The culled state of an animated group is kept as a bit of its own rather than 0. On
            // return, that bit is recognised as the coarser neighbour and starts the fade in.
            const uint8_t culledBit = (uint8_t)(1u << count);
            if (!CalculateAnimatedCrossFadeCulled(culledBit, fadeStep, mask, fade))
            {
                mask = culledBit;
                fade = 0.0f;
            }
            return;
        }
        mask = 0;
        fade = 0.0f;
        return;
    }
    // Starting at the maximum level skips finer ones. With distances 2, 5 and 10 and start level
    // 1, a relative distance of 1 still shows level 1, and 6 moves on to level 2 with mask 4.
    int level = maximumLevel;
    uint8_t bit = startBit;
    while (relativeDistance >= slot.lodDistances[level])
    {
        ++level;
        bit = (uint8_t)(bit << 1);
        // Can happen when distances do not ascend. With distances 10 and 5 and start level 1, a
        // relative distance of 7 is below the maximum but past the last level.
        if (level >= count)
        {
            mask = 0;
            fade = 0.0f;
            return;
        }
    }
    const uint32_t data = slot.lodFadeData[level];
    const float band = FadeDataAsFloat(data);
    // The band is tested first, so the markers must not read as a positive float.
    if (band > 0.0f)
    {
        const float remaining = slot.lodDistances[level] - relativeDistance;
        if (remaining < band)
        {
            // Shows this level and the next together. With band 1 ending at 3, a relative distance
            // of 2.25 in level 1 gives mask 6 and fade 0.75, falling to 0 at the switch.
            mask = (uint8_t)(bit | (uint8_t)(bit << 1));
            fade = remaining / band;
        }
        else
        {
            mask = bit;
            fade = 0.0f;
        }
    }
    else if (data == LODGroupManager::kFadeDataSpeedTree)
    {
        // Progress runs from 0 at the near end of the level to 1 at its far end. Level 0 begins at
        // the world size, the distance at which the group fills the screen height; closer than
        // that the value is negative, and CalculateLODFade reports it as 0.
        const float start = level > 0 ? slot.lodDistances[level - 1] : slot.worldSpaceSize;
        mask = bit;
        fade = (relativeDistance - start) / (slot.lodDistances[level] - start);
    }
    else if (IsAnimatedFadeData(data))
    {
        if (!CalculateAnimatedCrossFade(data, bit, fadeStep, mask, fade))
        {
            mask = bit;
            fade = 0.0f;
        }
    }
    else
    {
        mask = bit;
        fade = 0.0f;
    }
}

void LODGroupManager::GarbageCollectCameraLODData()
{
    for (size_t i = 0; i < m_CameraLODData.size();)
    {
        // A camera idle for longer than a whole fade has no fade worth continuing. The index stays
        // put after a removal, because the last record has moved into this place.
        if (m_CameraLODData[i]->HasNotBeenUsedFor(m_CrossFadeAnimationDuration))
        {
            OSTRA_DELETE(m_CameraLODData[i], m_Label);
            m_CameraLODData[i] = m_CameraLODData.back();
            m_CameraLODData.pop_back();
            continue;
        }
        ++i;
    }
}

// Compares the pointer without reading the camera. A record left behind would be picked up by a
// later camera at the same address.
void LODGroupManager::DestroyCameraLODData(const Camera* camera)
{
    for (size_t i = 0; i < m_CameraLODData.size(); ++i)
    {
        if (m_CameraLODData[i]->camera != camera)
            continue;
        OSTRA_DELETE(m_CameraLODData[i], m_Label);
        m_CameraLODData[i] = m_CameraLODData.back();
        m_CameraLODData.pop_back();
        return;
    }
}

float LODGroupManager::CalculateLODFade(const LODDataArray* list, const SceneNode& node)
{
    // A zero mask marks a renderer outside any group. A manager without data for this camera, or a
    // slot beyond its arrays, also yields 0, meaning no fade.
    if (node.lodIndexMask == 0 || list == nullptr)
        return 0.0f;
    // The list must be ordered by manager index, as CollectAllLODGroupManagers lays it out.
    const LODDataArray& entry = list[node.lodManagerIndex];
    if (entry.masks == nullptr || node.lodGroupIndex >= entry.count)
        return 0.0f;
    return CalculateLODFade(node.lodGroupIndex, node.lodIndexMask, entry.masks, entry.fades);
}

float LODGroupManager::CalculateLODFade(unsigned groupIndex, unsigned rendererMask, const uint8_t* masks, const float* fades)
{
    if (rendererMask == 0)
        return 0.0f;
    const unsigned shown = masks[groupIndex];
    const int bits = CountBits(shown);
    // One shown level means no cross-fade, but possibly progress. That is returned negated, so 0.5
    // becomes -0.5 and cannot be mistaken for a cross-fade, which is positive.
    if (bits == 1)
    {
        const float value = fades[groupIndex];
        return value >= 0.0f ? -value : 0.0f;
    }
    // A renderer that belongs to both shown levels is drawn in full, since fading it against
    // itself would make it flicker through the change. An empty mask also ends here.
    if (bits > 2 || (shown & ~rendererMask) == 0)
        return 0.0f;
    // Isolates the lowest set bit, the finer of the two levels. With mask 6 and fade 0.75, a
    // renderer of level 1 gets 0.75 and one of level 2 gets 0.25.
    const unsigned finer = shown & (0u - shown);
    float fade = (rendererMask & finer) != 0 ? fades[groupIndex] : 1.0f - fades[groupIndex];
    // Keeps the result off 0, which would read as no fade, and off exactly 0.5 and 1: those become
    // 0.4999 and 0.9999.
    if (fade <= 0.5f)
        fade = fade < 0.0001f ? 0.0001f : (fade > 0.4999f ? 0.4999f : fade);
    else
        fade = fade < 0.5001f ? 0.5001f : (fade > 0.9999f ? 0.9999f : fade);
    return fade;
}

void LODGroupManager::CollectAllLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers,
                                                 bool immediateObjectsOnly)
{
    // The result is indexed by manager index and has at least one entry, for the global manager.
    size_t count = LODGroupManagerIndexGenerator().GetEntryCount();
    if (count == 0)
        count = 1;
    managers.resize_initialized(count, nullptr);
    // An array reused by the caller may still hold pointers from an earlier call.
    for (size_t i = 0; i < managers.size(); ++i)
        managers[i] = nullptr;
    // Index 0 matches the lodManagerIndex that LODGroup writes into its scene nodes. Entries
    // nobody fills stay null.
    managers[0] = gLODGroupManager;
    // The terrains' tree renderers keep managers of their own.
    if (!immediateObjectsOnly)
        if (ITerrainManager* terrains = GetITerrainManager())
            terrains->CollectLODGroupManagers(camera, managers.data(), (unsigned)managers.size());
}

LODGroupManager& GetLODGroupManager()
{
    // The manager must exist; code that may run without one uses GetLODGroupManagerPtr and tests
    // the result.
    return *gLODGroupManager;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return gLODGroupManager;
}

void InitializeLODGroupManager()
{
    // A second call keeps the existing manager and its registered groups.
    if (gLODGroupManager == nullptr)
        gLODGroupManager = OSTRA_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
}

void CleanupLODGroupManager()
{
    // The manager goes before the generator is cleaned up, because its destructor hands its index
    // back.
    OSTRA_DELETE(gLODGroupManager, kMemRenderer);
    gLODGroupManager = nullptr;
    LODGroupManagerIndexGenerator().Cleanup();
}
