#pragma once
// The records a step hands to its solvers.
#include "Runtime/Physics2D/Engine/Common/b2Math.h"

// Milliseconds of the phases of the last step.
struct b2Profile
{
    float step;
    float collide;
    float solve;
    float solveInit;
    float solveVelocity;
    float solvePosition;
    float broadphase;
    float solveTOI;
};

struct b2TimeStep
{
    float dt;
    // 0 when dt is not above 0.
    float inv_dt;
    // The previous inverse dt times dt, 0 on the first step.
    float dtRatio;
    int32_t velocityIterations;
    int32_t positionIterations;
    bool warmStarting;
};

// A body's centre of mass and angle in an island.
struct b2Position
{
    b2Vec2 c;
    float a;
};

struct b2Velocity
{
    b2Vec2 v;
    float w;
};

class b2Body;

struct b2SolverData
{
    b2TimeStep step;
    b2Position* positions;
    b2Velocity* velocities;
    // The island's bodies, so that a joint reaching bodies of its own beyond its two (the gear) can tell
    // whether they are in this island.
    b2Body* const* bodies;
    int32_t bodyCount;
};
