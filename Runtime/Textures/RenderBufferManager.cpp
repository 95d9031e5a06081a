/*
 * Hands out temporary render textures and takes them back, tracking them by instance ID in a map
 * while taken and in a doubly linked list while free. A request settles its formats and size,
 * scans the free list for equal parameters, and produces a texture when nothing fits. A release
 * appends to the list with the current frame number, which GarbageCollect advances and compares to
 * find stale entries. At shutdown Cleanup must destroy the textures before
 * CleanupRenderBufferManager deletes the manager and then its node pools.
 */
#include "Runtime/Textures/RenderBufferManager.h"

#include <climits>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Memory/MemoryPool.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
const int kRBPoolBubbleBytes = 32768;
RenderBufferManager* gRenderBufferManager = nullptr;
const RenderBufferCameraFunctions* gRenderBufferCameraFunctions = nullptr;
// The node pools made so far (one per node type: the free entries and the taken map's nodes).
MemoryPool** gRBNodePools[4] = {};

// Takes the first slot that is empty or already holds this pool, so registering a pool again after
// a clean-up adds no duplicate.
void RBRememberPool(MemoryPool** pool)
{
    for (MemoryPool**& slot : gRBNodePools)
        if (slot == nullptr || slot == pool)
        {
            slot = pool;
            return;
        }
}

void RBDestroyNodePools()
{
    for (MemoryPool**& slot : gRBNodePools)
    {
        if (slot == nullptr)
            continue;
        // A slot points at the allocator's own static pointer, so nulling through it makes the
        // next allocate build a new pool instead of using the deleted one.
        OSTRA_DELETE(*slot, kMemPoolAlloc);
        *slot = nullptr;
        slot = nullptr;
    }
}

// The full size a camera-relative request divides: the current camera's viewport. False while no
// camera is current (or no camera library answers).
bool RBRelativeBaseSize(int& width, int& height)
{
    RectT<int> viewport;
    if (gRenderBufferCameraFunctions == nullptr || gRenderBufferCameraFunctions->getCurrentCameraScreenViewport == nullptr ||
        !gRenderBufferCameraFunctions->getCurrentCameraScreenViewport(viewport))
        return false;
    width = viewport.width;
    height = viewport.height;
    return true;
}

// A side of -n divides the full side by n; any other request takes the full side.
int RBRelativeSide(int requested, int full)
{
    // With a full side of 1080, -2 gives 540 and -7 gives 154, since the division truncates; 0 and
    // 5 both give 1080.
    if (requested >= 0)
        return full;
    // -INT_MIN does not exist; its magnitude leaves nothing of any side.
    return requested == INT_MIN ? 0 : full / -requested;
}

RenderTexture* RBFindLiveTexture(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The ID may belong to a destroyed object, which gives null, and the class must match exactly
    // before the cast.
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->GetClassID() == RenderTexture::GetClassIDStatic() ? static_cast<RenderTexture*>(object)
                                                                                          : nullptr;
}

void RBDestroyTexture(int instanceID)
{
    if (Object* object = Object::IDToPointer(instanceID))
        DestroySingleObject(object);
}
} // namespace

template<typename T>
MemoryPool*& RenderBufferNodeAllocator<T>::Pool()
{
    static MemoryPool* pool = nullptr;
    return pool;
}

template<typename T>
T* RenderBufferNodeAllocator<T>::allocate(size_t count)
{
    // Single nodes fit the pool's block size; other counts go to the general allocator. deallocate
    // makes the same test, so it must be given the count that was allocated.
    if (count != 1)
        return (T*)OSTRA_MALLOC(kMemPoolAlloc, sizeof(T) * count);
    MemoryPool*& pool = Pool();
    if (pool == nullptr)
    {
        pool = OSTRA_NEW(MemoryPool, kMemPoolAlloc)(true, "mempoolalloc", (int)sizeof(T), kRBPoolBubbleBytes, kMemPoolAlloc);
        RBRememberPool(&pool);
    }
    return (T*)pool->Allocate();
}

template<typename T>
void RenderBufferNodeAllocator<T>::deallocate(T* p, size_t count)
{
    if (count != 1)
        OSTRA_FREE(kMemPoolAlloc, p);
    else if (Pool() != nullptr)
        Pool()->Deallocate(p);
}

// The free list's entries come from a pool of their own.
typedef RenderBufferNodeAllocator<RenderBufferManager::FreeEntry> FreeEntryAllocator;

