// The script calls of audio settings, clips, listeners and sources: "OstraEngine.AudioSettings",
// "OstraEngine.AudioClip", "OstraEngine.AudioListener" and "OstraEngine.AudioSource".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"

namespace
{
// SourceArg and ClipArg find the native object behind a script object. GetPtr is used where the
// caller tests the pointer or passes it on, GetReference where the call needs the object itself,
// so swapping one for the other changes what a null or destroyed argument does.
typedef ReadOnlyScriptingObjectOfType<AudioSource> SourceArg;
typedef ReadOnlyScriptingObjectOfType<AudioClip> ClipArg;
// The script curve keeps its native curve as a pointer in one of its fields. GetReference reads
// the curve through that field, and SetPtr stores a new one there, which is how the curve getters
// below fill a wrapper they have just made.
typedef ScriptingObjectWithIntPtrField<AnimationCurveTpl<float>> AudioCurveArg;

// The scripts' notice of a changed configuration: AudioSettings.OnAudioConfigurationChanged.
void InvokeScriptConfigurationChanged(bool deviceWasChanged)
{
    // The runtime is asked about first, so the class table is fetched only while scripts can run.
    // The method itself may also be absent. In each of these cases the notice is dropped and not
    // kept for later.
    CoreScriptingClasses* core = IsMonoRunning() ? GetCoreScriptingClassesPtr() : nullptr;
    if (core == nullptr || core->invokeOnAudioConfigurationChanged.IsNull())
        return;
    // The method gets exactly one argument, the flag, which has to be added before Invoke. A
    // change to the parameters of the script's method must be matched here, since the compiler
    // sees no link between the two.
    ScriptingInvocation invocation(core->invokeOnAudioConfigurationChanged);
    invocation.arguments.AddBoolean(deviceWasChanged);
    invocation.Invoke();
}

// Common way in for the calls that act on a source, so that they all treat an unresolvable self
// alike. The reference is meant for use within the one call and is not stored anywhere.
AudioSource& SourceOf(MonoObject* self)
{
    return SourceArg(self).GetReference();
}

// ---- AudioSettings

double AudioSettings_Get_Custom_PropDspTime()
{
    // Scripts can ask before the audio manager exists or after it is gone, so the pointer is
    // tested on each call. The 0.0 given then looks the same as a clock that really stands at 0.
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDSPTime() : 0.0;
}

int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A manager without an FMOD system has no rate to report, so both cases give 0. The error is
    // logged only when audio was disabled on purpose; a missing manager or a system that is not
    // there for another reason gives 0 silently.
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
    {
        if (manager != nullptr && manager->IsAudioDisabled())
            AudioError("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project "
                       "settings.");
        return 0;
    }
    return manager->GetOutputSampleRate();
}

MonoBoolean AudioSettings_Get_Custom_PropOstraAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // The conditional operator binds more loosely than ||, so the whole test picks between 1 and
    // 0. A missing manager counts as disabled, and the short circuit keeps IsAudioDisabled from
    // being called on null.
    return manager == nullptr || manager->IsAudioDisabled() ? 1 : 0;
}

void AudioSettings_CUSTOM_INTERNAL_CALL_GetConfiguration(AudioConfigurationScripting* out)
{
    // The result is written through the pointer in both cases. With no manager the script receives
    // a default-constructed configuration, so it never reads a structure left unfilled.
    AudioManager* manager = GetAudioManagerPtr();
    *out = manager != nullptr ? manager->GetConfiguration() : AudioConfigurationScripting();
}

MonoBoolean AudioSettings_CUSTOM_INTERNAL_CALL_Reset(const AudioConfigurationScripting* config)
{
    AudioManager* manager = GetAudioManagerPtr();
    // The script gets false both when there is no manager and when the manager turns the
    // configuration down, and nothing is logged here to tell them apart. The deprecated setters
    // further down go through the same SetConfiguration but add a warning when it fails.
    return manager != nullptr && manager->SetConfiguration(*config) ? 1 : 0;
}

// ---- AudioClip

float AudioClip_Get_Custom_PropLength(MonoObject* self)
{
    return ClipArg(self).GetReference().GetLengthSec();
}
int AudioClip_Get_Custom_PropSamples(MonoObject* self)
{
    // The native count is converted to the signed int that the script property has. It counts
    // samples per channel in the way GetData and SetData do, which divide their array length by
    // the channel count before comparing or passing it on.
    return int(ClipArg(self).GetReference().GetSampleCount());
}
int AudioClip_Get_Custom_PropChannels(MonoObject* self)
{
    return ClipArg(self).GetReference().GetChannelCount();
}
int AudioClip_Get_Custom_PropFrequency(MonoObject* self)
{
    return ClipArg(self).GetReference().GetFrequency();
}
int AudioClip_Get_Custom_PropLoadState(MonoObject* self)
{
    // The native state has more steps than the script's, so it is folded: 1 and 2 both become 1, 3
    // becomes 2 and 4 becomes 3. Anything else, 0 included, reads as 0. A new native state would
    // also read as 0 until it gets a case here.
    switch (ClipArg(self).GetReference().GetLoadState())
    {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
    }
}

MonoObject* AudioClip_CUSTOM_Construct_Internal()
{
    // Makes the native clip first and then its script wrapper. Reset runs on the new object before
    // the script can see it. The clip has no sound at this point; Init_Internal has to follow with
    // the length, channels and frequency.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemAudio, kCreateObjectDefault));
    clip->Reset();
    return Scripting::ScriptingWrapperFor(clip);
}
void AudioClip_CUSTOM_Init_Internal(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency, MonoBoolean stream)
{
    AudioClip& clip = ClipArg(self).GetReference();
    // The converted name lives in a local string because only a raw character pointer is passed
    // on; the string must outlive the CreateUserSound call. The channel count is also held to
    // 32767 before it is narrowed to 16 bits: 40000 becomes 32767, where a bare cast would wrap to
    // -25536.
    const std::string text = MonoStringToCpp(name);
    // Negative counts reach the clip as 0, which it refuses.
    clip.CreateUserSound(text.c_str(), uint32_t(std::max(lengthSamples, 0)), int16_t(std::min(std::max(channels, 0), 32767)),
                         uint32_t(std::max(frequency, 0)), stream != 0);
}
MonoBoolean AudioClip_CUSTOM_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    // The clip is looked up as a pointer first so that the read permission can be tested without
    // demanding that the clip exists. A null one skips this test and is left to GetReference just
    // below, which every other clip call uses too.
    AudioClip* existing = ClipArg(self).GetPtr();
    if (existing != nullptr && !existing->IsDataReadable())
        Scripting::RaiseSecurityException("No read access to the audioclip data: %s", existing->GetName());
    AudioClip& clip = ClipArg(self).GetReference();
    // The channel count is the divisor further down, so a clip without channels has to leave here.
    // It also makes the later cast to size_t sound, as a negative count would turn into a huge
    // one.
    if (clip.GetChannelCount() <= 0)
    {
        char text[512];
        // The bound passed to snprintf cuts a long clip name short instead of running past the
        // buffer, and the text still ends in a terminator.
        std::snprintf(text, sizeof(text), "AudioClip.GetData failed; AudioClip %s contains no data", clip.GetName());
        AudioError(text, clip.GetInstanceID());
        return 0;
    }
    if (data == nullptr)
        Scripting::RaiseNullException("data");
    const size_t length = scripting_array_length_safe(data);
    // An array shorter than one sample for each channel would come to zero frames, so it is
    // refused before the division. A stereo clip needs at least 2 floats. A negative offset is
    // refused here too, because the cast below would make it a very large position; whether the
    // offset lies past the end is left to the clip.
    if (length < size_t(clip.GetChannelCount()) || offsetSamples < 0)
        return 0;
    // Element 0 is known to exist: the length is at least the channel count, and that is at least
    // 1. The clip writes straight into the script's array through this pointer, with no buffer in
    // between.
    float* first = static_cast<float*>(scripting_array_element_ptr(data, 0, sizeof(float)));
    // The array holds the channels interleaved, so its length is divided to get frames. With 2
    // channels, 1000 floats ask for 500 frames; 1001 floats also ask for 500, and the last float
    // is not part of the request.
    return clip.GetData(first, uint32_t(length / size_t(clip.GetChannelCount())), uint32_t(offsetSamples)) ? 1 : 0;
}
MonoBoolean AudioClip_CUSTOM_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = ClipArg(self).GetReference();
    // As in GetData, a clip with no channels is refused before its channel count is used as a
    // divisor. Here the test comes before the array and the offset are looked at, so such a clip
    // logs an error and returns false whatever the other arguments are.
    if (clip.GetChannelCount() <= 0)
    {
        char text[512];
        std::snprintf(text, sizeof(text), "AudioClip.SetData failed; AudioClip %s contains no data", clip.GetName());
        AudioError(text, clip.GetInstanceID());
        return 0;
    }
    // The sign is tested first, so the cast to unsigned only sees values from 0 up. The offset
    // must name an existing sample: in a clip of 1000 samples 999 is accepted and 1000 raises.
    // This is stricter than GetData, which returns false for a negative offset and passes the
    // others to the clip.
    if (offsetSamples < 0 || uint32_t(offsetSamples) >= clip.GetSampleCount())
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    const size_t length = scripting_array_length_safe(data);
    // An empty array raises, while one that has data but not enough for a single frame only
    // returns false below. With 6 channels, 0 floats raise and 5 floats return false.
    if (length == 0)
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid data");
    if (length < size_t(clip.GetChannelCount()))
        return 0;
    const float* first = static_cast<const float*>(scripting_array_element_ptr(data, 0, sizeof(float)));
    // The count is in frames, as in GetData: 4410 floats for a stereo clip are 2205 frames. Only
    // the start is checked against the clip's length in this function, so how a block reaching
    // past the end is treated is decided by the clip.
    return clip.SetData(first, uint32_t(length / size_t(clip.GetChannelCount())), uint32_t(offsetSamples)) ? 1 : 0;
}

