/*
 * Scores candidate velocities by how far they stray from the desired and current ones and by how
 * soon they lead to a hit, then narrows the search around the cheapest. reset comes first, because
 * the add methods use the stored agent position, radius and height to filter, clip and inflate
 * obstacles. sampleVelocityAdaptive then calls prepare, which completes the segments and stores
 * the scales, and prepareSampleTerms, which caches the values sampleCost reads for each candidate.
 * All of this state lives in the query object, so one query serves one agent at a time.
 */
#include "Runtime/Navigation/ObstacleAvoidance.h"

#include <float.h>
#include <math.h>
#include <new>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/ObstacleShapes.h"

namespace
{
const float kPi = 3.14159265f;
// The centre plus 7 directions on 3 rings, 22 points; sampleVelocityAdaptive clamps its divisions
// and rings to these limits so the pattern array cannot overflow.
const int kMaxPatternPoints = 1 + 7 * 3;

inline float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// Squared distance from pt to the segment pq. When p and q coincide, d is zero and t stays 0, so
// the result is the distance to p and nothing is divided by zero.
float DistPtSegSqr2(const float* pt, const float* p, const float* q)
{
    const float d[2] = {q[0] - p[0], q[1] - p[1]};
    const float e[2] = {pt[0] - p[0], pt[1] - p[1]};
    const float len = Dot2(d, d);
    float t = Dot2(d, e);
    if (len > 0)
        t /= len;
    t = dtClamp(t, 0.0f, 1.0f);
    const float dx = p[0] + t * d[0] - pt[0], dz = p[1] + t * d[1] - pt[1];
    return dx * dx + dz * dz;
}

// Times at which a point moving by v from pos is inside the circle; false when it never is.
bool SweepCircle(const float* center, float r, const float* pos, const float* v, float& t0, float& t1)
{
    // Solves a*t^2 - 2*b*t + c = 0 for the moments when the distance to the centre equals r. With
    // the centre 5 ahead, r = 1 and speed 2: a = 4, b = 10, c = 24, root = 2, so the point is
    // inside from t = 2 to t = 3. Below a speed of 0.01 it reports no hit, which also keeps a tiny
    // a out of the divisions.
    const float s[2] = {center[0] - pos[0], center[1] - pos[1]};
    const float a = Dot2(v, v);
    if (a < 1e-4f)
        return false;
    const float b = Dot2(v, s);
    const float c = Dot2(s, s) - r * r;
    const float disc = b * b - a * c;
    if (disc < 0)
        return false;
    const float root = sqrtf(disc);
    t0 = (b - root) / a;
    t1 = (b + root) / a;
    return true;
}

} // namespace

dtObstacleAvoidanceParams dtDefaultObstacleAvoidanceParams()
{
    dtObstacleAvoidanceParams p;
    p.velBias = 0.7f;
    p.weightDesVel = 0.2f;
    p.weightCurVel = 0.1f;
    p.weightToi = 2.0f;
    // Up to 22 candidates per round over 3 rounds, so at most 66 samples for each agent.
    p.adaptiveDivs = 7;
    p.adaptiveRings = 3;
    p.adaptiveDepth = 3;
    p.pad = 0;
    return p;
}

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery()
{
    void* mem = dtAlloc((int)sizeof(dtObstacleAvoidanceQuery));
    return mem ? new (mem) dtObstacleAvoidanceQuery : nullptr;
}

void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query)
{
    if (!query)
        return;
    // Mirrors the placement new in the allocator: the destructor is called by hand and the memory
    // goes back through dtFree, so plain delete must not be used on a query.
    query->~dtObstacleAvoidanceQuery();
    dtFree(query);
}

dtObstacleAvoidanceQuery::dtObstacleAvoidanceQuery()
    : m_Radius(0), m_Height(0), m_Params(dtDefaultObstacleAvoidanceParams()), m_Horizon(0), m_InvHorizon(0),
      m_InvVmax(0), m_CircleCount(0), m_WallCount(0), m_SegmentCount(0)
{
    dtVset(m_Pos, 0, 0, 0);
}

void dtObstacleAvoidanceQuery::reset(const float* pos, float radius, float height)
{
    // Clearing the counts is enough to empty the tables, since entries beyond a count are not
    // read.
    m_CircleCount = 0;
    m_WallCount = 0;
    m_SegmentCount = 0;
    dtVcopy(m_Pos, pos);
    m_Radius = radius;
    m_Height = height;
}