RenderBufferManager::RenderBufferManager() : m_FreeHead(nullptr), m_FreeTail(nullptr), m_TempBufferCount(0), m_FrameCounter(0)
{
}

RenderBufferManager::~RenderBufferManager()
{
    FreeEntryAllocator allocator;
    while (m_FreeHead != nullptr)
    {
        FreeEntry* entry = m_FreeHead;
        UnlinkFree(entry);
        allocator.deallocate(entry, 1);
    }
    m_TakenMap.clear();
}

void RenderBufferManager::InitRenderBufferManager()
{
    if (gRenderBufferManager == nullptr)
        gRenderBufferManager = OSTRA_NEW(RenderBufferManager, kMemTexture)();
}

void RenderBufferManager::CleanupRenderBufferManager()
{
    OSTRA_DELETE(gRenderBufferManager, kMemTexture);
    gRenderBufferManager = nullptr;
    // Deleting the manager returns its list entries and map nodes to these pools, so they have to
    // outlive it.
    RBDestroyNodePools();
}

void SetRenderBufferCameraFunctions(const RenderBufferCameraFunctions* functions)
{
    // The pointer itself is kept, so the table must stay alive while it is installed.
    gRenderBufferCameraFunctions = functions;
}

RenderBufferManager& GetRenderBufferManager()
{
    // There is no null check: this is valid between InitRenderBufferManager and
    // CleanupRenderBufferManager. GetRenderBufferManagerPtr gives null outside that span.
    return *gRenderBufferManager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return gRenderBufferManager;
}

int RenderBufferManager::GetFreeCount() const
{
    int count = 0;
    for (const FreeEntry* entry = m_FreeHead; entry != nullptr; entry = entry->next)
        ++count;
    return count;
}

void RenderBufferManager::UnlinkFree(FreeEntry* entry)
{
    // An entry without a predecessor is the head and one without a successor is the tail, so
    // removing the sole entry leaves both ends null. The entry's memory stays with the caller.
    if (entry->prev != nullptr)
        entry->prev->next = entry->next;
    else
        m_FreeHead = entry->next;
    if (entry->next != nullptr)
        entry->next->prev = entry->prev;
    else
        m_FreeTail = entry->prev;
    entry->prev = entry->next = nullptr;
}

