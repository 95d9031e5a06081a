/*
 * Streams texture data from files to the graphics device in time-sliced steps.
 * UploadStreamingTexture queues an instruction and returns a fence; ScheduleReads gives it ring
 * memory and a read command; HandleFinishedReads moves landed reads, after an optional job that
 * builds scaled and padded copies, to the upload queue; the step then uploads them, completes
 * their fences and recycles their records. Commands form a circle, filled at one index and
 * examined at another. Counts of queued, issued and completed instructions tell ManageRingBuffer
 * when the ring is idle and may be replaced or freed.
 */
#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>

#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSettings.h"

// ---- ring buffer

WrappingRingbuffer::WrappingRingbuffer(uint32_t size)
    : m_Memory((uint8_t*)OSTRA_MALLOC_ALIGNED(kMemGfxDevice, size, 16)), m_OwnsMemory(true), m_Size(size), m_ReadPos(0),
      m_WritePos(0), m_WrapCount(0), m_WrapPoint(0)
{
}

WrappingRingbuffer::~WrappingRingbuffer()
{
    if (m_OwnsMemory)
        OSTRA_FREE(kMemGfxDevice, m_Memory);
}

// Returns one contiguous block or null when none is free; a block is never split across the end of
// the memory. Null changes nothing in the ring, so the caller can simply try again after a
// release.
void* WrappingRingbuffer::AcquireWritePtr(uint32_t n)
{
    if (m_Memory == nullptr || n == 0)
        return nullptr;
    const uint32_t read = m_ReadPos.load();
    uint32_t write = m_WritePos.load();
    uint32_t start = write;
    if (m_WrapCount.load() != 0)
    {
        // One byte is held back so that the writer stays short of the reader: read 30 and write 20
        // leave 9 bytes, not 10. Write can also lie beyond read here, when an empty ring wrapped
        // with a large block, and then there is no space.
        const uint32_t space = write < read ? read - write - 1 : 0;
        if (space < n)
            return nullptr;
    }
    else if (write >= read)
    {
        const uint32_t atEnd = m_Size - write;
        // Equal positions without a wrap mean an empty ring, so the whole memory counts as free at
        // the start. With size 100, both positions at 60 and n 50, the 40 bytes at the end are too
        // few and the block goes to 0.
        const uint32_t atStart = read == write ? m_Size : read;
        if (atEnd < n && atStart >= n)
        {
            start = 0;
            if (write != 0)
            {
                // The wrap point records where the data ends, since the tail behind it stays
                // unused. With size 100, read 30, write 90 and n 20, the block starts at 0, the
                // wrap point is 90, and bytes 90 to 99 are skipped until the reader has wrapped
                // too.
                m_WrapPoint.store(write);
                write = 0;
                m_WrapCount.store(1);
            }
        }
        else if (atEnd < n)
            return nullptr;
    }
    else
    {
        // Not wrapped but behind the reader cannot happen; refuse rather than overwrite.
        return nullptr;
    }
    m_WritePos.store(write + n);
    return m_Memory + start;
}

// Frees from the oldest end by count, not by pointer. Block sizes are not stored in the ring, so
// the caller passes the size it acquired; the clamp below keeps the reader from passing written
// data or the wrap point.
void WrappingRingbuffer::ReleaseReadPtr(uint32_t n)
{
    uint32_t read = m_ReadPos.load();
    const uint32_t write = m_WritePos.load();
    uint32_t releasable;
    if (m_WrapCount.load() != 0)
    {
        // The reader has used up the part before the wrap point and follows the writer to the
        // start. With read 30, wrap point 90 and write 20, releasing 60 brings read to 90; the
        // next release of 20 resets it to 0, ends the wrapped state and leaves it at 20.
        if (write != 0 && read >= m_WrapPoint.load())
        {
            read = 0;
            m_ReadPos.store(0);
            m_WrapCount.store(0);
            releasable = write;
        }
        else
            releasable = m_WrapPoint.load() - read;
    }
    else
        releasable = write - read;
    m_ReadPos.store(read + std::min(n, releasable));
}