// Expects rad to include the agent's radius already, so that the agent can be treated as a point.
// vel is a 3D vector whose y is dropped. A full table silently ignores further circles, so callers
// that add the most important obstacles first lose the least.
void dtObstacleAvoidanceQuery::pushCircle(float x, float z, const float* vel, float rad, float weight)
{
    if (m_CircleCount >= kMaxCircles)
        return;
    dtObstacleCircle& c = m_Circles[m_CircleCount++];
    c.p[0] = x;
    c.p[1] = z;
    c.vel[0] = vel[0];
    c.vel[1] = vel[2];
    c.rad = rad;
    c.weight = weight;
}

void dtObstacleAvoidanceQuery::pushSegment(float px, float pz, float qx, float qz, const float* vel, float rad,
                                           float weight)
{
    if (m_SegmentCount >= kMaxSegments)
        return;
    dtObstacleSegment& s = m_Segments[m_SegmentCount++];
    s.p[0] = px;
    s.p[1] = pz;
    s.q[0] = qx;
    s.q[1] = qz;
    s.vel[0] = vel[0];
    s.vel[1] = vel[2];
    s.rad = rad;
    s.weight = weight;
    // Placeholders until prepare derives them from p and q. A segment added after prepare would be
    // tested as a circle around the origin.
    s.center[0] = s.center[1] = s.dir[0] = s.dir[1] = s.halfLength = 0;
}

void dtObstacleAvoidanceQuery::addCircle(const float* pos, float radius, float weight, const float* vel,
                                         const float* /*dvel*/)
{
    pushCircle(pos[0], pos[2], vel, radius + m_Radius, weight);
}

void dtObstacleAvoidanceQuery::addCapsule(const float* pos, const float* extents, const float* yAxis, const float* vel)
{
    // seg holds the x, z pairs of the clipped axis ends and rc the capsule's radius. Two ends give
    // a circle at each and a segment between them, which together form the rounded outline. Weight
    // 1 takes the capsule's velocity in full, leaving the whole avoidance to the agent.
    float seg[4], rc = 0;
    const int kind = CalculateClippedCapsule(seg, &rc, pos, extents, yAxis, m_Pos[1], m_Pos[1] + m_Height);
    if (kind == 0)
        return;
    const float rad = rc + m_Radius;
    pushCircle(seg[0], seg[1], vel, rad, 1);
    if (kind == 2)
    {
        pushCircle(seg[2], seg[3], vel, rad, 1);
        pushSegment(seg[0], seg[1], seg[2], seg[3], vel, rad, 1);
    }
}

void dtObstacleAvoidanceQuery::addBox(const float* pos, const float* extents, const float* xAxis, const float* yAxis,
                                      const float* zAxis, const float* vel)
{
    float corners[8 * 3];
    CalculateOrientedBoxCorners(corners, pos, extents, xAxis, yAxis, zAxis);
    float segs[12 * 4], pts[12 * 2];
    const int k = CalculateExpandedClippedBoxConvexHull(segs, pts, corners, m_Pos[1], m_Pos[1] + m_Height, m_Radius);
    if (k < 3)
        return;
    const float agent[2] = {m_Pos[0], m_Pos[2]};
    // Decides for each hull edge whether the agent is on its outer side or within 0.05 of it
    // (0.0025 squared). The whole array is filled before anything is pushed, because a corner
    // depends on both edges that meet there.
    bool facing[12];
    for (int e = 0; e < k; ++e)
    {
        // Edge e runs from point e - 1 to point e; its moved-out copy is segment e - 1.
        const float* s = &segs[((e + k - 1) % k) * 4];
        const float edge[2] = {s[2] - s[0], s[3] - s[1]};
        const float rel[2] = {agent[0] - s[0], agent[1] - s[1]};
        facing[e] = edge[1] * rel[0] - edge[0] * rel[1] <= 0 || DistPtSegSqr2(agent, s, s + 2) < 0.0025f;
    }
    for (int i = 0; i < k; ++i)
    {
        const int prev = (i + k - 1) % k, next = (i + 1) % k;
        if (facing[i])
            pushSegment(pts[prev * 2], pts[prev * 2 + 1], pts[i * 2], pts[i * 2 + 1], vel, m_Radius, 1);
        // Point i ends edge i and starts edge i + 1, so one circle rounds the corner if either
        // edge is facing, and it is pushed just once.
        if (facing[i] || facing[next])
            pushCircle(pts[i * 2], pts[i * 2 + 1], vel, m_Radius, 1);
    }
}