bool RenderBufferManager::IsReusableWithParameters(const FreeEntry& entry, const RenderTextureParameters& p)
{
    // A texture destroyed outside the pool leaves its entry behind, and this lookup keeps such an
    // entry from being handed out. GarbageCollect drops it once it is old enough.
    if (RBFindLiveTexture(entry.instanceID) == nullptr)
        return false;
    const RenderTextureParameters& e = entry.parameters;
    return e.width == p.width && e.height == p.height && e.depthFormat == p.depthFormat && e.colorFormat == p.colorFormat &&
           e.dimension == p.dimension && e.sRGB == p.sRGB && e.vrUsage == p.vrUsage && e.antiAliasing == p.antiAliasing &&
           e.depthHint == p.depthHint;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, DepthBufferFormat depthFormat,
                                                  RenderTextureFormat colorFormat, unsigned flags,
                                                  RenderTextureReadWrite readWrite, VRUsage vrUsage, int antiAliasing)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // Default formats become concrete before matching, so a request for the default and one naming
    // the same format share textures.
    if (colorFormat == kRTFormatDefault)
        colorFormat = device.GetDefaultRTFormat();
    else if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device.GetDefaultHDRRTFormat();
    const bool cube = (flags & kRBCubemap) != 0;
    const TextureDimension dimension = cube ? kTexDimCUBE : kTexDim2D;
    // This is settled before matching because it is part of the key: outside linear color space,
    // or with the default HDR format, it is false whatever readWrite says.
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && readWrite != 1 && colorFormat != device.GetDefaultHDRRTFormat();

    // Sizes are taken literally when both sides are positive; otherwise both are derived from the
    // camera. In a 1280 x 720 viewport, -2 and -4 give 640 x 180, while 300 and 0 give 1280 x 720.
    if (width > 0 && height > 0)
    {
        if (cube && (!IsPowerOfTwoInt(width) || width != height))
            return nullptr;
    }
    else
    {
        int fullWidth = 0, fullHeight = 0;
        if (cube || !RBRelativeBaseSize(fullWidth, fullHeight))
            return nullptr;
        width = RBRelativeSide(width, fullWidth);
        height = RBRelativeSide(height, fullHeight);
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;

    // The initializers follow the struct's field order, so moving a field there needs the same
    // move here.
    const RenderTextureParameters parameters = {depthFormat, colorFormat, dimension, sRGB, vrUsage, antiAliasing,
                                                (flags & kRBDepthHint) != 0, width, height};

    for (FreeEntry* entry = m_FreeHead; entry != nullptr; entry = entry->next)
    {
        if (!IsReusableWithParameters(*entry, parameters))
            continue;
        RenderTexture* texture = RBFindLiveTexture(entry->instanceID);
        // The ID and parameters are copied out of the entry before its memory goes back to the
        // node pool.
        m_TakenMap[entry->instanceID] = entry->parameters;
        UnlinkFree(entry);
        FreeEntryAllocator().deallocate(entry, 1);

        // A reused texture still carries its last user's sampler settings; they return to fixed
        // values and ApplySettings passes them to the device.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        texture->GetSettings().m_Aniso = 0;
        texture->ApplySettings();
        const bool later = (flags & kRBCreatedLater) != 0;
        texture->SetCreateLaterHint(later);
        if (later)
            texture->DiscardContents();
        // Undoes a negative vertical texel size left by the last user.
        texture->CorrectVerticalTexelSize(true);
        return texture;
    }

    // Counts productions rather than live textures, and goes up even when Produce fails.
    ++m_TempBufferCount;
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(61);
    texture->SetName(Format("TempBuffer %d %ix%i", m_TempBufferCount, width, height).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    // The color format has to be set before this, because the setter compares it with the default
    // HDR format.
    texture->SetSRGBReadWrite(sRGB);
    texture->SetVRUsage(vrUsage);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthSurfaceHint((flags & kRBDepthHint) != 0);
    texture->AwakeFromLoad(4); // as created from code
    // A failed creation is left to the users, which create again or fall back.
    if ((flags & kRBCreatedLater) == 0)
        texture->Create();
    // The requested parameters are recorded even if Create had to shrink the texture, so the same
    // request matches it again later.
    m_TakenMap[texture->GetInstanceID()] = parameters;
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Release removes the ID from the map, so a second release of the same texture ends in the
    // error below like one from elsewhere.
    TakenMap::iterator it = m_TakenMap.find(texture->GetInstanceID());
    if (it == m_TakenMap.end())
    {
        DebugStringToFile("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__, __LINE__,
                          kLogModeError, texture->GetInstanceID());
        return;
    }
    FreeEntry* entry = FreeEntryAllocator().allocate(1);
    entry->prev = m_FreeTail;
    entry->next = nullptr;
    // Appending at the tail keeps the list in release order, so the scan in GetTempBuffer meets
    // the longest-free match first.
    entry->frame = m_FrameCounter;
    entry->instanceID = it->first;
    entry->parameters = it->second;
    if (m_FreeTail != nullptr)
        m_FreeTail->next = entry;
    else
        m_FreeHead = entry;
    m_FreeTail = entry;
    m_TakenMap.erase(it);
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    // Wraps like the 32-bit counter it is, without the undefined signed overflow.
    m_FrameCounter = (int)((uint32_t)m_FrameCounter + 1u);
    FreeEntry* entry = m_FreeHead;
    while (entry != nullptr)
    {
        FreeEntry* next = entry->next;
        // Unsigned subtraction survives the wrap: counter INT_MIN minus frame INT_MAX gives 1.
        // With maxAge 15, an entry released at frame 100 stays at 115 and goes at 116. A negative
        // age means more than INT_MAX frames have passed.
        const int age = (int)((uint32_t)m_FrameCounter - (uint32_t)entry->frame);
        if (age > maxAge || age < 0)
        {
            const int instanceID = entry->instanceID;
            // The entry leaves the list before its texture dies, so a release set off by the
            // destruction finds the links intact.
            UnlinkFree(entry);
            FreeEntryAllocator().deallocate(entry, 1);
            RBDestroyTexture(instanceID);
        }
        entry = next;
    }
}

void RenderBufferManager::Cleanup()
{
    // Destroying a texture may release others into this pool: take the containers first.
    TakenMap taken;
    taken.swap(m_TakenMap);
    for (TakenMap::const_iterator it = taken.begin(); it != taken.end(); ++it)
        RBDestroyTexture(it->first);
    taken.clear();
    while (m_FreeHead != nullptr)
    {
        // The head is read afresh each round, which also picks up entries that a destruction has
        // just added.
        FreeEntry* entry = m_FreeHead;
        const int instanceID = entry->instanceID;
        UnlinkFree(entry);
        FreeEntryAllocator().deallocate(entry, 1);
        RBDestroyTexture(instanceID);
    }
}
