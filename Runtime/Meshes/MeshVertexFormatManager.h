#pragma once
// One shared MeshVertexFormat per distinct vertex layout, and the fixed single-stream layouts that
// built-in geometry declares statically and graphics start-up binds.
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/VertexFormat.h"

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() : m_CreatedCount(0) {}

    // The format for this layout; the pointer stays valid for the manager's life.
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& channels);
    // The single-stream default layout of the mask's channels.
    MeshVertexFormat* GetDefault(uint32_t channelMask);
    // Forgets every cached declaration (the device that made them is going away).
    void ReleaseAll();
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    std::map<VertexChannelsInfo, MeshVertexFormat> m_Formats;
    uint32_t m_CreatedCount;
};

// Null before the runtime statics are initialised.
MeshVertexFormatManager* GetMeshVertexFormatManager();

// A static descriptor of a fixed layout; bound to the manager's format by
// InitializeMeshVertexFormatManager. Define these at namespace scope only.
class DefaultMeshVertexFormat
{
public:
    enum { kMaxRegistered = 20 };
    explicit DefaultMeshVertexFormat(uint32_t channelMask);
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    // Null until graphics start-up.
    MeshVertexFormat* GetVertexFormat() const { return m_Format; }

    static int GetRegisteredCount();
    static DefaultMeshVertexFormat* GetRegistered(int index);

private:
    friend void InitializeMeshVertexFormatManager();
    friend void DestroyMeshVertexFormatManager(void*);
    uint32_t m_ChannelMask;
    MeshVertexFormat* m_Format;
};

// Graphics start-up: binds every registered DefaultMeshVertexFormat, in registration order.
void InitializeMeshVertexFormatManager();
// The runtime's clean-up: unbinds them and destroys the manager.
void DestroyMeshVertexFormatManager(void* manager);
