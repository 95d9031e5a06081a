/*
 * Gives a game object a region of reverberation by driving one FMOD 3D reverb. The values come
 * either from a row of the preset table or from the zone's own fields, and GetReverbProperty makes
 * that choice for both the fields and the kit. Enabling the zone runs Init, which creates the
 * reverb once, activates it and sends position and properties; after that Update sends the
 * position and radii alone. Disabling merely deactivates the reverb, and MainThreadCleanup
 * releases it. The methods that talk to the reverb do nothing while it is null, so a zone also
 * works as plain data when audio is unavailable.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioReverbZone)

namespace
{
// Instance, Environment, EnvDiffusion, Room, RoomHF, RoomLF, DecayTime, DecayHFRatio, DecayLFRatio,
// Reflections, ReflectionsDelay, Reverb, ReverbDelay, ModulationTime, ModulationDepth, HFReference,
// LFReference, Diffusion, Density, Flags.
#define OSTRA_REVERB_ROW(env, envDiff, room, roomHF, decay, decayHF, refl, reflDelay, rev, revDelay, modTime, modDepth, diff, dens, flags) \
    {0, env, envDiff, room, roomHF, 0, decay, decayHF, 1.0f, refl, reflDelay, rev, revDelay, modTime, modDepth, 5000.0f, 250.0f, diff, dens, flags}
} // namespace

// Indexed by preset number, so the order of the rows matters. The environment column is the index
// less one: preset 1 has environment 0, and the last row, preset 26, has 25. The macro fills the
// columns that are equal in all rows, such as RoomLF 0, HFReference 5000 and LFReference 250.
const FMOD_REVERB_PROPERTIES kReverbPresets[kReverbPresetCount] = {
    OSTRA_REVERB_ROW(-1, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 0.0f, 0.0f, 0x33f),
    OSTRA_REVERB_ROW(0, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(1, 1.0f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(2, 1.0f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(3, 1.0f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 100.0f, 60.0f, 0x3f),
    OSTRA_REVERB_ROW(4, 1.0f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(5, 1.0f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(6, 1.0f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(7, 1.0f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(8, 1.0f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1f),
    OSTRA_REVERB_ROW(9, 1.0f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(10, 1.0f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(11, 1.0f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(12, 1.0f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(13, 1.0f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(14, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(15, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.0f, 79.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(16, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 50.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(17, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0.0f, 27.0f, 100.0f, 0x1f),
    OSTRA_REVERB_ROW(18, 1.0f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(19, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0.0f, 21.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(20, 1.0f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1f),
    OSTRA_REVERB_ROW(21, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 80.0f, 60.0f, 0x3f),
    OSTRA_REVERB_ROW(22, 1.0f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 100.0f, 100.0f, 0x3f),
    OSTRA_REVERB_ROW(23, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1f),
    OSTRA_REVERB_ROW(24, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 100.0f, 100.0f, 0x1f),
    OSTRA_REVERB_ROW(25, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1f),
};

namespace
{
template<class T>
T ClampTo(T v, T lo, T hi)
{
    // A NaN is unequal to itself and becomes the lower bound; left to min and max, its result
    // would depend on the order of the arguments. For integers the test is simply false.
    return v != v ? lo : std::min(std::max(v, lo), hi);
}
} // namespace

AudioReverbZone::AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_MinDistance(10.0f), m_MaxDistance(15.0f), m_ReverbPreset(1), m_RoomRolloffFactor(0.0f),
      m_FMODReverb(nullptr)
{
    // Fills the fields missing from the initialiser list with the values of preset 1, so none is
    // left unset.
    ChangeProperties();
}

AudioReverbZone::~AudioReverbZone() {}

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    // Values pass through as they are, without range checks; VerifyValues is what brings them into
    // range.
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    ChangeProperties();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    VerifyValues();
}

void AudioReverbZone::VerifyValues()
{
    // The minimum is settled first because the maximum is then held against it. A minimum of 20
    // with a maximum of 15 gives 20 for both, and a NaN maximum also falls back to the minimum.
    m_MinDistance = m_MinDistance != m_MinDistance ? 0.0f : std::max(m_MinDistance, 0.0f);
    m_MaxDistance = m_MaxDistance != m_MaxDistance ? m_MinDistance : std::max(m_MaxDistance, m_MinDistance);
    m_Room = ClampTo(m_Room, -10000, 0);
    m_RoomHF = ClampTo(m_RoomHF, -10000, 0);
    m_RoomLF = ClampTo(m_RoomLF, -10000, 0);
    m_DecayTime = ClampTo(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampTo(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampTo(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampTo(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampTo(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampTo(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampTo(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = ClampTo(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = ClampTo(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampTo(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampTo(m_Density, 0.0f, 100.0f);
}

FMOD_REVERB_PROPERTIES AudioReverbZone::GetReverbProperty(int preset) const
{
    // Presets 0 to 26 return their row untouched, so edits to the zone's fields have no effect on
    // the result while such a preset is set. Any other number, negative ones included, selects the
    // user's values.
    if (preset >= 0 && preset < kReverbPresetCount)
        return kReverbPresets[preset];
    // Row 0 supplies what the zone has no field for, such as the modulation, the environment and
    // the flags; the fields then overwrite the rest.
    FMOD_REVERB_PROPERTIES p = kReverbPresets[0];
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    return p;
}

void AudioReverbZone::ChangeProperties()
{
    // For a table preset this overwrites the fields with the row. For a user preset
    // GetReverbProperty hands back the fields themselves, so copying them changes nothing.
    const FMOD_REVERB_PROPERTIES p = GetReverbProperty(m_ReverbPreset);
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
    // The rolloff factor is not taken from the property record, so it is set here by hand.
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::Update()
{
    // Also reached from SetFMODValues, possibly before the zone has a reverb or a game object,
    // hence the tests.
    if (AudioSystemUnavailable() || m_FMODReverb == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const Transform* transform = static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const FMOD_VECTOR p = {position.x, position.y, position.z};
    m_FMODReverb->set3DAttributes(&p, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::SetFMODValues()
{
    if (m_FMODReverb == nullptr)
        return;
    // Sends position and radii first, as setProperties carries only the character of the reverb.
    Update();
    const FMOD_REVERB_PROPERTIES p = GetReverbProperty(m_ReverbPreset);
    m_FMODReverb->setProperties(&p);
}

void AudioReverbZone::Init()
{
    if (AudioSystemUnavailable())
        return;
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    // Init may run again each time the zone is enabled; an existing reverb is kept and only
    // reactivated.
    if (m_FMODReverb == nullptr)
    {
        const FMOD_RESULT result = system->createReverb(&m_FMODReverb);
        if (result != FMOD_OK)
        {
            AudioError(FMOD_ErrorString(result), GetInstanceID());
            // Kept null after a failure, so the other methods skip the reverb and the next Init
            // tries again.
            m_FMODReverb = nullptr;
        }
    }
    if (m_FMODReverb != nullptr)
        m_FMODReverb->setActive(true);
    SetFMODValues();
    // FMOD applies 3D changes during its update, so this makes the new reverb take effect without
    // waiting for the next frame.
    system->update();
}

void AudioReverbZone::Cleanup()
{
    if (m_FMODReverb != nullptr)
        m_FMODReverb->release();
    // Cleared so that a second Cleanup, or a later Update, does not touch the released reverb.
    m_FMODReverb = nullptr;
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A table preset wins over the loaded numbers: data with preset 5 and a room of -500 ends up
    // with the row's -1000. With a user preset the loaded values stand.
    ChangeProperties();
    SetFMODValues();
}

void AudioReverbZone::AddToManager()
{
    Init();
    // The zone is registered even when Init made no reverb.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    // Deactivated but not released, so enabling the zone again reuses the same reverb.
    if (m_FMODReverb != nullptr)
        m_FMODReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioReverbZone(this);
}

void AudioReverbZone::MainThreadCleanup()
{
    // Releases the reverb for good, then takes the zone off the manager's list so that it is not
    // updated after its destruction.
    Cleanup();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioReverbZone(this);
    Super::MainThreadCleanup();
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    // Setting the current preset again returns early and leaves edited fields as they are.
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    ChangeProperties();
}

void RegisterClass_AudioReverbZone()
{
    RegisterInitializeClassCallback(AudioReverbZone::GetClassIDStatic(), &AudioReverbZone::RegisterClass, nullptr, nullptr, nullptr);
}
