#include <gtest/gtest.h>

#include <cmath>

#include "ProbeMeshGenerator.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/Lighting/Probes/LightProbeUtils.h"

namespace LightProbeLookupTestsSupport
{
// A context over the mesh alone (no asset): baked coefficients make red's constant band a linear
// function of the probe position, so an inner cell must reproduce it exactly.
struct MeshContext
{
    ProbeMeshGenerator::Mesh mesh;
    dynamic_array<SphericalHarmonicsL2> baked;
    dynamic_array<LightProbeOcclusion, 4> occlusion;
    dynamic_array<SphericalHarmonicsL2> realtime;
    LightProbeContext context;

    explicit MeshContext(ProbeMeshGenerator::Mesh m) : mesh(std::move(m))
    {
        for (const Vector3f& p : mesh.data.m_Positions)
        {
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            sh.sh[0] = Linear(p);
            sh.sh[9] = 1.0f; // green constant: the weights' sum
            baked.push_back(sh);
        }
        context.data = &mesh.data;
        context.bakedCoefficients = &baked;
        context.occlusion = &occlusion;
        context.probesBaked = 1;
        context.tetrahedraUsable = 1;
    }
    static float Linear(const Vector3f& p) { return 1.0f + p.x + 2.0f * p.y + 3.0f * p.z; }

    LightProbeSamplingCoordinates Sample(const Vector3f& p, int hint = 0) const
    {
        LightProbeSamplingCoordinates coordinates;
        EXPECT_TRUE(CalculateLightProbeSamplingCoordinates(context, p, hint, coordinates));
        return coordinates;
    }
    const Tetrahedron& Cell(int index) const { return mesh.data.m_Tetrahedralization.m_Tetrahedra[index]; }
};

bool AllNonNegative(const Vector4f& w)
{
    return w.x >= 0 && w.y >= 0 && w.z >= 0 && w.w >= 0;
}
} // namespace LightProbeLookupTestsSupport

using namespace LightProbeLookupTestsSupport;

TEST(LightProbeLookup, CubicPolynomialRootFindsARealRoot)
{
    struct Case { double a, b, c, root; };
    const Case cases[] = {
        {0, 0, -8, 2},       // x^3 - 8
        {-6, 11, -6, 3},     // roots 1, 2, 3: the largest
        {0, 0, 0, 0},        // triple root at 0
        {3, 3, 1, -1},       // (x + 1)^3: no division by a zero cube root
        {0, 0, 1, -1},       // x^3 + 1: the other cube-root term carries the root
        {3, 3, 2, -2},       // (x + 1)^3 + 1
        {0, 1, 0, 0},        // x (x^2 + 1)
    };
    for (const Case& c : cases)
    {
        const double root = CubicPolynomialRoot(c.a, c.b, c.c);
        EXPECT_NEAR(c.root, root, 1e-9) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(0.0, root * root * root + c.a * root * root + c.b * root + c.c, 1e-9);
    }
}

TEST(LightProbeLookup, EightProbeCubeFindsProbesInsidePointsAndOutsidePoints)
{
    MeshContext cube(ProbeMeshGenerator::BuildGrid(1, 1, 1));
    ASSERT_EQ(8, cube.mesh.data.GetNumProbes());
    ASSERT_EQ(6, cube.mesh.innerCount);
    ASSERT_EQ(12, cube.mesh.outerCount);

    // At a probe: that corner weighs 1 in an inner cell.
    for (int probe = 0; probe < 8; ++probe)
    {
        const LightProbeSamplingCoordinates c = cube.Sample(cube.mesh.data.m_Positions[probe]);
        ASSERT_GE(c.tetrahedronIndex, 0);
        ASSERT_LT(c.tetrahedronIndex, cube.mesh.innerCount);
        const Tetrahedron& cell = cube.Cell(c.tetrahedronIndex);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(cell.indices[i] == probe ? 1.0f : 0.0f, c.weights[i], 1e-5f) << "probe " << probe;
    }

    // Inside: non-negative weights that reproduce a linear function of the probe positions.
    const Vector3f inside[] = {{0.5f, 0.5f, 0.5f}, {0.1f, 0.8f, 0.3f}, {0.9f, 0.05f, 0.7f}, {0.25f, 0.25f, 0.9f}};
    for (const Vector3f& p : inside)
        for (int hint : {0, 5, 11, -7, 1000000})
        {
            const LightProbeSamplingCoordinates c = cube.Sample(p, hint);
            ASSERT_GE(c.tetrahedronIndex, 0);
            EXPECT_LT(c.tetrahedronIndex, cube.mesh.innerCount);
            EXPECT_TRUE(AllNonNegative(c.weights));
            SphericalHarmonicsL2 sh;
            InterpolateLightProbeCoefficients(cube.context, c, sh);
            EXPECT_NEAR(MeshContext::Linear(p), sh.sh[0], 1e-4f);
            EXPECT_NEAR(1.0f, sh.sh[9], 1e-5f);
        }

    // Outside: an outer cell, fourth weight 0, the other three non-negative and summing to 1.
    const Vector3f outside[] = {{0.5f, 0.5f, 3.0f}, {-2.0f, 0.3f, 0.6f}, {0.4f, -5.0f, 0.2f}, {3, 3, 3}, {-1, -1, 2}};
    for (const Vector3f& p : outside)
    {
        const LightProbeSamplingCoordinates c = cube.Sample(p);
        ASSERT_GE(c.tetrahedronIndex, cube.mesh.innerCount) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(0.0f, c.weights.w);
        EXPECT_TRUE(AllNonNegative(c.weights));
        EXPECT_NEAR(1.0f, c.weights.x + c.weights.y + c.weights.z, 1e-5f);
        EXPECT_GT(c.t, 0.0f);
        SphericalHarmonicsL2 sh;
        InterpolateLightProbeCoefficients(cube.context, c, sh);
        EXPECT_NEAR(1.0f, sh.sh[9], 1e-5f);
    }
}

