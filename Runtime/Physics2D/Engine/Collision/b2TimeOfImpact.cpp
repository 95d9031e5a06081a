/*
 * Advances a time t1 from 0 towards tMax without stepping over the first contact. Each outer round
 * measures the distance at t1, builds a separating axis from the simplex left in the cache, and
 * pulls a trial time t2 back from tMax until the deepest points on that axis are about the target
 * distance apart. That t2 becomes the next t1, where a new axis is taken. The distance query must
 * run before the axis is built, since the cache carries its result across. Global counters gather
 * iterations and time.
 */
#include "Runtime/Physics2D/Engine/Collision/b2TimeOfImpact.h"

namespace
{
// The separation of the two shapes along one axis, as a function of time.
struct b2SeparationFunction
{
    // With e_points the axis is fixed in world space; with the face types it is fixed in that
    // shape's local frame and turns with it.
    enum Type
    {
        e_points = 0,
        e_faceA = 1,
        e_faceB = 2
    };

    // Builds the axis from the simplex cache at t1; returns the separation there.
    float Initialize(const b2SimplexCache* cache, const b2DistanceProxy* proxyA, const b2Sweep& sweepA,
                     const b2DistanceProxy* proxyB, const b2Sweep& sweepB, float t1)
    {
        // The proxies are held by pointer and must outlive this object; the sweeps are copied.
        m_proxyA = proxyA;
        m_proxyB = proxyB;
        const int32_t count = cache->count;
        m_sweepA = sweepA;
        m_sweepB = sweepB;

        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t1);
        m_sweepB.GetTransform(&xfB, t1);

        // A single vertex pair: the axis runs from A's point to B's, and its length before
        // normalizing is the separation. This relies on the points being apart, which the caller
        // has checked.
        if (count == 1)
        {
            m_type = e_points;
            const b2Vec2 localPointA = m_proxyA->GetVertex(cache->indexA[0]);
            const b2Vec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
            const b2Vec2 pointA = b2Mul(xfA, localPointA);
            const b2Vec2 pointB = b2Mul(xfB, localPointB);
            m_axis = pointB - pointA;
            const float s = m_axis.Normalize();
            m_localPoint.SetZero();
            return s;
        }

        if (cache->indexA[0] == cache->indexA[1])
        {
            // Two points on B and one on A: B's face.
            m_type = e_faceB;
            const b2Vec2 localPointB1 = proxyB->GetVertex(cache->indexB[0]);
            const b2Vec2 localPointB2 = proxyB->GetVertex(cache->indexB[1]);
            // The cross product turns the edge a quarter turn: an edge from (0,0) to (2,0) gives
            // (0,-2), normalized to (0,-1), in B's local frame.
            m_axis = b2Cross(localPointB2 - localPointB1, 1.0f);
            m_axis.Normalize();
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            m_localPoint = 0.5f * (localPointB1 + localPointB2);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            const b2Vec2 localPointA = proxyA->GetVertex(cache->indexA[0]);
            const b2Vec2 pointA = b2Mul(xfA, localPointA);
            float s = b2Dot(pointA - pointB, normal);
            // The order of the two cached vertices does not say which side is outside, so the axis
            // is flipped to point towards the other shape and the separation starts out
            // non-negative.
            if (s < 0.0f)
            {
                m_axis = -m_axis;
                s = -s;
            }
            return s;
        }

        // Two points on A and one or two on B: A's face.
        m_type = e_faceA;
        const b2Vec2 localPointA1 = m_proxyA->GetVertex(cache->indexA[0]);
        const b2Vec2 localPointA2 = m_proxyA->GetVertex(cache->indexA[1]);
        m_axis = b2Cross(localPointA2 - localPointA1, 1.0f);
        m_axis.Normalize();
        const b2Vec2 normal = b2Mul(xfA.q, m_axis);
        // Any point of the edge would define the same plane; the midpoint serves as the reference.
        m_localPoint = 0.5f * (localPointA1 + localPointA2);
        const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
        // When B also has two cached vertices, the first is enough to choose the side and measure
        // the distance.
        const b2Vec2 localPointB = m_proxyB->GetVertex(cache->indexB[0]);
        const b2Vec2 pointB = b2Mul(xfB, localPointB);
        float s = b2Dot(pointB - pointA, normal);
        if (s < 0.0f)
        {
            m_axis = -m_axis;
            s = -s;
        }
        return s;
    }

