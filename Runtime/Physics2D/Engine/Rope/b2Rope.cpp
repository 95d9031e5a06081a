/*
 * Simulates a chain of point masses by moving positions first and reading velocities back from the
 * distance covered. Initialize copies the definition and measures rest lengths and rest angles
 * from the starting pose. Step then predicts positions, lets SolveC2 and SolveC3 correct m_ps in
 * place, and derives the velocities. A rope of n vertices has n - 1 lengths and n - 2 angles, and
 * one without vertices passes through every loop untouched.
 */
#include "Runtime/Physics2D/Engine/Rope/b2Rope.h"

#include "Runtime/Physics2D/Engine/Common/b2Draw.h"

#include <cmath>

namespace
{
// No constructor runs on the elements, so the caller must write each one before reading it. Counts
// of zero or less, such as the -1 angles of a single-vertex rope, give null.
template<typename T>
T* RopeArray(int32_t count)
{
    return count > 0 ? static_cast<T*>(b2Alloc(static_cast<size_t>(count) * sizeof(T))) : nullptr;
}

void FreeRopeArray(void* array)
{
    if (array != nullptr)
        b2Free(array);
}

// An angle error brought into [-pi, pi]; huge values, which stepping by a turn cannot change, wrap by the
// remainder instead of looping for ever.
float WrapAngleError(float C)
{
    const float twoPi = 2.0f * b2_pi;
    for (int i = 0; i < 4 && C > b2_pi; ++i)
        C -= twoPi;
    for (int i = 0; i < 4 && C < -b2_pi; ++i)
        C += twoPi;
    // NaN fails every comparison here and comes back unchanged.
    if (C > b2_pi || C < -b2_pi)
        C = std::remainder(C, twoPi);
    return C;
}
} // namespace

b2Rope::b2Rope()
    : m_count(0), m_ps(nullptr), m_p0s(nullptr), m_vs(nullptr), m_ims(nullptr), m_Ls(nullptr), m_as(nullptr),
      m_gravity(0.0f, 0.0f), m_damping(0.0f), m_k2(1.0f), m_k3(0.1f)
{
}

b2Rope::~b2Rope()
{
    Release();
}

// Nulls the pointers and the count as well, so that Initialize and the destructor can both call it
// in any state.
void b2Rope::Release()
{
    FreeRopeArray(m_ps);
    FreeRopeArray(m_p0s);
    FreeRopeArray(m_vs);
    FreeRopeArray(m_ims);
    FreeRopeArray(m_Ls);
    FreeRopeArray(m_as);
    m_ps = m_p0s = m_vs = nullptr;
    m_ims = m_Ls = m_as = nullptr;
    m_count = 0;
}

void b2Rope::Initialize(const b2RopeDef* def)
{
    // A rope made again gives back what it had.
    Release();
    // The old arrays are already gone at this point, so an unusable definition leaves an empty
    // rope.
    if (def->vertices == nullptr || def->masses == nullptr || def->count < 1)
        return;

    m_count = def->count;
    m_ps = RopeArray<b2Vec2>(m_count);
    m_p0s = RopeArray<b2Vec2>(m_count);
    m_vs = RopeArray<b2Vec2>(m_count);
    m_ims = RopeArray<float>(m_count);
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_ps[i] = def->vertices[i];
        m_p0s[i] = def->vertices[i];
        m_vs[i].SetZero();
        const float m = def->masses[i];
        // Inverse masses: a mass of 2 stores 0.5, while zero or less stores 0, which the solvers
        // treat as immovable.
        m_ims[i] = m > 0.0f ? 1.0f / m : 0.0f;
    }

    const int32_t count2 = m_count - 1;
    const int32_t count3 = m_count - 2;
    m_Ls = RopeArray<float>(count2);
    m_as = RopeArray<float>(count3);
    for (int32_t i = 0; i < count2; ++i)
        m_Ls[i] = b2Distance(m_ps[i + 1], m_ps[i]);
    for (int32_t i = 0; i < count3; ++i)
    {
        const b2Vec2 d1 = m_ps[i + 1] - m_ps[i];
        const b2Vec2 d2 = m_ps[i + 2] - m_ps[i + 1];
        // The signed turn from one segment to the next: (1, 0) followed by (0, 1) gives pi/2, and
        // a straight run gives 0.
        m_as[i] = std::atan2(b2Cross(d1, d2), b2Dot(d1, d2));
    }

    m_gravity = def->gravity;
    m_damping = def->damping;
    m_k2 = def->k2;
    m_k3 = def->k3;
}

