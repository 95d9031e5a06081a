#pragma once
// Ray as origin and direction; the intersection tests expect a unit direction unless stated.
#include "Runtime/Foundation/Math/Vector3.h"

class Ray
{
public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() : m_Origin(0.0f, 0.0f, 0.0f), m_Direction(0.0f, 0.0f, 1.0f) {}
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    void SetOrigin(const Vector3f& origin) { m_Origin = origin; }
    void SetDirection(const Vector3f& direction) { m_Direction = direction; }
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }

    // Squared distance from p to the whole line (t not clamped).
    float SqrDistToPoint(const Vector3f& p) const
    {
        Vector3f toPoint = p - m_Origin;
        float t = Dot(toPoint, m_Direction) / Dot(m_Direction, m_Direction);
        return SqrMagnitude(p - (m_Origin + m_Direction * t));
    }
};
