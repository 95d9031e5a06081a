// The animator's recorder: frames of its avatar and controller memories recorded while it plays,
// and played back (or rewound, with a negative speed while recording) by copying a recorded frame
// over the live memories. For that the avatar memory becomes one flat block at the first playback.
#include <math.h>
#include <string.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Serialize/Blobification/BlobSize.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"

// The global CopyBlob needs its :: because this member hides it. A failed copy reports size 0, the
// value m_AvatarMemorySize uses for "not a flat block".
template<class T>
T* Animator::CopyBlob(const T& data, trelim::memory::Allocator& allocator, uint32_t& size)
{
    size_t bytes = 0;
    T* copy = ::CopyBlob(const_cast<T&>(data), allocator, bytes);
    size = copy != nullptr ? (uint32_t)bytes : 0u;
    return copy;
}
// The template body lives in this source file, so the instantiation is spelled out for other
// source files to link against.
template trelim::animation::AvatarMemory* Animator::CopyBlob<trelim::animation::AvatarMemory>(const trelim::animation::AvatarMemory&,
                                                                                              trelim::memory::Allocator&, uint32_t&);

// Init discards the earlier recording, so calling this while already recording starts again from
// an empty store. The mode changes last, after every refusal has had its chance.
void Animator::StartRecording(int frameCount)
{
    if (!m_AvatarDataSet.m_IsInitialized)
    {
        WarningStringIfLoggingActive("Can't call StartRecording on inactive object");
        return;
    }
    PrepareForPlayback();
    if (m_RecorderMode == kRecorderPlayback)
    {
        WarningStringIfLoggingActive("Can't call StartRecording while in playback mode. You must call StopPlayback.");
        return;
    }
    m_Recorder.Init(frameCount);
    m_RecorderMode = kRecorderRecord;
}

// The recorded frames are kept, which is what lets StartPlayback use them afterwards.
void Animator::StopRecording()
{
    m_RecorderMode = kRecorderOffline;
}

// Recording can't turn straight into playback: StopRecording has to bring the mode back to offline
// first.
void Animator::StartPlayback()
{
    if (m_RecorderMode == kRecorderRecord)
    {
        WarningStringIfLoggingActive("Can't call StartPlayback while in record mode. You must call StopRecording.");
        return;
    }
    m_RecorderMode = kRecorderPlayback;
    if (trelim::animation::ControllerMemory* memory = GetControllerMemory())
        memory->m_InPlayback = true;
}

void Animator::StopPlayback()
{
    m_RecorderMode = kRecorderOffline;
    // Offline animators don't run backwards, so a negative or NaN speed becomes 0, the same rule
    // SetSpeed applies.
    if (!(m_Speed > 0.0f))
        m_Speed = 0.0f;
    if (trelim::animation::ControllerMemory* memory = GetControllerMemory())
        memory->m_InPlayback = false;
}

// Rewinding has no mode of its own: it is the record mode with a speed below zero.
bool Animator::IsAutoPlayingBack() const
{
    return m_RecorderMode == kRecorderRecord && m_Speed < 0.0f;
}

bool Animator::IsPlayingBack() const
{
    return m_RecorderMode == kRecorderPlayback || IsAutoPlayingBack();
}

float Animator::GetPlaybackTime()
{
    if (m_RecorderMode == kRecorderPlayback)
        return m_PlaybackTime;
    WarningStringIfLoggingActive("Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before.");
    return -1.0f;
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode != kRecorderPlayback)
    {
        WarningStringIfLoggingActive("Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback before.");
        return;
    }
    // Prepare runs first because the recorded frame is about to be copied over the animator's live
    // memories.
    Prepare();
    SetPlaybackTimeInternal(time);
}

float Animator::GetRecorderStartTime()
{
    return m_Recorder.StartTime();
}

float Animator::GetRecorderStopTime()
{
    return m_Recorder.StopTime();
}

void Animator::Record(float dt)
{
    // The negated comparison turns away NaN as well as negative speeds. Speed 0 still records,
    // adding a frame at an unchanged time.
    if (!HasAnimatorController() || m_RecorderMode != kRecorderRecord || !(m_Speed >= 0.0f))
        return;
    // Frame times follow the animator's own speed: a dt of 0.02 at speed 2 advances the recording
    // by 0.04.
    m_Recorder.RecordFrame(dt * m_Speed, m_AvatarDataSet.m_AvatarMemory, GetControllerMemory());
}