void b2Rope::Step(float h, int32_t iterations)
{
    // A zero step would divide by zero when the velocities are derived below.
    if (h == 0.0f)
        return;

    // Exponential decay makes the loss depend on elapsed time, not step count: two steps of h/2
    // damp as much as one of h.
    const float d = std::exp(-h * m_damping);
    for (int32_t i = 0; i < m_count; ++i)
    {
        m_p0s[i] = m_ps[i];
        // A fixed vertex starts at zero velocity and gets no gravity, so the move below leaves it
        // where it is.
        if (m_ims[i] > 0.0f)
            m_vs[i] += h * m_gravity;
        m_vs[i] *= d;
        m_ps[i] += h * m_vs[i];
    }

    for (int32_t i = 0; i < iterations; ++i)
    {
        // Bending moves vertices and so disturbs the lengths; the second stretch pass lets each
        // iteration end on length correction.
        SolveC2();
        SolveC3();
        SolveC2();
    }

    const float inv_h = 1.0f / h;
    // Taking velocity from the real displacement carries the constraint corrections into the next
    // step.
    for (int32_t i = 0; i < m_count; ++i)
        m_vs[i] = inv_h * (m_ps[i] - m_p0s[i]);
}

void b2Rope::SolveC2()
{
    const int32_t count2 = m_count - 1;
    for (int32_t i = 0; i < count2; ++i)
    {
        b2Vec2 p1 = m_ps[i];
        b2Vec2 p2 = m_ps[i + 1];
        b2Vec2 d = p2 - p1;
        const float L = d.Normalize();
        const float im1 = m_ims[i];
        const float im2 = m_ims[i + 1];
        if (im1 + im2 == 0.0f)
            continue;
        // The lighter vertex takes the larger share. With equal masses, m_k2 = 1, rest length 1
        // and current length 1.2, each end moves 0.1 towards the other.
        const float s1 = im1 / (im1 + im2);
        const float s2 = im2 / (im1 + im2);
        p1 -= m_k2 * s1 * (m_Ls[i] - L) * d;
        p2 += m_k2 * s2 * (m_Ls[i] - L) * d;
        // Written back at once, so the next segment already works from the moved vertex.
        m_ps[i] = p1;
        m_ps[i + 1] = p2;
    }
}

void b2Rope::SetAngle(float angle)
{
    const int32_t count3 = m_count - 2;
    for (int32_t i = 0; i < count3; ++i)
        m_as[i] = angle;
}

void b2Rope::SolveC3()
{
    const int32_t count3 = m_count - 2;
    for (int32_t i = 0; i < count3; ++i)
    {
        b2Vec2 p1 = m_ps[i];
        b2Vec2 p2 = m_ps[i + 1];
        b2Vec2 p3 = m_ps[i + 2];
        const float m1 = m_ims[i];
        const float m2 = m_ims[i + 1];
        const float m3 = m_ims[i + 2];

        const b2Vec2 d1 = p2 - p1;
        const b2Vec2 d2 = p3 - p2;
        const float L1sqr = d1.LengthSquared();
        const float L2sqr = d2.LengthSquared();
        // A segment without length has no direction, and its squared length is a divisor below.
        if (L1sqr * L2sqr == 0.0f)
            continue;

        const float a = b2Cross(d1, d2);
        const float b = b2Dot(d1, d2);
        const float angle = std::atan2(a, b);

        // Gradients of the bend angle for each vertex. J1, J2 and J3 add up to zero, so with equal
        // masses the correction bends the three points without shifting their centre.
        const b2Vec2 Jd1 = (-1.0f / L1sqr) * d1.Skew();
        const b2Vec2 Jd2 = (1.0f / L2sqr) * d2.Skew();
        const b2Vec2 J1 = -Jd1;
        const b2Vec2 J2 = Jd1 - Jd2;
        const b2Vec2 J3 = Jd2;

        const float mass = m1 * b2Dot(J1, J1) + m2 * b2Dot(J2, J2) + m3 * b2Dot(J3, J3);
        if (mass == 0.0f)
            continue;
        // Wrapping picks the short way round: an angle of 3.0 against a rest angle of -3.0 differs
        // by 6.0, which becomes about -0.283.
        const float C = WrapAngleError(angle - m_as[i]);
        const float impulse = -m_k3 * C / mass;

        p1 += (m1 * impulse) * J1;
        p2 += (m2 * impulse) * J2;
        p3 += (m3 * impulse) * J3;
        m_ps[i] = p1;
        m_ps[i + 1] = p2;
        m_ps[i + 2] = p3;
    }
}

void b2Rope::Draw(b2Draw* draw) const
{
    const b2Color c(0.4f, 0.5f, 0.7f);
    for (int32_t i = 0; i < m_count - 1; ++i)
        draw->DrawSegment(m_ps[i], m_ps[i + 1], c);
}