// ---- manager

namespace
{
AsyncUploadManager* gAsyncUploadManager = nullptr;

void RunUploadStep(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID texture)
{
    if (gAsyncUploadManager != nullptr)
        gAsyncUploadManager->AsyncResourceUpload(device, timeSliceMs, bufferSizeMB, texture);
}

bool HasFenceCompleted(const AsyncFence& fence)
{
    // Without a manager nothing can be pending, so a fence reads as done and a waiter does not
    // hang.
    return gAsyncUploadManager == nullptr || gAsyncUploadManager->HasCompleted(fence);
}

uint64_t RoundUpTo4(uint64_t bytes) { return (bytes + 3) & ~(uint64_t)3; }

// Ring bytes of one part: its images plus one pixel of slack, rounded up to a multiple of 4.
uint64_t RingPartBytes(int imageCount, uint64_t imageSize, TextureFormat format)
{
    // One image of 341 bytes at one byte a pixel gives 342, rounded up to 344. An image count of 0
    // is sized as one image. Sizes in multiples of 4 keep the parts behind the first one aligned
    // to 4 bytes as well.
    return RoundUpTo4((uint64_t)std::max(imageCount, 1) * imageSize + GetBytesForOnePixel(format));
}

// The read data, then (with the copies bit) the scaled copy and the padded copy.
uint64_t RingBytesFor(const FileTextureUploadInstruction& instruction)
{
    // All parts are reserved as one ring block. ScheduleReads finds the copies by adding the same
    // part sizes, so both places must change together.
    uint64_t bytes = RingPartBytes(instruction.faceCount, instruction.faceSize, instruction.format);
    if (instruction.WantsScaledAndPaddedCopies())
    {
        const TextureData& scaled = instruction.scaledCopy;
        const TextureData& padded = instruction.paddedCopy;
        bytes += RingPartBytes(scaled.imageCount, scaled.imageSize, scaled.format) +
                 RingPartBytes(padded.imageCount, padded.imageSize, padded.format);
    }
    return bytes;
}

// A view of a descriptor's bytes as a pixel block of its images and levels.
SharedTextureData ViewOfTextureData(const TextureData& data)
{
    return SharedTextureData(kMemTexture, data.width, data.height, data.format, data.imageSize, data.imageCount,
                             data.mipCount, false, data.data);
}

} // namespace

AsyncUploadManager* GetAsyncUploadManagerPtr() { return gAsyncUploadManager; }
AsyncUploadManager& GetAsyncUploadManager() { return *gAsyncUploadManager; }

void AsyncUploadManager::StaticInitialize()
{
    if (gAsyncUploadManager == nullptr)
        gAsyncUploadManager = new AsyncUploadManager();
    SetAsyncResourceUploadHandler(&RunUploadStep, &HasFenceCompleted);
}

void AsyncUploadManager::StaticDestroy()
{
    // The handler is removed before the delete, so that the step function is no longer installed
    // while the manager goes away.
    SetAsyncResourceUploadHandler(nullptr);
    delete gAsyncUploadManager;
    gAsyncUploadManager = nullptr;
}