TEST(LightProbeLookup, AnInsidePointTestedInAnOuterCellStepsInwards)
{
    MeshContext cube(ProbeMeshGenerator::BuildGrid(1, 1, 1));
    const int outer = cube.mesh.innerCount;
    const Tetrahedron& cell = cube.Cell(outer);
    const Vector3f* corners[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cube.mesh.data.GetPosition(cell.indices[i], corners[i]));
    Vector4f weights;
    float t = 0;
    ASSERT_TRUE(GetBarycentricCoordinatesForOuterCell(corners, cube.mesh.data.m_Tetrahedralization.m_HullRays,
                                                      Vector3f(0.5f, 0.5f, 0.5f), cell, weights, t));
    EXPECT_EQ(Vector4f(0, 0, 0, -1), weights);
    EXPECT_LT(t, 0.0f);

    const LightProbeSamplingCoordinates c = cube.Sample(Vector3f(0.5f, 0.5f, 0.5f), outer);
    EXPECT_LT(c.tetrahedronIndex, outer);
    EXPECT_TRUE(AllNonNegative(c.weights));
}

TEST(LightProbeLookup, DamagedMeshesEndTheWalkWithoutLeavingTheData)
{
    const Vector3f far(0.5f, 0.5f, 40.0f);

    // Two cells that send the walk to each other: it stops back in the cell it left two steps ago.
    {
        MeshContext cube(ProbeMeshGenerator::BuildGrid(1, 1, 1));
        Tetrahedron* cells = cube.mesh.data.m_Tetrahedralization.m_Tetrahedra.data();
        for (int i = 0; i < 4; ++i)
        {
            cells[0].neighbors[i] = 1;
            cells[1].neighbors[i] = 0;
        }
        const LightProbeSamplingCoordinates c = cube.Sample(far, 0);
        EXPECT_EQ(0, c.tetrahedronIndex);
        EXPECT_FALSE(AllNonNegative(c.weights));
    }

    // Links outside the mesh (a missing face, a stored 10^6): the walk stays in the current cell.
    for (int link : {-1, 1000000, 18})
    {
        MeshContext cube(ProbeMeshGenerator::BuildGrid(1, 1, 1));
        Tetrahedron* cells = cube.mesh.data.m_Tetrahedralization.m_Tetrahedra.data();
        for (int i = 0; i < 4; ++i)
            cells[2].neighbors[i] = link;
        const LightProbeSamplingCoordinates c = cube.Sample(far, 2);
        EXPECT_EQ(2, c.tetrahedronIndex) << link;
        EXPECT_FALSE(AllNonNegative(c.weights));
    }

    // Hull rays missing for the probes of the outer cells, or corners beyond the probes: no cell.
    {
        MeshContext cube(ProbeMeshGenerator::BuildGrid(1, 1, 1));
        cube.mesh.data.m_Tetrahedralization.m_HullRays.resize_uninitialized(2);
        const LightProbeSamplingCoordinates c = cube.Sample(far, 0);
        EXPECT_EQ(-1, c.tetrahedronIndex);
        SphericalHarmonicsL2 sh;
        InterpolateLightProbeCoefficients(cube.context, c, sh);
        EXPECT_EQ(0.0f, sh.sh[9]);
        EXPECT_EQ(1.0f, GetInterpolatedLightAttenuation(cube.context, c, nullptr));
    }
    {
        MeshContext cube(ProbeMeshGenerator::BuildGrid(1, 1, 1));
        cube.mesh.data.m_Tetrahedralization.m_Tetrahedra.data()[0].indices[3] = 8;
        EXPECT_EQ(-1, cube.Sample(Vector3f(0.5f, 0.5f, 0.5f), 0).tetrahedronIndex);
    }

    // A hull triangle whose corners coincide: finite weights, and the walk still ends.
    {
        MeshContext cube(ProbeMeshGenerator::BuildGrid(1, 1, 1));
        const int outer = cube.mesh.innerCount;
        Tetrahedron& cell = cube.mesh.data.m_Tetrahedralization.m_Tetrahedra.data()[outer];
        cube.mesh.data.m_Positions[cell.indices[1]] = cube.mesh.data.m_Positions[cell.indices[0]];
        cube.mesh.data.m_Positions[cell.indices[2]] = cube.mesh.data.m_Positions[cell.indices[0]];
        cube.mesh.data.m_Tetrahedralization.m_HullRays.data()[cell.indices[1]] =
            cube.mesh.data.m_Tetrahedralization.m_HullRays[cell.indices[0]];
        cube.mesh.data.m_Tetrahedralization.m_HullRays.data()[cell.indices[2]] =
            cube.mesh.data.m_Tetrahedralization.m_HullRays[cell.indices[0]];
        const Vector3f* corners[3];
        for (int i = 0; i < 3; ++i)
            cube.mesh.data.GetPosition(cell.indices[i], corners[i]);
        Vector4f weights;
        float t = 0;
        ASSERT_TRUE(GetBarycentricCoordinatesForOuterCell(corners, cube.mesh.data.m_Tetrahedralization.m_HullRays, far,
                                                          cell, weights, t));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(weights[i]));
        const LightProbeSamplingCoordinates c = cube.Sample(far, outer);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(c.weights[i]));
    }
}

