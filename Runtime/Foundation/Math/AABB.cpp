/*
 * Tests, converts and transforms axis-aligned boxes held either as centre and half size or as two
 * corners. Growing a centre box by a point goes through the corner form and back. The fast
 * transforms move the centre as a point and rebuild the half sizes from absolute matrix terms,
 * while the slow ones refit a box around eight transformed corners. No state is kept between
 * calls.
 */
#include "Runtime/Foundation/Math/AABB.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"

bool AABB::IsInside(const Vector3f& p) const
{
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < m_Center[i] - m_Extent[i] || p[i] > m_Center[i] + m_Extent[i])
            return false;
    }
    return true;
}

void AABB::CalculateVertices(Vector3f out[8]) const
{
    // The bits of i pick the signs: corner 5 (binary 101) is +x, -y, +z.
    for (int i = 0; i < 8; ++i)
    {
        out[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                          m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                          m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
    }
}

// Needs a box that holds at least one point: an untouched one adds infinity to minus infinity,
// which makes the centre NaN.
void AABB::FromMinMaxAABB(const MinMaxAABB& b)
{
    m_Center = (b.m_Min + b.m_Max) * 0.5f;
    m_Extent = (b.m_Max - b.m_Min) * 0.5f;
}

void AABB::SlowLossyEncapsulate(const Vector3f& p)
{
    MinMaxAABB b(*this);
    b.Encapsulate(p);
    FromMinMaxAABB(b);
}

// An untouched box rejects every finite point, since its min is plus infinity.
bool MinMaxAABB::IsInside(const Vector3f& p) const
{
    for (int i = 0; i < 3; ++i)
    {
        if (p[i] < m_Min[i] || p[i] > m_Max[i])
            return false;
    }
    return true;
}

// The numbering differs from AABB's: corner 2 is (max, max, min) here but (min, max, min) there.
void MinMaxAABB::CalculateVertices(Vector3f out[8]) const
{
    out[0].Set(m_Min.x, m_Min.y, m_Min.z);
    out[1].Set(m_Max.x, m_Min.y, m_Min.z);
    out[2].Set(m_Max.x, m_Max.y, m_Min.z);
    out[3].Set(m_Min.x, m_Max.y, m_Min.z);
    out[4].Set(m_Min.x, m_Min.y, m_Max.z);
    out[5].Set(m_Max.x, m_Min.y, m_Max.z);
    out[6].Set(m_Max.x, m_Max.y, m_Max.z);
    out[7].Set(m_Min.x, m_Max.y, m_Max.z);
}

// Clamps the offset from the centre on each axis and sums the squared overshoots. With centre 0,
// half sizes 1 and p = (3, 0, -2), the overshoots are 2 and -1, giving out = (1, 0, -1) and 5.
void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& out, float& outSqrDistance)
{
    Vector3f d = p - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float e = box.m_Extent[i];
        if (d[i] < -e)
        {
            float over = d[i] + e;
            sqrDistance += over * over;
            d[i] = -e;
        }
        else if (d[i] > e)
        {
            float over = d[i] - e;
            sqrDistance += over * over;
            d[i] = e;
        }
    }
    // Returning p itself avoids the rounding of subtracting the centre and adding it back.
    if (sqrDistance == 0.0f)
    {
        out = p;
        outSqrDistance = 0.0f;
    }
    else
    {
        out = box.m_Center + d;
        outSqrDistance = sqrDistance;
    }
}

float CalculateSqrDistance(const Vector3f& p, const AABB& box)
{
    Vector3f closest;
    float sqrDistance;
    CalculateClosestPoint(p, box, closest, sqrDistance);
    return sqrDistance;
}

// Absolute values make each axis take its largest reach over all corners. A quarter turn about z
// takes (1, 2, 3) to (2, 1, 3).
Vector3f RotateExtents(const Vector3f& e, const Matrix3x3f& r)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(r.Get(i, 0) * e.x) + std::fabs(r.Get(i, 1) * e.y) + std::fabs(r.Get(i, 2) * e.z);
    return out;
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    Vector3f extent = RotateExtents(box.m_Extent, r);
    out.m_Center = r.MultiplyPoint3(box.m_Center) + position;
    out.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    // The local keeps box.m_Extent intact during the loop, so out may be the same object as box.
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0) * box.m_Extent.x) + std::fabs(m.Get(i, 1) * box.m_Extent.y) +
                    std::fabs(m.Get(i, 2) * box.m_Extent.z);
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, MinMaxAABB& out)
{
    Vector3f corners[8];
    box.CalculateVertices(corners);
    MinMaxAABB result;
    for (int i = 0; i < 8; ++i)
        result.Encapsulate(m.MultiplyPoint3(corners[i]));
    out = result;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    MinMaxAABB result;
    TransformAABBSlow(box, m, result);
    out.FromMinMaxAABB(result);
}

// Undoes rotate-then-move, so the position is subtracted before rotating. The conjugate is the
// inverse only for a unit quaternion.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(Conjugate(rotation), r);
    Vector3f extent = RotateExtents(box.m_Extent, r);
    out.m_Center = r.MultiplyPoint3(box.m_Center - position);
    out.m_Extent = extent;
}

// An untouched inner box counts as contained, because its infinite corners fail neither
// comparison.
bool IsContainedInAABB(const MinMaxAABB& inner, const MinMaxAABB& outer)
{
    for (int i = 0; i < 3; ++i)
    {
        if (inner.m_Min[i] < outer.m_Min[i] || inner.m_Max[i] > outer.m_Max[i])
            return false;
    }
    return true;
}
