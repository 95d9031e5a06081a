/*
 * Carries one playback's settings from the engine to an FMOD channel, whether or not that channel
 * exists yet. Setters store the value in the record's buffer and, once a channel is attached, most
 * of them also pass it straight on. SetFMODChannel attaches the channel and replays what was
 * marked in the meantime. Volume, pitch and pause are kept apart from the buffer as engine
 * factors, and reach the channel only through their Update methods. The kit's end notice comes in
 * through FMODChannelCallback, which deletes the record, and weak handles then read as invalid.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

template<>
const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    // A fixed literal, so each call returns the same text and the pointer stays valid for the
    // whole run.
    return "static const char* SoundUserDataGeneric::GetUserDataString() [with T = SoundChannelInstance]";
}

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    SoundChannelInstance* record = OSTRA_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    // The caller gets a weak handle and no ownership: dropping it does not end the playback, and
    // the record may go while the handle is still held.
    return SoundChannel(record->GetWeakData());
}

// Yields null once the record is gone, so check IsValid() before going through the arrow.
SoundChannelInstance* SoundChannel::operator->() const
{
    AUDIO_MAINTHREAD_CHECK();
    return GetInstance();
}

// The volume and pitch factors start at 1, which is neutral in the products they enter. The buffer
// starts zeroed with no group marked, so a setting nobody made is not replayed over the channel's
// own default. The base frequency of 1 only holds until SetFMODChannel reads the real one.
SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_Buffer(), m_FMODChannel(nullptr), m_Handle(handle), m_SourceVolume(1), m_OneShotVolume(1), m_Pitch(1), m_DopplerPitch(1),
      m_BaseFrequency(1), m_Paused(paused), m_StoppedBeforeStart(false), m_AudioSource(nullptr), m_PlaybackFlags(0), m_WeakSelf(nullptr)
{
    // The kit is later given the address of m_UserData, a member of this record, so the record has
    // to stay where it is; copying is deleted for the class.
    m_UserData.Init(this);
    m_InstanceNode.owner = m_PendingNode.owner = m_ManagerNode.owner = this;
    if (SoundManager* manager = GetSoundManager())
        manager->LinkChannel(m_ManagerNode);
    m_WeakSelf = new SoundWeakData<SoundChannelInstance>(this);
}

SoundChannelInstance::~SoundChannelInstance()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_AudioSource != nullptr)
    {
        // The member is cleared before the call, so whatever the source does while unbinding finds
        // a record that no longer points at it.
        AudioSource* source = m_AudioSource;
        m_AudioSource = nullptr;
        source->UnbindFromChannelInstance(this);
    }
    if (m_FMODChannel != nullptr)
    {
        // A record that dies first leaves the kit's notices nothing to find.
        m_FMODChannel->setUserData(nullptr);
        m_FMODChannel->setCallback(nullptr);
    }
    m_InstanceNode.Unlink();
    m_PendingNode.Unlink();
    m_ManagerNode.Unlink();
    // Weak handles can outlive the record: the shared block is emptied first, so that they read
    // null, and only then is the record's own reference given up.
    m_WeakSelf->Clear();
    m_WeakSelf->Release();
    m_WeakSelf = nullptr;
    m_Handle.Release();
}

// With no channel, the bit records that the value is still owed to the kit: a pan set early adds 1
// << 11. With a channel, the bit is dropped, because the setter passes the value on itself.
// anyDirty is a coarse flag that only ApplyBufferedParameters lowers.
void SoundChannelInstance::Mark(uint32_t group)
{
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.dirty |= group;
        m_Buffer.anyDirty = true;
    }
    else
        m_Buffer.dirty &= ~group;
}

// A type without a group of its own gives 0, and Mark(0) changes no bit of the mask.
uint32_t SoundChannelInstance::DelayFlag(FMOD_DELAYTYPE type)
{
    switch (type)
    {
    case FMOD_DELAYTYPE_DSPCLOCK_START: return kDirtyDelayStart;
    case FMOD_DELAYTYPE_DSPCLOCK_END: return kDirtyDelayEnd;
    case FMOD_DELAYTYPE_DSPCLOCK_PAUSE: return kDirtyDelayPause;
    default: return 0;
    }
}

// Without a channel the call and its arguments are not evaluated and the result is FMOD_OK, so a
// setter's FMOD_OK can mean "kept for later" as well as "accepted by the kit".
#define CHANNEL_CALL(call) (m_FMODChannel != nullptr ? FMOD_ASSERT(m_FMODChannel->call) : FMOD_OK)

FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    AUDIO_MAINTHREAD_CHECK();
    if (position != nullptr)
        m_Buffer.position = *position;
    if (velocity != nullptr)
        m_Buffer.velocity = *velocity;
    // Either pointer may be null to leave that half as it was. The two halves share one group, so
    // a replay sends both, with a half that was never set going out as zero.
    if (position != nullptr || velocity != nullptr)
        Mark(kDirty3DAttributes);
    return CHANNEL_CALL(set3DAttributes(position, velocity));
}

FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    AUDIO_MAINTHREAD_CHECK();
    if (orientation == nullptr)
        return FMOD_OK;
    m_Buffer.coneOrientation = *orientation;
    Mark(kDirtyConeOrientation);
    // The kit has no cones: the orientation is kept for the getter.
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.insideConeAngle = insideAngle;
    m_Buffer.outsideConeAngle = outsideAngle;
    m_Buffer.outsideVolume = outsideVolume;
    Mark(kDirtyConeSettings);
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.dopplerLevel = level;
    Mark(kDirtyDopplerLevel);
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    Mark(kDirtyMinMaxDistance);
    // The kit gets an ordered, non-negative range: (-2, 5) goes out as (0, 5), and (10, 4) as (10,
    // 10).
    const float low = std::max(minDistance, 0.0f);
    return CHANNEL_CALL(set3DMinMaxDistance(low, std::max(low, maxDistance)));
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.panLevel = level;
    Mark(kDirtyPanLevel);
    // Limited to 0..1 for the kit, so 1.5 goes out as 1.
    return CHANNEL_CALL(set3DPanLevel(std::min(std::max(level, 0.0f), 1.0f)));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float degrees)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.spread = degrees;
    Mark(kDirtySpread);
    return CHANNEL_CALL(set3DSpread(std::min(std::max(degrees, 0.0f), 360.0f)));
}

FMOD_RESULT SoundChannelInstance::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.callback = callback;
    Mark(kDirtyCallback);
    return CHANNEL_CALL(setCallback(callback));
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    AUDIO_MAINTHREAD_CHECK();
    // Only the pointer is kept, so a group set before the channel arrives must still exist when
    // the buffer is replayed.
    m_Buffer.channelGroup = group;
    Mark(kDirtyChannelGroup);
    return CHANNEL_CALL(setChannelGroup(group));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE type, unsigned hi, unsigned lo)
{
    AUDIO_MAINTHREAD_CHECK();
    // The arrays have four slots. The unsigned cast turns a negative type into a huge number, so
    // one comparison rejects both ends.
    if (unsigned(type) < 4)
    {
        m_Buffer.delayHi[type] = hi;
        m_Buffer.delayLo[type] = lo;
    }
    Mark(DelayFlag(type));
    return CHANNEL_CALL(setDelay(type, hi, lo));
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.mute = mute;
    Mark(kDirtyMute);
    return CHANNEL_CALL(setMute(mute));
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.pan = pan;
    Mark(kDirtyPan);
    return CHANNEL_CALL(setPan(pan));
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.priority = priority;
    Mark(kDirtyPriority);
    return CHANNEL_CALL(setPriority(priority));
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    AUDIO_MAINTHREAD_CHECK();
    if (properties == nullptr)
        return FMOD_OK;
    // Copied whole, so the caller's struct need not outlive the call.
    m_Buffer.reverb = *properties;
    Mark(kDirtyReverb);
    return CHANNEL_CALL(setReverbProperties(properties));
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.loop = loop;
    Mark(kDirtyLoop);
    return CHANNEL_CALL(setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
}

FMOD_RESULT SoundChannelInstance::SetPosition(unsigned position, FMOD_TIMEUNIT unit, uint32_t group)
{
    // Marking comes before the kit call: with a channel it clears the bit, and a not-ready answer
    // below sets it again for Update() to retry. In the other order the retry would be erased.
    Mark(group);
    if (m_FMODChannel == nullptr)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, unit);
    // A stream not ready yet takes the position at a later update.
    if (result == FMOD_ERR_NOTREADY)
    {
        m_Buffer.dirty |= group;
        m_Buffer.anyDirty = true;
    }
    else if (result != FMOD_OK)
        FMOD_ASSERT(result);
    return result;
}

FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned position)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.positionPCM = position;
    return SetPosition(position, FMOD_TIMEUNIT_PCM, kDirtyPositionPCM);
}

FMOD_RESULT SoundChannelInstance::SetPositionMS(unsigned position)
{
    AUDIO_MAINTHREAD_CHECK();
    m_Buffer.positionMS = position;
    return SetPosition(position, FMOD_TIMEUNIT_MS, kDirtyPositionMS);
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->isPlaying(playing);
    // A record still waiting for its channel counts as not playing; IsPending() tells the two
    // apart.
    if (playing != nullptr)
        *playing = false;
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->isVirtual(isVirtual);
    // With no channel there is no real voice, so the record reports itself virtual.
    if (isVirtual != nullptr)
        *isVirtual = true;
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::GetPositionPCM(unsigned* position) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getPosition(position, FMOD_TIMEUNIT_PCM);
    // Before the channel exists this is the last value given to SetPositionPCM; a position set in
    // milliseconds is not converted.
    if (position != nullptr)
        *position = m_Buffer.positionPCM;
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned* position) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel != nullptr)
        return m_FMODChannel->getPosition(position, FMOD_TIMEUNIT_MS);
    if (position != nullptr)
        *position = m_Buffer.positionMS;
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR* orientation) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (orientation != nullptr)
        *orientation = m_Buffer.coneOrientation;
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *properties = m_Buffer.reverb;
    // The struct reaches the kit already filled from the buffer, so a field the kit leaves alone
    // holds the record's value.
    return m_FMODChannel != nullptr ? m_FMODChannel->getReverbProperties(properties) : FMOD_OK;
}

// Answers from the buffer even when a channel exists, since setDelay stores there in both cases.
// Slots that were never set read 0.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE type, unsigned* hi, unsigned* lo) const
{
    AUDIO_MAINTHREAD_CHECK();
    if (unsigned(type) >= 4)
        return FMOD_ERR_INVALID_PARAM;
    if (hi != nullptr)
        *hi = m_Buffer.delayHi[type];
    if (lo != nullptr)
        *lo = m_Buffer.delayLo[type];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::getCurrentSound(FMOD::Sound** sound) const
{
    AUDIO_MAINTHREAD_CHECK();
    // Unlike the other getters, this one has no buffered answer: it fails and leaves *sound
    // unwritten.
    if (m_FMODChannel == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    return m_FMODChannel->getCurrentSound(sound);
}

// Null only detaches: nothing is sent to the kit, and later settings are marked again until
// another channel comes.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* channel)
{
    AUDIO_MAINTHREAD_CHECK();
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    // User data goes in before the callback, so a notice can find its record from the first one
    // on. The base frequency must be read before the replay, because UpdatePitch multiplies by it.
    FMOD_ASSERT(channel->setUserData(&m_UserData));
    FMOD_ASSERT(channel->setCallback(&SoundChannelInstance::FMODChannelCallback));
    FMOD_ASSERT(channel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel == nullptr)
        return;
    if (m_Buffer.anyDirty)
    {
        m_Buffer.anyDirty = false;
        FMOD::Channel* c = m_FMODChannel;
        ParameterBuffer& b = m_Buffer;
        // Sends one group if it is marked, then clears its bit. The kit call is passed as a lambda
        // so that it runs only for marked groups: with just mute and pan marked, two calls are
        // made.
        auto apply = [&](uint32_t group, auto call) {
            if ((b.dirty & group) == 0)
                return;
            FMOD_ASSERT(call());
            b.dirty &= ~group;
        };
        apply(kDirtyMute, [&] { return c->setMute(b.mute); });
        apply(kDirtyCallback, [&] { return c->setCallback(b.callback); });
        apply(kDirtyLoop, [&] { return c->setMode(b.loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF); });
        apply(kDirtyPositionPCM, [&] { return c->setPosition(b.positionPCM, FMOD_TIMEUNIT_PCM); });
        apply(kDirtyPositionMS, [&] { return c->setPosition(b.positionMS, FMOD_TIMEUNIT_MS); });
        apply(kDirtyChannelGroup, [&] { return c->setChannelGroup(b.channelGroup); });
        apply(kDirtyPriority, [&] { return c->setPriority(b.priority); });
        apply(kDirtyReverb, [&] { return c->setReverbProperties(&b.reverb); });
        // Slots 1, 2 and 3 are the enum values by which setDelay indexed the arrays; the two must
        // stay in step.
        apply(kDirtyDelayStart, [&] { return c->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, b.delayHi[1], b.delayLo[1]); });
        apply(kDirtyDelayEnd, [&] { return c->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, b.delayHi[2], b.delayLo[2]); });
        apply(kDirtyDelayPause, [&] { return c->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, b.delayHi[3], b.delayLo[3]); });
        apply(kDirtyPan, [&] { return c->setPan(b.pan); });
        apply(kDirty3DAttributes, [&] { return c->set3DAttributes(&b.position, &b.velocity); });
        // The kit has no cones or per-channel Doppler level: those stay with the record.
        b.dirty &= ~(kDirtyConeOrientation | kDirtyConeSettings | kDirtyDopplerLevel);
        apply(kDirtyMinMaxDistance, [&] { return c->set3DMinMaxDistance(b.minDistance, b.maxDistance); });
        apply(kDirtyPanLevel, [&] { return c->set3DPanLevel(b.panLevel); });
        apply(kDirtySpread, [&] { return c->set3DSpread(b.spread); });
    }
    // These three run even when nothing was marked, since their values live outside the buffer.
    // Pause comes last, so an unpaused record is let go only after its volume and pitch are in
    // place.
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

// The factor setters only store, so this must be called for a change to be heard. A one-shot with
// source volume 0.5 and one-shot volume 0.4 plays at 0.2; any other playback ignores the one-shot
// factor and plays at 0.5.
void SoundChannelInstance::UpdateVolume()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel != nullptr)
        FMOD_ASSERT(m_FMODChannel->setVolume(IsOneShot() ? m_SourceVolume * m_OneShotVolume : m_SourceVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    AUDIO_MAINTHREAD_CHECK();
    // The kit takes a frequency, not a ratio: pitch 1.5 and Doppler 1 on a 44100 Hz sound give
    // 66150.
    if (m_FMODChannel != nullptr)
        FMOD_ASSERT(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    AUDIO_MAINTHREAD_CHECK();
    if (m_FMODChannel != nullptr)
        FMOD_ASSERT(m_FMODChannel->setPaused(m_Paused));
}

void SoundChannelInstance::Update()
{
    if (m_FMODChannel == nullptr)
        return;
    // Retries a seek the stream was not ready for. The bit is cleared only on FMOD_OK, and a
    // refusal is not asserted, so the attempt simply repeats at the next Update().
    if ((m_Buffer.dirty & kDirtyPositionPCM) != 0 && m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.dirty &= ~kDirtyPositionPCM;
    if ((m_Buffer.dirty & kDirtyPositionMS) != 0 && m_FMODChannel->setPosition(m_Buffer.positionMS, FMOD_TIMEUNIT_MS) == FMOD_OK)
        m_Buffer.dirty &= ~kDirtyPositionMS;
}

void SoundChannelInstance::Stop()
{
    AUDIO_MAINTHREAD_CHECK();
    // A pending record is let go by its source and flagged, but not deleted here; the flag can be
    // read through WasStoppedBeforeStart().
    if (m_PendingNode.IsLinked())
    {
        if (m_AudioSource != nullptr)
        {
            AudioSource* source = m_AudioSource;
            m_AudioSource = nullptr;
            source->UnbindFromChannelInstance(this);
        }
        m_StoppedBeforeStart = true;
    }
    // Kept last: should the kit report the end from within stop(), the callback deletes this
    // record, and no member may be touched afterwards.
    if (m_FMODChannel != nullptr)
        FMOD_ASSERT(m_FMODChannel->stop());
}

FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    FMOD::Channel* c = reinterpret_cast<FMOD::Channel*>(channel);
    void* user = nullptr;
    // A channel whose user data was cleared has no record left, so its notices are answered with
    // FMOD_OK and dropped.
    if (c == nullptr || c->getUserData(&user) != FMOD_OK)
        return FMOD_OK;
    SoundChannelInstance* record = SoundUserDataGeneric::Get<SoundChannelInstance>(user);
    if (record == nullptr)
        return FMOD_OK;
    // A channel that became virtual or real again: its source's effects follow.
    if (type == FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE && record->m_AudioSource != nullptr)
        record->m_AudioSource->UpdateEffectVirtualizationState(false);
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
    {
        // Both links are cut before the delete: with m_FMODChannel null, the destructor makes no
        // calls on a channel that has ended.
        c->setUserData(nullptr);
        record->m_FMODChannel = nullptr;
        // Has to happen before the delete, because m_Handle goes with the record.
        if (record->m_Handle.IsStreamingFromDisk())
        {
            SoundHandle handle(record->m_Handle);
            handle.UnbindFromSampleClip();
        }
        // The destructor unbinds the source, unlinks the lists and empties the weak handles. It
        // also checks for the main thread, so the end notice has to arrive there. The record must
        // not be used past this line.
        OSTRA_DELETE(record, kMemAudio);
    }
    return FMOD_OK;
}