void dtObstacleAvoidanceQuery::addBoundarySegment(const float* p, const float* q)
{
    if (m_WallCount >= kMaxWalls)
        return;
    const float a2[2] = {m_Pos[0], m_Pos[2]}, p2[2] = {p[0], p[2]}, q2[2] = {q[0], q[2]};
    // Within 0.05 of the wall the side test is skipped, so an agent pushed slightly past the line
    // is still held by it.
    const bool touch = DistPtSegSqr2(a2, p2, q2) < 0.0025f;
    if (!touch)
    {
        const float s[2] = {q2[0] - p2[0], q2[1] - p2[1]};
        const float a[2] = {a2[0] - p2[0], a2[1] - p2[1]};
        // The order of p and q decides which side is the front. For a wall from (0, 0) to (0, 1)
        // in x, z, an agent at x = 1 gives 1 and keeps the wall, while one at x = -1 gives -1 and
        // drops it.
        if (s[1] * a[0] - s[0] * a[1] < 0)
            return; // the agent is behind it
    }
    dtObstacleWall& w = m_Walls[m_WallCount++];
    w.p[0] = p2[0];
    w.p[1] = p2[1];
    w.q[0] = q2[0];
    w.q[1] = q2[1];
    // Dividing by 0.5 doubles the time to a wall, so a wall 1 second away weighs like another
    // obstacle 2 seconds away.
    w.costDivisor = 0.5f;
    w.touch = touch ? 1 : 0;
}

// Must run after the last obstacle is added and before sampling. horizon and vmax must not be
// zero, as both are inverted here; sampleVelocityAdaptive checks them before it calls.
void dtObstacleAvoidanceQuery::prepare(const float* /*pos*/, const float* /*dvel*/, float /*radius*/,
                                       float /*height*/, float vmax, float horizon,
                                       const dtObstacleAvoidanceParams* params)
{
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        dtObstacleSegment& s = m_Segments[i];
        s.center[0] = (s.p[0] + s.q[0]) * 0.5f;
        s.center[1] = (s.p[1] + s.q[1]) * 0.5f;
        const float d[2] = {s.q[0] - s.p[0], s.q[1] - s.p[1]};
        const float len = sqrtf(Dot2(d, d));
        if (len < 1e-6f)
        {
            s.dir[0] = s.dir[1] = 0;
            s.halfLength = 0;
        }
        else
        {
            s.dir[0] = d[0] / len;
            s.dir[1] = d[1] / len;
            s.halfLength = len * 0.5f;
        }
    }
    m_Params = *params;
    m_Horizon = horizon;
    m_InvHorizon = 1.0f / horizon;
    m_InvVmax = 1.0f / vmax;
}

// Scores a single candidate in full, without a bound. Needs an earlier prepare. Unlike in reset,
// the vectors here have two components, x and z.
float dtObstacleAvoidanceQuery::processSample(const float* vcand, const float* pos, const float* vel,
                                              const float* dvel, float /*radius*/)
{
    prepareSampleTerms(pos, vel);
    return sampleCost(vcand, pos, vel, dvel);
}

void dtObstacleAvoidanceQuery::prepareSampleTerms(const float* pos, const float* vel)
{
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const dtObstacleCircle& c = m_Circles[i];
        CircleTerms& k = m_CircleTerms[i];
        // The weight blends the obstacle's velocity with the agent's own. At weight 1 a candidate
        // is measured against the obstacle's motion alone; at 0.5, against the average of the two
        // velocities, so each side is taken to do half of the avoiding.
        const float w = c.weight;
        k.against[0] = w * c.vel[0] + (1 - w) * vel[0];
        k.against[1] = w * c.vel[1] + (1 - w) * vel[1];
        k.rel[0] = c.p[0] - pos[0];
        k.rel[1] = c.p[1] - pos[1];
        // Negative when the agent already overlaps the circle.
        k.gap = Dot2(k.rel, k.rel) - c.rad * c.rad;
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        const dtObstacleWall& wall = m_Walls[i];
        WallTerms& k = m_WallTerms[i];
        k.u[0] = wall.q[0] - wall.p[0];
        k.u[1] = wall.q[1] - wall.p[1];
        k.w[0] = pos[0] - wall.p[0];
        k.w[1] = pos[1] - wall.p[1];
        // The part of the ray and wall intersection that does not depend on the candidate;
        // sampleCost only has to divide it.
        k.uw = k.u[0] * k.w[1] - k.u[1] * k.w[0];
    }
}

