#pragma once
// Wind zones: scene components that blow everywhere in one direction or toward a point within a
// radius, and the manager's list of the active ones in the order they were enabled.
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour, 182, false, false)

public:
    enum WindZoneMode { kDirectional = 0, kSpherical = 1 };

    WindZone(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WindZone() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // The pulsing force at a box: direction times strength in xyz, turbulence in w.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;
    // The plain direction and main strength; false when a spherical zone does not reach the box.
    bool ComputeWindVector(const AABB& bounds, Vector4f& out) const;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float value) { m_Radius = value; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f WorldPosition() const;
    bool Direction(const AABB& bounds, Vector3f& direction, float& attenuation) const;

    int32_t m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    bool m_InManager;
};

class WindManager
{
public:
    typedef std::vector<WindZone*> WindZoneList;

    static WindManager& GetInstance();
    const WindZoneList& GetList() const { return m_Zones; }
    // Appends (moving it to the end when already listed) and removes.
    void Add(WindZone* zone);
    void Remove(WindZone* zone);
    // The sum over the list of the zones' forces at the box, at the time since the scene loaded.
    Vector4f ComputeWindForce(const AABB& bounds) const;

private:
    WindZoneList m_Zones;
};

// The time since the current scene loaded, as the wind sees it: the player installs it; without it
// the wind stands at time 0.
typedef float (*WindTimeSource)();
void SetWindTimeSource(WindTimeSource source);
WindTimeSource GetWindTimeSource();
float GetWindTime();

void RegisterClass_WindZone();