// ---- AudioListener

float AudioListener_Get_Custom_PropVolume()
{
    // Volume and pause belong to the manager and not to one listener, so these four handlers take
    // no self. Without a manager the volume reads 0 and the pause reads false.
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetVolume() : 0.0f;
}
void AudioListener_Set_Custom_PropVolume(float volume)
{
    // With no manager there is nowhere to keep the value, so the set is dropped without a message
    // and a later read will not return it.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetVolume(volume);
}
MonoBoolean AudioListener_Get_Custom_PropPause()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->GetListenerPause() ? 1 : 0;
}
void AudioListener_Set_Custom_PropPause(MonoBoolean pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(pause != 0);
}

// ---- AudioSource

float AudioSource_Get_Custom_PropVolume(MonoObject* self)
{
    return SourceOf(self).GetVolume();
}
void AudioSource_Set_Custom_PropVolume(MonoObject* self, float value)
{
    SourceOf(self).SetVolume(value);
}
float AudioSource_Get_Custom_PropPitch(MonoObject* self)
{
    return SourceOf(self).GetPitch();
}
void AudioSource_Set_Custom_PropPitch(MonoObject* self, float value)
{
    AudioSource& source = SourceOf(self);
    // A pitch that is not a finite number is refused with a warning and the source keeps the pitch
    // it had. The test is made here, ahead of SetPitch, so that the warning can name the source.
    // The other float setters of the source hand their value on without such a test.
    if (std::isnan(value))
    {
        AudioWarning("Attempt to set pitch to NaN value from script ignored!", source.GetInstanceID());
        return;
    }
    if (std::isinf(value))
    {
        AudioWarning("Attempt to set pitch to infinite value from script ignored!", source.GetInstanceID());
        return;
    }
    source.SetPitch(value);
}
float AudioSource_Get_Custom_PropTime(MonoObject* self)
{
    return SourceOf(self).GetTime();
}
void AudioSource_Set_Custom_PropTime(MonoObject* self, float value)
{
    SourceOf(self).SetTime(value);
}
MonoObject* AudioSource_Get_Custom_PropClip(MonoObject* self)
{
    // The native clip is turned back into the script object that stands for it, by the same call
    // that Construct_Internal uses for a new clip.
    return Scripting::ScriptingWrapperFor(SourceOf(self).GetAudioClip());
}
void AudioSource_Set_Custom_PropClip(MonoObject* self, MonoObject* clip)
{
    // GetPtr is used and not GetReference because null is a valid value for this property: a null
    // or destroyed clip reaches the source as a null pointer, which is how a script takes the clip
    // away.
    SourceOf(self).SetAudioClip(ClipArg(clip).GetPtr());
}
void AudioSource_CUSTOM_Play(MonoObject* self, uint64_t delay)
{
    AudioSource& source = SourceOf(self);
    // A nonzero delay is still honoured after the warning; only a delay of 0 is quiet.
    if (delay != 0)
        AudioWarning("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!", source.GetInstanceID());
    // Play takes one number whose sign carries the meaning: PlayDelayed below sends a delay in
    // seconds as a negative value, and PlayScheduled sends a time as a positive one. The delay
    // here is a sample count scaled by a fixed factor, whatever the output rate is. A delay of
    // 44100 comes to about -1.0, the same as PlayDelayed with 1.
    source.Play(double(delay) * -2.2675736961451248e-05);
}
void AudioSource_CUSTOM_PlayDelayed(MonoObject* self, float delay)
{
    // The delay is negated to mark it as relative to now: 2.5 becomes -2.5. A negative delay would
    // turn positive and be taken for a scheduled time, so it is replaced by 0.0.
    SourceOf(self).Play(delay < 0.0f ? 0.0 : -double(delay));
}
void AudioSource_CUSTOM_PlayScheduled(MonoObject* self, double time)
{
    // The opposite case of PlayDelayed: a time is passed with its positive sign. A negative one
    // has to be replaced, as -3.0 would otherwise be read by Play as a delay of 3 seconds and not
    // as a time already past.
    SourceOf(self).Play(time < 0.0 ? 0.0 : time);
}
void AudioSource_CUSTOM_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    // The source is resolved before the clip is looked at, so a bad self is dealt with even when
    // the clip is null.
    AudioSource& source = SourceOf(self);
    // A null or destroyed clip plays nothing and raises nothing.
    if (AudioClip* native = ClipArg(clip).GetPtr())
        source.PlayOneShot(*native, volumeScale);
}
void AudioSource_CUSTOM_Stop(MonoObject* self)
{
    SourceOf(self).Stop(true);
}
void AudioSource_CUSTOM_INTERNAL_CALL_Pause(MonoObject* self)
{
    SourceOf(self).Pause();
}
void AudioSource_CUSTOM_INTERNAL_CALL_UnPause(MonoObject* self)
{
    SourceOf(self).UnPause();
}
MonoBoolean AudioSource_Get_Custom_PropIsPlaying(MonoObject* self)
{
    // Flags cross to the scripts as MonoBoolean, an integer type, so the handlers return an
    // explicit 1 or 0.
    return SourceOf(self).IsPlaying() ? 1 : 0;
}
MonoBoolean AudioSource_Get_Custom_PropLoop(MonoObject* self)
{
    return SourceOf(self).GetLoop() ? 1 : 0;
}
void AudioSource_Set_Custom_PropLoop(MonoObject* self, MonoBoolean value)
{
    // Comparing with 0 takes any nonzero value from the script side as true, so the native flag
    // does not depend on the script having sent exactly 1.
    SourceOf(self).SetLoop(value != 0);
}
MonoBoolean AudioSource_Get_Custom_PropMute(MonoObject* self)
{
    return SourceOf(self).GetMute() ? 1 : 0;
}
void AudioSource_Set_Custom_PropMute(MonoObject* self, MonoBoolean value)
{
    SourceOf(self).SetMute(value != 0);
}
MonoBoolean AudioSource_Get_Custom_PropPlayOnAwake(MonoObject* self)
{
    return SourceOf(self).GetPlayOnAwake() ? 1 : 0;
}
void AudioSource_Set_Custom_PropPlayOnAwake(MonoObject* self, MonoBoolean value)
{
    SourceOf(self).SetPlayOnAwake(value != 0);
}
MonoBoolean AudioSource_Get_Custom_PropIgnoreListenerPause(MonoObject* self)
{
    return SourceOf(self).GetIgnoreListenerPause() ? 1 : 0;
}
void AudioSource_Set_Custom_PropIgnoreListenerPause(MonoObject* self, MonoBoolean value)
{
    SourceOf(self).SetIgnoreListenerPause(value != 0);
}
float AudioSource_Get_Custom_PropPanStereo(MonoObject* self)
{
    return SourceOf(self).GetStereoPan();
}
void AudioSource_Set_Custom_PropPanStereo(MonoObject* self, float value)
{
    SourceOf(self).SetStereoPan(value);
}
float AudioSource_Get_Custom_PropSpatialBlend(MonoObject* self)
{
    return SourceOf(self).GetSpatialBlend();
}
void AudioSource_Set_Custom_PropSpatialBlend(MonoObject* self, float value)
{
    SourceOf(self).SetSpatialBlend(value);
}
int AudioSource_Get_Custom_PropPriority(MonoObject* self)
{
    return SourceOf(self).GetPriority();
}
void AudioSource_Set_Custom_PropPriority(MonoObject* self, int value)
{
    SourceOf(self).SetPriority(value);
}
float AudioSource_Get_Custom_PropMinDistance(MonoObject* self)
{
    return SourceOf(self).GetMinDistance();
}
void AudioSource_Set_Custom_PropMinDistance(MonoObject* self, float value)
{
    SourceOf(self).SetMinDistance(value);
}
float AudioSource_Get_Custom_PropMaxDistance(MonoObject* self)
{
    return SourceOf(self).GetMaxDistance();
}
void AudioSource_Set_Custom_PropMaxDistance(MonoObject* self, float value)
{
    SourceOf(self).SetMaxDistance(value);
}
float AudioSource_Get_Custom_PropDopplerLevel(MonoObject* self)
{
    return SourceOf(self).GetDopplerLevel();
}
void AudioSource_Set_Custom_PropDopplerLevel(MonoObject* self, float value)
{
    SourceOf(self).SetDopplerLevel(value);
}
int AudioSource_Get_Custom_PropRolloffMode(MonoObject* self)
{
    return SourceOf(self).GetRolloffMode();
}
void AudioSource_Set_Custom_PropRolloffMode(MonoObject* self, int value)
{
    // The mode crosses as a plain int in both directions, and which values are accepted is up to
    // the source. SetCustomCurve below differs, as it converts its type to an enum and so checks
    // the range first.
    SourceOf(self).SetRolloffMode(value);
}
void AudioSource_CUSTOM_SetCustomCurve(MonoObject* self, int type, MonoObject* curve)
{
    AudioSource& source = SourceOf(self);
    const AnimationCurveTpl<float>& native = AudioCurveArg(curve).GetReference();
    // A curve without keys has no value to give at any distance, so it is refused before it can
    // replace the present one. This test comes before the one on the type, so a call that is wrong
    // in both ways reports the empty curve.
    if (native.GetKeyCount() == 0)
    {
        AudioError("AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.", source.GetInstanceID());
        return;
    }
    // Both ends of the range are valid types. The test counts on the curve enumerators lying
    // without gaps between kAudioCurveRolloff and kAudioCurveSpread, so a new kind of curve has to
    // be added inside that range or the bound here and in GetCustomCurve has to move with it.
    if (type < kAudioCurveRolloff || type > kAudioCurveSpread)
    {
        AudioError("Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.", source.GetInstanceID());
        return;
    }
    // The int is cast only now that it is known to name a curve. The native curve still belongs to
    // the script object and is lent to the source by const reference.
    source.SetCustomCurve(AudioSourceCurveType(type), native);
}