    // The deepest pair of vertices along the axis at t, and its separation.
    float FindMinSeparation(int32_t* indexA, int32_t* indexB, float t) const
    {
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        switch (m_type)
        {
        case e_points:
        {
            // Vertices are stored in local space, so the axis is rotated back into each shape's
            // frame. A is searched along the axis and B against it, which finds the vertices
            // reaching furthest towards each other.
            const b2Vec2 axisA = b2MulT(xfA.q, m_axis);
            const b2Vec2 axisB = b2MulT(xfB.q, -m_axis);
            *indexA = m_proxyA->GetSupport(axisA);
            *indexB = m_proxyB->GetSupport(axisB);
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            const b2Vec2 normal = b2Mul(xfA.q, m_axis);
            const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            // A's side is represented by its face plane, so only B is searched, and A's index
            // becomes -1. Evaluate does not read that index for this type.
            const b2Vec2 axisB = b2MulT(xfB.q, -normal);
            *indexA = -1;
            *indexB = m_proxyB->GetSupport(axisB);
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(*indexB));
            return b2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            const b2Vec2 axisA = b2MulT(xfA.q, -normal);
            *indexB = -1;
            *indexA = m_proxyA->GetSupport(axisA);
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(*indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
        *indexA = -1;
        *indexB = -1;
        return 0.0f;
    }

    // The separation of the given vertices along the axis at t.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const
    {
        // Keeps the vertex pair fixed while t varies, so the root search follows one continuous
        // function; searching anew for the deepest pair at each t could switch vertices midway.
        b2Transform xfA, xfB;
        m_sweepA.GetTransform(&xfA, t);
        m_sweepB.GetTransform(&xfB, t);

        switch (m_type)
        {
        case e_points:
        {
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, m_axis);
        }
        case e_faceA:
        {
            // The local axis is rotated again at every t, so the face's own rotation enters the
            // separation.
            const b2Vec2 normal = b2Mul(xfA.q, m_axis);
            const b2Vec2 pointA = b2Mul(xfA, m_localPoint);
            const b2Vec2 pointB = b2Mul(xfB, m_proxyB->GetVertex(indexB));
            return b2Dot(pointB - pointA, normal);
        }
        case e_faceB:
        {
            const b2Vec2 normal = b2Mul(xfB.q, m_axis);
            const b2Vec2 pointB = b2Mul(xfB, m_localPoint);
            const b2Vec2 pointA = b2Mul(xfA, m_proxyA->GetVertex(indexA));
            return b2Dot(pointA - pointB, normal);
        }
        }
        return 0.0f;
    }

    const b2DistanceProxy* m_proxyA;
    const b2DistanceProxy* m_proxyB;
    b2Sweep m_sweepA, m_sweepB;
    Type m_type;
    // A point on the reference face in that shape's frame; zero and not read for e_points.
    b2Vec2 m_localPoint;
    // Unit length; in world space for e_points, otherwise in the local frame of the face's owner.
    b2Vec2 m_axis;
};
} // namespace