// The least penalty a sample can still reach once its time of impact is down to tmin: the time term
// only grows as tmin shrinks (tmin stays in [0, horizon], so the divisor stays >= 0.1).
float dtObstacleAvoidanceQuery::costFloor(float velocityPenalty, float tmin) const
{
    // With weightToi = 2, a candidate free up to the horizon pays 2 / 1.1, about 1.8, and one that
    // hits at once pays 2 / 0.1 = 20.
    return velocityPenalty + m_Params.weightToi / (0.1f + tmin * m_InvHorizon);
}

// The penalty of one candidate velocity, from the terms prepareSampleTerms left for this agent. When it
// is sure to be no lower than bound it may stop early and return a value no lower than bound instead:
// the caller keeps only a sample below its best.
float dtObstacleAvoidanceQuery::sampleCost(const float* vcand, const float* pos, const float* vel,
                                           const float* dvel, float bound) const
{
    const float dv[2] = {vcand[0] - dvel[0], vcand[1] - dvel[1]};
    const float cv[2] = {vcand[0] - vel[0], vcand[1] - vel[1]};
    const float vpen = m_Params.weightDesVel * sqrtf(Dot2(dv, dv)) * m_InvVmax;
    const float vcpen = m_Params.weightCurVel * sqrtf(Dot2(cv, cv)) * m_InvVmax;
    const float velocityPenalty = vpen + vcpen;
    // A negative weightToi would make the time term fall as tmin shrinks, so the floor would no
    // longer be a lower limit and stopping early could discard the best sample.
    const bool canStop = bound < FLT_MAX && m_Params.weightToi >= 0;
    if (canStop)
    {
        // At the full horizon the time term is at its smallest. If even that reaches the bound, no
        // obstacle needs testing.
        const float floor = costFloor(velocityPenalty, m_Horizon);
        if (floor >= bound)
            return floor;
    }
    float tmin = m_Horizon;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const CircleTerms& k = m_CircleTerms[i];
        const float v[2] = {vcand[0] - k.against[0], vcand[1] - k.against[1]};
        // SweepCircle's roots, with the divisions left out where the sign of a numerator already
        // shows that the circle cannot lower tmin (the answer is the same: a > 0).
        const float a = Dot2(v, v);
        if (a < 1e-4f)
            continue;
        const float b = Dot2(v, k.rel);
        const float cc = k.gap;
        if (cc > 0 && b <= 0)
            continue; // outside and moving away: both times negative
        const float disc = b * b - a * cc;
        if (disc < 0)
            continue;
        const float root = sqrtf(disc);
        if (b + root <= 0)
            continue; // leaves (or never enters) before time 0
        // The 1.0001 margin keeps rounding from skipping a circle that enters at almost exactly
        // tmin; such a case goes on to the exact comparison below.
        if (b - root >= 0 && b - root > tmin * a * 1.0001f)
            continue; // enters only after tmin
        float t0 = (b - root) / a;
        const float t1 = (b + root) / a;
        // With roots -1 and 3 the result is 2/3; with -3 and 1 it is 6. A candidate that soon
        // leaves the overlap is therefore cheaper than one that goes deeper.
        if (t0 < 0 && t1 > 0)
            t0 = -2 * t0 / t1; // already overlapping: the deeper, the sooner
        if (t0 >= 0 && t0 < tmin)
        {
            tmin = t0;
            if (canStop && costFloor(velocityPenalty, tmin) >= bound)
                return costFloor(velocityPenalty, tmin);
        }
    }
    for (int i = 0; i < m_SegmentCount; ++i)
    {
        const dtObstacleSegment& sg = m_Segments[i];
        const float w = sg.weight;
        const float v[2] = {vcand[0] - (w * sg.vel[0] + (1 - w) * vel[0]),
                            vcand[1] - (w * sg.vel[1] + (1 - w) * vel[1])};
        float t0 = 0, t1 = 0;
        // A segment too short to have a direction is swept as a circle around its centre.
        if (sg.halfLength < 1e-6f)
        {
            if (!SweepCircle(sg.center, sg.rad, pos, v, t0, t1))
                continue;
        }
        else
        {
            // The moving point against the rectangle around the segment: along it, then across.
            t0 = -FLT_MAX;
            t1 = FLT_MAX;
            bool applied = false;
            const float n[2] = {-sg.dir[1], sg.dir[0]};
            const float* axes[2] = {sg.dir, n};
            const float halves[2] = {sg.halfLength, sg.rad};
            for (int a = 0; a < 2; ++a)
            {
                const float vd = Dot2(v, axes[a]);
                if (fabsf(vd) <= 1e-6f)
                    continue;
                const float o = Dot2(axes[a], pos) - Dot2(axes[a], sg.center);
                // Entry and exit times for this axis: with o = -5, half size 1 and speed 2 they
                // are 2 and 3. A negative speed reverses them, hence the swap. The overlap of both
                // intervals is the time inside the rectangle.
                float ta = -(o + halves[a]) / vd, tb = -(o - halves[a]) / vd;
                if (ta > tb)
                    dtSwap(ta, tb);
                t0 = dtMax(t0, ta);
                t1 = dtMin(t1, tb);
                applied = true;
            }
            // Without applied, a point at rest relative to the segment would carry the infinite
            // starting interval on into the formulas below.
            if (!applied || t0 > t1)
                continue;
        }
        if (t0 < 0 && t1 > 0)
            t0 = -2 * t0 / t1;
        // Also guards the division by Dot2(d, d), which could be zero for a segment handled as a
        // circle.
        if (sg.halfLength >= 1e-6f)
        {
            const float h[2] = {pos[0] + t0 * v[0], pos[1] + t0 * v[1]};
            const float d[2] = {sg.q[0] - sg.p[0], sg.q[1] - sg.p[1]};
            const float rel[2] = {h[0] - sg.p[0], h[1] - sg.p[1]};
            const float u = dtClamp(Dot2(rel, d) / Dot2(d, d), 0.0f, 1.0f);
            // The factor is 0.5 at the middle (u = 0.5), 0.625 at u = 0.25 and 1 at either end,
            // which favours candidates that pass near an end.
            t0 *= 0.5f + 0.5f * dtSqr(1 - 2 * u); // a hit near the middle counts as sooner
        }
        if (t0 >= 0 && t0 < tmin)
            tmin = t0;
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        const dtObstacleWall& w = m_Walls[i];
        const WallTerms& k = m_WallTerms[i];
        if (w.touch)
        {
            // The same side test as in addBoundarySegment, applied to the velocity. Zero counts as
            // well, so standing still or moving exactly along the wall also sets tmin to 0.
            // Nothing can go lower, so the loop ends.
            if (k.u[1] * vcand[0] - k.u[0] * vcand[1] <= 0)
            {
                tmin = 0; // moving into a wall it touches
                break;
            }
            continue;
        }
        // RaySegment of the candidate against the wall.
        const float d = vcand[0] * k.u[1] - vcand[1] * k.u[0];
        if (fabsf(d) < 1e-6f)
            continue;
        const float inv = 1.0f / d;
        // For the wall from (0, 0) to (0, 1), an agent at (1, 0.5) and candidate (-1, 0): d = -1
        // and uw = -1, so t = 1, along = 0.5, and the cost divisor turns t into 2. Walls do not
        // move, so the candidate is used as it is, without a blended velocity.
        float t = k.uw * inv;
        if (t < 0)
            continue;
        const float along = (vcand[0] * k.w[1] - vcand[1] * k.w[0]) * inv;
        if (!(along >= 0 && along <= 1))
            continue;
        t /= w.costDivisor;
        if (t <= tmin)
            tmin = t;
    }
    return costFloor(velocityPenalty, tmin);
}