AsyncUploadManager::AsyncUploadManager()
    : m_IssuedCount(0), m_CompletedCount(0), m_QueuedCount(0), m_ExamineIndex(0), m_FillIndex(0), m_Deferred(nullptr),
      m_Ring(nullptr), m_RingCapacity(0), m_LargestRequest(0), m_LargestCapacity(0), m_DefaultBufferSizeMB(4)
{
    for (int i = 0; i < kReadCommandCount; ++i)
        m_CommandInstructions[i] = nullptr;
    std::lock_guard<std::mutex> lock(m_RecordsMutex);
    for (int i = 0; i < kReadCommandCount; ++i)
    {
        FileTextureUploadInstruction* record = new FileTextureUploadInstruction();
        m_Records.push_back(record);
        // The id is the index in m_Records plus one, which leaves 0 free to mean no record.
        // Records stay in the vector until the manager is destroyed, so an old fence can still be
        // looked up.
        record->recordId = (uint32_t)m_Records.size();
        m_FreeRecords.push_back(record);
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // A read still in flight writes into the ring and its command: let it land first.
    for (AsyncReadCommand& command : m_Commands)
        if (command.status.load() == AsyncReadCommand::kAsyncReadInProgress)
            AsyncReadWaitDone(command);
    delete m_Ring;
    // m_Records lists each record whether free, queued or in use, so separate data that was never
    // uploaded is released here as well.
    for (FileTextureUploadInstruction* record : m_Records)
    {
        SyncFence(record->jobFence);
        OSTRA_FREE(kMemGfxDevice, record->separateData);
        delete record;
    }
}

// Reuses a free record or adds a new one, then resets its fields for the caller to fill in. Only
// the id and the completion counter carry over from the earlier use.
FileTextureUploadInstruction* AsyncUploadManager::CreateInstruction()
{
    std::lock_guard<std::mutex> lock(m_RecordsMutex);
    FileTextureUploadInstruction* record;
    if (m_FreeRecords.empty())
    {
        record = new FileTextureUploadInstruction();
        m_Records.push_back(record);
        record->recordId = (uint32_t)m_Records.size();
    }
    else
    {
        record = m_FreeRecords.back();
        m_FreeRecords.pop_back();
    }
    // Keeping the counter makes old fences stay done after reuse. A first use at 1 ends at 2; the
    // next use hands out 2, and a fence holding 1 still differs from it.
    const uint32_t counter = record->completionCounter.load();
    const uint32_t id = record->recordId;
    record->texture = TextureID();
    record->secondTexture = TextureID();
    record->faceSize = record->secondSize = 0;
    record->faceCount = record->width = record->height = 0;
    record->uploadFlags = 0;
    record->mipBias = 0.0f;
    record->format = 0;
    record->packed = 0;
    record->readData = nullptr;
    record->separateData = nullptr;
    record->paddedCopy.Reset();
    record->scaledCopy.Reset();
    record->textureObject = nullptr;
    record->readOffset = 0;
    record->ringBytes = 0;
    // No wait is needed: a record gets into the free list only after its job fence was synced, or
    // without a job having been started.
    ClearFenceWithoutSync(record->jobFence);
    record->jobStarted = false;
    record->path.clear();
    record->name.clear();
    record->recordId = id;
    // A live instruction's counter is never 0, so its fence never reads as empty.
    record->completionCounter.store(counter == 0 ? 1 : counter);
    return record;
}

AsyncFence AsyncUploadManager::UploadStreamingTexture(FileTextureUploadInstruction* instruction)
{
    // The fence is taken before the push. Once queued, the instruction may be completed by an
    // upload step, and a counter read after that would name a use that is not pending.
    AsyncFence fence = {instruction->recordId, instruction->completionCounter.load()};
    {
        std::lock_guard<std::mutex> lock(m_ReadQueueMutex);
        m_ReadQueue.push_back(instruction);
    }
    ++m_QueuedCount;
    return fence;
}

// A fence holds the record id in frame and the counter value in fence. A zero in either one, or an
// id beyond the records, counts as completed, so callers can test an empty fence without a special
// case.
bool AsyncUploadManager::HasCompleted(const AsyncFence& fence) const
{
    if (fence.fence == 0)
        return true;
    std::lock_guard<std::mutex> lock(m_RecordsMutex);
    if (fence.frame == 0 || fence.frame > m_Records.size())
        return true;
    // Any difference means done, because the counter moves once on completion and is not set back
    // while the manager lives.
    return m_Records[fence.frame - 1]->completionCounter.load() != fence.fence;
}

AsyncFence AsyncUploadManager::GetAsyncFence(Object* object) const
{
    if (Texture2D* texture = dynamic_cast<Texture2D*>(object))
        return texture->GetAsyncFence();
    // Objects other than a Texture2D get the empty fence, which HasCompleted reports as done.
    AsyncFence none = {0, 0};
    return none;
}

void AsyncUploadManager::TimeSlicedUpdate(int timeSliceMs, int bufferSizeMB)
{
    SetDefaultBufferSizeMB(bufferSizeMB);
    if (!IsGfxDevice())
        return;
    // The empty texture id says that no single texture is awaited: such a step does not block on a
    // read and may free an idle ring.
    GetGfxDevice().AsyncResourceUpload(timeSliceMs, bufferSizeMB, TextureID());
}

// Waits for the command at the examine index only, the oldest one not yet handled. Its result is
// picked up by the next upload step, not here.
void AsyncUploadManager::WaitForActiveAsyncRead()
{
    if (m_QueuedCount.load() != 0)
        AsyncReadWaitDone(m_Commands[m_ExamineIndex]);
}

// Has to come before ReleaseInstruction. Once the record is in the free list, CreateInstruction
// may hand it out again, and a late increment would mark the new user's fence as done. Failed
// loads are completed too, so that their waiters are let go.
void AsyncUploadManager::Complete(FileTextureUploadInstruction* instruction)
{
    ++m_CompletedCount;
    instruction->completionCounter.fetch_add(1);
}

void AsyncUploadManager::ReleaseInstruction(FileTextureUploadInstruction* instruction)
{
    // ringBytes is 0 for an instruction that never got ring memory, such as one too large to read,
    // and then nothing is given back.
    if (m_Ring != nullptr && instruction->ringBytes != 0)
        m_Ring->ReleaseReadPtr(instruction->ringBytes);
    instruction->ringBytes = 0;
    instruction->readData = nullptr;
    instruction->textureObject = nullptr;
    std::lock_guard<std::mutex> lock(m_RecordsMutex);
    m_FreeRecords.push_back(instruction);
}

// Walks the commands in the order they were issued and stops at the first one that is still
// reading, idle or waiting for its copy job. Later reads that landed earlier wait behind it, so
// the upload queue keeps the issue order.
void AsyncUploadManager::HandleFinishedReads()
{
    for (int i = 0; i < kReadCommandCount; ++i)
    {
        AsyncReadCommand& command = m_Commands[m_ExamineIndex];
        FileTextureUploadInstruction* instruction = m_CommandInstructions[m_ExamineIndex];
        const int status = command.status.load();
        if (status == AsyncReadCommand::kAsyncReadDone)
        {
            if (instruction->WantsScaledAndPaddedCopies())
            {
                // A command stays in the done state while its job runs, so later steps come
                // through here again; the flag keeps the job from being scheduled twice.
                if (!instruction->jobStarted)
                {
                    instruction->jobStarted = true;
                    ScheduleJobInternal(instruction->jobFence, &AsyncUploadManager::DoScaledPaddedJob, instruction);
                }
                if (!IsFenceDone(instruction->jobFence))
                    return;
            }
            m_UploadQueue.push_back(instruction);
        }
        else if (status == AsyncReadCommand::kAsyncReadFailed)
        {
            SyncFence(instruction->jobFence);
            printf_console("async texture load: failed to load %s from %s\n", instruction->name.c_str(),
                           instruction->path.c_str());
            Complete(instruction);
            ReleaseInstruction(instruction);
        }
        else
            return;
        m_CommandInstructions[m_ExamineIndex] = nullptr;
        // Idle status and an empty instruction slot together let ScheduleReads fill this command
        // again. While a copy job runs neither is set, which holds the slot.
        command.status.store(AsyncReadCommand::kAsyncReadIdle);
        m_ExamineIndex = (m_ExamineIndex + 1) % kReadCommandCount;
    }
}

// Runs as a job, writing the scaled and padded copies into the ring space behind the read data.
// ScheduleReads must have set both data pointers beforehand.
void AsyncUploadManager::DoScaledPaddedJob(void* userData)
{
    FileTextureUploadInstruction& instruction = *static_cast<FileTextureUploadInstruction*>(userData);
    if (instruction.width == 0 || instruction.height == 0)
        return;
    const bool mipMapped = (instruction.packed & FileTextureUploadInstruction::kMipMappedBit) != 0;
    TextureData read;
    // Separate data, when present, takes the place of what was read into the ring; Upload makes
    // the same choice.
    read.data = instruction.separateData != nullptr ? instruction.separateData : instruction.readData;
    read.imageSize = instruction.faceSize;
    read.width = instruction.width;
    read.height = instruction.height;
    read.imageCount = std::max(instruction.faceCount, 1);
    read.format = instruction.format;
    // The bytes decide how many of these levels the data really holds.
    read.mipCount = mipMapped ? CalculateMipMapCount3D(instruction.width, instruction.height, 1) : 1;
    const SharedTextureData source = ViewOfTextureData(read);
    SharedTextureData scaled = ViewOfTextureData(instruction.scaledCopy);
    SharedTextureData padded = ViewOfTextureData(instruction.paddedCopy);
    // In this mode the scaled copy is left unwritten, and Upload does not use it either.
    const bool paddedOnly = instruction.GetUsageMode() == kTexUsageAlwaysPadded;
    // Every level of the copies is written: what the data lacks comes from its last level.
    for (int image = 0; image < read.imageCount; ++image)
        for (int level = 0; level < std::max(instruction.paddedCopy.mipCount, instruction.scaledCopy.mipCount); ++level)
        {
            if (!paddedOnly && level < instruction.scaledCopy.mipCount)
                TextureOp::ExtractMipLevel(&source, &scaled, image, level, false, true);
            if (level < instruction.paddedCopy.mipCount)
                TextureOp::ExtractMipLevel(&source, &padded, image, level, true, false);
        }
}

// Sends one instruction to the device by one of three ways: a 2D texture straight from the read
// data, a cubemap, or a 2D texture from the copies made by the job. False means the main texture
// was not uploaded; the caller logs it and still completes the instruction.
bool AsyncUploadManager::Upload(GfxDevice& device, FileTextureUploadInstruction& instruction)
{
    TextureSettings settings;
    settings.m_FilterMode = (int)instruction.GetField(FileTextureUploadInstruction::kFilterModeShift, 3);
    settings.m_Aniso = (int)instruction.GetField(FileTextureUploadInstruction::kAnisoShift, 6);
    settings.m_MipBias = instruction.mipBias;
    settings.m_WrapMode = (int)instruction.GetField(FileTextureUploadInstruction::kWrapModeShift, 2);
    settings.ClearUnsupportedSettingsForColorFormat(instruction.format);

    const TextureDimension dimension = instruction.GetDimension();
    const TextureColorSpace colorSpace =
        (TextureColorSpace)instruction.GetField(FileTextureUploadInstruction::kColorSpaceShift, 2);
    const TextureUsageMode usageMode =
        (TextureUsageMode)instruction.GetField(FileTextureUploadInstruction::kUsageModeShift, 4);
    const bool mipMapped = (instruction.packed & FileTextureUploadInstruction::kMipMappedBit) != 0;
    const uint8_t* data = instruction.separateData != nullptr ? instruction.separateData : instruction.readData;
    const int mipCount = std::max(instruction.GetMipCount(), 1);

    if (dimension == kTexDim2D && (instruction.packed & FileTextureUploadInstruction::kScaledPaddedBit) == 0)
    {
        UploadTextureDataParams params;
        params.data = data;
        params.dataSize = (size_t)instruction.faceSize * (size_t)std::max(instruction.faceCount, 1);
        params.width = instruction.width;
        params.height = instruction.height;
        params.mipCount = mipCount;
        params.format = instruction.format;
        params.uploadFlags = instruction.uploadFlags;
        params.usageMode = usageMode;
        params.colorSpace = colorSpace;
        params.masterTextureLimit = Texture::GetMasterTextureLimit();
        params.device = &device;
        const bool npot = !IsPowerOfTwoInt(instruction.width) || !IsPowerOfTwoInt(instruction.height);
        params.texture = instruction.texture;
        if (!UploadTexture2DData(params))
            return false;
        settings.Apply(device, instruction.texture, dimension, mipMapped, colorSpace, 2, npot);
        if (instruction.packed & FileTextureUploadInstruction::kSecondTextureBit)
        {
            params.texture = instruction.secondTexture;
            UploadTexture2DData(params);
            settings.Apply(device, instruction.secondTexture, dimension, mipMapped, colorSpace, 2, npot);
        }
        return true;
    }
    if (dimension == kTexDimCUBE)
    {
        // secondSize, when set, replaces faceSize as the size of a face, while the total passed
        // above it is still built from faceSize and the face count.
        const uint32_t faceSize = instruction.secondSize != 0 ? instruction.secondSize : instruction.faceSize;
        if (!UploadCubemapData(instruction.texture, data,
                               (int)(instruction.faceSize * (uint32_t)std::max(instruction.faceCount, 1)), (int)faceSize, instruction.width, instruction.height, mipCount,
                               instruction.format, instruction.uploadFlags, colorSpace, device))
            return false;
        settings.Apply(device, instruction.texture, dimension, mipMapped, colorSpace, 2, false);
        return true;
    }
    if (dimension == kTexDim2D)
    {
        // The copies have an allowed size, which the settings treat as a power of two.
        const bool paddedOnly = usageMode == kTexUsageAlwaysPadded;
        // Normally the scaled copy fills the main texture and the padded copy the second one. With
        // padded-only usage the padded copy is the main texture and the second texture is left
        // out.
        const TextureData& main = paddedOnly ? instruction.paddedCopy : instruction.scaledCopy;
        UploadTextureDataParams params;
        params.texture = instruction.texture;
        params.data = main.data;
        params.dataSize = main.imageSize * (size_t)std::max(main.imageCount, 1);
        params.width = main.width;
        params.height = main.height;
        // Never asks for more levels than the copy holds, nor fewer than one: 10 levels wanted
        // from a copy with 9 gives 9.
        params.mipCount = std::max(std::min(mipCount, main.mipCount), 1);
        params.format = main.format;
        params.uploadFlags = instruction.uploadFlags;
        params.usageMode = usageMode;
        params.colorSpace = colorSpace;
        params.masterTextureLimit = Texture::GetMasterTextureLimit();
        params.device = &device;
        if (main.data == nullptr || !UploadTexture2DData(params))
            return false;
        settings.Apply(device, instruction.texture, dimension, mipMapped, colorSpace, 2, false);
        if (!paddedOnly && (instruction.packed & FileTextureUploadInstruction::kSecondTextureBit))
        {
            const TextureData& padded = instruction.paddedCopy;
            params.texture = instruction.secondTexture;
            params.data = padded.data;
            params.dataSize = padded.imageSize * (size_t)std::max(padded.imageCount, 1);
            params.width = padded.width;
            params.height = padded.height;
            params.mipCount = std::max(std::min(mipCount, padded.mipCount), 1);
            params.format = padded.format;
            params.uploadFlags = instruction.uploadFlags & ~(uint32_t)kUploadTextureReadable;
            UploadTexture2DData(params);
            settings.Apply(device, instruction.secondTexture, dimension, mipMapped, colorSpace, 2, false);
        }
        return true;
    }
    // Any other dimension cannot be uploaded.
    return false;
}

void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID texture)
{
    AsyncResourceUploadStep(device, timeSliceMs, bufferSizeMB, texture, false);
}

