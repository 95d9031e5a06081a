#pragma once
// Streams texture pixels from resource files to the device without blocking loading: a texture
// queues an upload instruction, the pixels are read on the file-reading thread into a shared ring
// buffer, and each frame the main thread (or the device worker) uploads what has been read within
// a time slice. A fence per instruction tells the texture and the loader when it is done.
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/Loading/LoadingServices.h"
#include "Runtime/Shaders/Base/GfxHandles.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"

class GfxDevice;
class Object;
class Texture2D;

// A ring of bytes handed out and given back in allocation order; a request is never split.
class WrappingRingbuffer
{
public:
    explicit WrappingRingbuffer(uint32_t size);
    ~WrappingRingbuffer();
    WrappingRingbuffer(const WrappingRingbuffer&) = delete;
    WrappingRingbuffer& operator=(const WrappingRingbuffer&) = delete;

    // Null when n bytes do not fit in one piece.
    void* AcquireWritePtr(uint32_t n);
    // Gives back the oldest n bytes.
    void ReleaseReadPtr(uint32_t n);

    uint32_t GetSize() const { return m_Size; }
    uint8_t* GetMemory() const { return m_Memory; }
    uint32_t GetReadPosition() const { return m_ReadPos.load(); }
    uint32_t GetWritePosition() const { return m_WritePos.load(); }
    bool HasWrapped() const { return m_WrapCount.load() != 0; }

private:
    uint8_t* m_Memory;
    bool m_OwnsMemory;
    uint32_t m_Size;
    std::atomic<uint32_t> m_ReadPos;
    std::atomic<uint32_t> m_WritePos;
    std::atomic<uint32_t> m_WrapCount;
    std::atomic<uint32_t> m_WrapPoint;
};

struct FileTextureUploadInstruction
{
    enum PackedBits
    {
        kMipCountShift = 0,
        kAnisoShift = 8,
        kDimensionShift = 14,
        kUsageModeShift = 18,
        kFilterModeShift = 22,
        kWrapModeShift = 25,
        kColorSpaceShift = 27,
        kScaledPaddedBit = 1u << 29,
        kSecondTextureBit = 1u << 30,
        kMipMappedBit = 1u << 31
    };

    TextureID texture;
    TextureID secondTexture;
    uint32_t faceSize = 0;
    uint32_t secondSize = 0;
    int faceCount = 0;
    int width = 0;
    int height = 0;
    uint32_t uploadFlags = 0;
    float mipBias = 0.0f;
    TextureFormat format = 0;
    uint32_t packed = 0;
    uint8_t* readData = nullptr;
    // Replaces the read data when set; freed after the upload.
    uint8_t* separateData = nullptr;
    TextureData paddedCopy;
    TextureData scaledCopy;
    Texture2D* textureObject = nullptr;
    uint32_t readOffset = 0;
    // Advanced once per completion, so a fence taken at queue time completes exactly once.
    std::atomic<uint32_t> completionCounter;
    uint32_t ringBytes = 0;
    // The preparation job writing the scaled and padded copies.
    JobFence jobFence;
    std::string path;
    std::string name;
    bool jobStarted = false;
    // Index + 1 in the manager's record table; fences name the instruction by it.
    uint32_t recordId = 0;

    FileTextureUploadInstruction() : completionCounter(1) {}

    uint32_t GetField(int shift, int bits) const { return (packed >> shift) & ((1u << bits) - 1u); }
    void SetField(int shift, int bits, uint32_t value)
    {
        const uint32_t mask = ((1u << bits) - 1u) << shift;
        packed = (packed & ~mask) | ((value << shift) & mask);
    }
    void SetBit(uint32_t bit, bool on) { packed = on ? (packed | bit) : (packed & ~bit); }
    int GetMipCount() const { return (int)GetField(kMipCountShift, 8); }
    TextureDimension GetDimension() const { return (TextureDimension)GetField(kDimensionShift, 4); }
    TextureUsageMode GetUsageMode() const { return (TextureUsageMode)GetField(kUsageModeShift, 4); }
    bool WantsScaledAndPaddedCopies() const { return (packed & kScaledPaddedBit) != 0; }
};

class AsyncUploadManager
{
public:
    enum { kReadCommandCount = 32 };

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Creates the process's manager and routes the devices' upload steps to it.
    static void StaticInitialize();
    static void StaticDestroy();

    // Any thread.
    FileTextureUploadInstruction* CreateInstruction();
    AsyncFence UploadStreamingTexture(FileTextureUploadInstruction* instruction);
    bool HasCompleted(const AsyncFence& fence) const;
    AsyncFence GetAsyncFence(Object* object) const;

    // The upload step the player runs once per frame, on the current device.
    void TimeSlicedUpdate(int timeSliceMs, int bufferSizeMB);
    // One update step: finished reads, uploads within the slice, ring memory, new reads. Stops
    // early once `texture` (never 0 for a real texture) is uploaded.
    void AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID texture);
    void WaitForActiveAsyncRead();

    // The buffer size a texture waiting for its own upload passes to the device.
    void SetDefaultBufferSizeMB(int sizeMB) { m_DefaultBufferSizeMB.store(sizeMB); }
    int GetDefaultBufferSizeMB() const { return m_DefaultBufferSizeMB.load(); }

    // For tests.
    uint32_t GetRingCapacity() const { return m_RingCapacity; }
    uint32_t GetLargestCapacityEverAllocated() const { return m_LargestCapacity; }
    int GetQueuedCount() const { return m_QueuedCount.load(); }

private:
    // Writes an instruction's scaled and padded copies from its read data (every image and level).
    static void DoScaledPaddedJob(void* instruction);
    void AsyncResourceUploadStep(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID texture,
                                 bool waitedForRead);
    void HandleFinishedReads();
    bool Upload(GfxDevice& device, FileTextureUploadInstruction& instruction);
    void ManageRingBuffer(int bufferSizeMB, bool mayRelease);
    void ScheduleReads();
    void Complete(FileTextureUploadInstruction* instruction);
    void ReleaseInstruction(FileTextureUploadInstruction* instruction);
    FileTextureUploadInstruction* PopReadQueue();

    int m_IssuedCount;
    int m_CompletedCount;
    std::atomic<int> m_QueuedCount;
    int m_ExamineIndex;
    int m_FillIndex;
    std::mutex m_ReadQueueMutex;
    std::deque<FileTextureUploadInstruction*> m_ReadQueue;
    std::deque<FileTextureUploadInstruction*> m_UploadQueue;
    FileTextureUploadInstruction* m_Deferred;
    AsyncReadCommand m_Commands[kReadCommandCount];
    FileTextureUploadInstruction* m_CommandInstructions[kReadCommandCount];
    WrappingRingbuffer* m_Ring;
    uint32_t m_RingCapacity;
    uint32_t m_LargestRequest;
    uint32_t m_LargestCapacity;
    std::atomic<int> m_DefaultBufferSizeMB;

    mutable std::mutex m_RecordsMutex;
    std::vector<FileTextureUploadInstruction*> m_Records;
    std::vector<FileTextureUploadInstruction*> m_FreeRecords;
};

// Null outside StaticInitialize / StaticDestroy.
AsyncUploadManager* GetAsyncUploadManagerPtr();
AsyncUploadManager& GetAsyncUploadManager();