// ---- Filters: the getters read the stored fields, the setters store the value unclamped and push it
// to the unit.

template<class T>
T& FilterOf(MonoObject* self)
{
    // The typed counterpart of SourceOf for the filters, with the component class as the template
    // argument. It must be named in each call, since it cannot be deduced from self. The chorus
    // and reverb filters later on use it too.
    return ReadOnlyScriptingObjectOfType<T>(self).GetReference();
}

float AudioLowPassFilter_Get_Custom_PropCutoffFrequency(MonoObject* self)
{
    return FilterOf<AudioLowPassFilter>(self).GetCutoffFrequency();
}
void AudioLowPassFilter_Set_Custom_PropCutoffFrequency(MonoObject* self, float value)
{
    FilterOf<AudioLowPassFilter>(self).SetCutoffFrequency(value);
}
MonoObject* AudioLowPassFilter_Get_Custom_PropCustomCutoffCurve(MonoObject* self)
{
    // The filter is resolved before the class table is looked at, so a bad self is handled the
    // same way whether or not the curve class is available.
    AudioLowPassFilter& filter = FilterOf<AudioLowPassFilter>(self);
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    // Without the script's curve class there is nothing to build the wrapper from, and the
    // property reads null. The filter's curve has not been copied yet, so nothing has to be freed
    // on this way out.
    if (core == nullptr || core->animationCurve == nullptr)
        return nullptr;
    // The script curve owns the copy and frees it when collected.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), core->animationCurve);
    // mono_object_new allocates the object without running a constructor, so the wrapper holds no
    // native curve until SetPtr gives it one. The copy is made only once the wrapper exists: were
    // it made earlier, a failed allocation would leave it with no owner.
    if (wrapper != nullptr)
        AudioCurveArg(wrapper).SetPtr(filter.GetCustomLowpassLevelCurveCopy());
    return wrapper;
}
void AudioLowPassFilter_Set_Custom_PropCustomCutoffCurve(MonoObject* self, MonoObject* curve)
{
    AudioLowPassFilter& filter = FilterOf<AudioLowPassFilter>(self);
    const AnimationCurveTpl<float>& native = AudioCurveArg(curve).GetReference();
    // Same rule as for the curves of a source: at least one key is required, and a refused curve
    // leaves the filter with the one it had. The script sees no exception, only the logged error.
    if (native.GetKeyCount() == 0)
    {
        AudioError("AudioLowPassFilter.customCutoffCurve must be passed an AnimationCurve with at least 1 element.", filter.GetInstanceID());
        return;
    }
    filter.SetCustomLowpassLevelCurve(native);
}
float AudioLowPassFilter_Get_Custom_PropLowpassResonanceQ(MonoObject* self)
{
    return FilterOf<AudioLowPassFilter>(self).GetLowpassResonanceQ();
}
void AudioLowPassFilter_Set_Custom_PropLowpassResonanceQ(MonoObject* self, float value)
{
    FilterOf<AudioLowPassFilter>(self).SetLowpassResonanceQ(value);
}
float AudioHighPassFilter_Get_Custom_PropCutoffFrequency(MonoObject* self)
{
    return FilterOf<AudioHighPassFilter>(self).GetCutoffFrequency();
}
void AudioHighPassFilter_Set_Custom_PropCutoffFrequency(MonoObject* self, float value)
{
    FilterOf<AudioHighPassFilter>(self).SetCutoffFrequency(value);
}
float AudioHighPassFilter_Get_Custom_PropHighpassResonanceQ(MonoObject* self)
{
    return FilterOf<AudioHighPassFilter>(self).GetHighpassResonanceQ();
}
void AudioHighPassFilter_Set_Custom_PropHighpassResonanceQ(MonoObject* self, float value)
{
    FilterOf<AudioHighPassFilter>(self).SetHighpassResonanceQ(value);
}
float AudioDistortionFilter_Get_Custom_PropDistortionLevel(MonoObject* self)
{
    return FilterOf<AudioDistortionFilter>(self).GetDistortionLevel();
}
void AudioDistortionFilter_Set_Custom_PropDistortionLevel(MonoObject* self, float value)
{
    FilterOf<AudioDistortionFilter>(self).SetDistortionLevel(value);
}
float AudioEchoFilter_Get_Custom_PropDelay(MonoObject* self)
{
    return FilterOf<AudioEchoFilter>(self).GetDelay();
}
void AudioEchoFilter_Set_Custom_PropDelay(MonoObject* self, float value)
{
    FilterOf<AudioEchoFilter>(self).SetDelay(value);
}
float AudioEchoFilter_Get_Custom_PropDecayRatio(MonoObject* self)
{
    return FilterOf<AudioEchoFilter>(self).GetDecayRatio();
}
void AudioEchoFilter_Set_Custom_PropDecayRatio(MonoObject* self, float value)
{
    FilterOf<AudioEchoFilter>(self).SetDecayRatio(value);
}
float AudioEchoFilter_Get_Custom_PropDryMix(MonoObject* self)
{
    return FilterOf<AudioEchoFilter>(self).GetDryMix();
}
void AudioEchoFilter_Set_Custom_PropDryMix(MonoObject* self, float value)
{
    FilterOf<AudioEchoFilter>(self).SetDryMix(value);
}
float AudioEchoFilter_Get_Custom_PropWetMix(MonoObject* self)
{
    return FilterOf<AudioEchoFilter>(self).GetWetMix();
}
void AudioEchoFilter_Set_Custom_PropWetMix(MonoObject* self, float value)
{
    FilterOf<AudioEchoFilter>(self).SetWetMix(value);
}

// ---- Reverb zones: the setters store, keep the ranges and send the zone to the kit.

float AudioReverbZone_Get_Custom_PropMinDistance(MonoObject* self)
{
    // FilterOf serves the zones as well, as it needs nothing of its class except that
    // ReadOnlyScriptingObjectOfType accepts it.
    return FilterOf<AudioReverbZone>(self).GetMinDistance();
}
void AudioReverbZone_Set_Custom_PropMinDistance(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetMinDistance(value);
}
float AudioReverbZone_Get_Custom_PropMaxDistance(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetMaxDistance();
}
void AudioReverbZone_Set_Custom_PropMaxDistance(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetMaxDistance(value);
}
int AudioReverbZone_Get_Custom_PropReverbPreset(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetReverbPreset();
}
void AudioReverbZone_Set_Custom_PropReverbPreset(MonoObject* self, int value)
{
    // The preset is one int among the zone's many single values. It goes through the zone's own
    // setter like the others, so what it does to the remaining values is settled there and not in
    // these handlers.
    FilterOf<AudioReverbZone>(self).SetReverbPreset(value);
}
int AudioReverbZone_Get_Custom_PropRoom(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetRoom();
}
void AudioReverbZone_Set_Custom_PropRoom(MonoObject* self, int value)
{
    FilterOf<AudioReverbZone>(self).SetRoom(value);
}
int AudioReverbZone_Get_Custom_PropRoomHF(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetRoomHF();
}
void AudioReverbZone_Set_Custom_PropRoomHF(MonoObject* self, int value)
{
    FilterOf<AudioReverbZone>(self).SetRoomHF(value);
}
int AudioReverbZone_Get_Custom_PropRoomLF(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetRoomLF();
}
void AudioReverbZone_Set_Custom_PropRoomLF(MonoObject* self, int value)
{
    FilterOf<AudioReverbZone>(self).SetRoomLF(value);
}
float AudioReverbZone_Get_Custom_PropDecayTime(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetDecayTime();
}
void AudioReverbZone_Set_Custom_PropDecayTime(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetDecayTime(value);
}
float AudioReverbZone_Get_Custom_PropDecayHFRatio(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetDecayHFRatio();
}
void AudioReverbZone_Set_Custom_PropDecayHFRatio(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetDecayHFRatio(value);
}
int AudioReverbZone_Get_Custom_PropReflections(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetReflections();
}
void AudioReverbZone_Set_Custom_PropReflections(MonoObject* self, int value)
{
    FilterOf<AudioReverbZone>(self).SetReflections(value);
}
float AudioReverbZone_Get_Custom_PropReflectionsDelay(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetReflectionsDelay();
}
void AudioReverbZone_Set_Custom_PropReflectionsDelay(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetReflectionsDelay(value);
}
int AudioReverbZone_Get_Custom_PropReverb(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetReverb();
}
void AudioReverbZone_Set_Custom_PropReverb(MonoObject* self, int value)
{
    FilterOf<AudioReverbZone>(self).SetReverb(value);
}
float AudioReverbZone_Get_Custom_PropReverbDelay(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetReverbDelay();
}
void AudioReverbZone_Set_Custom_PropReverbDelay(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetReverbDelay(value);
}
float AudioReverbZone_Get_Custom_PropHFReference(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetHFReference();
}
void AudioReverbZone_Set_Custom_PropHFReference(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetHFReference(value);
}
float AudioReverbZone_Get_Custom_PropLFReference(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetLFReference();
}
void AudioReverbZone_Set_Custom_PropLFReference(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetLFReference(value);
}
float AudioReverbZone_Get_Custom_PropRoomRolloffFactor(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetRoomRolloffFactor();
}
void AudioReverbZone_Set_Custom_PropRoomRolloffFactor(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetRoomRolloffFactor(value);
}
float AudioReverbZone_Get_Custom_PropDiffusion(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetDiffusion();
}
void AudioReverbZone_Set_Custom_PropDiffusion(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetDiffusion(value);
}
float AudioReverbZone_Get_Custom_PropDensity(MonoObject* self)
{
    return FilterOf<AudioReverbZone>(self).GetDensity();
}
void AudioReverbZone_Set_Custom_PropDensity(MonoObject* self, float value)
{
    FilterOf<AudioReverbZone>(self).SetDensity(value);
}

