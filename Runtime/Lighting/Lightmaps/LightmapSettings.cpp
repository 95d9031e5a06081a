/*
 * Manages the lightmaps, light probes and GI data of the active scene and keeps the renderers'
 * lightmap indices in step as scenes come and go. The array m_Lightmaps is the source, and Rebuild
 * turns it into the texture IDs of the shared snapshot. The scene callbacks drive the rest: an
 * additive load shifts the loaded renderers and appends its lightmaps as a range, an unload cuts
 * that range and shifts later indices back, and a switch of the active scene copies the merged
 * data to the new scene's manager. Offsets are read before the array changes, because they are
 * positions in the old array.
 */
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Scenes/OstraScene.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_MANAGER_SERIALIZE(LightmapSettings)

namespace
{
// The queue lists a load hands over: game managers, and the components without a list of their own.
const int kLightmapManagerQueue = 0;
const int kLightmapComponentQueue = 11;
// Terrains are not in the tree; their class ID still names them among the loaded objects.
const int kLightmapTerrainClassID = 218;

// Reads the given scene's own slot rather than the active context, so DidChangeActiveScene can
// reach the outgoing and the incoming manager at once. An empty slot or an object of another class
// gives null.
LightmapSettings* LightmapSettingsOfScene(OstraScene* scene)
{
    if (scene == nullptr)
        return nullptr;
    Object* manager = scene->GetLevelGameManager(ManagerContext::kLightmapSettings);
    return manager != nullptr && manager->IsDerivedFrom(kClassID_LightmapSettings) ? static_cast<LightmapSettings*>(manager)
                                                                                  : nullptr;
}

// A 16-bit index moves only while it names a lightmap (65533 or less); the result is truncated.
inline uint16_t OffsetLightmapIndex(uint16_t index, int offset)
{
    // With an offset of 4, index 2 becomes 6, while 65535 stays; an unchecked add would wrap 65535
    // to 3 and select a real lightmap.
    return index <= kMaxLightmaps ? (uint16_t)(index + offset) : index;
}

void RegisterLightmapSettingsCallbacks(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoaded.Register(&LightmapSettingsSceneLoaded);
    callbacks.sceneUnloaded.Register(&LightmapSettingsSceneUnloaded);
    callbacks.activeSceneChanged.Register(&LightmapSettings::DidChangeActiveScene);
}

// Has to mirror the registrations above, or a callback would stay registered after cleanup.
void UnregisterLightmapSettingsCallbacks(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoaded.Unregister(&LightmapSettingsSceneLoaded);
    callbacks.sceneUnloaded.Unregister(&LightmapSettingsSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&LightmapSettings::DidChangeActiveScene);
}

RegisterRuntimeInitializeAndCleanup gLightmapSettingsCallbacks(&RegisterLightmapSettingsCallbacks,
                                                               &UnregisterLightmapSettingsCallbacks, 0);
} // namespace

// Takes a plain int because the mode comes from stored data and can hold a value outside the enum.
const char* GetLightmapsModeName(int mode)
{
    switch (mode)
    {
    case kNonDirectionalLightmapsMode: return "Non-Directional";
    case kCombinedDirectionalLightmapsMode: return "Directional";
    case kSeparateDirectionalLightmapsMode: return "Directional Specular";
    default: return "Unknown";
    }
}

// ---- snapshot ----------------------------------------------------------------------------------

SharedLightmapSettingsData::SharedLightmapSettingsData()
    : m_GIWorkflowMode(Lightmaps::kGIWorkflowIterative)
    , m_LightmapsMode(kCombinedDirectionalLightmapsMode)
    , m_Lightmaps(kMemRenderer)
    , m_RealtimeLightmaps(kMemRenderer)
{
}

// The base is default-constructed, not copied, so the copy doesn't inherit the reference count of
// the source.
SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : ThreadSharedObject()
    , m_GIWorkflowMode(other.m_GIWorkflowMode)
    , m_LightmapsMode(other.m_LightmapsMode)
    , m_Lightmaps(other.m_Lightmaps)
    , m_RealtimeLightmaps(other.m_RealtimeLightmaps)
{
}

SharedLightmapSettingsData::~SharedLightmapSettingsData()
{
}

// ---- the manager -------------------------------------------------------------------------------