// One step: collect finished reads, upload within the time slice, adjust the ring, then issue new
// reads. Uploading before ManageRingBuffer matters, because completed uploads may leave the ring
// idle, and ScheduleReads needs the ring that ManageRingBuffer makes.
void AsyncUploadManager::AsyncResourceUploadStep(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID texture,
                                                 bool waitedForRead)
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    HandleFinishedReads();
    for (;;)
    {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Time is checked before each upload and not during it, so one large texture can overrun
        // the slice. A slice of 0 uploads nothing, but finished reads are still collected and new
        // ones issued.
        if (!(elapsed < timeSliceMs / 1000.0))
            break;
        if (m_UploadQueue.empty())
            break;
        FileTextureUploadInstruction* instruction = m_UploadQueue.front();
        m_UploadQueue.pop_front();
        SyncFence(instruction->jobFence);
        const bool uploaded = Upload(device, *instruction);
        if (instruction->separateData != nullptr)
        {
            OSTRA_FREE(kMemGfxDevice, instruction->separateData);
            instruction->separateData = nullptr;
        }
        if (!uploaded)
            DebugStringToFile("AsyncResourceUpload failed.", 0, __FILE__, __LINE__, kLogModeError);
        if (!instruction->name.empty())
            device.SetTextureName(instruction->texture, instruction->name.c_str());
        // Copied out before the release, after which another caller may get the record and
        // overwrite its texture id.
        const TextureID uploadedTexture = instruction->texture;
        Complete(instruction);
        ReleaseInstruction(instruction);
        if (texture.m_ID != 0 && uploadedTexture.m_ID == texture.m_ID)
            break;
    }
    // Only a step without an awaited texture may free the idle ring.
    ManageRingBuffer(bufferSizeMB, texture.m_ID == 0);
    ScheduleReads();
    // A caller waiting for one texture gains nothing from returning before the oldest read lands;
    // once it has, the same step goes on with it.
    if (texture.m_ID != 0 && m_UploadQueue.empty() &&
        m_Commands[m_ExamineIndex].status.load() == AsyncReadCommand::kAsyncReadInProgress && !waitedForRead)
    {
        // The nested call passes true, so a step blocks on a read at most once. It also starts a
        // time slice of its own, so the whole call can take two slices plus the wait.
        AsyncReadWaitDone(m_Commands[m_ExamineIndex]);
        AsyncResourceUploadStep(device, timeSliceMs, bufferSizeMB, texture, true);
    }
}

