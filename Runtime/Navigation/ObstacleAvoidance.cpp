#include "Runtime/Navigation/ObstacleAvoidance.h"

#include <float.h>
#include <math.h>
#include <new>
#include <string.h>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
const float kPi = 3.14159265f;
const int kMaxPatternPoints = 1 + 7 * 3;

inline float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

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

// Time at which the ray pos + t * v crosses segment pq; false when parallel or missed.
bool RaySegment(const float* pos, const float* v, const float* p, const float* q, float& t)
{
    const float u[2] = {q[0] - p[0], q[1] - p[1]};
    const float w[2] = {pos[0] - p[0], pos[1] - p[1]};
    const float d = v[0] * u[1] - v[1] * u[0];
    if (fabsf(d) < 1e-6f)
        return false;
    const float inv = 1.0f / d;
    t = (u[0] * w[1] - u[1] * w[0]) * inv;
    if (t < 0)
        return false;
    const float s = (v[0] * w[1] - v[1] * w[0]) * inv;
    return s >= 0 && s <= 1;
}
} // namespace

dtObstacleAvoidanceParams dtDefaultObstacleAvoidanceParams()
{
    dtObstacleAvoidanceParams p;
    p.velBias = 0.7f;
    p.weightDesVel = 0.2f;
    p.weightCurVel = 0.1f;
    p.weightToi = 2.0f;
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
    query->~dtObstacleAvoidanceQuery();
    dtFree(query);
}

dtObstacleAvoidanceQuery::dtObstacleAvoidanceQuery()
    : m_Radius(0), m_Height(0), m_Params(dtDefaultObstacleAvoidanceParams()), m_Horizon(0), m_InvHorizon(0),
      m_InvVmax(0), m_CircleCount(0), m_WallCount(0)
{
    dtVset(m_Pos, 0, 0, 0);
}

void dtObstacleAvoidanceQuery::reset(const float* pos, float radius, float height)
{
    m_CircleCount = 0;
    m_WallCount = 0;
    dtVcopy(m_Pos, pos);
    m_Radius = radius;
    m_Height = height;
}

void dtObstacleAvoidanceQuery::addCircle(const float* pos, float radius, float weight, const float* vel,
                                         const float* /*dvel*/)
{
    if (m_CircleCount >= kMaxCircles)
        return;
    dtObstacleCircle& c = m_Circles[m_CircleCount++];
    c.p[0] = pos[0];
    c.p[1] = pos[2];
    c.vel[0] = vel[0];
    c.vel[1] = vel[2];
    c.rad = radius + m_Radius;
    c.weight = weight;
}

void dtObstacleAvoidanceQuery::addBoundarySegment(const float* p, const float* q)
{
    if (m_WallCount >= kMaxWalls)
        return;
    const float a2[2] = {m_Pos[0], m_Pos[2]}, p2[2] = {p[0], p[2]}, q2[2] = {q[0], q[2]};
    const bool touch = DistPtSegSqr2(a2, p2, q2) < 0.0025f;
    if (!touch)
    {
        const float s[2] = {q2[0] - p2[0], q2[1] - p2[1]};
        const float a[2] = {a2[0] - p2[0], a2[1] - p2[1]};
        if (s[1] * a[0] - s[0] * a[1] < 0)
            return; // the agent is behind it
    }
    dtObstacleWall& w = m_Walls[m_WallCount++];
    w.p[0] = p2[0];
    w.p[1] = p2[1];
    w.q[0] = q2[0];
    w.q[1] = q2[1];
    w.costDivisor = 0.5f;
    w.touch = touch ? 1 : 0;
}

void dtObstacleAvoidanceQuery::prepare(const float* /*pos*/, const float* /*dvel*/, float /*radius*/,
                                       float /*height*/, float vmax, float horizon,
                                       const dtObstacleAvoidanceParams* params)
{
    m_Params = *params;
    m_Horizon = horizon;
    m_InvHorizon = 1.0f / horizon;
    m_InvVmax = 1.0f / vmax;
}

float dtObstacleAvoidanceQuery::processSample(const float* vcand, const float* pos, const float* vel,
                                              const float* dvel, float /*radius*/)
{
    float tmin = m_Horizon;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const dtObstacleCircle& c = m_Circles[i];
        const float w = c.weight;
        const float v[2] = {vcand[0] - (w * c.vel[0] + (1 - w) * vel[0]),
                            vcand[1] - (w * c.vel[1] + (1 - w) * vel[1])};
        float t0 = 0, t1 = 0;
        if (!SweepCircle(c.p, c.rad, pos, v, t0, t1))
            continue;
        if (t0 < 0 && t1 > 0)
            t0 = -2 * t0 / t1; // already overlapping: the deeper, the sooner
        if (t0 >= 0 && t0 < tmin)
            tmin = t0;
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        const dtObstacleWall& w = m_Walls[i];
        const float s[2] = {w.q[0] - w.p[0], w.q[1] - w.p[1]};
        if (w.touch)
        {
            if (s[1] * vcand[0] - s[0] * vcand[1] <= 0)
            {
                tmin = 0; // moving into a wall it touches
                break;
            }
            continue;
        }
        float t = 0;
        if (!RaySegment(pos, vcand, w.p, w.q, t))
            continue;
        t /= w.costDivisor;
        if (t <= tmin)
            tmin = t;
    }
    const float dv[2] = {vcand[0] - dvel[0], vcand[1] - dvel[1]};
    const float cv[2] = {vcand[0] - vel[0], vcand[1] - vel[1]};
    const float vpen = m_Params.weightDesVel * sqrtf(Dot2(dv, dv)) * m_InvVmax;
    const float vcpen = m_Params.weightCurVel * sqrtf(Dot2(cv, cv)) * m_InvVmax;
    const float tpen = m_Params.weightToi / (0.1f + tmin * m_InvHorizon);
    return vpen + vcpen + tpen;
}

int dtObstacleAvoidanceQuery::sampleVelocityAdaptive(const float* vel, const float* dvel, float radius, float height,
                                                     float vmax, float* nvel, float horizon,
                                                     const dtObstacleAvoidanceParams* params, void* /*debug*/)
{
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

    float cr = vmax * (1.0f - params->velBias);
    float center[2] = {params->velBias * dvel2[0] + 0.04f * dvel2[1], params->velBias * dvel2[1] - 0.04f * dvel2[0]};
    const float limitSqr = dtSqr(vmax + 0.001f);
    int samples = 0;
    for (int k = 0; k < depth; ++k)
    {
        float minPenalty = FLT_MAX;
        float best[2] = {0, 0};
        for (int i = 0; i < npat; ++i)
        {
            float vcand[2];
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
            const float penalty = processSample(vcand, pos2, vel2, dvel2, radius);
            ++samples;
            if (penalty < minPenalty)
            {
                minPenalty = penalty;
                best[0] = vcand[0];
                best[1] = vcand[1];
            }
        }
        center[0] = best[0];
        center[1] = best[1];
        cr *= 0.5f;
    }
    dtVset(nvel, center[0], 0, center[1]);
    return samples;
}