int dtObstacleAvoidanceQuery::sampleVelocityAdaptive(const float* vel, const float* dvel, float radius, float height,
                                                     float vmax, float* nvel, float horizon,
                                                     const dtObstacleAvoidanceParams* params, void* /*debug*/)
{
    // Segments need no check of their own, because addCapsule and addBox push at least one circle
    // along with them. Writing the comparison as !(x >= limit) also catches NaN. The return value
    // is the number of candidates scored, so 0 here.
    if (!(horizon >= 1e-5f) || (m_CircleCount == 0 && m_WallCount == 0))
    {
        dtVcopy(nvel, dvel);
        return 0;
    }
    dtVset(nvel, 0, 0, 0);
    if (!(vmax >= 1e-5f))
        return 0;
    prepare(m_Pos, dvel, radius, height, vmax, horizon, params);

    const float pos2[2] = {m_Pos[0], m_Pos[2]};
    const float vel2[2] = {vel[0], vel[2]};
    const float dvel2[2] = {dvel[0], dvel[2]};
    prepareSampleTerms(pos2, vel2);

    const int nd = dtClamp((int)params->adaptiveDivs, 1, 7);
    const int nr = dtClamp((int)params->adaptiveRings, 1, 3);
    const int depth = (int)params->adaptiveDepth;
    float pat[kMaxPatternPoints * 2];
    int npat = 0;
    pat[npat * 2] = 0;
    pat[npat * 2 + 1] = 0;
    ++npat;
    const float da = 2 * kPi / (float)nd;
    const float dirAngle = atan2f(dvel2[1], dvel2[0]);
    for (int j = 0; j < nr; ++j)
    {
        // Rings run from the outside in, at 1, 2/3 and 1/3 of the radius for three rings. Every
        // second ring is turned by half a step so its points fall between those of its neighbours.
        const float r = (float)(nr - j) / (float)nr;
        float a = dirAngle + ((j & 1) ? 0.5f : 0.0f) * da;
        for (int i = 0; i < nd; ++i)
        {
            pat[npat * 2] = cosf(a) * r;
            pat[npat * 2 + 1] = sinf(a) * r;
            ++npat;
            a += da;
        }
    }

    // With velBias = 0.7, the search starts near 70% of the desired velocity with a radius of 0.3
    // * vmax, so it just reaches full speed ahead. The 0.04 term shifts the centre sideways, which
    // keeps the pattern from being symmetric about the desired direction: (1, 0) gives (0.7,
    // -0.04).
    float cr = vmax * (1.0f - params->velBias);
    float center[2] = {params->velBias * dvel2[0] + 0.04f * dvel2[1], params->velBias * dvel2[1] - 0.04f * dvel2[0]};
    // The small allowance keeps rounding from rejecting candidates at exactly full speed.
    const float limitSqr = dtSqr(vmax + 0.001f);
    int samples = 0;
    for (int k = 0; k < depth; ++k)
    {
        // Starting each round without a bound means its first sample is scored in full.
        float minPenalty = FLT_MAX;
        float best[2] = {0, 0};
        for (int i = 0; i < npat; ++i)
        {
            float vcand[2];
            // The desired velocity itself replaces the centre point in the first round and is
            // exempt from the speed limit. Being scored first, it also wins ties, since a later
            // sample must be strictly cheaper.
            if (k == 0 && i == 0)
            {
                vcand[0] = dvel2[0];
                vcand[1] = dvel2[1];
            }
            else
            {
                vcand[0] = center[0] + pat[i * 2] * cr;
                vcand[1] = center[1] + pat[i * 2 + 1] * cr;
                if (Dot2(vcand, vcand) > limitSqr)
                    continue;
            }
            const float penalty = sampleCost(vcand, pos2, vel2, dvel2, minPenalty);
            ++samples;
            if (penalty < minPenalty)
            {
                minPenalty = penalty;
                best[0] = vcand[0];
                best[1] = vcand[1];
            }
        }
        // The winner becomes the next centre and is scored again there as pattern point 0, while
        // the radius halves: 0.3, 0.15, then 0.075 of vmax with the defaults. With a depth of 0,
        // the starting centre is returned unscored.
        center[0] = best[0];
        center[1] = best[1];
        cr *= 0.5f;
    }
    dtVset(nvel, center[0], 0, center[1]);
    return samples;
}
