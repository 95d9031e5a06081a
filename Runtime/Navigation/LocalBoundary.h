#pragma once
// The up to 8 nearest walls around one agent, nearest first, gathered from the mesh when the agent
// has moved far enough; the avoidance treats them as walls.
#include "Runtime/Navigation/NavMeshQuery.h"

class dtLocalBoundary
{
public:
    static constexpr int kMaxSegments = 8;
    struct Segment
    {
        float s[6]; // p then q
        float d;    // squared horizontal distance from the centre
    };

    dtLocalBoundary();
    void reset();
    void addSegment(float dist, const float* seg);
    void update(dtPolyRef ref, const float* pos, float collisionQueryRange, const dtNavMeshQuery* query,
                const dtQueryFilter* filter);

    const float* getCenter() const { return m_Center; }
    int getSegmentCount() const { return m_NumSegs; }
    const float* getSegment(int i) const { return m_Segs[i].s; }
    float getSegmentDistance(int i) const { return m_Segs[i].d; }

private:
    float m_Center[3];
    Segment m_Segs[kMaxSegments];
    int m_NumSegs;
};
