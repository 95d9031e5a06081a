#include "Runtime/Meshes/MeshVertexFormatManager.h"

#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/VertexData.h"

namespace
{
RuntimeStatic<MeshVertexFormatManager> gMeshVertexFormatManager(kMemVertexData);

// Filled by static initialisers: plain data, zero before any constructor runs.
DefaultMeshVertexFormat* gDefaultFormats[DefaultMeshVertexFormat::kMaxRegistered];
int gDefaultFormatCount;
} // namespace

// The bound descriptors point into the manager's formats: they go back to unbound with it, so that
// nothing reads a dropped format before the next graphics start-up binds them again.
void DestroyMeshVertexFormatManager(void* manager)
{
    for (int i = 0; i < gDefaultFormatCount; ++i)
        gDefaultFormats[i]->m_Format = nullptr;
    RuntimeStatic<MeshVertexFormatManager>::StaticDestroy(manager);
}

namespace
{
RegisterRuntimeInitializeAndCleanup gMeshVertexFormatManagerRegistration(RuntimeStatic<MeshVertexFormatManager>::StaticInitialize,
                                                                          &DestroyMeshVertexFormatManager, 0,
                                                                          &gMeshVertexFormatManager);
} // namespace

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsInfo& channels)
{
    std::map<VertexChannelsInfo, MeshVertexFormat>::iterator it = m_Formats.find(channels);
    if (it == m_Formats.end())
    {
        ++m_CreatedCount;
        it = m_Formats.insert(std::make_pair(channels, MeshVertexFormat(m_CreatedCount, channels, false))).first;
    }
    return &it->second;
}

MeshVertexFormat* MeshVertexFormatManager::GetDefault(uint32_t channelMask)
{
    VertexChannelsInfo channels;
    BuildSingleStreamChannelInfo(channelMask, VertexLayouts::kVertexChannelsDefault, channels.channels);
    return GetMeshVertexFormat(channels);
}

void MeshVertexFormatManager::ReleaseAll()
{
    for (std::map<VertexChannelsInfo, MeshVertexFormat>::iterator it = m_Formats.begin(); it != m_Formats.end(); ++it)
        it->second.ReleaseDeclarations();
}

MeshVertexFormatManager* GetMeshVertexFormatManager()
{
    return gMeshVertexFormatManager.GetInstancePtr();
}

DefaultMeshVertexFormat::DefaultMeshVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask), m_Format(nullptr)
{
    // A full table leaves the descriptor unbound rather than writing past it.
    if (gDefaultFormatCount < kMaxRegistered)
        gDefaultFormats[gDefaultFormatCount++] = this;
}

int DefaultMeshVertexFormat::GetRegisteredCount()
{
    return gDefaultFormatCount;
}

DefaultMeshVertexFormat* DefaultMeshVertexFormat::GetRegistered(int index)
{
    return index >= 0 && index < gDefaultFormatCount ? gDefaultFormats[index] : nullptr;
}

void InitializeMeshVertexFormatManager()
{
    // A graphics start-up after the runtime statics were cleaned up once makes the manager again.
    if (GetMeshVertexFormatManager() == nullptr)
        RuntimeStatic<MeshVertexFormatManager>::StaticInitialize(&gMeshVertexFormatManager);
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    for (int i = 0; i < gDefaultFormatCount; ++i)
        gDefaultFormats[i]->m_Format = manager->GetDefault(gDefaultFormats[i]->m_ChannelMask);
}