// Does nothing while an issued instruction is not completed, since its data may still lie in the
// ring. Otherwise it frees the ring when no work is left, or makes it large enough for the next
// request.
void AsyncUploadManager::ManageRingBuffer(int bufferSizeMB, bool mayRelease)
{
    if (m_IssuedCount != m_CompletedCount)
        return;
    int expected = m_IssuedCount;
    // Waits for single textures come in runs while a scene awakes: the idle ring is kept for the
    // next one and released by the next frame step.
    if (!mayRelease && m_QueuedCount.load() == expected)
        return;
    // Queued equal to issued means no instruction is waiting. The exchange tests and clears the
    // count in one step, so a request counted in between makes it fail and is not lost: with 3
    // issued and 4 queued, the ring is kept for the fourth.
    if (m_QueuedCount.compare_exchange_strong(expected, 0))
    {
        // Nothing queued or in flight.
        delete m_Ring;
        m_Ring = nullptr;
        m_RingCapacity = 0;
        m_LargestRequest = 0;
        m_IssuedCount = 0;
        m_CompletedCount = 0;
        return;
    }
    // The next request is sized now, so that a ring too small for it is not made first.
    uint64_t next = 0;
    {
        std::lock_guard<std::mutex> lock(m_ReadQueueMutex);
        const FileTextureUploadInstruction* head =
            m_Deferred != nullptr ? m_Deferred : (m_ReadQueue.empty() ? nullptr : m_ReadQueue.front());
        // The extra byte makes the capacity exceed the request. With a 4 MB buffer, a request of
        // exactly 4194304 bytes asks for 4194305, and the doubling below ends at 8388608.
        if (head != nullptr)
            next = RingBytesFor(*head) + 1;
    }
    const uint64_t wanted =
        std::max<uint64_t>(std::max<uint64_t>((uint64_t)std::max(bufferSizeMB, 1) << 20, m_LargestRequest), next);
    // 32-bit offsets: the ring never exceeds 1 GiB.
    const uint32_t capped = (uint32_t)std::min<uint64_t>(wanted, 1u << 30);
    // Remembered until the ring is freed, so a small request after a large one does not lower the
    // wanted size.
    m_LargestRequest = capped;
    if (m_RingCapacity < capped)
    {
        uint32_t capacity = 1;
        while (capacity < capped)
            capacity <<= 1;
        delete m_Ring;
        m_Ring = new WrappingRingbuffer(capacity);
        m_RingCapacity = capacity;
        m_LargestCapacity = std::max(m_LargestCapacity, capacity);
    }
}