LightmapSettings::LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
    , m_SharedData(OSTRA_NEW(SharedLightmapSettingsData, kMemRenderer)())
    , m_Lightmaps(kMemRenderer)
    , m_SceneRanges(kMemRenderer)
    , m_RuntimeCPUUsage(25)
{
}

LightmapSettings::~LightmapSettings()
{
    ThreadedCleanup();
}

// Gives up only the manager's own reference; a pass that still holds the snapshot keeps it alive.
// The null makes a second call, such as the destructor's, do nothing. Afterwards the getters that
// dereference m_SharedData can't be used until UnshareData or AcquireSharedData creates a new
// snapshot.
void LightmapSettings::ThreadedCleanup()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
}

// Restores the GI settings and the CPU usage only; lightmaps, ranges, probes and the snapshot keep
// their contents.
void LightmapSettings::Reset()
{
    Super::Reset();
    m_RuntimeCPUUsage = 25;
    m_GISettings.Reset();
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills m_Lightmaps with texture references only, so the snapshot's texture IDs have
    // to be derived here.
    Rebuild();
}

// On return m_SharedData is non-null and referenced by this manager alone, so the caller may write
// into it. Example: with one pass drawing the count is 2; the manager moves to a copy with count
// 1, and the old snapshot drops to 1 and stays with the pass.
void LightmapSettings::UnshareData()
{
    if (m_SharedData == nullptr)
    {
        m_SharedData = OSTRA_NEW(SharedLightmapSettingsData, kMemRenderer)();
        return;
    }
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedLightmapSettingsData* copy = OSTRA_NEW(SharedLightmapSettingsData, kMemRenderer)(*m_SharedData);
    // Released only after the copy is made: if the other holder let go meanwhile, this call frees
    // the old snapshot.
    m_SharedData->Release();
    m_SharedData = copy;
}

// The extra reference makes the next UnshareData copy, so the returned snapshot keeps showing the
// state at the time of this call.
SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = OSTRA_NEW(SharedLightmapSettingsData, kMemRenderer)();
    m_SharedData->AddRef();
    return m_SharedData;
}

// Runs after m_GISettings has been transferred, since reading the settings later would overwrite
// the two flags set here. A second run does nothing, as the mode is no longer legacy.
void LightmapSettings::ConvertOldWorkflow()
{
    if (m_SharedData->m_GIWorkflowMode != Lightmaps::kGIWorkflowLegacy)
        return;
    m_SharedData->m_GIWorkflowMode = Lightmaps::kGIWorkflowIterative;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    // Reading writes the lightmaps mode straight into the snapshot, so it must be unshared first.
    // A transfer that only reads the object leaves it shared.
    if (TransferWritesIntoObject(transfer))
        UnshareData();
    // The order of these fields is part of the stored layout, so moving one changes how binary
    // data is read.
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_SharedData->m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    // The workflow mode itself isn't transferred; it is inferred from the data's version, which
    // only this reader checks.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            m_SharedData->m_GIWorkflowMode = Lightmaps::kGIWorkflowLegacy;
        // Overrides whatever mode was read above. Data of version 1 takes both branches, and the
        // legacy mode is then converted below.
        if (transfer.IsVersionSmallerOrEqual(3))
            m_SharedData->m_LightmapsMode = kCombinedDirectionalLightmapsMode;
    }
    ConvertOldWorkflow();
}

// Pair i belongs to m_Lightmaps[i], so a renderer's static index fits both arrays. The
// uninitialized resize is fine because the loop writes both members of each pair. Realtime records
// are left alone.
void LightmapSettings::Rebuild()
{
    UnshareData();
    dynamic_array<LightmapTexturePair>& pairs = m_SharedData->m_Lightmaps;
    pairs.resize_uninitialized(m_Lightmaps.size());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        pairs[i].lightmap = GetTextureIDOrBlackFallback(m_Lightmaps[i].m_Lightmap);
        pairs[i].indirect = GetTextureIDOrBlackFallback(m_Lightmaps[i].m_IndirectLightmap);
    }
}

TextureID LightmapSettings::GetTextureIDOrBlackFallback(Texture2D* texture)
{
    return texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackTextureID();
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    // The new entries belong to no known scene; without ranges, a later RemoveLightmaps can't cut
    // into them.
    m_SceneRanges.clear();
    Rebuild();
}

