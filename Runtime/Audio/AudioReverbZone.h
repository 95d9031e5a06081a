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
    // Stores the preset and takes its values into the fields; the kit hears it at the next send.
    void SetReverbPreset(int preset);

    // The script properties: each setter stores, keeps the ranges and sends the zone to the kit.
#define OSTRA_REVERB_ZONE_PROPERTY(Type, Name, field) \
    Type Get##Name() const { return field; }           \
    void Set##Name(Type value)                         \
    {                                                  \
        field = value;                                 \
        VerifyValues();                                \
        SetFMODValues();                               \
    }
    OSTRA_REVERB_ZONE_PROPERTY(float, MinDistance, m_MinDistance)
    OSTRA_REVERB_ZONE_PROPERTY(float, MaxDistance, m_MaxDistance)
    OSTRA_REVERB_ZONE_PROPERTY(int, Room, m_Room)
    OSTRA_REVERB_ZONE_PROPERTY(int, RoomHF, m_RoomHF)
    OSTRA_REVERB_ZONE_PROPERTY(int, RoomLF, m_RoomLF)
    OSTRA_REVERB_ZONE_PROPERTY(float, DecayTime, m_DecayTime)
    OSTRA_REVERB_ZONE_PROPERTY(float, DecayHFRatio, m_DecayHFRatio)
    OSTRA_REVERB_ZONE_PROPERTY(int, Reflections, m_Reflections)
    OSTRA_REVERB_ZONE_PROPERTY(float, ReflectionsDelay, m_ReflectionsDelay)
    OSTRA_REVERB_ZONE_PROPERTY(int, Reverb, m_Reverb)
    OSTRA_REVERB_ZONE_PROPERTY(float, ReverbDelay, m_ReverbDelay)
    OSTRA_REVERB_ZONE_PROPERTY(float, HFReference, m_HFReference)
    OSTRA_REVERB_ZONE_PROPERTY(float, LFReference, m_LFReference)
    OSTRA_REVERB_ZONE_PROPERTY(float, RoomRolloffFactor, m_RoomRolloffFactor)
    OSTRA_REVERB_ZONE_PROPERTY(float, Diffusion, m_Diffusion)
    OSTRA_REVERB_ZONE_PROPERTY(float, Density, m_Density)
#undef OSTRA_REVERB_ZONE_PROPERTY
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