TEST(LightProbeLookup, CoefficientsAndAttenuationComeOnlyFromDataTheAssetHas)
{
    MeshContext grid(ProbeMeshGenerator::BuildGrid(2, 1, 1));
    const int probes = grid.mesh.data.GetNumProbes();
    const Vector3f p(0.7f, 0.4f, 0.6f);
    LightProbeSamplingCoordinates c = grid.Sample(p);
    ASSERT_GE(c.tetrahedronIndex, 0);

    // Realtime coefficients add with the realtime weight.
    for (int i = 0; i < probes; ++i)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[18] = 2.0f;
        grid.realtime.push_back(sh);
    }
    grid.context.realtimeCoefficients = &grid.realtime;
    grid.context.realtimeWeight = 0.25f;
    SphericalHarmonicsL2 sh;
    InterpolateLightProbeCoefficients(grid.context, c, sh);
    EXPECT_NEAR(0.5f, sh.sh[18], 1e-5f);
    GetNonInterpolatedLightProbe(grid.context, 3, sh);
    EXPECT_NEAR(MeshContext::Linear(grid.mesh.data.m_Positions[3]), sh.sh[0], 1e-5f);
    EXPECT_NEAR(0.5f, sh.sh[18], 1e-6f);

    // A corner beyond the baked array contributes nothing.
    const Tetrahedron& cell = grid.Cell(c.tetrahedronIndex);
    grid.baked.resize_uninitialized(0);
    grid.realtime.resize_uninitialized(0);
    InterpolateLightProbeCoefficients(grid.context, c, sh);
    EXPECT_EQ(0.0f, sh.sh[9]);

    // Occlusion: corners with a record for the light take its value, others count 1; records are
    // read only where the occlusion array has them.
    const int32_t light = 5, otherLight = 6;
    EXPECT_EQ(1.0f, GetInterpolatedLightAttenuation(grid.context, c, &light)); // no records at all
    grid.occlusion.resize_initialized((size_t)probes);
    for (int i = 0; i < probes; ++i)
        grid.occlusion[i].Set(light, 0.5f);
    EXPECT_NEAR(0.5f, GetInterpolatedLightAttenuation(grid.context, c, &light), 1e-5f);
    EXPECT_NEAR(1.0f, GetInterpolatedLightAttenuation(grid.context, c, &otherLight), 1e-5f);
    EXPECT_NEAR(1.0f, GetInterpolatedLightAttenuation(grid.context, c, nullptr), 1e-5f);
    EXPECT_EQ(0.5f, GetNonInterpolatedLightAttenuation(grid.context, 2, &light));
    EXPECT_EQ(1.0f, GetNonInterpolatedLightAttenuation(grid.context, 2, nullptr));

    int maxCorner = 0;
    for (int i = 0; i < 4; ++i)
        maxCorner = std::max(maxCorner, cell.indices[i]);
    grid.occlusion.resize_uninitialized((size_t)maxCorner); // the highest corner has no record
    float expected = 0.0f;
    for (int i = 0; i < 4; ++i)
        expected += c.weights[i] * (cell.indices[i] == maxCorner ? 1.0f : 0.5f);
    EXPECT_NEAR(expected, GetInterpolatedLightAttenuation(grid.context, c, &light), 1e-5f);
    EXPECT_EQ(1.0f, GetNonInterpolatedLightAttenuation(grid.context, probes + 100, &light));

    // An invalid cell: zero coefficients, attenuation 1; without cells the ambient probe.
    LightProbeSamplingCoordinates none;
    EXPECT_EQ(1.0f, GetInterpolatedLightAttenuation(grid.context, none, &light));
    grid.context.ambientProbe.SetZero();
    grid.context.ambientProbe.sh[0] = 7.0f;
    InterpolateLightProbeCoefficientsOrGetAmbientProbe(grid.context, c, sh);
    EXPECT_NE(7.0f, sh.sh[0]);
    LightProbeContext empty;
    empty.ambientProbe = grid.context.ambientProbe;
    LightProbeSamplingCoordinates out;
    out.tetrahedronIndex = 4;
    EXPECT_FALSE(CalculateLightProbeSamplingCoordinates(empty, p, 0, out));
    EXPECT_EQ(-1, out.tetrahedronIndex);
    InterpolateLightProbeCoefficientsOrGetAmbientProbe(empty, c, sh);
    EXPECT_EQ(7.0f, sh.sh[0]);
    InterpolateLightProbeCoefficients(empty, c, sh);
    EXPECT_EQ(0.0f, sh.sh[0]);
    EXPECT_EQ(1.0f, GetInterpolatedLightAttenuation(empty, c, &light));

    CalculateExplicitLightProbeCoordinates(3, out);
    EXPECT_EQ(3, out.tetrahedronIndex);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), out.weights);
    EXPECT_EQ(0.0f, out.t);
}

