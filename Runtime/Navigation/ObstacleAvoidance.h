#pragma once

#include <float.h>

// Picks one agent's velocity for one step: the candidate closest to what it wants that does not run
// into the circles (other agents) and walls around it within a time horizon, sampled in an adaptive
// polar pattern. All geometry is horizontal (x, z). Fixed tables, no allocation while sampling.

struct dtObstacleAvoidanceParams
{
    float velBias;
    float weightDesVel;
    float weightCurVel;
    float weightToi;
    unsigned char adaptiveDivs;
    unsigned char adaptiveRings;
    unsigned char adaptiveDepth;
    unsigned char pad;
};

// The defaults every avoidance type starts from.
dtObstacleAvoidanceParams dtDefaultObstacleAvoidanceParams();

struct dtObstacleCircle
{
    float p[2];
    float vel[2];
    float rad; // the other's radius plus the agent's
    float weight;
};

struct dtObstacleWall
{
    float p[2];
    float q[2];
    float costDivisor;
    unsigned char touch;
};

// A moving segment with a radius: a capsule's footprint or an edge of a box's outline.
struct dtObstacleSegment
{
    float p[2];
    float q[2];
    float vel[2];
    float center[2];
    float dir[2];
    float halfLength;
    float rad;
    float weight;
};

class dtObstacleAvoidanceQuery
{
public:
    static constexpr int kMaxCircles = 104;
    static constexpr int kMaxWalls = 104;
    static constexpr int kMaxSegments = 104;

    dtObstacleAvoidanceQuery();

    void reset(const float* pos, float radius, float height);
    void addCircle(const float* pos, float radius, float weight, const float* vel, const float* dvel);
    void addBoundarySegment(const float* p, const float* q);
    // The shape's part within the agent's height: circles, and segments between them.
    void addCapsule(const float* pos, const float* extents, const float* yAxis, const float* vel);
    void addBox(const float* pos, const float* extents, const float* xAxis, const float* yAxis, const float* zAxis,
                const float* vel);

    void prepare(const float* pos, const float* dvel, float radius, float height, float vmax, float horizon,
                 const dtObstacleAvoidanceParams* params);
    float processSample(const float* vcand, const float* pos, const float* vel, const float* dvel, float radius);
    int sampleVelocityAdaptive(const float* vel, const float* dvel, float radius, float height, float vmax,
                               float* nvel, float horizon, const dtObstacleAvoidanceParams* params,
                               void* debug = nullptr);

    int getCircleCount() const { return m_CircleCount; }
    const dtObstacleCircle& getCircle(int i) const { return m_Circles[i]; }
    int getWallCount() const { return m_WallCount; }
    const dtObstacleWall& getWall(int i) const { return m_Walls[i]; }
    int getSegmentCount() const { return m_SegmentCount; }
    const dtObstacleSegment& getSegment(int i) const { return m_Segments[i]; }

private:
    // What a sample's cost needs of each circle and wall that does not depend on the sample: its place
    // relative to the agent, the velocity the candidate is taken against, the squared gap.
    struct CircleTerms
    {
        float rel[2];
        float against[2];
        float gap;
    };
    struct WallTerms
    {
        float u[2];
        float w[2];
        float uw;
    };
    void prepareSampleTerms(const float* pos, const float* vel);
    float sampleCost(const float* vcand, const float* pos, const float* vel, const float* dvel,
                     float bound = FLT_MAX) const;
    float costFloor(float velocityPenalty, float tmin) const;
    void pushCircle(float x, float z, const float* vel, float rad, float weight);
    void pushSegment(float px, float pz, float qx, float qz, const float* vel, float rad, float weight);

    float m_Pos[3];
    float m_Radius;
    float m_Height;
    dtObstacleAvoidanceParams m_Params;
    float m_Horizon;
    float m_InvHorizon;
    float m_InvVmax;
    dtObstacleCircle m_Circles[kMaxCircles];
    dtObstacleWall m_Walls[kMaxWalls];
    CircleTerms m_CircleTerms[kMaxCircles];
    WallTerms m_WallTerms[kMaxWalls];
    dtObstacleSegment m_Segments[kMaxSegments];
    int m_CircleCount;
    int m_WallCount;
    int m_SegmentCount;
};

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery();
void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query);
