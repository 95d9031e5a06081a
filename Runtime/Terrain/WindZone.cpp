/*
 * Computes the wind that the listed zones exert on a bounding box. Zones enter the manager's list
 * through AddToManager and leave it through RemoveFromManager or their destructor, as the list
 * holds plain pointers. The manager sums the zones' forces at one shared time, while each zone
 * takes its direction and distance falloff from Direction and applies a pulse that varies with
 * time and place. ComputeWindVector uses the same direction but leaves out pulse and falloff.
 */
#include "Runtime/Terrain/WindZone.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

namespace
{
WindTimeSource gWindTimeSource = nullptr;

const float kPi = 3.14159265358979f;

// The squared distance from a point to the nearest point of a box (0 inside).
float SqrDistanceToBox(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = box.m_Center[i] - box.m_Extent[i], hi = box.m_Center[i] + box.m_Extent[i];
        // Each axis adds only its gap outside the box: for a box from -1 to 1, a point at x = 3
        // and inside on the other axes gives 2, so 4 squared.
        const float d = p[i] < lo ? lo - p[i] : (p[i] > hi ? p[i] - hi : 0.0f);
        sum += d * d;
    }
    return sum;
}

// Null when the zone has no game object; both callers then fall back to a fixed value.
Transform* ZoneTransform(const WindZone& zone)
{
    GameObject* go = zone.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
}
} // namespace

void SetWindTimeSource(WindTimeSource source)
{
    gWindTimeSource = source;
}

WindTimeSource GetWindTimeSource()
{
    return gWindTimeSource;
}

float GetWindTime()
{
    return gWindTimeSource != nullptr ? gWindTimeSource() : 0.0f;
}

WindManager& WindManager::GetInstance()
{
    static WindManager manager;
    return manager;
}

void WindManager::Add(WindZone* zone)
{
    // Removing first keeps the pointer unique, so no zone counts twice in the sum.
    Remove(zone);
    m_Zones.push_back(zone);
}

void WindManager::Remove(WindZone* zone)
{
    m_Zones.erase(std::remove(m_Zones.begin(), m_Zones.end(), zone), m_Zones.end());
}

Vector4f WindManager::ComputeWindForce(const AABB& bounds) const
{
    const float t = GetWindTime();
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const WindZone* zone : m_Zones)
    {
        const Vector4f f = zone->ComputeWindForce(bounds, t);
        sum = Vector4f(sum.x + f.x, sum.y + f.y, sum.z + f.z, sum.w + f.w);
    }
    return sum;
}

WindZone::WindZone(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Mode(kDirectional), m_Radius(20.0f), m_WindMain(1.0f), m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f), m_WindPulseFrequency(0.01f), m_InManager(false)
{
}

WindZone::~WindZone()
{
    // A zone destroyed while listed must not stay in the list.
    if (m_InManager)
        WindManager::GetInstance().Remove(this);
}

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

void WindZone::AddToManager()
{
    WindManager::GetInstance().Add(this);
    m_InManager = true;
}

void WindZone::RemoveFromManager()
{
    WindManager::GetInstance().Remove(this);
    m_InManager = false;
}

Vector3f WindZone::WorldPosition() const
{
    Transform* t = ZoneTransform(*this);
    return t != nullptr ? t->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// False means a spherical zone does not reach the box, and direction is then left unset.
// Directional zones always return true with an attenuation of 1.
bool WindZone::Direction(const AABB& bounds, Vector3f& direction, float& attenuation) const
{
    attenuation = 1.0f;
    if (m_Mode == kSpherical)
    {
        const Vector3f p = WorldPosition();
        // The falloff is quadratic: with a radius of 20, a box 10 away gets 1 - 100/400 = 0.75,
        // and one 20 away gets 0.
        attenuation = 1.0f - SqrDistanceToBox(p, bounds) / (m_Radius * m_Radius);
        // The negated test also rejects NaN, which a radius of 0 gives when the zone is inside the
        // box.
        if (!(attenuation > 0.0f))
            return false;
        const Vector3f& c = bounds.m_Center;
        // The aim is halfway between the box's center and its top: center y 5 with extent 5 gives
        // 7.5.
        direction = Vector3f(c.x - p.x, c.y + bounds.m_Extent.y * 0.5f - p.y, c.z - p.z);
    }
    else
    {
        Transform* t = ZoneTransform(*this);
        direction = t != nullptr ? t->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
    }
    const float length = Magnitude(direction);
    // A target on the zone itself has no direction: it is not blown.
    direction = length > 0.0f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
    return true;
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.m_Center;
    // The x and z terms put boxes at different places at different points of the wave; height has
    // no effect.
    const float phase = c.x * 0.1f + time * kPi * m_WindPulseFrequency + c.z * 0.1f;
    // The three cosines add at most 0.999 times the magnitude either way, so a magnitude of 0.5
    // keeps the pulse between about 0.5 and 1.5.
    float pulse = 1.0f + (std::cos(phase) + std::cos(phase * 0.375f) + std::cos(phase * 0.05f)) * 0.333f * m_WindPulseMagnitude;
    Vector3f d;
    float attenuation;
    if (!Direction(bounds, d, attenuation))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    pulse *= attenuation;
    const Vector3f f = d * (m_WindMain * pulse);
    // Turbulence follows pulse and falloff but not m_WindMain, so it remains even where the
    // direction is zero.
    return Vector4f(f.x, f.y, f.z, pulse * m_WindTurbulence);
}

// Distance only decides whether the zone reaches the box; the strength is not faded. On false, out
// keeps its old value.
bool WindZone::ComputeWindVector(const AABB& bounds, Vector4f& out) const
{
    Vector3f d;
    float attenuation;
    if (!Direction(bounds, d, attenuation))
        return false;
    out = Vector4f(d.x, d.y, d.z, m_WindMain);
    return true;
}

void RegisterClass_WindZone()
{
    RegisterInitializeClassCallback(WindZone::GetClassIDStatic(), &WindZone::RegisterClass, nullptr, nullptr, nullptr);
}
