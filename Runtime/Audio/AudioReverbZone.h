#pragma once
// A region of reverberation around its game object, between two radii: one 3D reverb of the kit,
// given one of the preset characters or the zone's own values. The audio manager moves enabled
// zones with their game objects each frame.
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

// The preset characters, by preset number (0 off, 1 generic, ...); other numbers are the user's.
enum { kReverbPresetCount = 27 };
extern const FMOD_REVERB_PROPERTIES kReverbPresets[kReverbPresetCount];

class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, 167, false, false)

public:
    AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void MainThreadCleanup() override;
    // The frame's move of the reverb to the game object.
    void Update() override;

    // Makes the reverb (unless audio is disabled), activates it and sends it the zone's values.
    void Init();
    void Cleanup();
    // The table row for a preset of 0..26, else the user base with the zone's thirteen values.
    FMOD_REVERB_PROPERTIES GetReverbProperty(int preset) const;
    void ChangeProperties();
    void SetFMODValues();
    void VerifyValues();

    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetReverbPreset(int preset);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);
    int GetRoom() const { return m_Room; }
    void SetRoom(int room);
    float GetDecayTime() const { return m_DecayTime; }
    void SetDecayTime(float seconds);
    FMOD::Reverb* GetFMODReverb() const { return m_FMODReverb; }

private:
    float m_MinDistance;
    float m_MaxDistance;
    int32_t m_ReverbPreset;
    int32_t m_Room;
    int32_t m_RoomHF;
    int32_t m_RoomLF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int32_t m_Reflections;
    float m_ReflectionsDelay;
    int32_t m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_LFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    FMOD::Reverb* m_FMODReverb;
};

void RegisterClass_AudioReverbZone();
