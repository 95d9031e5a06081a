#pragma once
#include <cstddef>
#include "Runtime/Foundation/Math/Vector3.h"

class Sphere
{
public:
    Vector3f m_Center;
    float m_Radius;

    Sphere() : m_Center(0.0f, 0.0f, 0.0f), m_Radius(0.0f) {}
    Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    void Set(const Vector3f& center, float radius) { m_Center = center; m_Radius = radius; }
    // A sphere about the origin (not about the points) that holds all points; callers rely on that.
    void Set(const Vector3f* points, size_t count)
    {
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
        float maxSqr = 0.0f;
        for (size_t i = 0; i < count; ++i)
        {
            float s = SqrMagnitude(points[i]);
            maxSqr = s > maxSqr ? s : maxSqr;
        }
        m_Radius = std::sqrt(maxSqr);
    }
};