TEST(LightProbeLookup, QuadraticOuterCellsPlacePointsOnParallelRays)
{
    // Rays all along +z: the moved triangle is a translate, the quadratic form degenerates to a
    // linear one, and a point above the triangle keeps its projected weights. The corners are
    // ordered so that the inside lies below.
    Tetrahedron cell = {};
    cell.indices[0] = 0;
    cell.indices[1] = 1;
    cell.indices[2] = 2;
    const Vector3f q[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const Vector3f r[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    ProbeMeshGenerator::FillOuterCell(cell, q, r);
    EXPECT_EQ(-2, cell.indices[3]);
    dynamic_array<Vector3f> rays;
    rays.assign(r, r + 3);
    const Vector3f* corners[3] = {&q[0], &q[1], &q[2]};
    Vector4f weights;
    float t = 0;
    ASSERT_TRUE(GetBarycentricCoordinatesForOuterCell(corners, rays, Vector3f(0.25f, 0.25f, 2.0f), cell, weights, t));
    EXPECT_NEAR(2.0f, t, 1e-5f);
    EXPECT_NEAR(0.5f, weights.x, 1e-5f);
    EXPECT_NEAR(0.25f, weights.y, 1e-5f);
    EXPECT_NEAR(0.25f, weights.z, 1e-5f);
    EXPECT_EQ(0.0f, weights.w);

    // All three coefficients zero (A = B = 0): t = 0.
    for (float& e : cell.matrix.m_Data)
        e = 0.0f;
    ASSERT_TRUE(GetBarycentricCoordinatesForOuterCell(corners, rays, Vector3f(0.25f, 0.25f, 2.0f), cell, weights, t));
    EXPECT_EQ(0.0f, t);
}

TEST(LightProbeLookup, WarmHintWalksFewCells)
{
    // Moving a little from last frame's cell visits a handful of cells, while a cold start crosses
    // the grid: a walk takes no more steps than there are cells and ends where a cold walk ends.
    MeshContext grid(ProbeMeshGenerator::BuildGrid(6, 6, 6));
    Vector3f p(0.3f, 0.3f, 0.3f);
    int hint = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        p += Vector3f(0.027f, 0.021f, 0.025f);
        const LightProbeSamplingCoordinates warm = grid.Sample(p, hint);
        const LightProbeSamplingCoordinates cold = grid.Sample(p, 0);
        ASSERT_GE(warm.tetrahedronIndex, 0);
        EXPECT_TRUE(AllNonNegative(warm.weights));
        SphericalHarmonicsL2 a, b;
        InterpolateLightProbeCoefficients(grid.context, warm, a);
        InterpolateLightProbeCoefficients(grid.context, cold, b);
        EXPECT_NEAR(b.sh[0], a.sh[0], 1e-3f);
        hint = warm.tetrahedronIndex;
    }
}

TEST(LightProbeUtils, BarycentricCoordinatesProjectAlongTheNormalsLargestAxis)
{
    const Vector3f flat[3] = {{0, 0, 2}, {4, 0, 2}, {0, 4, 2}};
    EXPECT_EQ(Vector3f(1, 0, 0), LightProbeUtils::BarycentricCoordinates3DTriangle(flat, flat[0]));
    EXPECT_EQ(Vector3f(0, 1, 0), LightProbeUtils::BarycentricCoordinates3DTriangle(flat, flat[1]));
    EXPECT_EQ(Vector3f(0, 0, 1), LightProbeUtils::BarycentricCoordinates3DTriangle(flat, flat[2]));
    const Vector3f centroid = (flat[0] + flat[1] + flat[2]) / 3.0f;
    const Vector3f third = LightProbeUtils::BarycentricCoordinates3DTriangle(flat, centroid);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(1.0f / 3.0f, third[i], 1e-6f);
    // Off the plane along z (the dropped axis): the same weights.
    EXPECT_EQ(LightProbeUtils::BarycentricCoordinates3DTriangle(flat, Vector3f(1, 2, 2)),
              LightProbeUtils::BarycentricCoordinates3DTriangle(flat, Vector3f(1, 2, -9)));

    // Normal with equal x and z: x is dropped (y and z kept), so moving along x changes nothing.
    const Vector3f tilted[3] = {{0, 0, 0}, {1, 0, -1}, {0, 1, 0}};
    EXPECT_EQ(LightProbeUtils::BarycentricCoordinates3DTriangle(tilted, Vector3f(0.2f, 0.3f, -0.1f)),
              LightProbeUtils::BarycentricCoordinates3DTriangle(tilted, Vector3f(5.0f, 0.3f, -0.1f)));
    // Outside the triangle some weight is negative.
    EXPECT_LT(LightProbeUtils::BarycentricCoordinates3DTriangle(flat, Vector3f(5, 5, 2)).x, 0.0f);

    const Vector3f point[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    const Vector3f even = LightProbeUtils::BarycentricCoordinates3DTriangle(point, Vector3f(3, 0, 0));
    EXPECT_NEAR(1.0f, even.x + even.y + even.z, 1e-6f);
    EXPECT_TRUE(std::isfinite(even.x));
}

TEST(LightProbeUtils, DuplicatePositionsWithinFiveCentimetresOfAnyEarlierOneAreDropped)
{
    struct Case { std::vector<Vector3f> in; std::vector<Vector3f> out; };
    const Case cases[] = {
        {{{0, 0, 0}, {0.04f, 0, 0}}, {{0, 0, 0}}},
        {{{0, 0, 0}, {0.06f, 0, 0}}, {{0, 0, 0}, {0.06f, 0, 0}}},
        // The third is within 0.05 of the dropped second.
        {{{0, 0, 0}, {0.04f, 0, 0}, {0.08f, 0, 0}}, {{0, 0, 0}}},
        {{{1, 1, 1}, {0, 0, 0}, {1, 1, 1.03f}, {0, 0.049f, 0}}, {{1, 1, 1}, {0, 0, 0}}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> out;
        out.push_back(Vector3f(9, 9, 9)); // emptied first
        LightProbeUtils::RemoveDuplicateLightProbePositions(c.in.data(), (int)c.in.size(), out);
        ASSERT_EQ(c.out.size(), out.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(c.out[i], out[i]);
    }
}