// Names and handlers are matched by position only: entry 10, counted from 0, is AudioClip::GetData
// here and AudioClip_CUSTOM_GetData in the table below. A name must be spelled as the script side
// declares it, class and method joined by two colons. A new call needs a line at the same place in
// both tables, ahead of the closing null.
const char* const s_AudioBindingNames[] = {
    "OstraEngine.AudioSettings::get_dspTime",
    "OstraEngine.AudioSettings::get_outputSampleRate",
    "OstraEngine.AudioSettings::get_ostraAudioDisabled",
    "OstraEngine.AudioSettings::INTERNAL_CALL_GetConfiguration",
    "OstraEngine.AudioSettings::INTERNAL_CALL_Reset",
    "OstraEngine.AudioClip::get_length",
    "OstraEngine.AudioClip::get_samples",
    "OstraEngine.AudioClip::get_channels",
    "OstraEngine.AudioClip::get_frequency",
    "OstraEngine.AudioClip::get_loadState",
    "OstraEngine.AudioClip::GetData",
    "OstraEngine.AudioClip::SetData",
    "OstraEngine.AudioClip::Construct_Internal",
    "OstraEngine.AudioClip::Init_Internal",
    "OstraEngine.AudioListener::get_volume",
    "OstraEngine.AudioListener::set_volume",
    "OstraEngine.AudioListener::get_pause",
    "OstraEngine.AudioListener::set_pause",
    "OstraEngine.AudioSource::get_volume",
    "OstraEngine.AudioSource::set_volume",
    "OstraEngine.AudioSource::get_pitch",
    "OstraEngine.AudioSource::set_pitch",
    "OstraEngine.AudioSource::get_time",
    "OstraEngine.AudioSource::set_time",
    "OstraEngine.AudioSource::get_clip",
    "OstraEngine.AudioSource::set_clip",
    "OstraEngine.AudioSource::Play",
    "OstraEngine.AudioSource::PlayDelayed",
    "OstraEngine.AudioSource::PlayScheduled",
    "OstraEngine.AudioSource::PlayOneShot",
    "OstraEngine.AudioSource::Stop",
    "OstraEngine.AudioSource::INTERNAL_CALL_Pause",
    "OstraEngine.AudioSource::INTERNAL_CALL_UnPause",
    "OstraEngine.AudioSource::get_isPlaying",
    "OstraEngine.AudioSource::get_loop",
    "OstraEngine.AudioSource::set_loop",
    "OstraEngine.AudioSource::get_mute",
    "OstraEngine.AudioSource::set_mute",
    "OstraEngine.AudioSource::get_playOnAwake",
    "OstraEngine.AudioSource::set_playOnAwake",
    "OstraEngine.AudioSource::get_ignoreListenerPause",
    "OstraEngine.AudioSource::set_ignoreListenerPause",
    "OstraEngine.AudioSource::get_panStereo",
    "OstraEngine.AudioSource::set_panStereo",
    "OstraEngine.AudioSource::get_spatialBlend",
    "OstraEngine.AudioSource::set_spatialBlend",
    "OstraEngine.AudioSource::get_priority",
    "OstraEngine.AudioSource::set_priority",
    "OstraEngine.AudioSource::get_minDistance",
    "OstraEngine.AudioSource::set_minDistance",
    "OstraEngine.AudioSource::get_maxDistance",
    "OstraEngine.AudioSource::set_maxDistance",
    "OstraEngine.AudioSource::get_dopplerLevel",
    "OstraEngine.AudioSource::set_dopplerLevel",
    "OstraEngine.AudioSource::get_rolloffMode",
    "OstraEngine.AudioSource::set_rolloffMode",
    "OstraEngine.AudioSource::SetCustomCurve",
    "OstraEngine.AudioLowPassFilter::get_cutoffFrequency",
    "OstraEngine.AudioLowPassFilter::set_cutoffFrequency",
    "OstraEngine.AudioLowPassFilter::get_customCutoffCurve",
    "OstraEngine.AudioLowPassFilter::set_customCutoffCurve",
    "OstraEngine.AudioLowPassFilter::get_lowpassResonanceQ",
    "OstraEngine.AudioLowPassFilter::set_lowpassResonanceQ",
    "OstraEngine.AudioHighPassFilter::get_cutoffFrequency",
    "OstraEngine.AudioHighPassFilter::set_cutoffFrequency",
    "OstraEngine.AudioHighPassFilter::get_highpassResonanceQ",
    "OstraEngine.AudioHighPassFilter::set_highpassResonanceQ",
    "OstraEngine.AudioDistortionFilter::get_distortionLevel",
    "OstraEngine.AudioDistortionFilter::set_distortionLevel",
    "OstraEngine.AudioEchoFilter::get_delay",
    "OstraEngine.AudioEchoFilter::set_delay",
    "OstraEngine.AudioEchoFilter::get_decayRatio",
    "OstraEngine.AudioEchoFilter::set_decayRatio",
    "OstraEngine.AudioEchoFilter::get_dryMix",
    "OstraEngine.AudioEchoFilter::set_dryMix",
    "OstraEngine.AudioEchoFilter::get_wetMix",
    "OstraEngine.AudioEchoFilter::set_wetMix",
    "OstraEngine.AudioReverbZone::get_minDistance",
    "OstraEngine.AudioReverbZone::set_minDistance",
    "OstraEngine.AudioReverbZone::get_maxDistance",
    "OstraEngine.AudioReverbZone::set_maxDistance",
    "OstraEngine.AudioReverbZone::get_reverbPreset",
    "OstraEngine.AudioReverbZone::set_reverbPreset",
    "OstraEngine.AudioReverbZone::get_room",
    "OstraEngine.AudioReverbZone::set_room",
    "OstraEngine.AudioReverbZone::get_roomHF",
    "OstraEngine.AudioReverbZone::set_roomHF",
    "OstraEngine.AudioReverbZone::get_roomLF",
    "OstraEngine.AudioReverbZone::set_roomLF",
    "OstraEngine.AudioReverbZone::get_decayTime",
    "OstraEngine.AudioReverbZone::set_decayTime",
    "OstraEngine.AudioReverbZone::get_decayHFRatio",
    "OstraEngine.AudioReverbZone::set_decayHFRatio",
    "OstraEngine.AudioReverbZone::get_reflections",
    "OstraEngine.AudioReverbZone::set_reflections",
    "OstraEngine.AudioReverbZone::get_reflectionsDelay",
    "OstraEngine.AudioReverbZone::set_reflectionsDelay",
    "OstraEngine.AudioReverbZone::get_reverb",
    "OstraEngine.AudioReverbZone::set_reverb",
    "OstraEngine.AudioReverbZone::get_reverbDelay",
    "OstraEngine.AudioReverbZone::set_reverbDelay",
    "OstraEngine.AudioReverbZone::get_HFReference",
    "OstraEngine.AudioReverbZone::set_HFReference",
    "OstraEngine.AudioReverbZone::get_LFReference",
    "OstraEngine.AudioReverbZone::set_LFReference",
    "OstraEngine.AudioReverbZone::get_roomRolloffFactor",
    "OstraEngine.AudioReverbZone::set_roomRolloffFactor",
    "OstraEngine.AudioReverbZone::get_diffusion",
    "OstraEngine.AudioReverbZone::set_diffusion",
    "OstraEngine.AudioReverbZone::get_density",
    "OstraEngine.AudioReverbZone::set_density",
    nullptr,
};

