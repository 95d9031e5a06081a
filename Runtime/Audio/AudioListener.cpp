/*
 * Hands FMOD the position, velocity and orientation of its game object as the 3D listener, and
 * puts that object's filter units on the manager's FX_IgnoreVol group. AddToManager registers the
 * listener, attaches the filters and does a first update; from then on the manager drives Update
 * and FixedUpdate. Both may feed positions to FollowPosition, which keeps the last position, the
 * velocity and m_HasPosition in step, and the velocity mode decides which of them does so.
 * Destroying the listener takes it off the manager and detaches the script filters that still
 * point to it.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

AudioListener::AudioListener(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_LastPosition(0, 0, 0), m_Velocity(0, 0, 0), m_HasPosition(false)
{
    m_WorldToLocal.SetIdentity();
}

// Removing by value does nothing when the listener is no longer listed, so a RemoveFromManager
// that came earlier does no harm.
AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
    // Script units it held may serve a source again.
    GameObject* go = GetGameObjectPtr();
    // Only filters attached to this very listener are cleared; one that has since moved to another
    // listener keeps its link.
    if (go != nullptr && !go->IsDestroying())
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Ostra::Component* component = go->GetComponentPtrAtIndex(i);
            if (component != nullptr && component->IsDerivedFrom(DavaVurudirov::GetClassIDStatic()))
                if (AudioCustomFilter* filter = static_cast<DavaVurudirov*>(component)->GetAudioCustomFilter())
                    if (filter->GetAttachedListener() == this)
                        filter->SetAttachedListener(nullptr);
        }
}

void AudioListener::AddToManager()
{
    // Moved while disabled or not: the first velocity heard is 0.
    m_HasPosition = false;
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        // Registration must come first: Update returns early for a listener that is not the active
        // one, so the first position would not reach FMOD.
        manager->AddAudioListener(this);
        ApplyFilters();
        Update();
    }
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* go = GetGameObjectPtr();
    if (manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr || go == nullptr || go->IsDestroying())
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        AudioCustomFilter* script = nullptr;
        FMOD::DSP* dsp = GetAudioFilterUnit(go->GetComponentPtrAtIndex(i), true, this, &script);
        if (dsp == nullptr)
            continue;
        // A script unit serves one listener or one source, never both: a source playing it as its
        // sound keeps it, else this listener does.
        if (script != nullptr && script->GetPlayingSource() != nullptr)
        {
            AudioWarning(kSharedScriptFilterWarning,
                         GetInstanceID());
            continue;
        }
        if (script != nullptr)
            script->SetAttachedListener(this);
        // This method runs again for each component added, so the unit may already sit in a chain.
        // Taking it off first lets it go back in, and the chain follows the component order again.
        dsp->remove();
        FMOD_ASSERT(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr));
    }
}

void AudioListener::Cleanup()
{
    CleanupAudioFiltersOf(GetGameObjectPtr());
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr || GetGameObjectPtr() == nullptr)
        return;
    // The automatic mode is decided once: fixed beside a rigid body, else every frame.
    if (m_VelocityUpdateMode == kVelocityUpdateModeAuto)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    // Only the listener added last is heard.
    if (manager->GetActiveListener() != this)
        return;
    Transform* transform = static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
    if (transform == nullptr)
        return;
    // In fixed mode only the first position is taken here, so there is something to hear before
    // the first fixed step; later ones come from FixedUpdate.
    if (m_VelocityUpdateMode != kVelocityUpdateModeFixed || !m_HasPosition)
        FollowPosition(transform->GetPosition());
    // Orientation and matrix are this frame's, even in fixed mode, where the position may still be
    // that of the last fixed step.
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const Vector3f forward = transform->TransformDirection(Vector3f(0, 0, 1));
    const Vector3f up = transform->TransformDirection(Vector3f(0, 1, 0));
    const FMOD_VECTOR p = {m_LastPosition.x, m_LastPosition.y, m_LastPosition.z};
    const FMOD_VECTOR v = {m_Velocity.x, m_Velocity.y, m_Velocity.z};
    const FMOD_VECTOR f = {forward.x, forward.y, forward.z};
    const FMOD_VECTOR u = {up.x, up.y, up.z};
    FMOD_ASSERT(manager->GetFMODSystem()->set3DListenerAttributes(0, &p, &v, &f, &u));
    // The low-pass beside the listener hears no distance: its own cutoff applies.
    if (AudioLowPassFilter* lowpass = GetGameObjectPtr()->QueryComponent<AudioLowPassFilter>())
        lowpass->SetCutoffFrequencyInternal(lowpass->GetCutoffFrequency());
}

// Velocity is the distance moved times the inverse time step. Going from x = 1 to x = 1.5 with an
// inverse of 50 gives 25 units per second; an inverse of 0 gives no velocity.
void AudioListener::FollowPosition(const Vector3f& position)
{
    // The first frame heard has no earlier position: it does not move.
    m_Velocity = m_HasPosition ? (position - m_LastPosition) * GetAudioInverseDeltaTime() : Vector3f(0, 0, 0);
    m_LastPosition = position;
    m_HasPosition = true;
}

// Does not ask whether this listener is the active one, so in fixed mode an inactive listener
// keeps its position and velocity current too.
void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUpdateModeAuto)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode != kVelocityUpdateModeFixed || GetGameObjectPtr() == nullptr)
        return;
    if (Transform* transform = static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr()))
        FollowPosition(transform->GetPosition());
}

namespace
{
// A listener not yet added to the manager skips the message, because AddToManager applies the
// filters for all components anyway.
void ListenerDidAddComponent(Object* receiver, int, MessageData&)
{
    AudioListener* listener = static_cast<AudioListener*>(receiver);
    if (listener->IsAddedToManager())
        listener->OnAddComponent();
}

void InitializeAudioListenerClass()
{
    GameObject::RegisterMessageHandler(AudioListener::GetClassIDStatic(), kDidAddComponent, &ListenerDidAddComponent, 2);
}
} // namespace

void RegisterClass_AudioListener()
{
    RegisterInitializeClassCallback(AudioListener::GetClassIDStatic(), &AudioListener::RegisterClass, &InitializeAudioListenerClass,
                                    nullptr, nullptr);
}
