#pragma once
// The per-scene manager (slot 23) that carries the scene's baked occlusion data: the tome, the
// renderers its objects stand for and the portals its gates stand for. It never reads the tome
// itself: the occlusion module loads the bytes and answers questions about them. Object and gate
// user IDs form one run: 0 up to the object count name renderers, the IDs after them name portals.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class OcclusionPortal;
class Renderer;
namespace Umbra
{
class Tome;
}

class SceneSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager, kClassID_SceneSettings, false, false)

public:
    SceneSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SceneSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    bool ShouldWriteForBuild() const override { return m_UmbraTome != nullptr; }

    const Umbra::Tome* GetUmbraTome() const { return m_UmbraTome; }
    const dynamic_array<PPtr<Renderer> >& GetPVSObjectsArray() const { return m_PVSObjectsArray; }
    const dynamic_array<PPtr<OcclusionPortal> >& GetPVSPortalsArray() const { return m_PVSPortalsArray; }

    // Replaces the occlusion data; size 0 leaves no tome.
    void SetUmbraTome(const dynamic_array<PPtr<Renderer> >& renderers, const dynamic_array<PPtr<OcclusionPortal> >& portals,
                      const uint8_t* bytes, uint32_t size);
    // The renderer scene drops its use of the current tome and rebuilds at the next camera.
    static void InvalidatePVSOnScene();
    // Frees the loaded tome.
    void Cleanup();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void LoadTome(const uint8_t* bytes, uint32_t size);

    const Umbra::Tome* m_UmbraTome;
    dynamic_array<PPtr<Renderer> > m_PVSObjectsArray;
    dynamic_array<PPtr<OcclusionPortal> > m_PVSPortalsArray;
};

// The active scene's settings (manager slot 23), or null.
SceneSettings* GetSceneSettingsPtr();
SceneSettings& GetSceneSettings();

void RegisterClass_SceneSettings();