// Each cast to const void* drops the function's type, so the compiler cannot tell whether a
// handler fits its name. The parameters and the return type have to agree with the script's
// declaration by hand: self comes first for instance members and is left out for static ones, as
// in the AudioSettings entries.
const void* const s_AudioBindingFunctions[] = {
    (const void*)&AudioSettings_Get_Custom_PropDspTime,
    (const void*)&AudioSettings_Get_Custom_PropOutputSampleRate,
    (const void*)&AudioSettings_Get_Custom_PropOstraAudioDisabled,
    (const void*)&AudioSettings_CUSTOM_INTERNAL_CALL_GetConfiguration,
    (const void*)&AudioSettings_CUSTOM_INTERNAL_CALL_Reset,
    (const void*)&AudioClip_Get_Custom_PropLength,
    (const void*)&AudioClip_Get_Custom_PropSamples,
    (const void*)&AudioClip_Get_Custom_PropChannels,
    (const void*)&AudioClip_Get_Custom_PropFrequency,
    (const void*)&AudioClip_Get_Custom_PropLoadState,
    (const void*)&AudioClip_CUSTOM_GetData,
    (const void*)&AudioClip_CUSTOM_SetData,
    (const void*)&AudioClip_CUSTOM_Construct_Internal,
    (const void*)&AudioClip_CUSTOM_Init_Internal,
    (const void*)&AudioListener_Get_Custom_PropVolume,
    (const void*)&AudioListener_Set_Custom_PropVolume,
    (const void*)&AudioListener_Get_Custom_PropPause,
    (const void*)&AudioListener_Set_Custom_PropPause,
    (const void*)&AudioSource_Get_Custom_PropVolume,
    (const void*)&AudioSource_Set_Custom_PropVolume,
    (const void*)&AudioSource_Get_Custom_PropPitch,
    (const void*)&AudioSource_Set_Custom_PropPitch,
    (const void*)&AudioSource_Get_Custom_PropTime,
    (const void*)&AudioSource_Set_Custom_PropTime,
    (const void*)&AudioSource_Get_Custom_PropClip,
    (const void*)&AudioSource_Set_Custom_PropClip,
    (const void*)&AudioSource_CUSTOM_Play,
    (const void*)&AudioSource_CUSTOM_PlayDelayed,
    (const void*)&AudioSource_CUSTOM_PlayScheduled,
    (const void*)&AudioSource_CUSTOM_PlayOneShot,
    (const void*)&AudioSource_CUSTOM_Stop,
    (const void*)&AudioSource_CUSTOM_INTERNAL_CALL_Pause,
    (const void*)&AudioSource_CUSTOM_INTERNAL_CALL_UnPause,
    (const void*)&AudioSource_Get_Custom_PropIsPlaying,
    (const void*)&AudioSource_Get_Custom_PropLoop,
    (const void*)&AudioSource_Set_Custom_PropLoop,
    (const void*)&AudioSource_Get_Custom_PropMute,
    (const void*)&AudioSource_Set_Custom_PropMute,
    (const void*)&AudioSource_Get_Custom_PropPlayOnAwake,
    (const void*)&AudioSource_Set_Custom_PropPlayOnAwake,
    (const void*)&AudioSource_Get_Custom_PropIgnoreListenerPause,
    (const void*)&AudioSource_Set_Custom_PropIgnoreListenerPause,
    (const void*)&AudioSource_Get_Custom_PropPanStereo,
    (const void*)&AudioSource_Set_Custom_PropPanStereo,
    (const void*)&AudioSource_Get_Custom_PropSpatialBlend,
    (const void*)&AudioSource_Set_Custom_PropSpatialBlend,
    (const void*)&AudioSource_Get_Custom_PropPriority,
    (const void*)&AudioSource_Set_Custom_PropPriority,
    (const void*)&AudioSource_Get_Custom_PropMinDistance,
    (const void*)&AudioSource_Set_Custom_PropMinDistance,
    (const void*)&AudioSource_Get_Custom_PropMaxDistance,
    (const void*)&AudioSource_Set_Custom_PropMaxDistance,
    (const void*)&AudioSource_Get_Custom_PropDopplerLevel,
    (const void*)&AudioSource_Set_Custom_PropDopplerLevel,
    (const void*)&AudioSource_Get_Custom_PropRolloffMode,
    (const void*)&AudioSource_Set_Custom_PropRolloffMode,
    (const void*)&AudioSource_CUSTOM_SetCustomCurve,
    (const void*)&AudioLowPassFilter_Get_Custom_PropCutoffFrequency,
    (const void*)&AudioLowPassFilter_Set_Custom_PropCutoffFrequency,
    (const void*)&AudioLowPassFilter_Get_Custom_PropCustomCutoffCurve,
    (const void*)&AudioLowPassFilter_Set_Custom_PropCustomCutoffCurve,
    (const void*)&AudioLowPassFilter_Get_Custom_PropLowpassResonanceQ,
    (const void*)&AudioLowPassFilter_Set_Custom_PropLowpassResonanceQ,
    (const void*)&AudioHighPassFilter_Get_Custom_PropCutoffFrequency,
    (const void*)&AudioHighPassFilter_Set_Custom_PropCutoffFrequency,
    (const void*)&AudioHighPassFilter_Get_Custom_PropHighpassResonanceQ,
    (const void*)&AudioHighPassFilter_Set_Custom_PropHighpassResonanceQ,
    (const void*)&AudioDistortionFilter_Get_Custom_PropDistortionLevel,
    (const void*)&AudioDistortionFilter_Set_Custom_PropDistortionLevel,
    (const void*)&AudioEchoFilter_Get_Custom_PropDelay,
    (const void*)&AudioEchoFilter_Set_Custom_PropDelay,
    (const void*)&AudioEchoFilter_Get_Custom_PropDecayRatio,
    (const void*)&AudioEchoFilter_Set_Custom_PropDecayRatio,
    (const void*)&AudioEchoFilter_Get_Custom_PropDryMix,
    (const void*)&AudioEchoFilter_Set_Custom_PropDryMix,
    (const void*)&AudioEchoFilter_Get_Custom_PropWetMix,
    (const void*)&AudioEchoFilter_Set_Custom_PropWetMix,
    (const void*)&AudioReverbZone_Get_Custom_PropMinDistance,
    (const void*)&AudioReverbZone_Set_Custom_PropMinDistance,
    (const void*)&AudioReverbZone_Get_Custom_PropMaxDistance,
    (const void*)&AudioReverbZone_Set_Custom_PropMaxDistance,
    (const void*)&AudioReverbZone_Get_Custom_PropReverbPreset,
    (const void*)&AudioReverbZone_Set_Custom_PropReverbPreset,
    (const void*)&AudioReverbZone_Get_Custom_PropRoom,
    (const void*)&AudioReverbZone_Set_Custom_PropRoom,
    (const void*)&AudioReverbZone_Get_Custom_PropRoomHF,
    (const void*)&AudioReverbZone_Set_Custom_PropRoomHF,
    (const void*)&AudioReverbZone_Get_Custom_PropRoomLF,
    (const void*)&AudioReverbZone_Set_Custom_PropRoomLF,
    (const void*)&AudioReverbZone_Get_Custom_PropDecayTime,
    (const void*)&AudioReverbZone_Set_Custom_PropDecayTime,
    (const void*)&AudioReverbZone_Get_Custom_PropDecayHFRatio,
    (const void*)&AudioReverbZone_Set_Custom_PropDecayHFRatio,
    (const void*)&AudioReverbZone_Get_Custom_PropReflections,
    (const void*)&AudioReverbZone_Set_Custom_PropReflections,
    (const void*)&AudioReverbZone_Get_Custom_PropReflectionsDelay,
    (const void*)&AudioReverbZone_Set_Custom_PropReflectionsDelay,
    (const void*)&AudioReverbZone_Get_Custom_PropReverb,
    (const void*)&AudioReverbZone_Set_Custom_PropReverb,
    (const void*)&AudioReverbZone_Get_Custom_PropReverbDelay,
    (const void*)&AudioReverbZone_Set_Custom_PropReverbDelay,
    (const void*)&AudioReverbZone_Get_Custom_PropHFReference,
    (const void*)&AudioReverbZone_Set_Custom_PropHFReference,
    (const void*)&AudioReverbZone_Get_Custom_PropLFReference,
    (const void*)&AudioReverbZone_Set_Custom_PropLFReference,
    (const void*)&AudioReverbZone_Get_Custom_PropRoomRolloffFactor,
    (const void*)&AudioReverbZone_Set_Custom_PropRoomRolloffFactor,
    (const void*)&AudioReverbZone_Get_Custom_PropDiffusion,
    (const void*)&AudioReverbZone_Set_Custom_PropDiffusion,
    (const void*)&AudioReverbZone_Get_Custom_PropDensity,
    (const void*)&AudioReverbZone_Set_Custom_PropDensity,
    nullptr,
};
// Both tables hold plain pointers, so equal sizes mean equal numbers of entries. This catches a
// line added to only one of them. It does not see two lines swapped, which would compile and bind
// a name to the wrong handler.
static_assert(sizeof(s_AudioBindingNames) == sizeof(s_AudioBindingFunctions), "one handler per name");

// ---- AudioChorusFilter, AudioReverbFilter: float properties over their stored fields

template<class T, int Field>
float GetFilterField(MonoObject* self)
{
    // The field number is a template argument because a script property passes only self and the
    // value, with no room to say which field it wants. Each pair of class and field therefore
    // becomes a function with an address of its own, which the table can hold.
    return FilterOf<T>(self).GetField(Field);
}
// Setter to match GetFilterField, built in the same way: one function for each field, with the
// number fixed at compile time. It covers float fields only; a property of another type needs its
// own handler, as the reverb preset does.
template<class T, int Field>
void SetFilterField(MonoObject* self, float value)
{
    FilterOf<T>(self).SetField(Field, value);
}
// The chorus has no feedback of its own: it reads 0 and takes nothing.
float AudioChorusFilter_Get_Custom_PropFeedback(MonoObject* self)
{
    // Self is resolved although nothing is read from it, so a bad one is treated as in the chorus
    // properties that do have a field.
    FilterOf<AudioChorusFilter>(self);
    return 0.0f;
}
void AudioChorusFilter_Set_Custom_PropFeedback(MonoObject* self, float)
{
    // The value is ignored and so has no parameter name. The handler still exists so that the
    // script's setter finds something to call.
    FilterOf<AudioChorusFilter>(self);
}
int AudioReverbFilter_Get_Custom_PropReverbPreset(MonoObject* self)
{
    // The preset is an int, while GetFilterField and SetFilterField deal in floats, so it has
    // handlers written out and entries added by hand after the generated ones.
    return FilterOf<AudioReverbFilter>(self).GetReverbPreset();
}
void AudioReverbFilter_Set_Custom_PropReverbPreset(MonoObject* self, int value)
{
    FilterOf<AudioReverbFilter>(self).SetReverbPreset(value);
}

