/*
 * Plays clips, one-shots and script filters from a game object, and keeps their volume, pitch,
 * position and effects current. Play and PlayOneShot build the group path, take a channel, attach
 * the filters and copy the settings. Channels sound in the dry group, which normally sits under
 * the wet group that carries the filters. Play leaves the start to the manager's scheduler, while
 * one-shots start at once. Each frame Update follows the transform, and Update3DParameters derives
 * blend, spread, reverb send, Doppler and volume from the distance to the listener. Stop lets go
 * of channels; Cleanup also releases units and groups.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioEffectDefinitions.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioPluginInterface.h"
#include "Runtime/Audio/Mixer/AudioMixers.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

namespace
{
const int kPlayOnAwakeMetaFlag = 0x800;
const int kAudioSourceVersion = 4;

float Clamp01(float v)
{
    // Non-finite input gives 0, so positive infinity ends at 0 and not at 1.
    return std::isfinite(v) ? std::min(std::max(v, 0.0f), 1.0f) : 0.0f;
}

void OneKeyCurve(AnimationCurveTpl<float>& curve, float value)
{
    // The keys are edited directly, so the cache has to be invalidated by hand or an evaluation
    // could use the old curve.
    curve.GetKeys().clear();
    curve.AddKey(KeyframeTpl<float>(0.0f, value));
    curve.InvalidateCache();
}

float SingleValue(const AnimationCurveTpl<float>& curve)
{
    // For a curve with several keys this is just the first key's value; an empty one gives 0.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// The curve's value at the distance normalised by the maximum distance; a one-key curve is its value.
float EvaluateAtDistance(const AnimationCurveTpl<float>& curve, float distance, float maxDistance)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    // A maximum of 0 or less cannot serve as a divisor, so the first key stands in. Otherwise a
    // distance of 50 with a maximum of 500 reads the curve at 0.1.
    if (curve.GetKeyCount() == 1 || maxDistance <= 0.0f)
        return curve.GetKey(0).value;
    return curve.Evaluate(distance / maxDistance);
}
} // namespace

AudioSource::AudioSource(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_PlayOnAwake(true), m_Volume(1), m_Pitch(1), m_Loop(false), m_Mute(false), m_Spatialize(false),
      m_Priority(128), m_DopplerLevel(1), m_MinDistance(1), m_MaxDistance(500), m_Pan2D(0), m_RolloffMode(0), m_BypassEffects(false),
      m_BypassListenerEffects(false), m_BypassReverbZones(false), m_IgnoreListenerPause(false), m_IgnoreListenerVolume(false),
      m_Paused(true), m_OldData(false), m_HasScheduledStart(false), m_ScheduledStart(0), m_DryGroup(nullptr), m_WetGroup(nullptr), m_LastPosition(0, 0, 0), m_Velocity(0, 0, 0),
      m_HasPosition(false), m_DopplerPitch(1)
{
    // The default rolloff falls from 1 at the source to 0 at the maximum distance. The blend curve
    // starts at 1 here, fully 3D, whereas Reset ends with a blend of 0.
    m_RolloffCustomCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    m_RolloffCustomCurve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
    OneKeyCurve(m_PanLevelCustomCurve, 1.0f);
    OneKeyCurve(m_SpreadCustomCurve, 0.0f);
    OneKeyCurve(m_ReverbZoneMixCustomCurve, 1.0f);
}

AudioSource::~AudioSource()
{
    // MainThreadCleanup may have run this already; a second run is harmless to the groups and
    // units because their pointers were cleared.
    Cleanup();
}

namespace
{
// Data of version 2 and older kept distances in world units along the curves' time axis; the
// current curves run from 0 to 1 over the maximum distance. An unusable maximum leaves them as read.
void ScaleByMaxDistance(AnimationCurveTpl<float>& curve, float maxDistance)
{
    // With a maximum of 500, a key at 250 units moves to 0.5.
    if (std::isfinite(maxDistance) && maxDistance > 0.0f)
        ScaleCurveTime(curve, 1.0f / maxDistance);
}
} // namespace

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAudioSourceVersion);
    // Remembered for CheckConsistency, which treats the spatial blend of older data differently.
    if (!transfer.IsCurrentVersion())
        m_OldData = true;
    // Version 1 described the rolloff by three numbers. They are turned into a curve in world
    // units, scaled to the 0 to 1 axis, and selected by mode 2, the custom curve. The return
    // leaves the remaining fields at their present values, m_MaxDistance among them, which the
    // curve is built with.
    if (transfer.IsOldVersion(1))
    {
        float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(m_Loop, "Loop");
        CreateOpenALRolloff(rolloffFactor, minVolume, maxVolume);
        ScaleByMaxDistance(m_RolloffCustomCurve, m_MaxDistance);
        m_RolloffMode = 2;
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", (TransferMetaFlags)kPlayOnAwakeMetaFlag);
    // The flags before this are single bytes; aligning puts the following floats back on their
    // boundary in the stream.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    // Placed after the curves and m_MaxDistance have been read, because the scaling needs both.
    if (transfer.IsOldVersion(2))
    {
        ScaleByMaxDistance(m_RolloffCustomCurve, m_MaxDistance);
        ScaleByMaxDistance(m_PanLevelCustomCurve, m_MaxDistance);
        ScaleByMaxDistance(m_SpreadCustomCurve, m_MaxDistance);
    }
}

void AudioSource::CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    // Inverse distance gain, held between the two volumes. With volume 1, factor 0.1 and limits 0
    // and 1, a distance of 11 gives the divisor 2 and a gain of 0.5. The keys stay in world units;
    // the caller scales their times.
    auto gain = [=](float d) {
        float divisor = 1.0f + rolloffFactor * (d - 1.0f);
        // A large factor makes the divisor zero or negative close to the source: factor 2 at
        // distance 0 gives -1, which is replaced by 1. The negated test catches NaN as well.
        if (!(divisor > 0.0f))
            divisor = 1.0f;
        return std::max(std::min(maxVolume, volume / divisor), minVolume);
    };
    AnimationCurveTpl<float>& curve = m_RolloffCustomCurve;
    curve.GetKeys().clear();
    curve.AddKey(KeyframeTpl<float>(0.0f, gain(0.0f)));
    // Keys double their distance from 0.1 on; a non-finite maximum gets no middle keys.
    const float maxDistance = std::isfinite(m_MaxDistance) ? m_MaxDistance : 0.0f;
    // Starts above 0, since doubling 0 would never end. A maximum of 500 yields 13 keys, from 0.1
    // up to 409.6.
    for (float d = 0.1f; d < maxDistance; d *= 2.0f)
    {
        KeyframeTpl<float> key(d, gain(d));
        // The slopes are measured over a tenth of the distance on either side, so the step grows
        // with the key spacing and d - step stays positive.
        const float step = d / 10.0f;
        key.inSlope = (gain(d) - gain(d - step)) / step;
        key.outSlope = (gain(d + step) - gain(d)) / step;
        curve.AddKey(key);
    }
    // Closes the curve exactly at the maximum, which the doubling normally misses.
    if (maxDistance > 0.0f)
        curve.AddKey(KeyframeTpl<float>(maxDistance, gain(maxDistance)));
    curve.InvalidateCache();
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Volume = m_Pitch = m_DopplerLevel = m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Priority = 128;
    m_Pan2D = 0.0f;
    m_Loop = m_Mute = m_Spatialize = false;
    m_RolloffMode = 0;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // Emptied curves take their defaults from the consistency check: a source made afresh plays 2D.
    for (AnimationCurveTpl<float>* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
    {
        curve->GetKeys().clear();
        curve->InvalidateCache();
    }
    // Runs last: it gives the emptied curves their keys, with a blend of 0 and a reverb mix of 1.
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    m_Volume = Clamp01(m_Volume);
    m_Pitch = std::isfinite(m_Pitch) ? std::min(std::max(m_Pitch, -3.0f), 3.0f) : 1.0f;
    m_Priority = std::min(std::max(m_Priority, 0), 256);
    m_DopplerLevel = std::isfinite(m_DopplerLevel) ? std::min(std::max(m_DopplerLevel, 0.0f), 5.0f) : 1.0f;
    m_MinDistance = std::isfinite(m_MinDistance) ? std::max(m_MinDistance, 0.0f) : 1.0f;
    // Written as a negated comparison so that a NaN maximum is replaced too. For a large minimum
    // such as 100 the small addition is lost in float rounding and both distances come out equal,
    // so code that divides by their difference must still test it.
    if (!(m_MaxDistance >= m_MinDistance + 0.000001f))
        m_MaxDistance = m_MinDistance + 0.000001f;
    m_Pan2D = std::isfinite(m_Pan2D) ? std::min(std::max(m_Pan2D, -1.0f), 1.0f) : 0.0f;
    // Curves keep at least one key; a single key's value keeps to its curve's range.
    struct CurveRule
    {
        AnimationCurveTpl<float>* curve;
        // The first number serves for an empty curve and for a single key that is not finite; the
        // second is the upper limit of a single key, with 0 as the lower one.
        float whenEmpty, high;
    };
    const CurveRule rules[] = {{&m_PanLevelCustomCurve, 0.0f, 1.0f}, {&m_SpreadCustomCurve, 0.0f, 1.0f},
                               {&m_ReverbZoneMixCustomCurve, 1.0f, 1.1f}, {&m_RolloffCustomCurve, 1.0f, 1.0f}};
    for (const CurveRule& rule : rules)
    {
        AnimationCurveTpl<float>& curve = *rule.curve;
        // The default rolloff needs two keys, so it cannot come from the one-value rule that the
        // other curves use.
        if (curve.GetKeyCount() == 0 && &curve == &m_RolloffCustomCurve)
        {
            curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
            curve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
            curve.InvalidateCache();
        }
        else if (curve.GetKeyCount() == 0)
            OneKeyCurve(curve, rule.whenEmpty);
        else if (curve.GetKeyCount() == 1)
        {
            const float value = curve.GetKey(0).value;
            // A lone spread key of 2 becomes 1, and a NaN reverb mix becomes 1. Curves with two or
            // more keys are left unchecked.
            const float kept = std::isfinite(value) ? std::min(std::max(value, 0.0f), rule.high) : rule.whenEmpty;
            // NaN differs from any number, so a NaN key is rewritten here as well, while a valid
            // curve is not touched.
            if (kept != value)
                OneKeyCurve(curve, kept);
        }
    }
    // Old data without a spatial blend curve of its own took 3D from the clip: a clip not marked
    // 3D plays 2D and unreverberated.
    AudioClip* clip = m_OldData ? GetAudioClip() : nullptr;
    // The clip is looked up just for old data. More than one key means that the data brought a
    // blend curve of its own, which is respected.
    if (clip != nullptr && m_PanLevelCustomCurve.GetKeyCount() == 1 && !clip->IsLegacy3D())
    {
        OneKeyCurve(m_PanLevelCustomCurve, 0.0f);
        OneKeyCurve(m_ReverbZoneMixCustomCurve, 0.0f);
    }
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Comes after the base class and before the source is used, so that playback starts from
    // values in range.
    CheckConsistency();
    // The first velocity is 0: the source starts where it was loaded.
    if (GetGameObjectPtr() != nullptr)
        if (Transform* transform = static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr()))
        {
            m_LastPosition = transform->GetPosition();
            m_HasPosition = true;
        }
}

void AudioSource::MainThreadCleanup()
{
    // Sounds, units and groups go while the object is still whole, before the base class cleans
    // up.
    Cleanup();
    Super::MainThreadCleanup();
}

void AudioSource::AddToManager()
{
    // Moved while disabled or not: the first velocity is 0.
    m_HasPosition = false;
    // With m_HasPosition cleared this stores the current position and a velocity of 0, so a move
    // made while disabled gives no Doppler jump.
    FollowPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioSource(this);
    // Done after the registration. A time of 0.0 asks for no particular start time, and a world
    // that is not playing starts nothing.
    if (m_PlayOnAwake && IsWorldPlaying() && IsActive() && GetEnabled())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    // Disabling ends the one-shots too. Groups and filter units stay in place for the next Play;
    // Cleanup is what releases them.
    Stop(true);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
}

void AudioSource::Cleanup()
{
    // The order runs from the sounds to what carries them: channels stop first, then the units are
    // released, then the groups that the units were attached to.
    Stop(true);
    // The filters' units go with the sound path; the next Play makes new ones.
    CleanupAudioFiltersOf(GetGameObjectPtr());
    ReleaseSpatializer();
    if (m_DryGroup != nullptr)
        m_DryGroup->release();
    m_DryGroup = nullptr;
    if (m_WetGroup != nullptr)
        m_WetGroup->release();
    m_WetGroup = nullptr;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
}

// Collects the filter units of the game object in component order and tells whether there are any.
// With create false, no unit is made just to be listed, which is what Stop relies on.
bool AudioSource::GetFilterComponents(std::vector<FMOD::DSP*>& out, bool create) const
{
    // A game object being destroyed may list components already gone: they clean up themselves.
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->IsDestroying())
        return false;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        // Scripts with "OnAudioFilterRead" filter in component order beside the built-in ones,
        // unless a listener holds their unit.
        AudioCustomFilter* script = nullptr;
        if (FMOD::DSP* dsp = GetAudioFilterUnit(go->GetComponentPtrAtIndex(i), create, nullptr, &script))
            out.push_back(dsp);
    }
    return !out.empty();
}

void AudioSource::ApplyFilters()
{
    // The wet group is missing until CreateFMODGroups has succeeded, and there is then nothing to
    // attach to.
    if (m_WetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> units;
    GetFilterComponents(units, true);
    for (FMOD::DSP* dsp : units)
    {
        // This unit is the sound itself; as a filter on the group above it would feed on its own
        // output.
        if (dsp == m_PlayingDSP)
            continue;
        // Taken out of its present place first, so applying the filters repeatedly does not insert
        // a unit twice and the chain follows the component order.
        dsp->remove();
        FMOD_ASSERT(m_WetGroup->addDSP(dsp, nullptr));
    }
}

void AudioSource::UpdateLowpassCutoff(float distance)
{
    GameObject* go = GetGameObjectPtr();
    AudioLowPassFilter* lowpass = go != nullptr ? go->QueryComponent<AudioLowPassFilter>() : nullptr;
    if (lowpass == nullptr)
        return;
    const float level = EvaluateAtDistance(lowpass->GetCustomLowpassLevelCurve(), distance, m_MaxDistance);
    // Maps the level from 0 to 1 onto 10 to 22000 Hz; a level of 0.5 gives 11005 Hz.
    lowpass->SetCutoffFrequencyInternal(10.0f + Clamp01(level) * 21990.0f);
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Assigning the current clip again does not interrupt playback; a different clip ends the main
    // sound and the one-shots.
    if (GetAudioClip() == clip)
        return;
    Stop(true);
    m_AudioClip = PPtr<AudioClip>(clip);
}

// Creates the two groups if needed and hangs them where the flags and the mixer routing say. It
// can be called again at any time after a flag changes, since existing groups are reused and moved
// only when their parent is wrong.
void AudioSource::CreateFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DryGroup == nullptr)
        FMOD_ASSERT(manager->GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_DryGroup));
    if (m_WetGroup == nullptr)
        FMOD_ASSERT(manager->GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_WetGroup));
    // If either group could not be made the routing is skipped, and the next call tries to create
    // the missing one.
    if (m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    // Through the listener's effects or past them, under the listener volume or not.
    FMOD::ChannelGroup* target = m_BypassListenerEffects
                                     ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                                               : manager->GetChannelGroup_NoFX_UseVolume())
                                     : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume()
                                                               : manager->GetChannelGroup_FX_UseVolume());
    // A source routed into a mixer's group plays there instead.
    if (FMOD::ChannelGroup* mixerGroup = GetAudioMixerGroupChannelGroup(m_OutputAudioMixerGroup))
        target = mixerGroup;
    if (target == nullptr)
        return;
    // The channels sound in the dry group; the filters sit on the wet group above it unless bypassed.
    FMOD::ChannelGroup* dryParent = m_BypassEffects ? target : m_WetGroup;
    FMOD::ChannelGroup* parent = nullptr;
    // The present parent is compared first, so a correct link is left alone and a playing sound is
    // not rerouted for nothing.
    if (m_WetGroup->getParentGroup(&parent) != FMOD_OK || parent != target)
        FMOD_ASSERT(target->addGroup(m_WetGroup));
    parent = nullptr;
    if (m_DryGroup->getParentGroup(&parent) != FMOD_OK || parent != dryParent)
        FMOD_ASSERT(dryParent->addGroup(m_DryGroup));
    // Follows the group set-up because the unit attaches to the dry group. The channels are
    // refreshed after it, since pan, blend and volume depend on whether a spatializer exists.
    UpdateSpatializer();
    UpdateChannels3D();
    UpdateEffectVirtualizationState(false);
}

void AudioSource::UpdateSpatializer()
{
    if (!m_Spatialize)
    {
        ReleaseSpatializer();
        return;
    }
    // An existing unit is kept, so a newly chosen plug-in is picked up only after the old unit has
    // been released.
    if (m_SpatializerDSP != nullptr || m_DryGroup == nullptr)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    // No spatializer chosen in the project is a normal state and raises no warning; a chosen one
    // that cannot be found does.
    if (manager == nullptr || manager->GetSpatializerPluginName().empty())
        return;
    AudioEffectInternalDefinition* definition = GetCurrentSpatializerDefinition();
    if (definition == nullptr)
    {
        AudioWarning("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project "
                     "settings, but the associated plugin was not found or initialized properly. Please make sure that the selected "
                     "spatializer is compatible with the target.",
                     GetInstanceID());
        return;
    }
    // Also hands back the address of the unit's spatializer record. The unit owns that record, so
    // m_SpatializerData must not be used once the unit is gone.
    m_SpatializerDSP = definition->CreateDSP(manager->GetFMODSystem(), nullptr, nullptr, &m_SpatializerData);
    if (m_SpatializerDSP == nullptr)
    {
        AudioWarning("Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure "
                     "that the selected spatializer is compatible with the target.",
                     GetInstanceID());
        return;
    }
    FMOD_ASSERT(m_DryGroup->addDSP(m_SpatializerDSP, nullptr));
}

void AudioSource::ReleaseSpatializer()
{
    // The unit frees its data with its state.
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    // Both pointers are cleared together, because the record went away with the unit.
    m_SpatializerData = nullptr;
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // Before the first playback the flag is merely stored, as CreateFMODGroups reads it later.
    // Afterwards the path is rebuilt only if the unit's presence disagrees with the flag.
    if (m_DryGroup != nullptr && spatialize != (m_SpatializerDSP != nullptr))
        CreateFMODGroups();
}

bool AudioSource::SetSpatializerFloat(int index, float value)
{
    // False when no unit exists, so a value set before the spatializer is created is not kept.
    return m_SpatializerDSP != nullptr && m_SpatializerDSP->setParameter(index, value) == FMOD_OK;
}

bool AudioSource::GetSpatializerFloat(int index, float* value)
{
    return m_SpatializerDSP != nullptr && m_SpatializerDSP->getParameter(index, value, nullptr, 0) == FMOD_OK;
}

void AudioSource::UnbindFromChannelInstance(SoundChannelInstance* record)
{
    if (record == nullptr)
        return;
    // The record may belong to the main channel or to a one-shot. For the main channel the
    // schedule flags and the manager's schedule go too, as both describe that channel. The record
    // itself is not stopped here.
    if (m_Channel.GetInstance() == record)
    {
        m_Channel.Release();
        m_HasScheduledStart = m_HasScheduledEnd = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnScheduleSource(this);
        return;
    }
    m_OneShots.erase(std::remove_if(m_OneShots.begin(), m_OneShots.end(), [record](const OneShot& o) { return o.channel.GetInstance() == record; }),
                     m_OneShots.end());
}

void AudioSource::StopChannel(const SoundChannel& channel)
{
    if (SoundChannelInstance* record = channel.GetInstance())
    {
        // Detached before stopping, so anything that looks up the source through the record during
        // the stop finds none.
        record->SetAudioSource(nullptr);
        record->Stop();
    }
}

void AudioSource::ApplyChannelSettings(SoundChannelInstance& channel, bool loop, float volumeScale)
{
    channel.SetAudioSource(this);
    channel.SetLoop(loop);
    // Whatever is not the main channel counts as a one-shot, so Play must have stored m_Channel
    // before it calls this.
    channel.SetOneShot(&channel != m_Channel.GetInstance());
    channel.SetOneShotVolume(volumeScale);
    channel.SetSourceVolume(ChannelVolume(SpatialBlendAtListener()));
    channel.SetPitch(m_Pitch);
    channel.SetDopplerPitch(m_DopplerPitch);
    channel.setMute(m_Mute);
    channel.setPriority(m_Priority);
    channel.set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    // Without groups the channel stays in the group it was given when it was made.
    if (m_DryGroup != nullptr)
        channel.setChannelGroup(m_DryGroup);
    // The volume and pitch factors are all set above, then combined once each here.
    channel.UpdateVolume();
    channel.UpdatePitch();
}

namespace
{
bool CanPlay(AudioSource& source)
{
    AudioManager* manager = GetAudioManagerPtr();
    // Disabled or missing audio refuses quietly; a disabled source is reported, since a script
    // most likely asked for the sound.
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return false;
    if (!source.IsActive() || !source.GetEnabled())
    {
        AudioWarning("Can not play a disabled audio source", source.GetInstanceID());
        return false;
    }
    return true;
}
} // namespace

void AudioSource::Play(double time)
{
    if (!CanPlay(*this))
        return;
    AudioClip* clip = GetAudioClip();
    CreateFMODGroups();
    ResumeAudioMixerOfGroup(m_OutputAudioMixerGroup);
    // A paused source resumes where it was.
    if (m_Channel.IsValid() && m_Paused)
    {
        // Settings may have changed during the pause, so they are copied again before the channel
        // resumes. The time argument plays no part on this path.
        ApplyChannelSettings(*m_Channel.GetInstance(), m_Loop, 1.0f);
        UnPause();
        return;
    }
    // Ends the previous main sound and its schedule but lets one-shots ring out.
    Stop(false);
    if (clip != nullptr)
    {
        SoundChannel channel = clip->AllocateChannel(true, 0);
        if (!channel.IsValid())
            return;
        m_Channel = channel;
    }
    else if (!PlayScriptFilter())
        return;
    SoundChannel channel = m_Channel;
    // Needs m_PlayingDSP to be settled, so that a script filter that is being played is left out
    // of the chain.
    ApplyFilters();
    // A script filter produces sound without an end of its own, so its channel loops whatever
    // m_Loop says.
    ApplyChannelSettings(*channel.GetInstance(), m_Loop || m_PlayingDSP != nullptr, 1.0f);
    m_Paused = false;
    m_HasScheduledStart = false;
    // A position set before Play, through SetTime or SetSamplePosition, takes effect here; 0 is
    // where a new channel starts anyway.
    if (m_StartSamplePosition != 0)
        channel->SetPositionPCM(m_StartSamplePosition);
    // The manager's next update sets the start on the DSP clock and unpauses the channel.
    GetAudioManagerPtr()->ScheduleSource(this, time);
}

// Used when there is no clip: plays the unit of a script filter as the sound. On success
// m_Channel, m_PlayingDSP and m_PlayingFilter are set together. A built-in filter found before a
// usable script ends the search with a warning, and no filter at all gives a silent false.
bool AudioSource::PlayScriptFilter()
{
    GameObject* go = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    if (go == nullptr || go->IsDestroying() || manager == nullptr || manager->GetFMODSystem() == nullptr)
        return false;
    // The first filter of the game object decides.
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Ostra::Component* component = go->GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        if (component->IsDerivedFrom(AudioFilter::GetClassIDStatic()))
        {
            AudioWarning(std::string("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (") +
                             go->GetName() + ").",
                         GetInstanceID());
            return false;
        }
        if (!component->IsDerivedFrom(DavaVurudirov::GetClassIDStatic()))
            continue;
        DavaVurudirov* behaviour = static_cast<DavaVurudirov*>(component);
        FMOD::DSP* dsp = behaviour->GetOrCreateDSP();
        AudioCustomFilter* filter = behaviour->GetAudioCustomFilter();
        // A script that has no audio filter yields no unit, so the search moves on.
        if (dsp == nullptr || filter == nullptr)
            continue;
        // A unit that a listener is using for its own chain cannot be the source's sound at the
        // same time.
        if (filter->GetAttachedListener() != nullptr)
        {
            AudioWarning(kSharedScriptFilterWarning,
                         GetInstanceID());
            return false;
        }
        // The unit may still sit in a filter chain from an earlier playback; it has to leave it
        // before being played as a source.
        dsp->remove();
        FMOD::Channel* played = nullptr;
        // Started paused, so that mode, frequency, groups and settings are in place before
        // anything is heard.
        const FMOD_RESULT result = manager->GetFMODSystem()->playDSP(FMOD_CHANNEL_FREE, dsp, true, &played);
        if (result == FMOD_ERR_CHANNEL_ALLOC)
        {
            AudioWarning("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
            return false;
        }
        if (result != FMOD_OK || played == nullptr)
        {
            AudioError(std::string("Sound could not be played. FMOD Error: ") + FMOD_ErrorString(result), GetInstanceID());
            return false;
        }
        // Gives the channel the 3D mode that the later distance, pan level and spread calls need,
        // and a loop so that it keeps running.
        FMOD_ASSERT(played->setMode(FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE));
        FMOD_ASSERT(played->setFrequency(float(manager->GetOutputSampleRate())));
        SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
        channel->SetFMODChannel(played);
        channel->SetAudioSource(this);
        // Links filter and source both ways; ForgetPlayingDSP undoes both links.
        filter->SetPlayingSource(this);
        m_PlayingFilter = filter;
        m_PlayingDSP = dsp;
        m_Channel = channel;
        return true;
    }
    return false;
}

void AudioSource::ForgetPlayingDSP()
{
    // The filter's link back is cleared first, while m_PlayingFilter still refers to it.
    if (m_PlayingFilter != nullptr)
        m_PlayingFilter->SetPlayingSource(nullptr);
    m_PlayingFilter = nullptr;
    m_PlayingDSP = nullptr;
}

void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (!CanPlay(*this))
        return;
    // The one-shot uses the same groups as the main channel, so they must exist before the
    // settings put it there.
    CreateFMODGroups();
    ResumeAudioMixerOfGroup(m_OutputAudioMixerGroup);
    SoundChannel channel = clip.AllocateChannel(true, 0);
    if (!channel.IsValid())
        return;
    // A NaN or infinite scale would poison the mix: it plays at the source's volume.
    const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 1.0f;
    const OneShot shot = {channel, scale};
    ApplyFilters();
    ApplyChannelSettings(*channel.GetInstance(), false, shot.volumeScale);
    channel->SetOneShot(true);
    channel->UpdateVolume();
    m_OneShots.push_back(shot);
    // Positions the channel before it is unpaused below, so it is not heard for a moment with
    // default 3D values.
    Update3DParameters(*channel.GetInstance());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioSource(this);
    // Unpausing covers every channel: a paused main channel resumes with the one-shot.
    UnPause();
}

void AudioSource::SetScheduledStartClock(uint64_t clock)
{
    // The flag lets UpdatePauseState move the start later if the listener is paused in the
    // meantime. FMOD takes the 64-bit clock as two halves: 4294967301 goes out as high 1 and low
    // 5.
    m_HasScheduledStart = true;
    m_ScheduledStart = clock;
    if (m_Channel.IsValid())
        FMOD_ASSERT(m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(clock >> 32), unsigned(clock & 0xFFFFFFFFu)));
}

void AudioSource::Stop(bool stopOneShots)
{
    // Leaves the scheduler first, so the manager does not start a channel that is being given up.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnScheduleSource(this);
    StopChannel(m_Channel);
    m_Channel.Release();
    m_HasScheduledStart = m_HasScheduledEnd = false;
    // A script filter played as the sound goes back to being a filter.
    if (m_PlayingDSP != nullptr)
        m_PlayingDSP->remove();
    ForgetPlayingDSP();
    if (stopOneShots)
    {
        // The list is copied and emptied before the channels stop, so nothing set off by a stop
        // can change the vector being walked.
        const std::vector<OneShot> shots(m_OneShots);
        m_OneShots.clear();
        for (const OneShot& shot : shots)
            StopChannel(shot.channel);
    }
    // Nothing left sounding: the filters leave the chain (Play puts them back).
    if (m_OneShots.empty())
    {
        // Units are looked up without creating any: stopping a source that never played should not
        // build filters.
        std::vector<FMOD::DSP*> units;
        GetFilterComponents(units, false);
        for (FMOD::DSP* dsp : units)
            dsp->remove();
    }
}

void AudioSource::Pause()
{
    // Only the flag is set here; UpdatePauseState combines it with the listener's pause and passes
    // the result to the main channel and the one-shots.
    m_Paused = true;
    UpdatePauseState();
}

void AudioSource::UnPause()
{
    m_Paused = false;
    UpdatePauseState();
}

bool AudioSource::IsPlaying() const
{
    AudioManager* manager = GetAudioManagerPtr();
    // A sound handed to the scheduler counts as playing although its channel is still paused, so a
    // script sees true right after Play.
    if (!m_Paused && (!m_OneShots.empty() || (manager != nullptr && manager->IsSourceScheduled(this))))
        return true;
    if (!m_Channel.IsValid())
        return false;
    // A playback waiting for its sound to open plays once it has.
    if (m_Channel->GetFMODChannel() == nullptr)
        return m_Channel->IsPending() && !m_Paused;
    bool playing = false;
    if (m_Channel->isPlaying(&playing) != FMOD_OK)
        return false;
    return playing && !m_Paused;
}

// Brings the channels in line with the source's own pause and the listener's. Scheduled times lie
// on the DSP clock, so they are moved by as long as the listener's pause lasted; the source's own
// pause does not move them.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    const bool held = manager != nullptr && manager->ShouldSourcePause(m_IgnoreListenerPause);
    const bool paused = m_Paused || held;
    // The clock is noted on the first call that finds the hold, and repeated calls during it keep
    // that first reading.
    if (held && !m_PauseClockSet)
    {
        m_PauseClock = manager->GetRealDSPTime();
        m_PauseClockSet = true;
    }
    else if (!held && m_PauseClockSet)
    {
        m_PauseClockSet = false;
        // With the hold noted at 48000 and released at 72000 the shift is 24000, so a start set
        // for 60000 moves to 84000.
        const uint64_t shift = manager != nullptr ? manager->GetRealDSPTime() - m_PauseClock : 0;
        if (m_Channel.IsValid() && shift != 0)
        {
            const bool scheduled[2] = {m_HasScheduledStart, m_HasScheduledEnd};
            const FMOD_DELAYTYPE types[2] = {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END};
            for (int i = 0; i < 2; ++i)
            {
                unsigned hi = 0, lo = 0;
                // A delay that was never scheduled is not touched, since adding the shift to it
                // would create one.
                if (!scheduled[i] || m_Channel->getDelay(types[i], &hi, &lo) != FMOD_OK)
                    continue;
                const uint64_t clock = ((uint64_t(hi) << 32) | lo) + shift;
                FMOD_ASSERT(m_Channel->setDelay(types[i], unsigned(clock >> 32), unsigned(clock & 0xFFFFFFFFu)));
            }
        }
    }
    // A main channel waiting for the scheduler stays paused until its start is set.
    if (m_Channel.IsValid() && !(manager != nullptr && manager->IsSourceScheduled(this)))
    {
        m_Channel->SetPaused(paused);
        m_Channel->UpdatePauseState();
    }
    for (const OneShot& shot : m_OneShots)
        if (shot.channel.IsValid())
        {
            shot.channel->SetPaused(paused);
            shot.channel->UpdatePauseState();
        }
    // The virtual state is looked at again after the channels have been paused or resumed.
    UpdateEffectVirtualizationState(false);
}

float AudioSource::DistanceToListener() const
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    // Without a listener the distance is 0, so the curves are read at their start. The stored
    // position is used, which FollowPosition last updated.
    if (listener == nullptr)
        return 0.0f;
    const Vector3f d = m_LastPosition - listener->GetPosition();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// 1 without a listener, Doppler level or 3D share; else the shift of the speed along the line to the
// listener (sound at 340 units a second), blended by the spatial blend.
float AudioSource::CalculateDopplerPitch(float spatialBlend) const
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    if (listener == nullptr || !(m_DopplerLevel > 0.0f) || !(spatialBlend > 0.0f))
        return 1.0f;
    const Vector3f d = m_LastPosition - listener->GetPosition();
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vector3f relative = m_Velocity - listener->GetVelocity();
    // Positive when source and listener move apart. At zero distance there is no direction, so no
    // shift results.
    const float speed = length > 0.0f ? (relative.x * d.x + relative.y * d.y + relative.z * d.z) / length : 0.0f;
    // Moving apart at 34 units a second, with factor and level 1, gives (340 - 34) / 340 = 0.9,
    // and a blend of 0.5 makes that 0.95. The floor keeps the shift positive when the speed
    // exceeds that of sound.
    const float shift = std::max((340.0f - speed * manager->GetDopplerFactor() * m_DopplerLevel) / 340.0f, 0.000001f);
    const float pitch = (1.0f - spatialBlend) + shift * spatialBlend;
    return std::isfinite(pitch) ? pitch : 1.0f;
}

// Sends one channel what depends on place and distance. The curves are read once, and the same
// results go to the kit, to the spatializer's record and to the volume.
void AudioSource::Update3DParameters(SoundChannelInstance& channel)
{
    const FMOD_VECTOR position = {m_LastPosition.x, m_LastPosition.y, m_LastPosition.z};
    const FMOD_VECTOR velocity = {m_Velocity.x, m_Velocity.y, m_Velocity.z};
    channel.set3DAttributes(&position, &velocity);
    const float distance = DistanceToListener();
    const float blend = Clamp01(EvaluateAtDistance(m_PanLevelCustomCurve, distance, m_MaxDistance));
    const float spread = Clamp01(EvaluateAtDistance(m_SpreadCustomCurve, distance, m_MaxDistance));
    const float pan = std::min(std::max(m_Pan2D, -1.0f), 1.0f);
    // A spatializer places the sound itself: the kit plays it as a centred 2D one.
    const bool spatialized = m_SpatializerDSP != nullptr;
    channel.set3DPanLevel(spatialized ? 0.0f : blend);
    // The curve holds the spread as 0 to 1; the kit takes degrees.
    channel.set3DSpread(spread * 360.0f);
    channel.setPan(spatialized ? 0.0f : pan);
    // The send to the reverb zones, in millibels: 0 at a mix of 1, up to +1000 at 1.1, none at 0.
    const float mix = m_BypassReverbZones ? 0.0f : std::min(std::max(EvaluateAtDistance(m_ReverbZoneMixCustomCurve, distance, m_MaxDistance), 0.0f), 1.1f);
    FMOD_REVERB_CHANNELPROPERTIES reverb = {0, 0, 0, nullptr};
    // Read back first so that only the room level changes and the other fields keep their values.
    channel.getReverbProperties(&reverb);
    // A mix of 0.5 gives 2000 * log10(0.5), about -602. Zero is handled apart because it has no
    // logarithm.
    reverb.Room = mix > 1.0f ? int((mix - 1.0f) * 10000.0f) : mix > 0.0f ? int(2000.0f * std::log10(mix)) : -10000;
    channel.setReverbProperties(&reverb);
    // Written before ChannelVolume is called below, since that may call the plug-in's distance
    // callback, which then finds this update's matrices.
    WriteSpatializerData(blend, spread * 360.0f, pan, mix);
    m_DopplerPitch = CalculateDopplerPitch(blend);
    channel.SetPitch(m_Pitch);
    channel.SetDopplerPitch(m_DopplerPitch);
    channel.UpdatePitch();
    channel.SetSourceVolume(ChannelVolume(blend));
    channel.UpdateVolume();
}

void AudioSource::UpdateChannels3D()
{
    for (const OneShot& shot : m_OneShots)
        if (shot.channel.IsValid())
            Update3DParameters(*shot.channel.GetInstance());
    if (m_Channel.IsValid())
        Update3DParameters(*m_Channel.GetInstance());
}

float AudioSource::SpatialBlendAtListener() const
{
    return Clamp01(EvaluateAtDistance(m_PanLevelCustomCurve, DistanceToListener(), m_MaxDistance));
}

float AudioSource::ChannelVolume(float spatialBlend) const
{
    if (m_SpatializerDSP == nullptr)
        return m_Volume;
    // The kit plays a spatialized sound as 2D, so the distance attenuation is folded into the
    // volume, weighted by the blend. Volume 0.8, attenuation 0.25 and blend 0.5 give 0.8 * 0.625 =
    // 0.5.
    return m_Volume * (1.0f + (CalculateDistanceAttenuation() - 1.0f) * spatialBlend);
}

void AudioSource::WriteSpatializerData(float spatialBlend, float spreadDegrees, float pan, float reverbZoneMix)
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr || system == nullptr)
        return;
    // The matrices are gathered before the lock is taken, so the mixer thread waits only for the
    // copying. Identity stands in when there is no transform.
    Matrix4x4f source;
    source.SetIdentity();
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* transform = static_cast<Transform*>(go->GetTransformPtr()))
            source = transform->GetLocalToWorldMatrix();
    AudioListener* listener = manager->GetActiveListener();
    const Matrix4x4f& heard = listener != nullptr ? listener->GetWorldToLocalMatrix() : source;
    // The plug-in reads the record while it processes, on the mixer thread, which mixes under the lock.
    system->lockDSP();
    OstraAudioSpatializerData& data = *m_SpatializerData;
    std::memcpy(data.sourcematrix, source.GetPtr(), sizeof(data.sourcematrix));
    std::memcpy(data.listenermatrix, heard.GetPtr(), sizeof(data.listenermatrix));
    data.spatialblend = spatialBlend;
    data.reverbzonemix = reverbZoneMix;
    data.spread = spreadDegrees;
    data.stereopan = pan;
    system->unlockDSP();
}

void AudioSource::UpdateParameters()
{
    // One-shots that have ended leave the list here; IsPlaying counts the list, so they would
    // otherwise keep the source playing.
    m_OneShots.erase(std::remove_if(m_OneShots.begin(), m_OneShots.end(), [](const OneShot& o) { return !o.channel.IsValid(); }),
                     m_OneShots.end());
    // The position is followed while silent too, so a start after a move is no jump in velocity.
    if (m_VelocityUpdateMode != kVelocityUpdateModeFixed || !m_HasPosition)
        FollowPosition();
    // A silent source needs no 3D values, which saves the curve and listener work.
    if (!m_Channel.IsValid() && m_OneShots.empty())
        return;
    UpdateChannels3D();
    UpdateLowpassCutoff(DistanceToListener());
}

void AudioSource::Update()
{
    // The automatic mode is decided once: fixed beside a rigid body, else every frame.
    if (m_VelocityUpdateMode == kVelocityUpdateModeAuto)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (IsActive() && GetEnabled())
        UpdateParameters();
}

void AudioSource::FollowPosition()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    if (Transform* transform = static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr()))
    {
        const Vector3f position = transform->GetPosition();
        // A move of 0.5 units with an inverse step of 50 gives 25 units a second. Without an
        // earlier position there is no difference to take, hence 0.
        m_Velocity = m_HasPosition ? (position - m_LastPosition) * GetAudioInverseDeltaTime() : Vector3f(0, 0, 0);
        m_LastPosition = position;
        m_HasPosition = true;
    }
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUpdateModeAuto)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    // In the other modes Update follows the position, so the velocity is measured over one kind of
    // step and not a mixture.
    if (m_VelocityUpdateMode == kVelocityUpdateModeFixed && IsActive() && GetEnabled())
        FollowPosition();
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = Clamp01(volume);
    // Computed once for all channels, as they share one position. A one-shot's own scale is held
    // by its channel and stays in force.
    const float sent = ChannelVolume(SpatialBlendAtListener());
    auto apply = [sent](const SoundChannel& channel) {
        if (!channel.IsValid())
            return;
        channel->SetSourceVolume(sent);
        channel->UpdateVolume();
    };
    apply(m_Channel);
    for (const OneShot& shot : m_OneShots)
        apply(shot.channel);
}

void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        AudioWarning("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        AudioWarning("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    AudioClip* clip = GetAudioClip();
    // Playing backwards needs sample data that can be read in reverse, so it is refused unless the
    // clip's format number is 0, meaning uncompressed. Without a clip a negative pitch is
    // accepted.
    if (pitch < 0.0f && clip != nullptr && clip->GetCompressionFormat() != 0)
    {
        AudioWarning("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
                     "AudioClips which are stored in an uncompressed format or will be decompressed at load time.",
                     GetInstanceID());
        return;
    }
    // Refused values return earlier and leave the old pitch in force. The Doppler pitch is a
    // separate factor on the channel and is not changed.
    m_Pitch = pitch;
    auto apply = [this](const SoundChannel& channel) {
        if (!channel.IsValid())
            return;
        channel->SetPitch(m_Pitch);
        channel->UpdatePitch();
    };
    apply(m_Channel);
    for (const OneShot& shot : m_OneShots)
        apply(shot.channel);
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots are left out, as they are set up without looping.
    if (m_Channel.IsValid())
        m_Channel->SetLoop(loop);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    if (m_Channel.IsValid())
        m_Channel->setMute(mute);
    for (const OneShot& shot : m_OneShots)
        if (shot.channel.IsValid())
            shot.channel->setMute(mute);
}

void AudioSource::SetPriority(int priority)
{
    // In FMOD 0 is the most important and 256 the least, which decides who becomes virtual when
    // channels run short.
    m_Priority = std::min(std::max(priority, 0), 256);
    if (m_Channel.IsValid())
        m_Channel->setPriority(m_Priority);
    for (const OneShot& shot : m_OneShots)
        if (shot.channel.IsValid())
            shot.channel->setPriority(m_Priority);
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::isfinite(distance) ? std::max(distance, 0.0f) : m_MinDistance;
    // Raising the minimum past the maximum takes the maximum along: a minimum of 600 against 500
    // makes both 600. A non-finite argument keeps the old value.
    if (m_MaxDistance < m_MinDistance)
        m_MaxDistance = m_MinDistance;
    if (m_Channel.IsValid())
        m_Channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    for (const OneShot& shot : m_OneShots)
        if (shot.channel.IsValid())
            shot.channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetMaxDistance(float distance)
{
    // Here the minimum wins: asking for 5 with a minimum of 10 stores 10.
    m_MaxDistance = std::isfinite(distance) ? std::max(distance, m_MinDistance) : m_MaxDistance;
    if (m_Channel.IsValid())
        m_Channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
    for (const OneShot& shot : m_OneShots)
        if (shot.channel.IsValid())
            shot.channel->set3DMinMaxDistance(m_MinDistance, m_MaxDistance);
}

void AudioSource::SetDopplerLevel(float level)
{
    // Nothing is sent to the channels; the next parameter update computes the Doppler pitch with
    // the new level.
    m_DopplerLevel = std::isfinite(level) ? std::min(std::max(level, 0.0f), 5.0f) : m_DopplerLevel;
}

void AudioSource::SetStereoPan(float pan)
{
    m_Pan2D = std::isfinite(pan) ? std::min(std::max(pan, -1.0f), 1.0f) : 0.0f;
    // Sends the new pan at once instead of leaving it to the next frame.
    UpdateParameters();
}

float AudioSource::GetSpatialBlend() const
{
    return SingleValue(m_PanLevelCustomCurve);
}

void AudioSource::SetSpatialBlend(float blend)
{
    // Replaces a blend curve of several keys by one constant. Playing channels take it up with the
    // next parameter update.
    OneKeyCurve(m_PanLevelCustomCurve, Clamp01(blend));
}

float AudioSource::GetSpread() const
{
    return SingleValue(m_SpreadCustomCurve) * 360.0f;
}

void AudioSource::SetSpread(float degrees)
{
    // Stored as a fraction of a full turn, so 90 degrees becomes 0.25 and GetSpread multiplies
    // back. Infinite values are clamped; NaN becomes 0.
    OneKeyCurve(m_SpreadCustomCurve, (std::isnan(degrees) ? 0.0f : std::min(std::max(degrees, 0.0f), 360.0f)) / 360.0f);
}

float AudioSource::GetReverbZoneMix() const
{
    return SingleValue(m_ReverbZoneMixCustomCurve);
}

void AudioSource::SetReverbZoneMix(float mix)
{
    // The range reaches to 1.1 because Update3DParameters turns the part above 1 into a boost of
    // the reverb send.
    OneKeyCurve(m_ReverbZoneMixCustomCurve, std::isnan(mix) ? 0.0f : std::min(std::max(mix, 0.0f), 1.1f));
}

namespace
{
// A DSP time in seconds as the kit's clock: the ticks spent paused lie behind it. A time the clock
// cannot hold (negative, not finite, past 64 bits) is refused.
bool DSPTimeToClock(double time, uint64_t* clock)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr || !std::isfinite(time) || time < 0.0)
        return false;
    // At 48000 samples a second, 2.5 seconds are 120000 ticks.
    const double ticks = time * double(manager->GetOutputSampleRate());
    // Kept a little below 2 to the 64th, since converting a larger double to a 64-bit integer is
    // undefined.
    if (!(ticks < 1.8e19))
        return false;
    *clock = manager->KitClockOfDSPTicks(uint64_t(ticks));
    return true;
}
} // namespace

void AudioSource::SetScheduledStartTime(double time)
{
    uint64_t clock = 0;
    bool playing = false;
    // Moves the start of a channel that is already under way; without one the call has no effect,
    // and a first start time is given to Play instead.
    if (!m_Channel.IsValid() || m_Channel->isPlaying(&playing) != FMOD_OK || !playing || !DSPTimeToClock(time, &clock))
        return;
    m_HasScheduledStart = true;
    m_ScheduledStart = clock;
    FMOD_ASSERT(m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(clock >> 32), unsigned(clock & 0xFFFFFFFFu)));
}

void AudioSource::SetScheduledEndTime(double time)
{
    uint64_t clock = 0;
    bool playing = false;
    if (!m_Channel.IsValid() || m_Channel->isPlaying(&playing) != FMOD_OK || !playing || !DSPTimeToClock(time, &clock))
        return;
    // Lets UpdatePauseState shift the end by the length of a listener pause, so that the sound is
    // not cut short.
    m_HasScheduledEnd = true;
    FMOD_ASSERT(m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, unsigned(clock >> 32), unsigned(clock & 0xFFFFFFFFu)));
}

void AudioSource::SetIgnoreListenerPause(bool ignore)
{
    m_IgnoreListenerPause = ignore;
    // Applied at once: a source already held by the listener's pause resumes, and its scheduled
    // times are moved along.
    UpdatePauseState();
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    // Without groups the flag is just stored, and the first Play builds the path from it. With
    // groups, the dry group moves between the wet group and the target.
    if (m_DryGroup != nullptr)
        CreateFMODGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    if (m_DryGroup != nullptr)
        CreateFMODGroups();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    // The early return spares a needless pass through the group set-up.
    if (m_IgnoreListenerVolume == ignore)
        return;
    m_IgnoreListenerVolume = ignore;
    if (m_DryGroup != nullptr)
        CreateFMODGroups();
}

float AudioSource::GetTime() const
{
    if (m_Channel.IsValid())
    {
        unsigned ms = 0;
        return m_Channel->GetPositionMS(&ms) == FMOD_OK ? float(ms) / 1000.0f : 0.0f;
    }
    const AudioClip* clip = GetAudioClip();
    // Without a channel this is the position from which the next Play starts: 22050 samples at
    // 44100 a second read as 0.5.
    return clip != nullptr && clip->GetFrequency() > 0 ? float(double(m_StartSamplePosition) / double(clip->GetFrequency())) : 0.0f;
}

void AudioSource::SetTime(float seconds)
{
    // A time no sample holds (negative, not finite) changes nothing; past 32 bits of samples it saturates.
    if (!std::isfinite(seconds) || seconds < 0.0f)
        return;
    const AudioClip* clip = GetAudioClip();
    uint32_t position = 0;
    if (clip != nullptr && clip->GetFrequency() > 0)
    {
        // Worked out in double, as a float cannot tell neighbouring samples apart in a long clip.
        // 1.5 seconds at 44100 become 66150.
        const double samples = double(seconds) * double(clip->GetFrequency());
        position = samples < 4294967295.0 ? uint32_t(samples) : 0xFFFFFFFFu;
    }
    SetSamplePosition(position);
}

uint32_t AudioSource::GetSamplePosition() const
{
    if (!m_Channel.IsValid())
        return m_StartSamplePosition;
    unsigned position = 0;
    return m_Channel->GetPositionPCM(&position) == FMOD_OK ? position : 0;
}

void AudioSource::SetSamplePosition(uint32_t position)
{
    // Kept even while a channel plays, so the next Play starts from here too.
    m_StartSamplePosition = position;
    if (m_Channel.IsValid())
        m_Channel->SetPositionPCM(position);
}

void AudioSource::GetOutputData(float* out, int count, int channel)
{
    if (m_DryGroup == nullptr)
        std::fill(out, out + std::max(count, 0), 0.0f);
    else
        m_DryGroup->getWaveData(out, count, channel);
}

void AudioSource::GetSpectrumData(float* out, int count, int channel, FMOD_DSP_FFT_WINDOW window)
{
    if (m_DryGroup == nullptr)
        std::fill(out, out + std::max(count, 0), 0.0f);
    else
        m_DryGroup->getSpectrum(out, count, channel, window);
}

bool AudioSource::AreAllChannelsVirtual() const
{
    // Starts from true, so a source without channels counts as virtual. A channel that cannot be
    // asked does not change the answer.
    bool isVirtual = true;
    if (m_Channel.IsValid() && m_Channel->isVirtual(&isVirtual) != FMOD_OK)
        isVirtual = true;
    for (const OneShot& shot : m_OneShots)
    {
        bool shotVirtual = true;
        if (shot.channel.IsValid() && shot.channel->isVirtual(&shotVirtual) == FMOD_OK)
            isVirtual = isVirtual && shotVirtual;
    }
    return isVirtual;
}

// Switches the spatializer and the built-in filters off while the channels that the kit plays are
// all virtual, which saves processing nobody hears. With force it also runs when the virtualising
// of effects is turned off, and then switches effects back on.
void AudioSource::UpdateEffectVirtualizationState(bool force)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || (!force && !manager->GetVirtualizeEffects()))
        return;
    // Only channels the kit plays count: one still waiting for its sound, or none at all, leaves the
    // effects running, as the kit tells nothing when such a channel starts.
    bool anyPlayed = false, allVirtual = true;
    auto look = [&](const SoundChannel& channel) {
        bool isVirtual = false;
        if (!channel.IsValid() || channel->GetFMODChannel() == nullptr || channel->isVirtual(&isVirtual) != FMOD_OK)
            return;
        anyPlayed = true;
        allVirtual = allVirtual && isVirtual;
    };
    look(m_Channel);
    for (const OneShot& shot : m_OneShots)
        look(shot.channel);
    // At least one played channel is required, because an empty set would otherwise count as
    // wholly virtual and put the effects to sleep.
    const bool active = !manager->GetVirtualizeEffects() || !(anyPlayed && allVirtual);
    if (m_SpatializerDSP != nullptr)
        FMOD_ASSERT(m_SpatializerDSP->setActive(active));
    GameObject* go = GetGameObjectPtr();
    for (size_t i = 0; go != nullptr && !go->IsDestroying() && i < go->GetComponentCount(); ++i)
    {
        Ostra::Component* component = go->GetComponentPtrAtIndex(i);
        // Script filters are not derived from this class and keep running. Units are looked up
        // without being created.
        if (component != nullptr && component->IsDerivedFrom(AudioFilter::GetClassIDStatic()))
            if (FMOD::DSP* dsp = static_cast<AudioFilter*>(component)->GetDSPIfCreated())
                FMOD_ASSERT(dsp->setActive(active && !m_BypassEffects));
    }
}

const AnimationCurveTpl<float>& AudioSource::GetCustomCurve(AudioSourceCurveType type) const
{
    switch (type)
    {
    case kAudioCurveRolloff: return m_RolloffCustomCurve;
    case kAudioCurveSpatialBlend: return m_PanLevelCustomCurve;
    case kAudioCurveReverbZoneMix: return m_ReverbZoneMixCustomCurve;
    // Any other type number also gets the spread curve, so a reference can be returned in every
    // case.
    default: return m_SpreadCustomCurve;
    }
}

void AudioSource::SetCustomCurve(AudioSourceCurveType type, const AnimationCurveTpl<float>& curve)
{
    // The const getter is reused to pick the curve; the cast is valid because the member belongs
    // to this non-const object.
    AnimationCurveTpl<float>& target = const_cast<AnimationCurveTpl<float>&>(GetCustomCurve(type));
    target = curve;
    const int count = target.GetKeyCount();
    // The last key moves to time 1; a last key at 0 or before would divide by nothing useful, so
    // such a curve keeps its times.
    if (count > 0)
    {
        // With the last key at 200, a key at 50 moves to 0.25. Slopes are multiplied by the same
        // 200, so the curve keeps its shape on the shorter axis.
        const float last = target.GetKey(count - 1).time;
        if (last > 0.0f && std::isfinite(last))
            for (int i = 0; i < count; ++i)
            {
                KeyframeTpl<float>& key = target.GetKey(i);
                key.time /= last;
                key.inSlope *= last;
                key.outSlope *= last;
            }
    }
    target.InvalidateCache();
}

float AudioSource::EvaluateAttenuationCurve(float distance) const
{
    AudioManager* manager = GetAudioManagerPtr();
    const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
    const float minimum = m_MinDistance, maximum = m_MaxDistance;
    float result = 1.0f;
    switch (m_RolloffMode)
    {
    case 0:
        // The global scale stretches only the part beyond the minimum: with minimum 1, distance 4
        // and scale 2 the distance counts as 7.
        if (distance > minimum && scale != 1.0f)
            distance = minimum + (distance - minimum) * scale;
        // Minimum over distance: 1 over 4 gives 0.25. Within the minimum the ratio exceeds 1 and
        // the clamp at the end makes it 1.
        result = minimum / std::max(distance, 0.000001f);
        break;
    case 1:
        // Falls in a straight line: with 10 and 110 as the limits, a distance of 60 gives 0.5.
        // Equal limits would divide by 0, so they mean no attenuation.
        result = maximum - minimum <= 0.0f ? 1.0f : (maximum - distance) / (maximum - minimum);
        break;
    case 2:
        // The custom curve runs over 0 to 1, so EvaluateAtDistance divides by the maximum first.
        result = maximum <= 0.0f ? 1.0f : EvaluateAtDistance(m_RolloffCustomCurve, distance, maximum);
        break;
    default:
        return 1.0f;
    }
    return Clamp01(result);
}

float AudioSource::CalculateDistanceAttenuation() const
{
    const float distance = DistanceToListener();
    const float attenuation = EvaluateAttenuationCurve(distance);
    OstraAudioEffect_DistanceAttenuationCallback callback =
        m_SpatializerDSP != nullptr && m_SpatializerData != nullptr ? m_SpatializerData->distanceattenuationcallback : nullptr;
    OstraAudioEffectState* state = callback != nullptr ? GetAudioEffectState(m_SpatializerDSP) : nullptr;
    // Reached without a spatializer, without a callback of its own, or without a state to pass to
    // it; the source's curve then decides alone.
    if (state == nullptr)
        return attenuation;
    // The plug-in's own curve, called under the kit's lock like its processing; an answer that is
    // not finite would poison the mix: the source's own stands.
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    // Preset with the source's own value, so a plug-in that answers success without writing a
    // result changes nothing.
    float result = attenuation;
    if (system != nullptr)
        system->lockDSP();
    const int answer = callback(state, distance, attenuation, &result);
    if (system != nullptr)
        system->unlockDSP();
    return answer == 0 && std::isfinite(result) ? result : attenuation;
}

float AudioSource::rolloffCallback(FMOD_CHANNEL* channel, float)
{
    void* user = nullptr;
    // The kit hands over a bare channel; its user data leads to the record and from there to the
    // source. When a link is missing the sound plays unattenuated. The distance passed by the kit
    // is ignored, as the source measures its own.
    if (channel == nullptr || reinterpret_cast<FMOD::Channel*>(channel)->getUserData(&user) != FMOD_OK)
        return 1.0f;
    SoundChannelInstance* record = SoundUserDataGeneric::Get<SoundChannelInstance>(user);
    AudioSource* source = record != nullptr ? record->GetAudioSource() : nullptr;
    // A spatializer's attenuation is in the source's volume: the kit's own stays 1.
    return source != nullptr && source->GetSpatializerDSP() == nullptr ? source->CalculateDistanceAttenuation() : 1.0f;
}

void RegisterClass_AudioBehaviour()
{
    RegisterInitializeClassCallback(AudioBehaviour::GetClassIDStatic(), &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioSource()
{
    RegisterInitializeClassCallback(AudioSource::GetClassIDStatic(), &AudioSource::RegisterClass, nullptr, nullptr, nullptr);
}
