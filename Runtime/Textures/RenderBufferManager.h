#pragma once
// The one pool of temporary render textures (camera depth textures, shadow maps, filter
// intermediates, script temporaries). A request names size, formats, samples and flags; a released
// texture with exactly those parameters is handed out again, else a new one is made. Released
// textures that nobody asks for within a number of frames are destroyed. Main thread only.
#include <map>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/RenderTexture.h"

class MemoryPool;

// Containers' nodes come from a fixed-size pool per node type, so the per-frame churn of requests
// and releases stays off the general allocator. The pools live from the first node to the pool's
// clean-up.
template<typename T>
class RenderBufferNodeAllocator
{
public:
    typedef T value_type;
    template<typename U>
    struct rebind
    {
        typedef RenderBufferNodeAllocator<U> other;
    };
    RenderBufferNodeAllocator() noexcept {}
    template<typename U>
    RenderBufferNodeAllocator(const RenderBufferNodeAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count);
    void deallocate(T* p, size_t count);
    template<typename U>
    bool operator==(const RenderBufferNodeAllocator<U>&) const
    {
        return true;
    }
    template<typename U>
    bool operator!=(const RenderBufferNodeAllocator<U>&) const
    {
        return false;
    }
    static MemoryPool*& Pool();
};

class RenderBufferManager
{
public:
    // Request flags of GetTempBuffer.
    enum
    {
        kRBCubemap = 1,
        kRBCreatedLater = 2,
        kRBDepthHint = 4
    };

    // What a pooled texture is matched on.
    struct RenderTextureParameters
    {
        DepthBufferFormat depthFormat;
        RenderTextureFormat colorFormat;
        TextureDimension dimension;
        bool sRGB;
        VRUsage vrUsage;
        int antiAliasing;
        bool depthHint;
        int width;
        int height;
    };

    struct FreeEntry
    {
        FreeEntry* prev;
        FreeEntry* next;
        int frame;
        int instanceID;
        RenderTextureParameters parameters;
    };

    static void InitRenderBufferManager();
    // Frees the pool's own records; the textures are destroyed earlier by Cleanup.
    static void CleanupRenderBufferManager();

    // Null for an invalid sample count, an invalid cube request, or a size taken from the current
    // camera when there is none. A side of -n is the camera's side divided by n; a side of 0, or
    // a positive side beside one of 0 or less, is the camera's whole side.
    RenderTexture* GetTempBuffer(int width, int height, DepthBufferFormat depthFormat, RenderTextureFormat colorFormat,
                                 unsigned flags, RenderTextureReadWrite readWrite, VRUsage vrUsage = 0, int antiAliasing = 1);
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame counter and destroys free textures released more than maxAge frames ago.
    void GarbageCollect(int maxAge);
    // Destroys every texture of the pool, handed out or free.
    void Cleanup();

    static bool IsReusableWithParameters(const FreeEntry& entry, const RenderTextureParameters& parameters);

    int GetTempBufferCount() const { return m_TempBufferCount; }
    int GetFrameCounter() const { return m_FrameCounter; }
    int GetFreeCount() const;
    int GetTakenCount() const { return (int)m_TakenMap.size(); }

    // Made and destroyed only through InitRenderBufferManager and CleanupRenderBufferManager.
    RenderBufferManager();
    ~RenderBufferManager();

private:
    void UnlinkFree(FreeEntry* entry);

    typedef std::pair<const int, RenderTextureParameters> TakenPair;
    typedef std::map<int, RenderTextureParameters, std::less<int>, RenderBufferNodeAllocator<TakenPair> > TakenMap;

    FreeEntry* m_FreeHead;
    FreeEntry* m_FreeTail;
    TakenMap m_TakenMap;
    int m_TempBufferCount;
    int m_FrameCounter;
};

// How the pool sizes a request relative to the rendering camera (a side of 0 or less) without
// reaching up into the camera library, which installs this table at start-up.
struct RenderBufferCameraFunctions
{
    // The render manager's current camera's screen viewport rectangle in whole pixels; false when
    // no camera is current.
    bool (*getCurrentCameraScreenViewport)(RectT<int>& viewport);
};
// Null uninstalls. Without a table, or while no camera is current, such requests give null.
void SetRenderBufferCameraFunctions(const RenderBufferCameraFunctions* functions);

RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
