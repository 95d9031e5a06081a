#pragma once
// The component that hears: its transform is the kit's listener each frame. Scripts pause all
// sources that do not ignore it and set the master volume through the audio manager.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81, false, false)

public:
    AudioListener(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioListener() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;
    // The game object's filters (built-in and script) process everything that does not bypass
    // listener effects: their units sit on the manager's "FX_IgnoreVol" group in component order.
    void ApplyFilters();
    // A component added to the game object may be a filter.
    void OnAddComponent() { ApplyFilters(); }
    // The units go with the kit; the next ApplyFilters makes new ones.
    void Cleanup();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // The transform's world-to-local matrix at the last update (identity before one): spatializers
    // place sources around the listener with it.
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

private:
    // The position and the velocity since the last one, at the frame or the fixed step.
    void FollowPosition(const Vector3f& position);

    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    Matrix4x4f m_WorldToLocal;
    bool m_HasPosition;
};

void RegisterClass_AudioListener();