void LightmapSettings::ClearLightmaps()
{
    m_Lightmaps.clear();
    m_SceneRanges.clear();
    Rebuild();
    // Realtime records aren't derived from the array, so Rebuild wouldn't drop them.
    SetDynamicGILightmapTextures(nullptr, 0);
}

void LightmapSettings::AppendLightmaps(int sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const int count = (int)lightmaps.size();
    if (count <= 0)
        return;
    // The sum is taken in 64 bits so it can't overflow. With 65530 entries present, 3 more fit and
    // 4 are refused; nothing is appended in part.
    if ((int64_t)m_Lightmaps.size() + count > kMaxLightmaps)
    {
        DebugStringToFile(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", count,
                                 (int)kMaxLightmaps),
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Taken before the insert, while the size is still the index that the first new entry will
    // get.
    const int first = (int)m_Lightmaps.size();
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    AppendSceneRange(sceneHandle, first, count, m_SceneRanges);
    Rebuild();
}

// Example: ranges (0, 3), (3, 2) and (5, 4) as first and count. Removing the middle one erases
// entries 3 and 4, moves the last range to first 3 and returns (5, -2), so an old index 6 becomes
// 4.
RemapLightmapIndex LightmapSettings::RemoveLightmaps(int sceneHandle)
{
    const int index = FindSceneIndex(m_SceneRanges, sceneHandle);
    if (index < 0)
        return RemapLightmapIndex();
    const int first = m_SceneRanges[index].first;
    const int count = m_SceneRanges[index].count;
    // A range read from damaged data never cuts outside the array.
    const int available = (int)m_Lightmaps.size();
    // Keeps begin and end ordered and inside the array: with 4 entries, a range of first 2 and
    // count 5 cuts 2 to 4, and a negative count cuts nothing.
    const int begin = first < 0 ? 0 : (first > available ? available : first);
    const int end = first + count > available ? available : (first + count < begin ? begin : first + count);
    m_Lightmaps.erase(m_Lightmaps.begin() + begin, m_Lightmaps.begin() + end);
    // Has to be worked out before the erase shortens the list of ranges.
    const bool wasLast = (size_t)index + 1 == m_SceneRanges.size();
    m_SceneRanges.erase(m_SceneRanges.begin() + index);
    // Ranges lie in the array in the order they were appended, so those behind the removed one all
    // slide down.
    for (size_t i = (size_t)index; i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first -= count;
    Rebuild();
    if (wasLast)
        return RemapLightmapIndex();
    return RemapLightmapIndex(first + count, -count);
}

// Entry 0 speaks for the whole array, so the lightmaps are expected to share one encoding. The
// texture's stored colour space counts only when rendering in linear space.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    Texture2D* first = m_Lightmaps.empty() ? nullptr : (Texture2D*)m_Lightmaps[0].m_Lightmap;
    if (first == nullptr)
        return GetTextureDecodeValues(0, 0);
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? first->GetStoredColorSpace() : 0;
    return GetTextureDecodeValues(first->GetUsageMode(), colorSpace);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues()
{
    return Vector4f(5.0f, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.45454547f, 0.0f, 0.0f);
}

// Leaves the references in place, so each call must match one RetainLightmaps; a missing texture
// is skipped in both.
void LightmapSettings::ReleaseLightmaps(LightmapData& data)
{
    if (Texture2D* lightmap = data.m_Lightmap)
        lightmap->Release();
    if (Texture2D* indirect = data.m_IndirectLightmap)
        indirect->Release();
}

void LightmapSettings::RetainLightmaps(LightmapData& data)
{
    if (Texture2D* lightmap = data.m_Lightmap)
        lightmap->Retain();
    if (Texture2D* indirect = data.m_IndirectLightmap)
        indirect->Retain();
}

// Probes aren't part of the snapshot, so nothing has to be unshared.
void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = PPtr<LightProbes>(probes);
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes;
}

bool LightmapSettings::AreLightProbesBaked() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetNumProbes() > 0;
}

// Tests the interpolation cells, whereas AreLightProbesBaked counts the probes; neither test
// covers the other.
bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().m_Tetrahedralization.m_Tetrahedra.size() > 0;
}

void LightmapSettings::SetGIWorkflowMode(int mode)
{
    UnshareData();
    m_SharedData->m_GIWorkflowMode = mode;
}

