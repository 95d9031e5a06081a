#pragma once
// Axis-aligned boxes: AABB (centre and half size) and MinMaxAABB (corners).
#include "Runtime/Foundation/Math/Vector3.h"

struct Matrix3x3f;
struct Matrix4x4f;
struct Quaternionf;
class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent; // half sizes, expected non-negative

    AABB() : m_Center(0.0f, 0.0f, 0.0f), m_Extent(0.0f, 0.0f, 0.0f) {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& b) { FromMinMaxAABB(b); }

    Vector3f& GetCenter() { return m_Center; }
    const Vector3f& GetCenter() const { return m_Center; }
    Vector3f& GetExtent() { return m_Extent; }
    const Vector3f& GetExtent() const { return m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    // Inside or on the boundary.
    bool IsInside(const Vector3f& p) const;
    // Corner i has +extent on x for bit 0, on y for bit 1, on z for bit 2.
    void CalculateVertices(Vector3f outVertices[8]) const;
    void FromMinMaxAABB(const MinMaxAABB& b);
    // Goes through min/max and back, so it may round.
    void SlowLossyEncapsulate(const Vector3f& p);
    void Expand(float margin) { m_Extent += Vector3f(margin, margin, margin); }

    static const AABB zero;
};

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    // Starts empty.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& b) { FromAABB(b); }

    void Init()
    {
        m_Min = Vector3f::infinityVec;
        m_Max = -Vector3f::infinityVec;
    }
    // Only detects the untouched empty box; min is not compared with max.
    bool IsValid() const { return !(m_Min == Vector3f::infinityVec || m_Max == -Vector3f::infinityVec); }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    Vector3f GetSize() const { return m_Max - m_Min; }

    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    void Encapsulate(const AABB& b)
    {
        Encapsulate(b.m_Center - b.m_Extent);
        Encapsulate(b.m_Center + b.m_Extent);
    }
    void Encapsulate(const MinMaxAABB& b)
    {
        m_Min = Min(m_Min, b.m_Min);
        m_Max = Max(m_Max, b.m_Max);
    }
    void Expand(float margin)
    {
        Vector3f m(margin, margin, margin);
        m_Min -= m;
        m_Max += m;
    }

    bool IsInside(const Vector3f& p) const;
    // Around the bottom face (min z), then around the top face.
    void CalculateVertices(Vector3f outVertices[8]) const;
    void FromAABB(const AABB& b)
    {
        m_Min = b.m_Center - b.m_Extent;
        m_Max = b.m_Center + b.m_Extent;
    }
};

inline const AABB AABB::zero;

// Squared distance 0 and out = p when p is inside or on the box.
void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& out, float& outSqrDistance);
float CalculateSqrDistance(const Vector3f& p, const AABB& box);
Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& rotation);
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
// Transforms the eight corners; exact for projective-free matrices, slower.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, MinMaxAABB& out);
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Touching faces count as contained.
bool IsContainedInAABB(const MinMaxAABB& inner, const MinMaxAABB& outer);
