/*
 * Runs the built-in sound filters as components over FMOD units. The stored fields hold the truth:
 * Transfer loads them, CheckConsistency brings them into range, and Update copies them to the unit
 * if one exists. The unit itself is made late, by Init, when the component is enabled or when
 * GetDSP is first asked for it, and its pointer stays null until then, so code that touches it
 * tests for null. Enabling and disabling only switch the unit's bypass; Cleanup is what releases
 * it. Chorus and reverb share table-driven helpers in place of one member per parameter.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

namespace
{
// No unit of this kind is made.
const FMOD_DSP_TYPE kNoUnit = FMOD_DSP_TYPE(65536);
// Read back through GetCutoffFrequency this level is about 5007.7 hertz: 10 + 0.227272734 * 21990.
const float kDefaultLowpassLevel = 0.227272734f;

// NaN takes the lower end, as the clamps of stored data must always give a number.
float ClampRange(float v, float lo, float hi)
{
    // Without the isnan test a NaN would pass through both std::max and std::min, since every
    // comparison with it is false and each then returns its first argument. Infinities need no
    // such care and land on the nearer end.
    return std::isnan(v) ? lo : std::min(std::max(v, lo), hi);
}

// Leaves exactly one key, at time 0. The keys are edited in place, so the curve's cache has to be
// dropped afterwards or a later evaluation could use the old keys.
void ReplaceOrAddSingleCurveValue(float value, AnimationCurveTpl<float>& curve)
{
    curve.GetKeys().clear();
    curve.AddKey(KeyframeTpl<float>(0.0f, value));
    curve.InvalidateCache();
}

// An exact comparison with no tolerance. A key holding NaN makes a curve differ even from itself,
// so such a curve is treated as changed.
bool SameCurve(const AnimationCurveTpl<float>& a, const AnimationCurveTpl<float>& b)
{
    if (a.GetKeyCount() != b.GetKeyCount())
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const KeyframeTpl<float>& x = a.GetKey(i);
        const KeyframeTpl<float>& y = b.GetKey(i);
        if (x.time != y.time || x.value != y.value || x.inSlope != y.inSlope || x.outSlope != y.outSlope)
            return false;
    }
    return a.GetPreInfinity() == b.GetPreInfinity() && a.GetPostInfinity() == b.GetPostInfinity();
}
} // namespace

// ---- AudioFilter

AudioFilter::AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Type(kNoUnit), m_DSP(nullptr) {}

AudioFilter::~AudioFilter()
{
    Cleanup();
}

// Creates the unit and sets its bypass, but sends no parameters; those go over with Update. The
// base class keeps the type kNoUnit, so it returns here without asking the kit for anything. The
// availability test comes before the manager is used.
void AudioFilter::Init()
{
    if (m_DSP != nullptr || m_Type == kNoUnit || AudioSystemUnavailable())
        return;
    if (GetAudioManagerPtr()->GetFMODSystem()->createDSPByType(m_Type, &m_DSP) != FMOD_OK)
    {
        // Null after a failure keeps the null tests elsewhere valid and lets the next GetDSP or
        // AddToManager try again.
        m_DSP = nullptr;
        return;
    }
    // A unit can be asked for while the component is disabled; it then starts bypassed and does
    // not colour the sound until AddToManager clears the bypass.
    m_DSP->setBypass(!GetEnabled());
}

FMOD::DSP* AudioFilter::GetDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

// May run more than once: MainThreadCleanup calls it and the destructor calls it again. Clearing
// the pointer makes the second call do nothing, so the unit is released once.
void AudioFilter::Cleanup()
{
    if (m_DSP != nullptr)
        m_DSP->release();
    m_DSP = nullptr;
}

void AudioFilter::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

void AudioFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Brings a unit that already exists in line with the values just loaded. This is the virtual
    // Update, so each filter sends its own parameters.
    Update();
}

void AudioFilter::AddToManager()
{
    if (AudioSystemUnavailable())
        return;
    if (m_DSP == nullptr)
        Init();
    // Init has only made the unit, so the stored values are sent here, before the bypass is
    // lifted.
    Update();
    // Needed for a unit that already existed: RemoveFromManager left it bypassed, and Init does
    // not touch it again.
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit stays in its chain, passing the sound through untouched.
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

// ---- AudioLowPassFilter

AudioLowPassFilter::AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LowpassResonanceQ(1.0f), m_NeedToNormalizeCurve(false)
{
    // The base constructor leaves kNoUnit, with which Init refuses to work, so each concrete
    // filter names its unit type in its constructor.
    m_Type = FMOD_DSP_TYPE_LOWPASS;
}

AudioLowPassFilter::~AudioLowPassFilter() {}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The current version is declared before the test for older data. Normalising has to wait for
    // AwakeFromLoad, because the distance to divide by belongs to another component, the
    // AudioSource.
    transfer.SetVersion(3);
    // Curves of version 2 and older ran over world distances.
    if (transfer.IsVersionSmallerOrEqual(2))
        m_NeedToNormalizeCurve = true;
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_LowpassResonanceQ = 1.0f;
    m_NeedToNormalizeCurve = false;
    m_LowpassLevelCustomCurve.GetKeys().clear();
    // The curve has just been emptied; this call puts the single default key back.
    CheckConsistency();
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowpassResonanceQ = ClampRange(m_LowpassResonanceQ, 1.0f, 10.0f);
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        ReplaceOrAddSingleCurveValue(kDefaultLowpassLevel, m_LowpassLevelCustomCurve);
}

void AudioLowPassFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!m_NeedToNormalizeCurve || GetGameObjectPtr() == nullptr)
        return;
    // Old key times were distances, so they are divided by the source's maximum distance: with a
    // maximum of 500, a key at 250 moves to 0.5. With no source, or a distance that is zero,
    // negative or not finite, the times stay as stored.
    AudioSource* source = GetGameObjectPtr()->QueryComponent<AudioSource>();
    const float maxDistance = source != nullptr ? source->GetMaxDistance() : 0.0f;
    if (std::isfinite(maxDistance) && maxDistance > 0.0f)
        ScaleCurveTime(m_LowpassLevelCustomCurve, 1.0f / maxDistance);
}

void AudioLowPassFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    // Only the resonance goes out here. The cutoff, parameter 0, reaches the unit through
    // SetCutoffFrequencyInternal.
    m_DSP->setParameter(1, m_LowpassResonanceQ);
}

float AudioLowPassFilter::GetCutoffFrequency() const
{
    // A curve with several keys is represented by its first key alone. A value of 0.5 gives 10 +
    // 0.5 * 21990 = 11005 hertz; an empty curve reads as the default level.
    const float v = m_LowpassLevelCustomCurve.GetKeyCount() > 0 ? m_LowpassLevelCustomCurve.GetKey(0).value : kDefaultLowpassLevel;
    return 10.0f + ClampRange(v, 0.0f, 1.0f) * 21990.0f;
}

void AudioLowPassFilter::SetCutoffFrequency(float hz)
{
    // The inverse of GetCutoffFrequency: 10 hertz becomes 0 and 22000 becomes 1. Anything below,
    // above or NaN is clamped, so the stored level stays within 0 to 1. Any custom curve is lost.
    ReplaceOrAddSingleCurveValue(ClampRange((hz - 10.0f) / 21990.0f, 0.0f, 1.0f), m_LowpassLevelCustomCurve);
}

void AudioLowPassFilter::SetCutoffFrequencyInternal(float hz)
{
    // The value goes straight to the unit, neither clamped nor stored, so GetCutoffFrequency does
    // not reflect it.
    if (m_DSP != nullptr)
        m_DSP->setParameter(0, hz);
}

void AudioLowPassFilter::SetLowpassResonanceQ(float q)
{
    m_LowpassResonanceQ = q;
    Update();
}

void AudioLowPassFilter::SetCustomLowpassLevelCurve(const AnimationCurveTpl<float>& curve)
{
    // The comparison is with the stored, already normalised curve, so setting back what
    // GetCustomLowpassLevelCurve returned changes nothing.
    if (SameCurve(curve, m_LowpassLevelCustomCurve))
        return;
    m_LowpassLevelCustomCurve = curve;
    const int count = m_LowpassLevelCustomCurve.GetKeyCount();
    // A last key at 0 or before has no time to scale by: the curve keeps its times.
    const float last = count > 0 ? m_LowpassLevelCustomCurve.GetKey(count - 1).time : 0.0f;
    // Dividing by the last key's time puts that key at 1: times 0, 50 and 200 become 0, 0.25 and
    // 1. This relies on the keys being in time order. An empty curve gives 0 above and is not
    // scaled.
    if (std::isfinite(last) && last > 0.0f)
        ScaleCurveTime(m_LowpassLevelCustomCurve, 1.0f / last);
    m_LowpassLevelCustomCurve.InvalidateCache();
}

AnimationCurveTpl<float>* AudioLowPassFilter::GetCustomLowpassLevelCurveCopy() const
{
    AnimationCurveTpl<float>* copy = OSTRA_NEW(AnimationCurveTpl<float>, kMemAnimation)();
    // Invalid keys are stripped from the copy only; the stored curve keeps them.
    copy->GetKeys() = m_LowpassLevelCustomCurve.GetKeys();
    copy->StripInvalidKeys();
    copy->InvalidateCache();
    return copy;
}

// ---- AudioHighPassFilter

AudioHighPassFilter::AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_CutoffFrequency(5000.0f), m_HighpassResonanceQ(1.0f)
{
    m_Type = FMOD_DSP_TYPE_HIGHPASS;
}

AudioHighPassFilter::~AudioHighPassFilter() {}

template<class TransferFunction>
void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_CutoffFrequency = ClampRange(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = ClampRange(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    // The cutoff is stored in hertz, unlike the low-pass filter's normalised level, so it can be
    // sent as it is.
    m_DSP->setParameter(0, m_CutoffFrequency);
    m_DSP->setParameter(1, m_HighpassResonanceQ);
}

void AudioHighPassFilter::SetCutoffFrequency(float hz)
{
    m_CutoffFrequency = hz;
    Update();
}

void AudioHighPassFilter::SetHighpassResonanceQ(float q)
{
    m_HighpassResonanceQ = q;
    Update();
}

// ---- AudioEchoFilter

AudioEchoFilter::AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Delay(500), m_DecayRatio(0.5f), m_WetMix(1.0f), m_DryMix(1.0f)
{
    m_Type = FMOD_DSP_TYPE_ECHO;
}

AudioEchoFilter::~AudioEchoFilter() {}

template<class TransferFunction>
void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_WetMix = 1.0f;
    m_DryMix = 1.0f;
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // Compared as signed: a stored value past 2^31 is a negative delay and takes the lower end.
    m_Delay = uint32_t(std::min(std::max(int32_t(m_Delay), 10), 5000));
    m_DecayRatio = ClampRange(m_DecayRatio, 0.0f, 1.0f);
    m_WetMix = ClampRange(m_WetMix, 0.0f, 1.0f);
    m_DryMix = ClampRange(m_DryMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->setParameter(0, float(m_Delay));
    m_DSP->setParameter(1, m_DecayRatio);
    // The indexes jump from 1 to 3 because FMOD's echo unit has its maximum channel count at 2,
    // which is left alone. Dry comes before wet here, the reverse of the stored order.
    m_DSP->setParameter(3, m_DryMix);
    m_DSP->setParameter(4, m_WetMix);
}

// Whole milliseconds are kept, so 250.7 becomes 250. Zero, negative, NaN and infinite delays all
// give 0, while large finite ones stop at 4294967040, the largest float below 2^32. The range 10
// to 5000 is applied only by CheckConsistency.
void AudioEchoFilter::SetDelay(float ms)
{
    // A script's delay outside what 32 bits hold would convert to nothing defined.
    m_Delay = std::isfinite(ms) && ms > 0.0f ? uint32_t(std::min(ms, 4294967040.0f)) : 0u;
    Update();
}

// Like the mix setters below, stores the value unclamped and sends it at once; CheckConsistency is
// what limits it to 0 to 1.
void AudioEchoFilter::SetDecayRatio(float ratio)
{
    m_DecayRatio = ratio;
    Update();
}

void AudioEchoFilter::SetWetMix(float mix)
{
    m_WetMix = mix;
    Update();
}

void AudioEchoFilter::SetDryMix(float mix)
{
    m_DryMix = mix;
    Update();
}

// ---- AudioDistortionFilter

AudioDistortionFilter::AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_DistortionLevel(0.5f)
{
    m_Type = FMOD_DSP_TYPE_DISTORTION;
}

AudioDistortionFilter::~AudioDistortionFilter() {}

template<class TransferFunction>
void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DistortionLevel = ClampRange(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Update()
{
    if (m_DSP != nullptr)
        m_DSP->setParameter(0, m_DistortionLevel);
}

void AudioDistortionFilter::SetDistortionLevel(float level)
{
    m_DistortionLevel = level;
    Update();
}

// ---- Filters over a row of float fields

namespace
{
// Marks a field without a range. It must be tested with isnan, as NaN never compares equal, even
// to itself.
const float kFree = std::numeric_limits<float>::quiet_NaN();

// Row i describes m_Values[i], so the rows must keep the order of the Field enum. The columns are
// stored name, default, lower end, upper end and unit parameter.
const AudioFilterField kChorusFields[AudioChorusFilter::kFieldCount] = {
    {"m_DryMix", 0.5f, 0.0f, 1.0f, 0},  {"m_WetMix1", 0.5f, 0.0f, 1.0f, 1}, {"m_WetMix2", 0.5f, 0.0f, 1.0f, 2},
    {"m_WetMix3", 0.5f, 0.0f, 1.0f, 3}, {"m_Delay", 40.0f, 0.1f, 100.0f, 4}, {"m_Rate", 0.8f, 0.0f, 20.0f, 5},
    {"m_Depth", 0.03f, 0.0f, 1.0f, 6},
};

// In stored order; the unit's order differs (its parameter 6 is the reflections' delay).
const AudioFilterField kReverbFields[AudioReverbFilter::kFieldCount] = {
    {"m_DryLevel", 0.0f, -10000.0f, 0.0f, 0},
    {"m_Room", 0.0f, -10000.0f, 0.0f, 1},
    {"m_RoomHF", 0.0f, -10000.0f, 0.0f, 2},
    {"m_RoomRolloff", 10.0f, -10000.0f, 0.0f, -1},
    {"m_DecayTime", 1.0f, 0.1f, 20.0f, 3},
    {"m_DecayHFRatio", 0.5f, 0.1f, 2.0f, 4},
    {"m_ReflectionsLevel", -10000.0f, -10000.0f, 1000.0f, 5},
    {"m_ReverbLevel", 0.0f, -10000.0f, 2000.0f, 7},
    {"m_ReverbDelay", 0.04f, 0.0f, 0.1f, 8},
    {"m_Diffusion", 100.0f, 0.0f, 100.0f, 9},
    {"m_Density", 100.0f, 0.0f, 100.0f, 10},
    {"m_HFReference", 5000.0f, 20.0f, 20000.0f, 11},
    {"m_RoomLF", 0.0f, -10000.0f, 0.0f, 12},
    {"m_LFReference", 250.0f, 20.0f, 10000.0f, 13},
    {"m_ReflectionsDelay", 0.0f, kFree, kFree, 6},
};

void ResetFields(const AudioFilterField* fields, int count, float* values)
{
    for (int i = 0; i < count; ++i)
        values[i] = fields[i].defaultValue;
}

void ClampFields(const AudioFilterField* fields, int count, float* values)
{
    for (int i = 0; i < count; ++i)
        if (!std::isnan(fields[i].lo))
            values[i] = ClampRange(values[i], fields[i].lo, fields[i].hi);
}

// One parameter per field, in increasing parameter index.
void SendFields(FMOD::DSP* dsp, const AudioFilterField* fields, int count, const float* values)
{
    if (dsp == nullptr)
        return;
    // Starting at 0 skips fields marked -1, and an index of 16 or above would not be sent; the
    // tables go up to 13. For the reverb, kReflectionsDelay is the last field but goes out as
    // parameter 6, between the reflections level and the reverb level.
    for (int parameter = 0; parameter < 16; ++parameter)
        for (int i = 0; i < count; ++i)
            if (fields[i].parameter == parameter)
                dsp->setParameter(parameter, values[i]);
}

template<class TransferFunction>
void TransferFields(TransferFunction& transfer, const AudioFilterField* fields, int count, float* values)
{
    // Table order is also the order of storage, and the table's names are the stored names, so
    // changing either affects data already saved.
    for (int i = 0; i < count; ++i)
        transfer.Transfer(values[i], fields[i].name);
}
} // namespace

AudioChorusFilter::AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Type = FMOD_DSP_TYPE_CHORUS;
    ResetFields(kChorusFields, kFieldCount, m_Values);
}

AudioChorusFilter::~AudioChorusFilter() {}

template<class TransferFunction>
void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(transfer, kChorusFields, kFieldCount, m_Values);
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    ResetFields(kChorusFields, kFieldCount, m_Values);
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    ClampFields(kChorusFields, kFieldCount, m_Values);
}

void AudioChorusFilter::Update()
{
    SendFields(m_DSP, kChorusFields, kFieldCount, m_Values);
}

void AudioChorusFilter::SetField(int field, float value)
{
    // The field must be a Field value below kFieldCount, as it indexes the array directly. One
    // change resends all seven parameters.
    m_Values[field] = value;
    Update();
}

AudioReverbFilter::AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_ReverbPreset(kUserPreset)
{
    m_Type = FMOD_DSP_TYPE_SFXREVERB;
    ResetFields(kReverbFields, kFieldCount, m_Values);
}

AudioReverbFilter::~AudioReverbFilter() {}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferFields(transfer, kReverbFields, kFieldCount, m_Values);
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    ResetFields(kReverbFields, kFieldCount, m_Values);
    m_ReverbPreset = kUserPreset;
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The preset number is not limited here; ChangeProperties ignores one outside its table.
    ClampFields(kReverbFields, kFieldCount, m_Values);
}

void AudioReverbFilter::ChangeProperties()
{
    // kUserPreset, 27, is meant to fall outside the table, which leaves the user's values alone.
    // Negative numbers loaded from data or set by scripts are treated the same way.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kReverbPresetCount)
        return;
    const FMOD_REVERB_PROPERTIES& p = kReverbPresets[m_ReverbPreset];
    // The preset overwrites the stored values themselves and no copy of the user's is kept.
    // kDryLevel, kRoomRolloff and kReflectionsDelay are not part of a preset and keep what they
    // had.
    m_Values[kRoom] = float(p.Room);
    m_Values[kRoomHF] = float(p.RoomHF);
    m_Values[kRoomLF] = float(p.RoomLF);
    m_Values[kReflectionsLevel] = float(p.Reflections);
    m_Values[kReverbLevel] = float(p.Reverb);
    m_Values[kDecayTime] = p.DecayTime;
    m_Values[kDecayHFRatio] = p.DecayHFRatio;
    m_Values[kReverbDelay] = p.ReverbDelay;
    m_Values[kHFReference] = p.HFReference;
    m_Values[kLFReference] = p.LFReference;
    m_Values[kDiffusion] = p.Diffusion;
    m_Values[kDensity] = p.Density;
}

void AudioReverbFilter::Update()
{
    // Must come before the send, so that the unit receives the preset's values and not older ones.
    ChangeProperties();
    SendFields(m_DSP, kReverbFields, kFieldCount, m_Values);
}

void AudioReverbFilter::SetField(int field, float value)
{
    // While a preset is selected, Update writes the preset over this value again if the field is
    // one of its twelve: a new kRoom is lost, a new kDryLevel stays. Select kUserPreset first to
    // change the others.
    m_Values[field] = value;
    Update();
}

void AudioReverbFilter::SetReverbPreset(int preset)
{
    // Going from a preset to kUserPreset leaves that preset's values in the fields as the starting
    // point for edits.
    m_ReverbPreset = preset;
    ChangeProperties();
    Update();
}

void RegisterClass_AudioChorusFilter()
{
    RegisterInitializeClassCallback(AudioChorusFilter::GetClassIDStatic(), &AudioChorusFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioReverbFilter()
{
    RegisterInitializeClassCallback(AudioReverbFilter::GetClassIDStatic(), &AudioReverbFilter::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioFilter()
{
    RegisterInitializeClassCallback(AudioFilter::GetClassIDStatic(), &AudioFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioLowPassFilter()
{
    RegisterInitializeClassCallback(AudioLowPassFilter::GetClassIDStatic(), &AudioLowPassFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioHighPassFilter()
{
    RegisterInitializeClassCallback(AudioHighPassFilter::GetClassIDStatic(), &AudioHighPassFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioEchoFilter()
{
    RegisterInitializeClassCallback(AudioEchoFilter::GetClassIDStatic(), &AudioEchoFilter::RegisterClass, nullptr, nullptr, nullptr);
}
void RegisterClass_AudioDistortionFilter()
{
    RegisterInitializeClassCallback(AudioDistortionFilter::GetClassIDStatic(), &AudioDistortionFilter::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
