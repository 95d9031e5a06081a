#pragma once
// The built-in filter components: each owns one unit of the kit of a fixed kind, keeps its
// parameters in stored fields and bypasses the unit while disabled. The source on the same game
// object chains the units into its sound path; a filter never connects its unit itself.
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, 181, true, false)

public:
    AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioFilter() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Creates the unit unless audio is disabled or it exists; a failed creation leaves none.
    void Init();
    // The unit, created on first need; null when audio is disabled or the kit refused it.
    FMOD::DSP* GetDSP();
    FMOD::DSP* GetDSPIfCreated() const { return m_DSP; }
    void Cleanup();

protected:
    FMOD_DSP_TYPE m_Type;
    FMOD::DSP* m_DSP;
};

class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter, 169, false, false)

public:
    AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioLowPassFilter() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Update() override;

    // 10 + v * 21990 hertz for the first key's value v (clamped to 0..1).
    float GetCutoffFrequency() const;
    // Replaces the curve by one key holding the normalised cutoff; the unit follows at the next
    // SetCutoffFrequencyInternal.
    void SetCutoffFrequency(float hz);
    void SetCutoffFrequencyInternal(float hz);
    float GetLowpassResonanceQ() const { return m_LowpassResonanceQ; }
    void SetLowpassResonanceQ(float q);
    const AnimationCurveTpl<float>& GetCustomLowpassLevelCurve() const { return m_LowpassLevelCustomCurve; }
    // Stored with its last key at time 1 (a last key at 0 or before keeps its times).
    void SetCustomLowpassLevelCurve(const AnimationCurveTpl<float>& curve);
    // A new curve (the caller owns it, allocated under the animation label as script curves are)
    // holding the keys only, invalid ones stripped.
    AnimationCurveTpl<float>* GetCustomLowpassLevelCurveCopy() const;

private:
    float m_LowpassResonanceQ;
    AnimationCurveTpl<float> m_LowpassLevelCustomCurve;
    bool m_NeedToNormalizeCurve;
};

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter, AudioFilter, 165, false, false)

public:
    AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioHighPassFilter() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    float GetCutoffFrequency() const { return m_CutoffFrequency; }
    void SetCutoffFrequency(float hz);
    float GetHighpassResonanceQ() const { return m_HighpassResonanceQ; }
    void SetHighpassResonanceQ(float q);

private:
    float m_CutoffFrequency;
    float m_HighpassResonanceQ;
};

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter, AudioFilter, 168, false, false)

public:
    AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioEchoFilter() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    float GetDelay() const { return float(m_Delay); }
    void SetDelay(float ms);
    float GetDecayRatio() const { return m_DecayRatio; }
    void SetDecayRatio(float ratio);
    float GetWetMix() const { return m_WetMix; }
    void SetWetMix(float mix);
    float GetDryMix() const { return m_DryMix; }
    void SetDryMix(float mix);

private:
    uint32_t m_Delay;
    float m_DecayRatio;
    float m_WetMix;
    float m_DryMix;
};

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter, AudioFilter, 170, false, false)

public:
    AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioDistortionFilter() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Update() override;

    float GetDistortionLevel() const { return m_DistortionLevel; }
    void SetDistortionLevel(float level);

private:
    float m_DistortionLevel;
};

// Filters whose parameters are a row of floats, each with its stored name, default, range and the
// unit's parameter index.
struct AudioFilterField
{
    const char* name;
    float defaultValue;
    float lo, hi; // both NaN: not clamped
    int parameter; // -1: never sent to the unit
};

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter, AudioFilter, 166, false, false)

public:
    enum Field { kDryMix, kWetMix1, kWetMix2, kWetMix3, kDelay, kRate, kDepth, kFieldCount };
    AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioChorusFilter() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Update() override;
    // Scripts store values unchanged and send them on.
    float GetField(int field) const { return m_Values[field]; }
    void SetField(int field, float value);

private:
    float m_Values[kFieldCount];
};

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter, 164, false, false)

public:
    enum Field
    {
        kDryLevel, kRoom, kRoomHF, kRoomRolloff, kDecayTime, kDecayHFRatio, kReflectionsLevel, kReverbLevel, kReverbDelay,
        kDiffusion, kDensity, kHFReference, kRoomLF, kLFReference, kReflectionsDelay, kFieldCount
    };
    // 27 is the user's own values; 0..26 the presets of the reverb zones.
    enum { kUserPreset = 27 };
    AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioReverbFilter() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    // Reapplies a selected preset over its twelve fields first, unit or not.
    void Update() override;
    float GetField(int field) const { return m_Values[field]; }
    void SetField(int field, float value);
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int preset);

private:
    void ChangeProperties();

    float m_Values[kFieldCount];
    int32_t m_ReverbPreset;
};

void RegisterClass_AudioFilter();
void RegisterClass_AudioChorusFilter();
void RegisterClass_AudioReverbFilter();
void RegisterClass_AudioLowPassFilter();
void RegisterClass_AudioHighPassFilter();
void RegisterClass_AudioEchoFilter();
void RegisterClass_AudioDistortionFilter();