void LightmapSettings::SetLightmapsMode(int mode)
{
    UnshareData();
    m_SharedData->m_LightmapsMode = mode;
}

// Null or a count of zero or less just empties the list. The records must not lie in this
// manager's own list, which is cleared before they are read.
void LightmapSettings::SetDynamicGILightmapTextures(const RealtimeLightmapIDData* records, int count)
{
    UnshareData();
    m_SharedData->m_RealtimeLightmaps.clear();
    if (records != nullptr && count > 0)
        m_SharedData->m_RealtimeLightmaps.assign(records, records + count);
}

void LightmapSettings::SetSceneHandle(int sceneHandle)
{
    m_EnlightenSceneMapping.SetSceneHandle(sceneHandle);
    SetStaticLightmapSceneHandle(sceneHandle);
}

void LightmapSettings::SetStaticLightmapSceneHandle(int sceneHandle)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    // Counts the active manager's lightmaps, and this one's only when there is no active manager.
    const int count = active != nullptr ? active->GetLightmapCount() : GetLightmapCount();
    InitializeMainSceneRange(sceneHandle, count, m_SceneRanges);
}

void LightmapSettings::SetEnlightenSceneMapping(const EnlightenSceneMapping& mapping)
{
    m_EnlightenSceneMapping = mapping;
}

// Finds the loaded scene's manager in the load queue and takes over its data. A different
// lightmaps mode only gives a warning; the current mode stays.
void LightmapSettings::MergeLightmapData(int sceneHandle, AwakeFromLoadQueue& queue)
{
    LightmapSettings* loaded = nullptr;
    for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(kLightmapManagerQueue))
    {
        Object* object = item.reference;
        if (object != nullptr && object->IsDerivedFrom(kClassID_LightmapSettings))
        {
            loaded = static_cast<LightmapSettings*>(object);
            break;
        }
    }
    // Merging the manager with itself would append its own lightmaps a second time.
    if (loaded == nullptr || loaded == this)
        return;

    EnlightenSceneMapping& loadedMapping = loaded->GetEnlightenSceneMapping();
    if (!loaded->m_Lightmaps.empty() || !loadedMapping.GetSystems().empty())
    {
        if (loaded->GetLightmapsMode() != GetLightmapsMode())
            DebugStringToFile(Format("The loaded level has a different lightmaps mode than the current one. Current: %s. "
                                     "Loaded: %s. Will use: %s.",
                                     GetLightmapsModeName(GetLightmapsMode()),
                                     GetLightmapsModeName(loaded->GetLightmapsMode()),
                                     GetLightmapsModeName(GetLightmapsMode())),
                              0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        // Both offsets must be read before anything is appended: they are where the loaded scene's
        // entries will start. With 3 lightmaps present, a loaded renderer's index 1 becomes 4.
        const int staticOffset = GetLightmapCount();
        const int dynamicOffset = (int)m_EnlightenSceneMapping.GetSystemAtlases().size();
        if (staticOffset != 0 || dynamicOffset != 0)
        {
            // The queue lists the objects of this load, so renderers of scenes already open keep
            // their indices.
            for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(kLightmapComponentQueue))
            {
                Object* object = Object::IDToPointer(item.reference.GetInstanceID());
                if (object == nullptr || !object->IsDerivedFrom(kClassID_Renderer))
                    continue;
                SharedRendererData& data = static_cast<Renderer*>(object)->GetWritableRendererData();
                data.lightmapIndex[kLightmapTypeStatic] = OffsetLightmapIndex(data.lightmapIndex[kLightmapTypeStatic], staticOffset);
                data.lightmapIndex[kLightmapTypeDynamic] =
                    OffsetLightmapIndex(data.lightmapIndex[kLightmapTypeDynamic], dynamicOffset);
            }
            // Terrains keep their indices themselves.
            if (ITerrainManager* terrains = GetITerrainManager())
                terrains->OffsetLightmapIndices(queue, staticOffset, dynamicOffset);
        }
        AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        if (!loadedMapping.GetSystems().empty())
        {
            if (loadedMapping.GetSceneRanges().empty())
                loadedMapping.SetSceneHandle(sceneHandle);
            m_EnlightenSceneMapping.Append(sceneHandle, loadedMapping);
        }
    }
    // Probes are replaced, not merged, and a loaded scene without any leaves the current ones in
    // place.
    if (!loaded->m_LightProbes.IsNull())
        SetLightProbes(loaded->GetLightProbes());
}