void b2TimeOfImpact(b2TOIOutput* output, const b2TOIInput* input)
{
    b2Timer timer;
    ++b2_toiCalls;

    output->state = b2TOIOutput::e_unknown;
    // Every exit below sets both state and t, so these values are only a starting point.
    output->t = input->tMax;

    const b2DistanceProxy* proxyA = &input->proxyA;
    const b2DistanceProxy* proxyB = &input->proxyB;

    // Working copies, because normalizing changes the sweeps and the input is const.
    b2Sweep sweepA = input->sweepA;
    b2Sweep sweepB = input->sweepB;
    // Large angles lose precision.
    sweepA.Normalize();
    sweepB.Normalize();

    const float tMax = input->tMax;
    const float totalRadius = proxyA->m_radius + proxyB->m_radius;
    // Distances here leave the radii out, so the target lets the rounded shapes overlap by three
    // slops, but never falls below one slop. A total radius of 10 slops gives a target of 7; a
    // total of 2 gives the floor of 1.
    const float target = b2Max(b2_linearSlop, totalRadius - 3.0f * b2_linearSlop);
    const float tolerance = 0.25f * b2_linearSlop;

    float t1 = 0.0f;
    constexpr int32_t kMaxIterations = 20;
    int32_t iteration = 0;

    b2SimplexCache cache;
    // The first query starts without a simplex; later rounds start from the one found at the
    // previous t1.
    cache.count = 0;
    b2DistanceInput distanceInput;
    distanceInput.proxyA = input->proxyA;
    distanceInput.proxyB = input->proxyB;
    distanceInput.useRadii = false;

    for (;;)
    {
        b2Transform xfA, xfB;
        sweepA.GetTransform(&xfA, t1);
        sweepB.GetTransform(&xfB, t1);

        // The closest points at t1, radii left out.
        distanceInput.transformA = xfA;
        distanceInput.transformB = xfB;
        b2DistanceOutput distanceOutput;
        b2Distance(&distanceOutput, &cache, &distanceInput);

        // With the cores already overlapping there is no separating axis to build. The reported
        // time is 0 even if t1 has advanced.
        if (distanceOutput.distance <= 0.0f)
        {
            output->state = b2TOIOutput::e_overlapped;
            output->t = 0.0f;
            break;
        }
        // Close enough at t1. In the first round this reports a touch at time 0.
        if (distanceOutput.distance < target + tolerance)
        {
            output->state = b2TOIOutput::e_touching;
            output->t = t1;
            break;
        }

        b2SeparationFunction fcn;
        fcn.Initialize(&cache, proxyA, sweepA, proxyB, sweepB, t1);

        // Push the end of the interval back while the deepest points along the axis are too close.
        bool done = false;
        // Every new axis is tried over the whole rest of the motion, so t2 starts again from tMax.
        float t2 = tMax;
        constexpr int32_t kMaxPushBackRounds = 8;
        // One round solves for one vertex pair. At the earlier t2 another vertex may be the
        // deepest, so the search repeats. If the rounds run out, t1 stays where it was and the
        // outer loop tries again.
        for (int32_t pushBackIteration = 0; pushBackIteration < kMaxPushBackRounds; ++pushBackIteration)
        {
            int32_t indexA, indexB;
            float s2 = fcn.FindMinSeparation(&indexA, &indexB, t2);

            // Even the deepest points clear the target on this axis, so the shapes are reported
            // apart for the whole interval.
            if (s2 > target + tolerance)
            {
                output->state = b2TOIOutput::e_separated;
                output->t = tMax;
                done = true;
                break;
            }
            // Within tolerance of the target at t2: move t1 there and let the outer loop take a
            // new axis from the closest features at that time.
            if (s2 > target - tolerance)
            {
                t1 = t2;
                break;
            }

            // The pair is too close at t2. Its separation at t1 decides whether the target is
            // crossed between the two times.
            float s1 = fcn.Evaluate(indexA, indexB, t1);
            // Already too close at t1, so the interval holds no bracketed crossing and the search
            // gives up with t1.
            if (s1 < target - tolerance)
            {
                output->state = b2TOIOutput::e_failed;
                output->t = t1;
                done = true;
                break;
            }
            // The pair sits at the target at t1 itself, so that is the time of contact.
            if (s1 <= target + tolerance)
            {
                output->state = b2TOIOutput::e_touching;
                output->t = t1;
                done = true;
                break;
            }

            // Mixed secant and bisection for separation = target on [t1, t2].
            int32_t rootIterationCount = 0;
            // The bracket keeps s1 above the target at a1 and s2 at or below it at a2, so a
            // crossing always lies between them.
            float a1 = t1, a2 = t2;
            constexpr int32_t kMaxRootIterations = 50;
            for (;;)
            {
                float t;
                // Even counts halve the interval, which guarantees progress; odd counts use the
                // secant, which converges faster. With a1 = 0, a2 = 1, s1 = 4, s2 = 0 and target
                // 1, the secant gives t = 0.75.
                if (rootIterationCount & 1)
                    t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
                else
                    t = 0.5f * (a1 + a2);
                ++rootIterationCount;
                ++b2_toiRootIters;

                const float s = fcn.Evaluate(indexA, indexB, t);
                if (b2Abs(s - target) < tolerance)
                {
                    // Only a converged root moves t2; if the iterations run out, t2 keeps its
                    // value for the next push-back round.
                    t2 = t;
                    break;
                }
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
                if (rootIterationCount == kMaxRootIterations)
                    break;
            }
            b2_toiMaxRootIters = b2Max(b2_toiMaxRootIters, rootIterationCount);
        }

        // Counted after the axis work, so a call that ends at the distance checks of its first
        // round records zero iterations.
        ++iteration;
        ++b2_toiIters;
        if (done)
            break;
        // Bounds the outer loop when t1 creeps forward without reaching the target distance.
        if (iteration == kMaxIterations)
        {
            // The root finder stalled: report the last safe time.
            output->state = b2TOIOutput::e_failed;
            output->t = t1;
            break;
        }
    }

    // The maxima and the time total build up over calls and have no influence on the result.
    b2_toiMaxIters = b2Max(b2_toiMaxIters, iteration);
    const float time = timer.GetMilliseconds();
    b2_toiMaxTime = b2Max(b2_toiMaxTime, time);
    b2_toiTime += time;
}
