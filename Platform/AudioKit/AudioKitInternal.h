#pragma once
// The kit's inner records, shared by the system, the decoders and the outputs.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

namespace audiokit
{
// Every block the kit takes goes through the memory callbacks when they are installed.
void* Allocate(size_t size, FMOD_MEMORY_TYPE type);
void Free(void* block, FMOD_MEMORY_TYPE type);

template<class T, FMOD_MEMORY_TYPE Type = FMOD_MEMORY_NORMAL>
struct KitAllocator
{
    typedef T value_type;
    KitAllocator() = default;
    template<class U>
    KitAllocator(const KitAllocator<U, Type>&)
    {
    }
    template<class U>
    struct rebind
    {
        typedef KitAllocator<U, Type> other;
    };
    T* allocate(size_t n)
    {
        void* block = Allocate(n * sizeof(T), Type);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t) { Free(p, Type); }
    bool operator==(const KitAllocator&) const { return true; }
    bool operator!=(const KitAllocator&) const { return false; }
};

// Runs a call's body: a container that could not grow answers FMOD_ERR_MEMORY, so that no exception
// leaves the kit's calls.
template<class Body>
FMOD_RESULT Guarded(Body&& body)
{
    try
    {
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return FMOD_ERR_MEMORY;
    }
    catch (const std::length_error&)
    {
        return FMOD_ERR_MEMORY;
    }
}

template<class T, FMOD_MEMORY_TYPE Type = FMOD_MEMORY_NORMAL>
using KitVector = std::vector<T, KitAllocator<T, Type>>;

template<class T, class... Args>
T* New(Args&&... args)
{
    void* block = Allocate(sizeof(T), FMOD_MEMORY_NORMAL);
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void Delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    Free(object, FMOD_MEMORY_NORMAL);
}

// A handle and its record, both or neither.
template<class Handle>
Handle* NewHandle()
{
    Handle* handle = New<Handle>();
    if (handle == nullptr)
        return nullptr;
    handle->m_Impl = New<typename Handle::Impl>();
    if (handle->m_Impl == nullptr)
    {
        Delete(handle);
        return nullptr;
    }
    return handle;
}

// Decoded sound: interleaved float frames.
struct DecodedSound
{
    KitVector<float, FMOD_MEMORY_SAMPLEDATA> samples;
    int channels = 0;
    int frequency = 0;
    int bits = 16;
    // The song's own channels, for tracker modules only.
    int musicChannels = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
};

// Decodes bytes by their content (RIFF, Ogg Vorbis, MPEG audio, tracker modules); raw PCM only when
// asked. FMOD_ERR_FORMAT for anything else or for broken data.
FMOD_RESULT DecodeByContent(const unsigned char* bytes, size_t size, DecodedSound& out);
FMOD_RESULT DecodeRaw(const unsigned char* bytes, size_t size, FMOD_SOUND_FORMAT format, int channels, int frequency,
                      DecodedSound& out);
// The bytes a stream decoder reads as its sound plays: a stored file through the file callbacks.
class ByteSource
{
public:
    virtual ~ByteSource() {}
    // Up to `size` bytes at the position; fewer at the end or on a failed read.
    virtual size_t Read(void* out, size_t size) = 0;
    virtual bool Seek(size_t position) = 0;
    virtual size_t Tell() const = 0;
    virtual size_t Size() const = 0;
};

// A stored sound decoded while it plays, window after window, from its source.
class StreamDecoder
{
public:
    virtual ~StreamDecoder() {}
    // Up to `frames` interleaved float frames from the position on; fewer at the end, or where the
    // data is broken (then `failed` is set).
    virtual size_t Read(float* out, size_t frames) = 0;
    // False when the decoder cannot go there: it is then in no state to be read.
    virtual bool Seek(size_t frame) = 0;

    bool failed = false;

    int channels = 0;
    int frequency = 0;
    int bits = 16;
    size_t frames = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
};

// A decoder over `source` (which it then owns) by the source's content; FMOD_ERR_FORMAT, the source
// deleted, for content the kit does not stream (tracker modules are rendered whole) or cannot read.
FMOD_RESULT OpenStreamDecoder(ByteSource* source, StreamDecoder** out);

// Adds `run` frames of a stored sound, resampled from `cursor` on by `step` frames a frame, to the
// stereo block at `out` under the two gains, and moves the cursor past them. Every frame of the run
// has a following frame in the sound (`length` frames, at least two).
void MixRun(const float* samples, int channels, size_t length, double step, unsigned run, double& cursor, float* out, float left,
            float right);

// Fills a device's request of `bytes` (16-bit stereo) by mixing blocks no longer than the buffer
// length `getDSPBufferSize` reports, as units are told to expect.
void FillDevice(FMOD::System::Impl& system, unsigned char* stream, int bytes);

// Tracker modules are rendered at this rate.
const int kTrackerRenderRate = 48000;
} // namespace audiokit