// Modes, GI settings and CPU usage stay the new scene's own; the previous manager keeps its data.
void LightmapSettings::DidChangeActiveScene(OstraScene* previous, OstraScene* next)
{
    LightmapSettings* from = LightmapSettingsOfScene(previous);
    LightmapSettings* to = LightmapSettingsOfScene(next);
    if (from == nullptr || to == nullptr || from == to)
        return;
    to->m_LightProbes = from->m_LightProbes;
    to->m_Lightmaps = from->m_Lightmaps;
    to->m_SceneRanges = from->m_SceneRanges;
    to->m_EnlightenSceneMapping = from->m_EnlightenSceneMapping;
    to->Rebuild();
    // Rebuild derives only the baked pairs, so the realtime records are copied from the other
    // snapshot.
    const SharedLightmapSettingsData& source = *from->m_SharedData;
    to->SetDynamicGILightmapTextures(source.GetRealtimeLightmaps(), source.GetRealtimeLightmapCount());
}

// Appends to the list without clearing it first, so the caller passes an empty one for a fresh
// result.
void LightmapSettings::ExtractAllRenderersInScene(dynamic_array<Renderer*>& renderers)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_Renderer, objects);
    for (Object* object : objects)
        if (!object->IsPersistent())
            renderers.push_back(static_cast<Renderer*>(object));
}

void LightmapSettings::ExtractAllTerrainsInScene(dynamic_array<Object*>& terrains)
{
    if (!Object::IsClassIDRegistered(kLightmapTerrainClassID))
        return;
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kLightmapTerrainClassID, objects);
    for (Object* object : objects)
        if (!object->IsPersistent())
            terrains.push_back(object);
}

void LightmapSettingsSceneLoaded(int sceneHandle, AwakeFromLoadQueue& queue, int loadingMode)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (active == nullptr)
        return;
    // The additive modes do not register the scene's level managers with the context.
    if (loadingMode == 1 || loadingMode == 5)
        active->MergeLightmapData(sceneHandle, queue);
    else
        active->SetSceneHandle(sceneHandle);
    // No realtime-GI module is in the tree to hear of the scene.
}

// Collects the dynamic and the static shift first, so each renderer is visited once for both.
void LightmapSettingsSceneUnloaded(int sceneHandle)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (active == nullptr)
        return;
    EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    const int index = mapping.FindSceneIndex(sceneHandle);
    const RemapLightmapIndex dynamicRemap = index >= 0 ? mapping.Erase(index) : RemapLightmapIndex();
    const RemapLightmapIndex staticRemap = active->RemoveLightmaps(sceneHandle);
    // Both are zero when the scene had no range or its range was the last, and then no remaining
    // index has to move.
    if (staticRemap.offset == 0 && dynamicRemap.offset == 0)
        return;
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    LightmapSettings::ExtractAllRenderersInScene(renderers);
    for (Renderer* renderer : renderers)
    {
        SharedRendererData& data = renderer->GetWritableRendererData();
        data.lightmapIndex[kLightmapTypeStatic] = staticRemap.Apply(data.lightmapIndex[kLightmapTypeStatic]);
        data.lightmapIndex[kLightmapTypeDynamic] = dynamicRemap.Apply(data.lightmapIndex[kLightmapTypeDynamic]);
    }
    if (ITerrainManager* terrains = GetITerrainManager())
        terrains->OffsetLightmapIndices(staticRemap, dynamicRemap);
}

LightmapSettings* GetLightmapSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    return manager != nullptr && manager->IsDerivedFrom(LightmapSettings::GetClassIDStatic())
               ? static_cast<LightmapSettings*>(manager)
               : nullptr;
}

// The caller must know that a manager exists; where it may be absent, use the pointer version.
LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPtr();
}

LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

const GISettings& GetGISettings()
{
    // Being static, the defaults outlive the call, so the returned reference stays valid without a
    // manager.
    static const GISettings kDefaults;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetGISettings() : kDefaults;
}

void RegisterClass_LightmapSettings()
{
    RegisterInitializeClassCallback(LightmapSettings::GetClassIDStatic(), &LightmapSettings::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
