#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

AudioListener::AudioListener(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_LastPosition(0, 0, 0), m_Velocity(0, 0, 0), m_HasPosition(false) {}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::AddToManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        manager->AddAudioListener(this);
        Update();
    }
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
    // Only the first listener is heard.
    if (manager->GetActiveListener() != this)
        return;
    Transform* transform = static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    // The first frame heard has no earlier position: it does not move.
    m_Velocity = m_HasPosition ? (position - m_LastPosition) * GetAudioInverseDeltaTime() : Vector3f(0, 0, 0);
    m_LastPosition = position;
    m_HasPosition = true;
    const Vector3f forward = transform->TransformDirection(Vector3f(0, 0, 1));
    const Vector3f up = transform->TransformDirection(Vector3f(0, 1, 0));
    const FMOD_VECTOR p = {m_LastPosition.x, m_LastPosition.y, m_LastPosition.z};
    const FMOD_VECTOR v = {m_Velocity.x, m_Velocity.y, m_Velocity.z};
    const FMOD_VECTOR f = {forward.x, forward.y, forward.z};
    const FMOD_VECTOR u = {up.x, up.y, up.z};
    FMOD_ASSERT(manager->GetFMODSystem()->set3DListenerAttributes(0, &p, &v, &f, &u));
}

void AudioListener::FixedUpdate() {}

void RegisterClass_AudioListener()
{
    RegisterInitializeClassCallback(AudioListener::GetClassIDStatic(), &AudioListener::RegisterClass, nullptr, nullptr, nullptr);
}
