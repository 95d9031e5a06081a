// Where new particles start and in which direction they leave: the analytic shapes.
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
const float kTwoPi = 6.28318530718f;

Vector2f RandomUnitVector2(Rand& r)
{
    const float a = RangedRandom(r, 0.0f, kTwoPi);
    return Vector2f(std::cos(a), std::sin(a));
}

Vector2f NormalizeSafe2(const Vector2f& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > Vector3f::epsilon ? Vector2f(v.x / l, v.y / l) : Vector2f(0.0f, 0.0f);
}

float Radians(float degrees)
{
    return degrees / 360.0f * kTwoPi;
}

// One particle's start: the offset scaled and turned into place beside the initial module's
// position, the direction (random when asked) turned and given the initial module's speed.
void EmitterStoreData(const Matrix4x4f& matrix, const Vector3f& scale, ParticleSystemParticles& p, size_t q, Vector3f offset,
                      Vector3f direction, Rand& random, bool randomDirection)
{
    if (randomDirection)
        direction = RandomUnitVector(random);
    direction = NormalizeSafe(direction);
    offset = Scale(offset, scale);
    const float s = Magnitude(p.velocity.Get(q));
    p.position.increment(q, matrix.MultiplyVector3(offset));
    p.velocity.assign(q, matrix.MultiplyVector3(direction * s));
}
} // namespace

void ShapeModule::Start(const ParticleSystemState& state, ParticleSystemParticles& p, const Matrix4x4f& matrix, size_t fromIndex)
{
    const size_t count = p.array_size();
    const float r = radius;
    const float a = Radians(angle);
    const float c = Radians(arc);
    const float sinA = std::sin(a), cosA = std::cos(a);
    for (size_t q = fromIndex; q < count; ++q)
    {
        Vector3f P, D;
        bool passRandom = randomDirection;
        switch (type)
        {
            case kSphere:
                P = RandomPointInsideUnitSphere(m_Random) * r;
                D = P;
                break;
            case kSphereShell:
                P = RandomUnitVector(m_Random) * r;
                D = P;
                break;
            case kHemisphere:
                P = RandomPointInsideUnitSphere(m_Random) * r;
                P.z = std::fabs(P.z);
                D = P;
                break;
            case kHemisphereShell:
                P = RandomUnitVector(m_Random) * r;
                P.z = std::fabs(P.z);
                D = P;
                break;
            case kCone:
            case kConeShell:
            {
                const Vector2f u = type == kCone ? RandomPointInsideUnitCircle(m_Random) : NormalizeSafe2(RandomUnitVector2(m_Random));
                P = Vector3f(u.x * r, u.y * r, 0.0f);
                const Vector2f w = randomDirection ? RandomPointInsideUnitCircle(m_Random) : u;
                D = Vector3f(sinA * w.x, sinA * w.y, cosA);
                passRandom = false;
                break;
            }
            case kBox:
                P = Vector3f(RangedRandom(m_Random, -boxX * 0.5f, boxX * 0.5f), RangedRandom(m_Random, -boxY * 0.5f, boxY * 0.5f),
                             RangedRandom(m_Random, -boxZ * 0.5f, boxZ * 0.5f));
                D = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            case kConeVolume:
            case kConeVolumeShell:
            {
                const Vector2f u =
                    type == kConeVolume ? RandomPointInsideUnitCircle(m_Random) : NormalizeSafe2(RandomUnitVector2(m_Random));
                D = Vector3f(u.x * sinA, u.y * sinA, cosA);
                const float t = m_Random.GetFloat();
                P = Vector3f(u.x * r, u.y * r, 0.0f) + NormalizeSafe(D) * (length * t);
                break;
            }
            case kCircle:
            {
                const float angleOnArc = RangedRandom(m_Random, 0.0f, c);
                const float d = RangedRandom(m_Random, Vector3f::epsilon, r);
                P = Vector3f(std::cos(angleOnArc) * d, std::sin(angleOnArc) * d, 0.0f);
                D = P;
                break;
            }
            case kCircleEdge:
            {
                const float angleOnArc = RangedRandom(m_Random, 0.0f, c);
                P = Vector3f(std::cos(angleOnArc) * r, std::sin(angleOnArc) * r, 0.0f);
                D = P;
                break;
            }
            case kLine:
                P = Vector3f(RangedRandom(m_Random, -r, r), 0.0f, 0.0f);
                D = Vector3f(0.0f, 1.0f, 0.0f);
                break;
            default:
                // Mesh shapes without mesh data and unknown types place nothing.
                return;
        }
        EmitterStoreData(matrix, state.emitterScale, p, q, P, D, m_Random, passRandom);
    }
}

void ShapeModule::CalculateProceduralBounds(MinMaxAABB& bounds, const Vector3f& scale, Vector2f travel) const
{
    const float r = radius, a = Radians(angle), L = length;
    Vector3f sMin(-r, -r, -r), sMax(r, r, r);
    switch (type)
    {
        case kHemisphere:
        case kHemisphereShell:
            sMin.z = 0.0f;
            break;
        case kCone:
        case kConeShell:
            sMin.z = sMax.z = 0.0f;
            break;
        case kBox:
            sMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
            sMin = -sMax;
            break;
        case kConeVolume:
        case kConeVolumeShell:
        {
            const float w = r + L * std::sin(a);
            sMin = Vector3f(-w, -w, 0.0f);
            sMax = Vector3f(w, w, L * std::cos(a));
            break;
        }
        case kCircle:
        case kCircleEdge:
            sMin.z = -0.1f;
            sMax.z = 0.1f;
            break;
        case kLine:
            sMin = Vector3f(-r, -0.1f, -0.1f);
            sMax = Vector3f(r, 0.1f, 0.1f);
            break;
        case kMesh:
        case kMeshRenderer:
        case kSkinnedMeshRenderer:
            sMin = sMax = Vector3f(0.0f, 0.0f, 0.0f);
            break;
        default:
            break;
    }
    sMin = Scale(sMin, scale);
    sMax = Scale(sMax, scale);
    Vector3f eMin(-1.0f, -1.0f, -1.0f), eMax(1.0f, 1.0f, 1.0f);
    if (randomDirection && type != kCone && type != kConeShell)
        travel = Vector2f(std::fabs(travel.x), std::fabs(travel.y));
    else
        switch (type)
        {
            case kHemisphere:
            case kHemisphereShell:
                eMin.z = 0.0f;
                break;
            case kCone:
            case kConeShell:
            case kConeVolume:
            case kConeVolumeShell:
            {
                const float s = std::sin(Radians(angle));
                eMin = Vector3f(-s, -s, 0.0f);
                eMax = Vector3f(s, s, 1.0f);
                break;
            }
            case kBox:
                eMin = Vector3f(0.0f, 0.0f, 0.0f);
                eMax = Vector3f(0.0f, 0.0f, 1.0f);
                break;
            case kLine:
                eMin = Vector3f(0.0f, 0.0f, 0.0f);
                eMax = Vector3f(0.0f, 1.0f, 0.0f);
                break;
            default:
                break;
        }
    bounds.Encapsulate(sMin);
    bounds.Encapsulate(sMax);
    bounds.Encapsulate(sMin + eMin * travel.y);
    bounds.Encapsulate(sMax + eMax * travel.y);
    bounds.Encapsulate(Min(eMin * travel.x, eMax * travel.x));
    bounds.Encapsulate(Max(eMin * travel.x, eMax * travel.x));
}