// One list feeds both filter tables. Each row gives the class, the script's property name and the
// field number, and the macro passed as X decides what the row turns into. As names and handlers
// come from the same rows in the same order, they cannot slip against each other. Adding a float
// property takes one row here and nothing else in the tables.
#define OSTRA_AUDIO_FILTER_FIELDS(X)                                   \
    X(AudioChorusFilter, "dryMix", AudioChorusFilter::kDryMix)            \
    X(AudioChorusFilter, "wetMix1", AudioChorusFilter::kWetMix1)          \
    X(AudioChorusFilter, "wetMix2", AudioChorusFilter::kWetMix2)          \
    X(AudioChorusFilter, "wetMix3", AudioChorusFilter::kWetMix3)          \
    X(AudioChorusFilter, "delay", AudioChorusFilter::kDelay)              \
    X(AudioChorusFilter, "rate", AudioChorusFilter::kRate)                \
    X(AudioChorusFilter, "depth", AudioChorusFilter::kDepth)              \
    X(AudioReverbFilter, "dryLevel", AudioReverbFilter::kDryLevel)        \
    X(AudioReverbFilter, "room", AudioReverbFilter::kRoom)                \
    X(AudioReverbFilter, "roomHF", AudioReverbFilter::kRoomHF)            \
    X(AudioReverbFilter, "roomRolloff", AudioReverbFilter::kRoomRolloff)  \
    X(AudioReverbFilter, "decayTime", AudioReverbFilter::kDecayTime)      \
    X(AudioReverbFilter, "decayHFRatio", AudioReverbFilter::kDecayHFRatio) \
    X(AudioReverbFilter, "reflectionsLevel", AudioReverbFilter::kReflectionsLevel) \
    X(AudioReverbFilter, "reflectionsDelay", AudioReverbFilter::kReflectionsDelay) \
    X(AudioReverbFilter, "reverbLevel", AudioReverbFilter::kReverbLevel)  \
    X(AudioReverbFilter, "reverbDelay", AudioReverbFilter::kReverbDelay)  \
    X(AudioReverbFilter, "diffusion", AudioReverbFilter::kDiffusion)      \
    X(AudioReverbFilter, "density", AudioReverbFilter::kDensity)          \
    X(AudioReverbFilter, "hfReference", AudioReverbFilter::kHFReference)  \
    X(AudioReverbFilter, "roomLF", AudioReverbFilter::kRoomLF)            \
    X(AudioReverbFilter, "lfReference", AudioReverbFilter::kLFReference)

// Adjacent string literals are joined by the compiler, so the dryMix row of the chorus gives
// "OstraEngine.AudioChorusFilter::get_dryMix" and then the set_ form. The property must be passed
// as a quoted literal for this to work. The trailing comma lets the rows follow each other with no
// separator.
#define OSTRA_FILTER_NAMES(klass, property, field) "OstraEngine." #klass "::get_" property, "OstraEngine." #klass "::set_" property,
// Yields two entries for each row, getter first, to fit the order of OSTRA_FILTER_NAMES. If one of
// the two macros changes its order or its number of entries, the other has to change with it.
#define OSTRA_FILTER_HANDLERS(klass, property, field) \
    (const void*)&GetFilterField<klass, field>, (const void*)&SetFilterField<klass, field>,

// The 22 rows of the list give 44 names, the four below are written by hand, and the null closes
// the table, 49 entries in all.
const char* const s_AudioFilterBindingNames[] = {
    OSTRA_AUDIO_FILTER_FIELDS(OSTRA_FILTER_NAMES)
    "OstraEngine.AudioChorusFilter::get_feedback",
    "OstraEngine.AudioChorusFilter::set_feedback",
    "OstraEngine.AudioReverbFilter::get_reverbPreset",
    "OstraEngine.AudioReverbFilter::set_reverbPreset",
    nullptr,
};
// Only the tail needs care when editing: feedback and then the preset, each getter before its
// setter, as in the names above. The generated part in front of it follows from the list.
const void* const s_AudioFilterBindingFunctions[] = {
    OSTRA_AUDIO_FILTER_FIELDS(OSTRA_FILTER_HANDLERS)
    (const void*)&AudioChorusFilter_Get_Custom_PropFeedback,
    (const void*)&AudioChorusFilter_Set_Custom_PropFeedback,
    (const void*)&AudioReverbFilter_Get_Custom_PropReverbPreset,
    (const void*)&AudioReverbFilter_Set_Custom_PropReverbPreset,
    nullptr,
};
// Checks the number of entries, which can differ only through the lines written by hand or through
// a filter macro that no longer yields two entries for a row.
static_assert(sizeof(s_AudioFilterBindingNames) == sizeof(s_AudioFilterBindingFunctions), "one handler per name");

// ---- The deprecated settings, the clips' loading, the sources' positions and curves

