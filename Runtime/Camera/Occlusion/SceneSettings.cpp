/*
 * Owns the scene's tome from load to free and keeps the two arrays that give its user IDs a
 * meaning. Tome bytes arrive through serialization or SetUmbraTome and go to the occlusion module,
 * which returns the pointer held here. Whoever replaces or frees a tome in use must first make the
 * renderer scene let go of it, then call Cleanup, and only then load another. Without the module
 * no tome is loaded.
 */
#include "Runtime/Camera/Occlusion/SceneSettings.h"

#include <type_traits>

#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Occlusion/OcclusionPortal.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"

IMPLEMENT_MANAGER_SERIALIZE(SceneSettings)

namespace
{
// Streamed readers read every field asked for; the tolerant reader says whether it was stored.
template<class TransferFunction>
bool DidReadLastField(TransferFunction&)
{
    return true;
}
// This reader can meet data that lacks the field, so its answer decides whether the present tome
// is replaced.
bool DidReadLastField(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}
} // namespace

SceneSettings::SceneSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_UmbraTome(nullptr), m_PVSObjectsArray(kMemDynamicArray),
      m_PVSPortalsArray(kMemDynamicArray)
{
}

SceneSettings::~SceneSettings()
{
    Cleanup();
}

void SceneSettings::Cleanup()
{
    // Makes repeated calls harmless: the destructor runs this again after MainThreadCleanup, when
    // the pointer is already null.
    if (m_UmbraTome == nullptr)
        return;
    if (IUmbra* umbra = GetIUmbra())
        umbra->CleanupUmbraTomeData(m_UmbraTome);
    m_UmbraTome = nullptr;
}

void SceneSettings::InvalidatePVSOnScene()
{
    GetRendererScene().CleanupPVSAndRequestRebuild();
}

void SceneSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    InvalidatePVSOnScene();
}

void SceneSettings::MainThreadCleanup()
{
    // No camera may cull against a tome that is about to be freed.
    RendererScene* scene = GetRendererScenePtr();
    // The renderer scene may be using the tome of other settings, or may be gone already. Only a
    // match means that this tome is in use there.
    if (scene != nullptr && m_UmbraTome != nullptr && scene->GetUmbraTome() == m_UmbraTome)
        InvalidatePVSOnScene();
    Cleanup();
    Super::MainThreadCleanup();
}

void SceneSettings::LoadTome(const uint8_t* bytes, uint32_t size)
{
    IUmbra* umbra = GetIUmbra();
    m_UmbraTome = size != 0 && umbra != nullptr ? umbra->LoadUmbraTome(bytes, size) : nullptr;
}

void SceneSettings::SetUmbraTome(const dynamic_array<PPtr<Renderer> >& renderers,
                                 const dynamic_array<PPtr<OcclusionPortal> >& portals, const uint8_t* bytes, uint32_t size)
{
    // The order matters: the renderer scene lets go of the old tome before it is freed, and the
    // arrays change together with the tome they describe.
    InvalidatePVSOnScene();
    Cleanup();
    m_PVSObjectsArray = renderers;
    m_PVSPortalsArray = portals;
    LoadTome(bytes, size);
}

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (transfer.IsWriting() && m_UmbraTome != nullptr)
    {
        IUmbra* umbra = GetIUmbra();
        // Without the module the size counts as 0, and an empty array is written.
        const int size = umbra != nullptr ? umbra->GetTomeSize(m_UmbraTome) : 0;
        // A tome is its stored bytes.
        if (size > 0)
            bytes.assign(reinterpret_cast<const uint8_t*>(m_UmbraTome), reinterpret_cast<const uint8_t*>(m_UmbraTome) + size);
    }
    transfer.Transfer(bytes, "m_PVSData");
    // A field missing from the data keeps the loaded tome, while a field stored empty removes it.
    if (transfer.IsReading() && DidReadLastField(transfer))
    {
        // LoadTome overwrites the pointer without freeing, so the old tome has to be released
        // first.
        Cleanup();
        if (!bytes.empty())
            LoadTome(bytes.data(), (uint32_t)bytes.size());
    }
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
}

SceneSettings* GetSceneSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kSceneSettings);
    // The slot holds a plain Object, so its class is checked before the cast.
    return manager != nullptr && manager->IsDerivedFrom(SceneSettings::GetClassIDStatic()) ? static_cast<SceneSettings*>(manager)
                                                                                          : nullptr;
}

SceneSettings& GetSceneSettings()
{
    // Needs a loaded manager, since null is not checked; callers that may run without one use
    // GetSceneSettingsPtr.
    return *GetSceneSettingsPtr();
}

void RegisterClass_SceneSettings()
{
    RegisterInitializeClassCallback(SceneSettings::GetClassIDStatic(), &SceneSettings::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