FileTextureUploadInstruction* AsyncUploadManager::PopReadQueue()
{
    std::lock_guard<std::mutex> lock(m_ReadQueueMutex);
    if (m_ReadQueue.empty())
        return nullptr;
    FileTextureUploadInstruction* instruction = m_ReadQueue.front();
    m_ReadQueue.pop_front();
    return instruction;
}

// Issues reads until the queue is empty, the commands are used up or the ring is full. An
// instruction that cannot start yet is parked in m_Deferred.
void AsyncUploadManager::ScheduleReads()
{
    if (m_Ring == nullptr)
        return;
    // The deferred instruction goes first, which keeps requests in the order they were queued.
    FileTextureUploadInstruction* instruction = m_Deferred != nullptr ? m_Deferred : PopReadQueue();
    while (instruction != nullptr)
    {
        AsyncReadCommand& command = m_Commands[m_FillIndex];
        if (command.status.load() != AsyncReadCommand::kAsyncReadIdle || m_CommandInstructions[m_FillIndex] != nullptr)
        {
            m_Deferred = instruction;
            return;
        }
        const uint64_t readBytes = (uint64_t)std::max(instruction->faceCount, 1) * instruction->faceSize;
        const uint64_t needed = RingBytesFor(*instruction);
        // A request the ring cannot exceed in capacity raises the wanted size. The instruction is
        // deferred, and once the issued ones are completed ManageRingBuffer can build a larger
        // ring for it.
        if (needed >= m_RingCapacity)
            m_LargestRequest = (uint32_t)std::min<uint64_t>(std::max<uint64_t>(m_LargestRequest, needed), 1u << 30);
        void* memory = needed <= 0xffffffffu ? m_Ring->AcquireWritePtr((uint32_t)needed) : nullptr;
        if (memory == nullptr)
        {
            if (needed > (1u << 30))
            {
                // Larger than any ring may grow: it can never be read.
                printf_console("async texture load: failed to load %s from %s\n", instruction->name.c_str(),
                               instruction->path.c_str());
                // Counted as issued although no read takes place: it was counted when queued and
                // Complete counts it too, so without this the three counts would not meet again
                // and the ring could be neither freed nor replaced.
                ++m_IssuedCount;
                Complete(instruction);
                ReleaseInstruction(instruction);
                m_Deferred = nullptr;
                instruction = PopReadQueue();
                continue;
            }
            m_Deferred = instruction;
            return;
        }
        instruction->ringBytes = (uint32_t)needed;
        instruction->readData = (uint8_t*)memory;
        if (instruction->WantsScaledAndPaddedCopies())
        {
            TextureData& scaled = instruction->scaledCopy;
            // The block holds the read data, then the scaled copy, then the padded copy, each part
            // starting where RingPartBytes ends the one before.
            scaled.data = instruction->readData + RingPartBytes(instruction->faceCount, instruction->faceSize, instruction->format);
            instruction->paddedCopy.data = scaled.data + RingPartBytes(scaled.imageCount, scaled.imageSize, scaled.format);
        }
        command.path = instruction->path;
        command.offset = instruction->readOffset;
        // Only the file's own bytes are read; slack and copies are left out. The size fits 32 bits
        // because it is no larger than the ring block just acquired.
        command.size = (uint32_t)readBytes;
        command.buffer = memory;
        command.request = AsyncReadCommand::kAsyncRead;
        // Recorded before the request starts, so that the command has its instruction by the time
        // its status shows a finished read.
        m_CommandInstructions[m_FillIndex] = instruction;
        ++m_IssuedCount;
        AsyncReadRequest(command);
        m_Deferred = nullptr;
        m_FillIndex = (m_FillIndex + 1) % kReadCommandCount;
        instruction = PopReadQueue();
    }
}