// Each deprecated setter changes one field of the configuration and restarts the audio system with it.
template<class Change>
void ChangeConfiguration(const char* deprecation, const char* failure, Change change)
{
    // The deprecation is reported on every call and before the manager is looked for, so a script
    // author sees it even when the setting has no effect.
    AudioWarning(deprecation);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // The configuration is copied, one field is changed by the callable, and the whole is handed
    // back, so the other settings keep the values they have now. Building a fresh configuration
    // instead would reset them to defaults.
    AudioConfigurationScripting config = manager->GetConfiguration();
    change(config);
    // The script's setters return nothing, so a refused configuration shows up only as this
    // warning. A missing manager has already left above and gives the deprecation text alone.
    if (!manager->SetConfiguration(config))
        AudioWarning(failure);
}
int AudioSettings_Get_Custom_PropDriverCapabilities()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager there is no driver to ask, and stereo is the stand-by answer, written as
    // the FMOD speaker mode so that it has the same meaning as the value from the manager.
    return manager != nullptr ? manager->GetDriverSpeakerMode() : int(FMOD_SPEAKERMODE_STEREO);
}
int AudioSettings_Get_Custom_PropSpeakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Reads the mode from the configuration in use, the same field that the deprecated setter
    // below changes. With no manager it gives 0, unlike driverCapabilities, which falls back to
    // stereo.
    return manager != nullptr ? manager->GetConfiguration().speakerMode : 0;
}
void AudioSettings_Set_Custom_PropSpeakerMode(int mode)
{
    ChangeConfiguration("Setting AudioSettings.speakerMode is deprecated and has been replaced by audio project settings and the "
                        "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                        "Setting AudioSettings.speakerMode failed", [mode](AudioConfigurationScripting& c) { c.speakerMode = mode; });
}
void AudioSettings_Set_Custom_PropOutputSampleRate(int rate)
{
    // The getter for this property sits in the first table and reads GetOutputSampleRate, while
    // this setter writes the sampleRate field of the configuration. The two are therefore
    // different values in the manager, and the rate read back need not be the one asked for.
    ChangeConfiguration("Setting AudioSettings.outputSampleRate is deprecated and has been replaced by audio project settings and the "
                        "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                        "Setting AudioSettings.outputSampleRate failed", [rate](AudioConfigurationScripting& c) { c.sampleRate = rate; });
}
// The second argument has no name because it is not used: the configuration is changed only in its
// dspBufferSize. It stays in the parameter list so that the handler still fits the script's call
// with two ints.
void AudioSettings_CUSTOM_SetDSPBufferSize(int bufferLength, int)
{
    ChangeConfiguration("SetDSPBufferSize is deprecated and has been replaced by audio project settings and the "
                        "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                        "SetDSPBufferSize failed", [bufferLength](AudioConfigurationScripting& c) { c.dspBufferSize = bufferLength; });
}
void AudioSettings_CUSTOM_GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    AudioManager* manager = GetAudioManagerPtr();
    // Same conditions as for outputSampleRate: an error only when audio is disabled, silence
    // otherwise. Neither output is written on this way out, so the caller's two ints keep what
    // they held.
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
    {
        if (manager != nullptr && manager->IsAudioDisabled())
            AudioError("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings.");
        return;
    }
    // FMOD wants the length as an unsigned int, while the script passes an int. C++ lets an object
    // be accessed through the signed or unsigned form of its own type, so the pointer can be
    // reinterpreted without a temporary.
    FMOD_ASSERT(manager->GetFMODSystem()->getDSPBufferSize(reinterpret_cast<unsigned int*>(bufferLength), numBuffers));
}

MonoBoolean AudioClip_Get_Custom_PropIsReadyToPlay(MonoObject* self)
{
    return ClipArg(self).GetReference().ReadyToPlay() ? 1 : 0;
}
int AudioClip_Get_Custom_PropLoadType(MonoObject* self)
{
    return ClipArg(self).GetReference().GetLoadType();
}
MonoBoolean AudioClip_Get_Custom_PropLoadInBackground(MonoObject* self)
{
    return ClipArg(self).GetReference().GetLoadInBackground() ? 1 : 0;
}
MonoBoolean AudioClip_Get_Custom_PropPreloadAudioData(MonoObject* self)
{
    return ClipArg(self).GetReference().GetPreloadAudioData() ? 1 : 0;
}
MonoBoolean AudioClip_CUSTOM_LoadAudioData(MonoObject* self)
{
    // The clip's answer is passed on as it is; a false from loading or unloading raises nothing
    // and logs nothing here, so the script has to look at the result.
    return ClipArg(self).GetReference().LoadAudioData() ? 1 : 0;
}
MonoBoolean AudioClip_CUSTOM_UnloadAudioData(MonoObject* self)
{
    return ClipArg(self).GetReference().UnloadAudioData() ? 1 : 0;
}

int AudioSource_Get_Custom_PropTimeSamples(MonoObject* self)
{
    return int(SourceOf(self).GetSamplePosition());
}
void AudioSource_Set_Custom_PropTimeSamples(MonoObject* self, int position)
{
    // A negative position is raised to 0 before the cast, since -1 as an unsigned value would be
    // 4294967295. The upper end is not limited here.
    SourceOf(self).SetSamplePosition(uint32_t(std::max(position, 0)));
}
MonoBoolean AudioSource_Get_Custom_PropIsVirtual(MonoObject* self)
{
    // One source can have several channels playing, for instance through PlayOneShot, and the
    // property speaks for all of them together: one channel that is not virtual makes it false.
    return SourceOf(self).AreAllChannelsVirtual() ? 1 : 0;
}
MonoBoolean AudioSource_Get_Custom_PropIgnoreListenerVolume(MonoObject* self)
{
    return SourceOf(self).GetIgnoreListenerVolume() ? 1 : 0;
}
void AudioSource_Set_Custom_PropIgnoreListenerVolume(MonoObject* self, MonoBoolean ignore)
{
    SourceOf(self).SetIgnoreListenerVolume(ignore != 0);
}
MonoBoolean AudioSource_Get_Custom_PropBypassReverbZones(MonoObject* self)
{
    return SourceOf(self).GetBypassReverbZones() ? 1 : 0;
}
void AudioSource_Set_Custom_PropBypassReverbZones(MonoObject* self, MonoBoolean bypass)
{
    SourceOf(self).SetBypassReverbZones(bypass != 0);
}
MonoObject* AudioSource_CUSTOM_GetCustomCurve(MonoObject* self, int type)
{
    AudioSource& source = SourceOf(self);
    // The same bounds as in SetCustomCurve, so whatever can be set can be read. An unknown type
    // logs an error and reads as null.
    if (type < kAudioCurveRolloff || type > kAudioCurveSpread)
    {
        AudioError("Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.", source.GetInstanceID());
        return nullptr;
    }
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || core->animationCurve == nullptr)
        return nullptr;
    // The script curve owns the copy and frees it when collected.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), core->animationCurve);
    // The source keeps its own curve, and the wrapper gets a separate one from the heap. It needs
    // that because the script frees what it holds: given the source's curve, it would free memory
    // still in use there. The copy is made only if the wrapper could be allocated, as for the
    // cutoff curve.
    if (wrapper != nullptr)
        AudioCurveArg(wrapper).SetPtr(OSTRA_NEW(AnimationCurveTpl<float>, kMemAnimation)(source.GetCustomCurve(AudioSourceCurveType(type))));
    return wrapper;
}
int AudioSource_Get_Custom_PropVelocityUpdateMode(MonoObject* self)
{
    return SourceOf(self).GetVelocityUpdateMode();
}
void AudioSource_Set_Custom_PropVelocityUpdateMode(MonoObject* self, int mode)
{
    SourceOf(self).SetVelocityUpdateMode(mode);
}
int AudioListener_Get_Custom_PropVelocityUpdateMode(MonoObject* self)
{
    // In contrast to volume and pause, this setting belongs to a single listener, so the handler
    // takes self and resolves it as an AudioListener.
    return ReadOnlyScriptingObjectOfType<AudioListener>(self).GetReference().GetVelocityUpdateMode();
}
void AudioListener_Set_Custom_PropVelocityUpdateMode(MonoObject* self, int mode)
{
    ReadOnlyScriptingObjectOfType<AudioListener>(self).GetReference().SetVelocityUpdateMode(mode);
}
MonoBoolean AudioSource_Get_Custom_PropBypassEffects(MonoObject* self)
{
    return SourceOf(self).GetBypassEffects() ? 1 : 0;
}
void AudioSource_Set_Custom_PropBypassEffects(MonoObject* self, MonoBoolean bypass)
{
    SourceOf(self).SetBypassEffects(bypass != 0);
}
MonoBoolean AudioSource_Get_Custom_PropBypassListenerEffects(MonoObject* self)
{
    return SourceOf(self).GetBypassListenerEffects() ? 1 : 0;
}
void AudioSource_Set_Custom_PropBypassListenerEffects(MonoObject* self, MonoBoolean bypass)
{
    SourceOf(self).SetBypassListenerEffects(bypass != 0);
}
float AudioSource_Get_Custom_PropSpread(MonoObject* self)
{
    return SourceOf(self).GetSpread();
}
void AudioSource_Set_Custom_PropSpread(MonoObject* self, float degrees)
{
    SourceOf(self).SetSpread(degrees);
}
float AudioSource_Get_Custom_PropReverbZoneMix(MonoObject* self)
{
    return SourceOf(self).GetReverbZoneMix();
}
void AudioSource_Set_Custom_PropReverbZoneMix(MonoObject* self, float mix)
{
    SourceOf(self).SetReverbZoneMix(mix);
}
MonoBoolean AudioSource_Get_Custom_PropSpatialize(MonoObject* self)
{
    return SourceOf(self).GetSpatialize() ? 1 : 0;
}
void AudioSource_Set_Custom_PropSpatialize(MonoObject* self, MonoBoolean spatialize)
{
    SourceOf(self).SetSpatialize(spatialize != 0);
}
void AudioSource_CUSTOM_SetScheduledStartTime(MonoObject* self, double time)
{
    // The time goes on with its sign untouched. The rule that a negative number means a delay is
    // one of Play's argument and is not applied by this handler or the one for the end time.
    SourceOf(self).SetScheduledStartTime(time);
}
void AudioSource_CUSTOM_SetScheduledEndTime(MonoObject* self, double time)
{
    SourceOf(self).SetScheduledEndTime(time);
}
// The listener's analysis reads the master group; its array is filled in place.
template<class Fill>
void AnalyseMasterOutput(MonoArray* samples, int channel, const char* disabledError, const char* channelError, Fill fill)
{
    AudioManager* manager = GetAudioManagerPtr();
    // The checks shared by both kinds of analysis stand here once, and the callable does only the
    // FMOD call that differs. With no manager or no FMOD system the array is left as it is, and
    // the caller's own text is logged only when audio is disabled.
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
    {
        if (manager != nullptr && manager->IsAudioDisabled())
            AudioError(disabledError);
        return;
    }
    FMOD::System* system = manager->GetFMODSystem();
    FMOD::ChannelGroup* master = nullptr;
    // A null array returns quietly here, ahead of the channel check, so a call with both a null
    // array and a bad channel raises nothing. The group pointer is tested as well as the result
    // code, because the callable uses it without asking.
    if (system->getMasterChannelGroup(&master) != FMOD_OK || master == nullptr || samples == nullptr)
        return;
    int channels = 0;
    // Only the third output, the number of output channels, is wanted; the null pointers skip the
    // rest. With 2 output channels, 0 and 1 are accepted and 2 raises. A failed query raises the
    // same error, as there is then no count to check against.
    if (system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr) != FMOD_OK || channel < 0 || channel >= channels)
    {
        // The text is passed as an argument to "%s" and not as the format, so a percent sign in it
        // would be printed and not interpreted.
        Scripting::RaiseArgumentException("%s", channelError);
        return;
    }
    // The callable gets the address of the array's first float and its length, so the results land
    // directly in the script's array and the array's size sets how many values are asked for.
    fill(master, mono_array_addr(samples, float, 0), int(mono_array_length(samples)));
}
void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, int channel)
{
    // The channel is passed twice: as an argument for the range check and captured by the lambda
    // for the FMOD call. The lambda runs only after that check, so it needs none of its own.
    AnalyseMasterOutput(samples, channel,
                        "Audio system is disabled, so AudioSettings.GetOutputData cannot be called. Please check the audio project settings.",
                        "AudioListener.GetOutputDataHelper failed; invalid channel",
                        [channel](FMOD::ChannelGroup* g, float* out, int count) { g->getWaveData(out, count, channel); });
}
void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    AnalyseMasterOutput(samples, channel,
                        "Audio system is disabled, so AudioSettings.GetSpectrumData cannot be called. Please check the audio project settings.",
                        "AudioListener.GetSpectrumDataHelper failed; invalid channel",
                        [channel, window](FMOD::ChannelGroup* g, float* out, int count) {
                            // The window arrives from the script as an int and is cast to the FMOD
                            // enum at the call. It is captured together with the channel because
                            // AnalyseMasterOutput knows nothing of windows.
                            g->getSpectrum(out, count, channel, FMOD_DSP_FFT_WINDOW(window));
                        });
}
void AudioSource_CUSTOM_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int channel)
{
    AudioSource& source = SourceOf(self);
    // A null array is ignored, as in the listener's version. The channel is handed to the source
    // as given, with no comparison against the output format here.
    if (samples != nullptr)
        source.GetOutputData(mono_array_addr(samples, float, 0), int(mono_array_length(samples)), channel);
}
void AudioSource_CUSTOM_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int channel, int window)
{
    AudioSource& source = SourceOf(self);
    if (samples != nullptr)
        source.GetSpectrumData(mono_array_addr(samples, float, 0), int(mono_array_length(samples)), channel, FMOD_DSP_FFT_WINDOW(window));
}
// The old gain model's settings are gone: they read 0 and take nothing.
float AudioSource_Get_Custom_PropMinVolume(MonoObject* self)
{
    // Self is resolved first and its result dropped, so a bad one is handled before the message is
    // logged. The message is an error in the log and not an exception, so a script that still
    // reads the property goes on with 0.
    SourceOf(self);
    AudioError("minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
    return 0.0f;
}
void AudioSource_Set_Custom_PropMinVolume(MonoObject* self, float)
{
    SourceOf(self);
    AudioError("minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}
float AudioSource_Get_Custom_PropMaxVolume(MonoObject* self)
{
    SourceOf(self);
    AudioError("maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
    return 0.0f;
}
void AudioSource_Set_Custom_PropMaxVolume(MonoObject* self, float)
{
    SourceOf(self);
    AudioError("maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}
float AudioSource_Get_Custom_PropRolloffFactor(MonoObject* self)
{
    SourceOf(self);
    AudioError("rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
    return 0.0f;
}
void AudioSource_Set_Custom_PropRolloffFactor(MonoObject* self, float)
{
    SourceOf(self);
    AudioError("rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.");
}

// The spatializer's parameters: false without one, or when the plug-in refuses.
MonoBoolean AudioSource_CUSTOM_SetSpatializerFloat(MonoObject* self, int index, float value)
{
    // The index is passed on as it is, and the source's yes or no becomes the script's result, so
    // a refused parameter shows only in the return value.
    return SourceOf(self).SetSpatializerFloat(index, value) ? 1 : 0;
}
MonoBoolean AudioSource_CUSTOM_GetSpatializerFloat(MonoObject* self, int index, float* value)
{
    AudioSource& source = SourceOf(self);
    // The value is read into a local first, so the caller's float is written only after success
    // and keeps what it had when the read is refused.
    float read = 0.0f;
    if (!source.GetSpatializerFloat(index, &read))
        return 0;
    // A null output is accepted: the call then only tells whether the parameter could be read, and
    // still returns true.
    if (value != nullptr)
        *value = read;
    return 1;
}

// Holds further members of classes that already appear in the first table, so the two halves of
// one property can be apart: get_outputSampleRate is there and set_outputSampleRate is here. Look
// through both before adding a name.
const char* const s_AudioMoreBindingNames[] = {
    "OstraEngine.AudioSettings::get_driverCapabilities",
    "OstraEngine.AudioSettings::get_speakerMode",
    "OstraEngine.AudioSettings::set_speakerMode",
    "OstraEngine.AudioSettings::set_outputSampleRate",
    "OstraEngine.AudioSettings::GetDSPBufferSize",
    "OstraEngine.AudioSettings::SetDSPBufferSize",
    "OstraEngine.AudioClip::get_isReadyToPlay",
    "OstraEngine.AudioClip::get_loadType",
    "OstraEngine.AudioClip::LoadAudioData",
    "OstraEngine.AudioClip::UnloadAudioData",
    "OstraEngine.AudioClip::get_preloadAudioData",
    "OstraEngine.AudioClip::get_loadInBackground",
    "OstraEngine.AudioSource::get_timeSamples",
    "OstraEngine.AudioSource::set_timeSamples",
    "OstraEngine.AudioSource::get_isVirtual",
    "OstraEngine.AudioSource::get_ignoreListenerVolume",
    "OstraEngine.AudioSource::set_ignoreListenerVolume",
    "OstraEngine.AudioSource::get_bypassReverbZones",
    "OstraEngine.AudioSource::set_bypassReverbZones",
    "OstraEngine.AudioSource::GetCustomCurve",
    "OstraEngine.AudioListener::GetOutputDataHelper",
    "OstraEngine.AudioListener::GetSpectrumDataHelper",
    "OstraEngine.AudioSource::GetOutputDataHelper",
    "OstraEngine.AudioSource::GetSpectrumDataHelper",
    "OstraEngine.AudioSource::get_velocityUpdateMode",
    "OstraEngine.AudioSource::set_velocityUpdateMode",
    "OstraEngine.AudioListener::get_velocityUpdateMode",
    "OstraEngine.AudioListener::set_velocityUpdateMode",
    "OstraEngine.AudioSource::get_bypassEffects",
    "OstraEngine.AudioSource::set_bypassEffects",
    "OstraEngine.AudioSource::get_bypassListenerEffects",
    "OstraEngine.AudioSource::set_bypassListenerEffects",
    "OstraEngine.AudioSource::get_spread",
    "OstraEngine.AudioSource::set_spread",
    "OstraEngine.AudioSource::get_reverbZoneMix",
    "OstraEngine.AudioSource::set_reverbZoneMix",
    "OstraEngine.AudioSource::get_spatialize",
    "OstraEngine.AudioSource::set_spatialize",
    "OstraEngine.AudioSource::SetScheduledStartTime",
    "OstraEngine.AudioSource::SetScheduledEndTime",
    "OstraEngine.AudioSource::get_minVolume",
    "OstraEngine.AudioSource::set_minVolume",
    "OstraEngine.AudioSource::get_maxVolume",
    "OstraEngine.AudioSource::set_maxVolume",
    "OstraEngine.AudioSource::get_rolloffFactor",
    "OstraEngine.AudioSource::set_rolloffFactor",
    "OstraEngine.AudioSource::SetSpatializerFloat",
    "OstraEngine.AudioSource::GetSpatializerFloat",
    nullptr,
};
// Follows the order of the names directly above and not the order in which the functions are
// defined: preloadAudioData comes before loadInBackground here, the other way round from their
// definitions. GetCustomCurve is entry 19 in both tables, counted from 0.
const void* const s_AudioMoreBindingFunctions[] = {
    (const void*)&AudioSettings_Get_Custom_PropDriverCapabilities,
    (const void*)&AudioSettings_Get_Custom_PropSpeakerMode,
    (const void*)&AudioSettings_Set_Custom_PropSpeakerMode,
    (const void*)&AudioSettings_Set_Custom_PropOutputSampleRate,
    (const void*)&AudioSettings_CUSTOM_GetDSPBufferSize,
    (const void*)&AudioSettings_CUSTOM_SetDSPBufferSize,
    (const void*)&AudioClip_Get_Custom_PropIsReadyToPlay,
    (const void*)&AudioClip_Get_Custom_PropLoadType,
    (const void*)&AudioClip_CUSTOM_LoadAudioData,
    (const void*)&AudioClip_CUSTOM_UnloadAudioData,
    (const void*)&AudioClip_Get_Custom_PropPreloadAudioData,
    (const void*)&AudioClip_Get_Custom_PropLoadInBackground,
    (const void*)&AudioSource_Get_Custom_PropTimeSamples,
    (const void*)&AudioSource_Set_Custom_PropTimeSamples,
    (const void*)&AudioSource_Get_Custom_PropIsVirtual,
    (const void*)&AudioSource_Get_Custom_PropIgnoreListenerVolume,
    (const void*)&AudioSource_Set_Custom_PropIgnoreListenerVolume,
    (const void*)&AudioSource_Get_Custom_PropBypassReverbZones,
    (const void*)&AudioSource_Set_Custom_PropBypassReverbZones,
    (const void*)&AudioSource_CUSTOM_GetCustomCurve,
    (const void*)&AudioListener_CUSTOM_GetOutputDataHelper,
    (const void*)&AudioListener_CUSTOM_GetSpectrumDataHelper,
    (const void*)&AudioSource_CUSTOM_GetOutputDataHelper,
    (const void*)&AudioSource_CUSTOM_GetSpectrumDataHelper,
    (const void*)&AudioSource_Get_Custom_PropVelocityUpdateMode,
    (const void*)&AudioSource_Set_Custom_PropVelocityUpdateMode,
    (const void*)&AudioListener_Get_Custom_PropVelocityUpdateMode,
    (const void*)&AudioListener_Set_Custom_PropVelocityUpdateMode,
    (const void*)&AudioSource_Get_Custom_PropBypassEffects,
    (const void*)&AudioSource_Set_Custom_PropBypassEffects,
    (const void*)&AudioSource_Get_Custom_PropBypassListenerEffects,
    (const void*)&AudioSource_Set_Custom_PropBypassListenerEffects,
    (const void*)&AudioSource_Get_Custom_PropSpread,
    (const void*)&AudioSource_Set_Custom_PropSpread,
    (const void*)&AudioSource_Get_Custom_PropReverbZoneMix,
    (const void*)&AudioSource_Set_Custom_PropReverbZoneMix,
    (const void*)&AudioSource_Get_Custom_PropSpatialize,
    (const void*)&AudioSource_Set_Custom_PropSpatialize,
    (const void*)&AudioSource_CUSTOM_SetScheduledStartTime,
    (const void*)&AudioSource_CUSTOM_SetScheduledEndTime,
    (const void*)&AudioSource_Get_Custom_PropMinVolume,
    (const void*)&AudioSource_Set_Custom_PropMinVolume,
    (const void*)&AudioSource_Get_Custom_PropMaxVolume,
    (const void*)&AudioSource_Set_Custom_PropMaxVolume,
    (const void*)&AudioSource_Get_Custom_PropRolloffFactor,
    (const void*)&AudioSource_Set_Custom_PropRolloffFactor,
    (const void*)&AudioSource_CUSTOM_SetSpatializerFloat,
    (const void*)&AudioSource_CUSTOM_GetSpatializerFloat,
    nullptr,
};
// As with the first table, this compares only the number of entries. These two are written
// entirely by hand, so their order has to be checked by eye after an edit.
static_assert(sizeof(s_AudioMoreBindingNames) == sizeof(s_AudioMoreBindingFunctions), "one handler per name");
#undef OSTRA_FILTER_NAMES
#undef OSTRA_FILTER_HANDLERS
#undef OSTRA_AUDIO_FILTER_FIELDS
} // namespace

// Connects both directions between scripts and audio. The three tables let scripts call the
// handlers above, and the last line lets the audio system call back into scripts when its
// configuration changes. A new table has to be registered here as well, or its names will never
// reach the runtime.
void ExportAudioBindings()
{
    RegisterBindingTable(s_AudioBindingNames, s_AudioBindingFunctions);
    RegisterBindingTable(s_AudioFilterBindingNames, s_AudioFilterBindingFunctions);
    RegisterBindingTable(s_AudioMoreBindingNames, s_AudioMoreBindingFunctions);
    // The handler looks up the script runtime each time it is called, so it can be installed
    // before any script has run.
    SetAudioConfigurationChangedHandler(&InvokeScriptConfigurationChanged);
}