void Animator::PrepareForPlayback()
{
    if (!HasAnimatorController())
        return;
    trelim::animation::AvatarMemory* memory = m_AvatarDataSet.m_AvatarMemory;
    // Size 0 marks memory still made of separate allocations, so the conversion happens once. If
    // the copy fails, the old memory and the 0 stay, and the next call tries again.
    if (memory != nullptr && m_AvatarDataSet.m_AvatarMemorySize == 0)
    {
        uint32_t size = 0;
        if (trelim::animation::AvatarMemory* copy = CopyBlob(*memory, m_Allocator, size))
        {
            trelim::animation::DestroyAvatarMemory(memory, m_Allocator);
            m_AvatarDataSet.m_AvatarMemory = copy;
            m_AvatarDataSet.m_AvatarMemorySize = size;
        }
    }
    m_ControllerPlayable->PrepareForPlayback(m_Allocator);
}

void Animator::SetPlaybackTimeInternal(float time)
{
    trelim::animation::AvatarMemory* recordedAvatar = nullptr;
    trelim::animation::ControllerMemory* recordedController = nullptr;
    // PlayFrame leaves both pointers alone when nothing is recorded, so they must start as null
    // for the test below.
    const float frameTime = m_Recorder.PlayFrame(time, recordedAvatar, recordedController);
    if (recordedAvatar == nullptr)
    {
        WarningStringIfLoggingActive("Can't playback from recorder, no recorded data found");
        m_PlaybackDeltaTime = m_PlaybackTime = 0.0f;
        return;
    }
    // A frame later than the requested time is returned only when that time lies before the oldest
    // frame.
    if (frameTime > time)
        WarningStringIfLoggingActive(IsAutoPlayingBack() ? "Cannot rewind Animator Recorder anymore. No more recorded data"
                                                         : "Animator Recorder does not have recorded data at given time");
    else if (time > m_Recorder.StopTime())
        WarningStringIfLoggingActive(
            "Animator Recorder does not have recorded data at given time, Animator will update based on current AnimatorParameters");

    PrepareForPlayback();
    m_PlaybackTime = time;

    // The avatar memory holds no offset pointers: its blob is the record itself.
    size_t recordedSize = 0, alignment = 0;
    BlobSize::Compute(*recordedAvatar, false, recordedSize, alignment);
    // A block that is large enough is reused and its size left as it is, so the size is the
    // block's capacity, not the length of the last record.
    if (m_AvatarDataSet.m_AvatarMemory != nullptr && recordedSize <= m_AvatarDataSet.m_AvatarMemorySize)
        memcpy(static_cast<void*>(m_AvatarDataSet.m_AvatarMemory), recordedAvatar, recordedSize);
    else
    {
        // The replacement is allocated before the current memory goes, so a refused allocation
        // leaves the animator with the memory it had.
        void* block = m_Allocator.Allocate(recordedSize, 8);
        if (block == nullptr)
        {
            WarningStringIfLoggingActive("Can't playback from recorder, cannot allocate memory for recorded data.");
            m_PlaybackDeltaTime = m_PlaybackTime = 0.0f;
            return;
        }
        memcpy(block, recordedAvatar, recordedSize);
        // The size also decides how the old memory is released: a flat block goes in one call,
        // separate allocations have to be taken apart.
        if (m_AvatarDataSet.m_AvatarMemorySize != 0)
            m_Allocator.Deallocate(m_AvatarDataSet.m_AvatarMemory);
        else
            trelim::animation::DestroyAvatarMemory(m_AvatarDataSet.m_AvatarMemory, m_Allocator);
        m_AvatarDataSet.m_AvatarMemory = static_cast<trelim::animation::AvatarMemory*>(block);
        m_AvatarDataSet.m_AvatarMemorySize = (uint32_t)recordedSize;
    }
    // The part of the requested time the frame doesn't cover. With frames at 0, 0.5 and 1.0, time
    // 0.7 restores the 0.5 frame and leaves 0.2.
    m_PlaybackDeltaTime = time - frameTime;
    if (HasAnimatorController())
        m_ControllerPlayable->SetRecorderData(recordedController, m_Allocator);
}
