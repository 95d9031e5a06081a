/*
 * Checks the kit's cloth: how a fabric is built from a mesh, which input is refused, and how
 * particles move under gravity, colliders, constraints, pose changes and stretch limits. Grid
 * makes the mesh, the fixture turns it into a fabric and a cloth in a scene, Step advances the
 * scene, and Positions reads the particles back in the cloth's own frame. The fixture's allocator
 * counts live blocks and its error callback keeps the codes, so leaks and refusals can be compared
 * exactly. A test that releases a cloth itself must also drop it from the fixture's list.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using namespace physx;

namespace clothkittest
{
// Counts blocks handed out and not yet returned. The fixture expects zero once the foundation is
// gone, so an object left unreleased makes its test fail.
class CountingAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        // The kit needs 16-byte alignment, and aligned_alloc wants a size that is a multiple of
        // it, so the size is rounded up: 20 becomes 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override
    {
        --live;
        std::free(p);
    }
    long live = 0;
};

// Keeps the codes in the order they were reported. Tests clear the list before a call and compare
// the whole list after it, so an extra error fails as surely as a missing one.
class Codes : public PxErrorCallback
{
public:
    void reportError(PxErrorCode code, const char*, const char*, int) override { codes.push_back(code); }
    std::vector<PxErrorCode> codes;
};

float Length(const PxVec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A grid of columns x rows particles, spacing apart, in the x-y plane going down from the origin
// (vertical) or in the x-z plane (flat); the top row (y = 0, or z = 0 when flat) fixed on request.
struct Grid
{
    std::vector<PxClothParticle> particles;
    std::vector<PxU16> indices;
    int columns = 0, rows = 0;

    // Particles are stored row by row, so the one in column i of row j has index j * c + i. The
    // tests rely on this when they pick particles by number.
    Grid(int c, int r, float spacing, bool fixTop, bool flat = false) : columns(c), rows(r)
    {
        for (int j = 0; j < r; ++j)
            for (int i = 0; i < c; ++i)
            {
                const PxVec3 p = flat ? PxVec3(i * spacing, 0, j * spacing) : PxVec3(i * spacing, -j * spacing, 0);
                // An inverse weight of zero means infinite mass, which is what holds a particle in
                // place.
                particles.push_back(PxClothParticle(p, fixTop && j == 0 ? 0.0f : 1.0f));
            }
        for (int j = 0; j + 1 < r; ++j)
            for (int i = 0; i + 1 < c; ++i)
            {
                // For a grid 3 columns wide the first cell has a = 0, b = 1, d = 3 and e = 4,
                // giving the triangles 0, 1, 4 and 0, 4, 3. They share the diagonal from a to e.
                const PxU16 a = PxU16(j * c + i), b = PxU16(a + 1), d = PxU16(a + c), e = PxU16(d + 1);
                const PxU16 t[6] = {a, b, e, a, e, d};
                indices.insert(indices.end(), t, t + 6);
            }
    }
    // The descriptor points into this grid's vectors and copies nothing, so the grid must outlive
    // its use. A change made in place to the particles or indices afterwards is seen through the
    // descriptor.
    PxClothMeshDesc Desc() const
    {
        PxClothMeshDesc desc;
        desc.points.data = particles.data();
        desc.points.stride = sizeof(PxClothParticle);
        desc.points.count = PxU32(particles.size());
        // Inverse weights are read out of the same particle records as the positions, hence the
        // same stride and a start at the first particle's weight. The grid must hold at least one
        // particle.
        desc.invMasses.data = &particles[0].invWeight;
        desc.invMasses.stride = sizeof(PxClothParticle);
        desc.invMasses.count = PxU32(particles.size());
        desc.triangles.data = indices.data();
        // One triangle is three 16-bit indices, or 6 bytes.
        desc.triangles.stride = 6;
        desc.triangles.count = PxU32(indices.size() / 3);
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        return desc;
    }
};

class KitClothTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, log);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        scene = physics->createScene(desc);
    }
    void TearDown() override
    {
        // Release runs from the dependent objects to what they were made from: cloths, fabrics,
        // scene, physics, foundation. The block count is read last, when nothing should be left.
        for (PxCloth* c : cloths)
            c->release();
        for (PxClothFabric* f : fabrics)
            f->release();
        scene->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(allocator.live, 0);
    }
    // Returns null if the kit refuses the fabric or the cloth. The fabric is listed before the
    // cloth is made, so it is still released at teardown when the cloth fails.
    PxCloth* Make(const Grid& grid, const PxTransform& pose = PxTransform(), bool geodesic = true)
    {
        PxClothFabric* fabric = PxClothFabricCreate(*physics, grid.Desc(), PxVec3(0, -1, 0), geodesic);
        if (fabric == nullptr)
            return nullptr;
        fabrics.push_back(fabric);
        PxCloth* cloth = physics->createCloth(pose, *fabric, grid.particles.data(), 0);
        if (cloth == nullptr)
            return nullptr;
        cloths.push_back(cloth);
        scene->addActor(*cloth);
        return cloth;
    }
    void Step(int count, float dt = 1.0f / 60)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(dt);
            // Passing true waits for the step to finish, so positions may be read as soon as Step
            // returns.
            scene->fetchResults(true);
        }
    }
    // Copies the positions while the particle data is locked and unlocks it before returning. They
    // are relative to the cloth's pose, so a move of the pose does not show in them by itself.
    static std::vector<PxVec3> Positions(PxCloth& cloth)
    {
        std::vector<PxVec3> out;
        PxClothParticleData* data = cloth.lockParticleData();
        for (PxU32 i = 0; i < cloth.getNbParticles(); ++i)
            out.push_back(data->particles[i].pos);
        data->unlock();
        return out;
    }

    CountingAllocator allocator;
    Codes log;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    std::vector<PxCloth*> cloths;
    std::vector<PxClothFabric*> fabrics;
};

TEST_F(KitClothTest, FabricSortsLinksByGravityAndTethersFollowTheMesh)
{
    // 3 x 3 particles, the top row fixed.
    Grid grid(3, 3, 1.0f, true);
    PxClothFabric* fabric = PxClothFabricCreate(*physics, grid.Desc(), PxVec3(0, -1, 0), true);
    ASSERT_NE(fabric, nullptr);
    fabrics.push_back(fabric);
    EXPECT_EQ(fabric->getNbParticles(), 9u);
    ASSERT_EQ(fabric->getNbPhases(), 3u);
    for (PxU32 phase = 0; phase < fabric->getNbPhases(); ++phase)
    {
        // Each link fills two entries in the pair array, first and second particle, and one entry
        // in the rest lengths.
        std::vector<PxU32> pairs(2 * fabric->getNbLinks(phase));
        std::vector<float> rest(fabric->getNbLinks(phase));
        ASSERT_FALSE(rest.empty());
        fabric->getLinks(phase, pairs.data(), rest.data(), PxU32(rest.size()));
        for (size_t k = 0; k < rest.size(); ++k)
        {
            const PxVec3 d = grid.particles[pairs[2 * k + 1]].pos - grid.particles[pairs[2 * k]].pos;
            EXPECT_NEAR(rest[k], Length(d), 1e-5f);
            // Gravity points down y, so a link counts as vertical when its y part is at least its
            // x part. The diagonals have equal parts, which is why both comparisons allow
            // equality.
            switch (fabric->getPhaseType(phase))
            {
            case PxClothFabricPhaseType::eVERTICAL: EXPECT_GE(std::fabs(d.y), std::fabs(d.x)); break;
            case PxClothFabricPhaseType::eHORIZONTAL: EXPECT_LE(std::fabs(d.y), std::fabs(d.x)); break;
            // The shortest bending link joins the free corners of one cell, sqrt(2) = 1.414 apart,
            // so 1.4 lies just under it.
            case PxClothFabricPhaseType::eBENDING: EXPECT_GT(Length(d), 1.4f); break; // across two triangles
            default: ADD_FAILURE() << "unexpected phase type";
            }
        }
    }
    // Geodesic tethers run along the links; straight ones cut across.
    std::vector<PxU32> anchors(9);
    std::vector<float> lengths(9);
    // Every particle gets a tether here, the fixed ones included: particle 1 is its own anchor at
    // length zero. Particle 7, in the bottom row's middle, is tied to particle 1 two links above.
    ASSERT_EQ(fabric->getTethers(anchors.data(), lengths.data(), 9), 9u);
    EXPECT_NEAR(lengths[7], 2.0f, 1e-5f); // bottom middle: straight up two links
    EXPECT_EQ(anchors[7], 1u);
    EXPECT_EQ(anchors[1], 1u);
    EXPECT_EQ(lengths[1], 0.0f);
    Grid skew(3, 3, 1.0f, false);
    skew.particles[0].invWeight = 0; // one fixed corner
    PxClothFabric* geodesic = PxClothFabricCreate(*physics, skew.Desc(), PxVec3(0, -1, 0), true);
    PxClothFabric* straight = PxClothFabricCreate(*physics, skew.Desc(), PxVec3(0, -1, 0), false);
    ASSERT_TRUE(geodesic != nullptr && straight != nullptr);
    fabrics.push_back(geodesic);
    fabrics.push_back(straight);
    float g[9], s[9];
    // A null anchor array asks for the lengths alone.
    geodesic->getTethers(nullptr, g, 9);
    straight->getTethers(nullptr, s, 9);
    // Particle 8 is two cells across and two down from the fixed corner, so the straight length is
    // sqrt(4 + 4). A path along links can equal this but never be shorter.
    EXPECT_NEAR(s[8], std::sqrt(8.0f), 1e-4f);
    EXPECT_GE(g[8], s[8] - 1e-4f);

    // A quad of 32-bit indices is two triangles: four sides and a diagonal, the diagonal bending
    // nothing (the two triangles share it, their far corners are its own ends' neighbours).
    const PxVec3 corners[4] = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(1, -1, 0), PxVec3(0, -1, 0)};
    const PxU32 quad[4] = {0, 1, 2, 3};
    PxClothMeshDesc desc;
    desc.points.data = corners;
    desc.points.stride = sizeof(PxVec3);
    desc.points.count = 4;
    desc.quads.data = quad;
    // The quad has four 32-bit indices, and without the 16-bit flag the kit reads them as such. No
    // inverse masses are given either.
    desc.quads.stride = sizeof(quad);
    desc.quads.count = 1;
    PxClothFabric* square = PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0), true);
    ASSERT_NE(square, nullptr);
    fabrics.push_back(square);
    // The diagonal runs equally far in x and y and could belong to either direction, so the two
    // phases are counted together: four sides and one diagonal.
    EXPECT_EQ(square->getNbLinks(0) + square->getNbLinks(1), 5u);
    EXPECT_EQ(square->getNbLinks(2), 1u); // corners 1 and 3, across the diagonal 0-2
    EXPECT_EQ(square->getNbTethers(), 0u); // nothing is fixed
}

TEST_F(KitClothTest, BadFabricsAndClothsAreRefused)
{
    struct Case
    {
        const char* name;
        // A case may damage the grid or the descriptor. Both work after Desc has been called,
        // because the descriptor still points at the grid's data and these edits do not resize the
        // vectors.
        void (*spoil)(Grid&, PxClothMeshDesc&);
    };
    const Case cases[] = {
        {"no points", [](Grid&, PxClothMeshDesc& d) { d.points.count = 0; }},
        {"index past the points", [](Grid& g, PxClothMeshDesc&) { g.indices[4] = 99; }},
        {"NaN point", [](Grid& g, PxClothMeshDesc&) { g.particles[3].pos.x = std::numeric_limits<float>::quiet_NaN(); }},
        {"negative inverse mass", [](Grid& g, PxClothMeshDesc&) { g.particles[2].invWeight = -1; }},
        {"short index records", [](Grid&, PxClothMeshDesc& d) { d.triangles.stride = 4; }},
    };
    for (const Case& c : cases)
    {
        Grid grid(3, 3, 0.5f, true);
        PxClothMeshDesc desc = grid.Desc();
        c.spoil(grid, desc);
        log.codes.clear();
        PxClothFabric* fabric = PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0), true);
        EXPECT_EQ(fabric, nullptr) << c.name;
        if (fabric != nullptr)
            fabric->release();
        // One bad input must give exactly one error, not a chain of them.
        EXPECT_EQ(log.codes, std::vector<PxErrorCode>{eINVALID_PARAMETER}) << c.name;
    }
    Grid grid(3, 3, 0.5f, true);
    PxClothFabric* fabric = PxClothFabricCreate(*physics, grid.Desc(), PxVec3(0, -1, 0), true);
    ASSERT_NE(fabric, nullptr);
    fabrics.push_back(fabric);
    // The fabric itself is good here, so the refusal must come from the start positions handed to
    // createCloth.
    grid.particles[5].pos.y = std::numeric_limits<float>::infinity();
    EXPECT_EQ(physics->createCloth(PxTransform(), *fabric, grid.particles.data(), 0), nullptr);
    // The position is made finite again so that the rotation, of length 3 instead of 1, is the one
    // thing left to refuse.
    grid.particles[5].pos.y = 0;
    EXPECT_EQ(physics->createCloth(PxTransform(PxVec3(), PxQuat(0, 0, 0, 3)), *fabric, grid.particles.data(), 0), nullptr);
}

TEST_F(KitClothTest, SettersRefuseNonFiniteValuesAndKeepTheOldOnes)
{
    PxCloth* cloth = Make(Grid(3, 3, 0.5f, true));
    ASSERT_NE(cloth, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // Setter and getter are plain function pointers, so one loop can put unlike properties
        // through the same check.
        void (*set)(PxCloth&, float);
        float (*get)(const PxCloth&);
    };
    const Case cases[] = {
        {"solver frequency", [](PxCloth& c, float v) { c.setSolverFrequency(v); }, [](const PxCloth& c) { return c.getSolverFrequency(); }},
        {"friction", [](PxCloth& c, float v) { c.setFrictionCoefficient(v); }, [](const PxCloth& c) { return c.getFrictionCoefficient(); }},
        {"inertia", [](PxCloth& c, float v) { c.setInertiaScale(v); }, [](const PxCloth& c) { return c.getInertiaScale(); }},
        {"sleep velocity", [](PxCloth& c, float v) { c.setSleepLinearVelocity(v); }, [](const PxCloth& c) { return c.getSleepLinearVelocity(); }},
        {"damping", [](PxCloth& c, float v) { c.setDampingCoefficient(PxVec3(v, v, v)); }, [](const PxCloth& c) { return c.getDampingCoefficient().y; }},
        {"stretch", [](PxCloth& c, float v) {
             PxClothStretchConfig s;
             s.stiffness = v;
             c.setStretchConfig(PxClothFabricPhaseType::eVERTICAL, s);
         }, [](const PxCloth& c) { return c.getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness; }},
        {"acceleration", [](PxCloth& c, float v) { c.setExternalAcceleration(PxVec3(0, v, 0)); }, [](const PxCloth& c) { return c.getExternalAcceleration().y; }},
    };
    for (const Case& c : cases)
    {
        // A known good value goes in first, so that the check after the NaN can tell a kept value
        // from a default. 0.5 is exact in binary, which allows a plain equality test.
        c.set(*cloth, 0.5f);
        log.codes.clear();
        c.set(*cloth, nan);
        EXPECT_EQ(log.codes, std::vector<PxErrorCode>{eINVALID_PARAMETER}) << c.name;
        EXPECT_EQ(c.get(*cloth), 0.5f) << c.name;
    }
    PxClothCollisionSphere bad(PxVec3(nan, 0, 0), 1);
    log.codes.clear();
    cloth->setCollisionSpheres(&bad, 1);
    // The capsule joins spheres 0 and 1, but the sphere before it was refused and the cloth has
    // none. That makes the second error.
    cloth->addCollisionCapsule(0, 1);
    EXPECT_EQ(log.codes, (std::vector<PxErrorCode>{eINVALID_PARAMETER, eINVALID_PARAMETER}));
    EXPECT_EQ(cloth->getNbCollisionSpheres(), 0u);
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 0u);
    // Index 99 lies past the cloth's 9 particles, so the table is refused and no virtual particle
    // is kept.
    const PxU32 past[4] = {0, 1, 99, 0};
    const PxVec3 third(1 / 3.0f, 1 / 3.0f, 1 / 3.0f);
    cloth->setVirtualParticles(1, past, 1, &third);
    EXPECT_EQ(cloth->getNbVirtualParticles(), 0u);
    // Simulating afterwards shows that no NaN slipped into the solver: one would soon spread to
    // the positions.
    Step(10);
    for (const PxVec3& p : Positions(*cloth))
        EXPECT_TRUE(p.isFinite());
}

TEST_F(KitClothTest, AClothFixedAlongOneEdgeHangsBelowItAndAFreeOneFalls)
{
    // 8 x 8 particles 0.1 apart, flat, the row at z = 0 fixed: it swings down under the edge.
    PxCloth* hanging = Make(Grid(8, 8, 0.1f, true, true));
    // The pose puts this cloth 5 units aside. Its rows start between y = 0 and -0.3, and the
    // free-fall check below uses their middle, -0.15.
    PxCloth* falling = Make(Grid(4, 4, 0.1f, false), PxTransform(PxVec3(5, 0, 0)));
    ASSERT_TRUE(hanging != nullptr && falling != nullptr);
    hanging->setDampingCoefficient(PxVec3(0.1f, 0.1f, 0.1f)); // the swing dies down
    // 180 steps of 1/60 s make three seconds, time enough for the damped swing to settle.
    Step(180);
    const std::vector<PxVec3> p = Positions(*hanging);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[size_t(i)].y, 0.0f);
    // The far row hangs under the fixed edge, about the cloth's length down, not stretched past it.
    for (int i = 56; i < 64; ++i)
    {
        EXPECT_LT(p[size_t(i)].y, -0.6f) << i;
        // Seven links of 0.1 make a length of 0.7, and a tenth more is allowed for stretch under
        // the cloth's own weight.
        EXPECT_GT(p[size_t(i)].y, -0.7f * 1.1f) << i;
        EXPECT_LT(std::fabs(p[size_t(i)].z), 0.2f) << i;
    }
    // Free fall: g t^2 / 2 after 3 s, in the cloth's own frame (the pose stays).
    for (const PxVec3& q : Positions(*falling))
        EXPECT_NEAR(q.y, -0.5f * 9.81f * 9.0f - 0.15f, 0.5f);
    // Bounds are given in the world, so they include the pose's 5 units, unlike the particle
    // positions.
    EXPECT_NEAR(falling->getWorldBounds(1).minimum.x, 5.0f, 0.05f);
    // Without gravity nothing moves.
    PxCloth* floating = Make(Grid(3, 3, 0.1f, false));
    floating->setActorFlag(eDISABLE_GRAVITY, true);
    Step(30);
    // Particle 8 lies two rows down, at -0.2 from the start, and must still be there.
    EXPECT_NEAR(Positions(*floating)[8].y, -0.2f, 1e-4f);
}

TEST_F(KitClothTest, CollisionSpheresAndCapsulesPushTheClothOut)
{
    struct Case
    {
        const char* name;
        std::vector<PxClothCollisionSphere> spheres;
        bool capsule;
    };
    const Case cases[] = {
        {"sphere", {PxClothCollisionSphere(PxVec3(0.35f, -0.5f, 0.1f), 0.25f)}, false},
        {"capsule", {PxClothCollisionSphere(PxVec3(0.1f, -0.5f, 0.1f), 0.2f), PxClothCollisionSphere(PxVec3(0.6f, -0.5f, 0.1f), 0.2f)}, true},
    };
    for (const Case& c : cases)
    {
        // A hanging curtain in the x-y plane; the collider reaches through it from +z.
        PxCloth* cloth = Make(Grid(8, 8, 0.1f, true));
        ASSERT_NE(cloth, nullptr);
        cloth->setCollisionSpheres(c.spheres.data(), PxU32(c.spheres.size()));
        if (c.capsule)
            cloth->addCollisionCapsule(0, 1);
        Step(60);
        float deepest = 0;
        for (const PxVec3& p : Positions(*cloth))
        {
            // The curtain starts at z = 0 and the colliders' centres are at z = 0.1, so the way
            // out is towards negative z. The sphere of radius 0.25 reaches to -0.15 and the
            // capsule to -0.1, both past the -0.05 asked for.
            deepest = std::min(deepest, p.z);
            for (const PxClothCollisionSphere& s : c.spheres)
                EXPECT_GT(Length(p - s.pos), s.radius * 0.97f) << c.name;
            if (c.capsule)
            {
                // Between the two ends the capsule's body keeps the cloth out too.
                const PxVec3 axis(std::max(0.1f, std::min(0.6f, p.x)), -0.5f, 0.1f);
                // The axis point is the place on the segment nearest to the particle, found by
                // clamping x to the two centres. A particle at x = 0.35 is measured from (0.35,
                // -0.5, 0.1).
                EXPECT_GT(Length(p - axis), 0.2f * 0.97f) << c.name;
            }
        }
        EXPECT_LT(deepest, -0.05f) << c.name; // pushed back, not just left alone
        // The cloth is released before the next case so that they do not share the scene. The list
        // must be cleared too, or teardown would release it a second time.
        cloth->release();
        cloths.clear();
    }
}

TEST_F(KitClothTest, VirtualParticlesCatchWhatPassesBetweenParticles)
{
    // One coarse quad falls onto a small sphere under its middle: the corners miss it.
    for (bool virtuals : {false, true})
    {
        // The corners are about 0.71 from the quad's middle when seen from above, far outside the
        // sphere's radius of 0.3.
        Grid grid(2, 2, 1.0f, false, true);
        PxCloth* cloth = Make(grid);
        ASSERT_NE(cloth, nullptr);
        const PxClothCollisionSphere sphere(PxVec3(0.5f, -0.5f, 0.5f), 0.3f);
        cloth->setCollisionSpheres(&sphere, 1);
        if (virtuals)
        {
            // Each entry is three particle indices and the number of a weight set. With equal
            // weights the points sit at the triangles' centres, about 0.24 from the middle and so
            // within the sphere's radius of 0.3.
            const PxU32 table[8] = {0, 1, 3, 0, 0, 3, 2, 0};
            const PxVec3 third(1 / 3.0f, 1 / 3.0f, 1 / 3.0f);
            cloth->setVirtualParticles(2, table, 1, &third);
        }
        // A free fall of one second covers nearly 5 units, so a cloth that misses the sphere ends
        // far below the limit of -1.
        Step(60);
        const std::vector<PxVec3> p = Positions(*cloth);
        const float centre = (p[0].y + p[1].y + p[2].y + p[3].y) / 4;
        if (virtuals)
            EXPECT_GT(centre, -0.5f) << "caught above the sphere's centre";
        else
            EXPECT_LT(centre, -1.0f) << "fell past it";
        cloth->release();
        cloths.clear();
    }
}

TEST_F(KitClothTest, MotionAndSeparationConstraintsHoldEachParticle)
{
    Grid grid(3, 3, 0.2f, false);
    PxCloth* cloth = Make(grid);
    ASSERT_NE(cloth, nullptr);
    // Every particle within 0.05 of its start, the middle one held on it.
    std::vector<PxClothParticleMotionConstraint> motion;
    for (const PxClothParticle& p : grid.particles)
        motion.push_back(PxClothParticleMotionConstraint(p.pos, 0.05f));
    // A radius of zero pins the particle to its centre.
    motion[4].radius = 0;
    cloth->setMotionConstraints(motion.data());
    // The bottom-left one may not come within 0.02 below its start.
    std::vector<PxClothParticleSeparationConstraint> separation(9, PxClothParticleSeparationConstraint(PxVec3(0, 100, 0), 0));
    // The sphere's centre is 0.03 below the start and its radius is 0.02, so the particle can sink
    // 0.01 before it meets the sphere. The others have radius zero at a far point, which leaves
    // them free.
    separation[6] = PxClothParticleSeparationConstraint(grid.particles[6].pos + PxVec3(0, -0.03f, 0), 0.02f);
    cloth->setSeparationConstraints(separation.data());
    Step(60);
    std::vector<PxVec3> p = Positions(*cloth);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_LE(Length(p[i] - grid.particles[i].pos), 0.05f + 1e-4f) << i;
    EXPECT_LT(Length(p[4] - grid.particles[4].pos), 1e-5f);
    float drop = 0;
    for (size_t i = 0; i < p.size(); ++i)
        drop = std::max(drop, grid.particles[i].pos.y - p[i].y);
    // This guards the upper limit above: a cloth that never moved would pass that check as well.
    EXPECT_GT(drop, 0.02f); // gravity pulls them towards their spheres' edges
    EXPECT_GE(Length(p[6] - separation[6].pos), 0.02f - 1e-4f);
    PxClothParticleMotionConstraint back[9];
    // The call returns true when there are constraints to copy, and the array must have room for
    // one per particle, 9 here.
    EXPECT_TRUE(cloth->getMotionConstraints(back));
    EXPECT_EQ(back[4].radius, 0.0f);
    // Removed, the cloth falls away.
    cloth->setMotionConstraints(nullptr);
    cloth->setSeparationConstraints(nullptr);
    EXPECT_EQ(cloth->getNbMotionConstraints(), 0u);
    // Half a second of free fall is about 1.2 units, so the middle particle must pass the 0.5
    // asked for.
    Step(30);
    EXPECT_LT(Positions(*cloth)[4].y, grid.particles[4].pos.y - 0.5f);
}

TEST_F(KitClothTest, PoseJumpsCarryAllParticlesAndTargetPosesLeaveThemBehindByTheInertia)
{
    struct Case
    {
        float inertia;
        float worldX; // where a free particle ends up in the world after the frame moved 1 m in x
    };
    // With inertia 0 the particles follow the frame and end at x = 1 in the world. With inertia 1
    // they stay where they were, at 0, while the frame moves on.
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Grid grid(2, 2, 0.1f, false);
        PxCloth* cloth = Make(grid);
        ASSERT_NE(cloth, nullptr);
        cloth->setActorFlag(eDISABLE_GRAVITY, true);
        cloth->setInertiaScale(c.inertia);
        // The target pose is reached during the next step, as motion that the particles can lag
        // behind.
        cloth->setTargetPose(PxTransform(PxVec3(1, 0, 0)));
        Step(1);
        EXPECT_NEAR(cloth->getGlobalPose().p.x, 1.0f, 1e-6f);
        EXPECT_NEAR(cloth->getWorldBounds(1).minimum.x, c.worldX, 1e-3f) << c.inertia;
        // A jump of the pose takes the particles along whatever the inertia.
        const float before = Positions(*cloth)[0].x;
        cloth->setGlobalPose(PxTransform(PxVec3(10, 0, 0)));
        // Clearing the interpolation drops the way from the old pose to the new one, so the jump
        // is not simulated as a fast move. The positions in the cloth's own frame then stay as
        // they were.
        cloth->clearInterpolation();
        Step(1);
        EXPECT_NEAR(Positions(*cloth)[0].x, before, 1e-3f);
        cloth->release();
        cloths.clear();
    }
}

TEST_F(KitClothTest, PreviousPositionsGiveEachParticleItsVelocity)
{
    struct Case
    {
        float offset;   // previous = current - offset in x, one substep at 60 Hz before
        float travelled; // in x after one second
    };
    // The velocity is the offset divided by the substep: 0.01 * 60 = 0.6 units a second, which
    // after 60 steps gives 0.6.
    const Case cases[] = {{0.0f, 0.0f}, {0.01f, 0.6f}};
    for (const Case& c : cases)
    {
        Grid grid(2, 2, 0.1f, false);
        PxCloth* cloth = Make(grid);
        ASSERT_NE(cloth, nullptr);
        cloth->setActorFlag(eDISABLE_GRAVITY, true);
        std::vector<PxClothParticle> previous = grid.particles;
        for (PxClothParticle& p : previous)
            p.pos.x -= c.offset;
        // The first array sets where the particles are and the second where they were, and their
        // difference is the starting velocity.
        cloth->setParticles(grid.particles.data(), previous.data());
        Step(60);
        EXPECT_NEAR(Positions(*cloth)[3].x - grid.particles[3].pos.x, c.travelled, 0.02f) << c.offset;
        cloth->release();
        cloths.clear();
    }
}

TEST_F(KitClothTest, ScenesListClothsAfterRigidActorsAndSleepingClothsStayPut)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    scene->addActor(*body);
    PxCloth* cloth = Make(Grid(3, 3, 0.1f, true, true));
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(scene->getNbActors(eSELECT_CLOTH), 1u);
    EXPECT_EQ(scene->getNbActors(eSELECT_RIGID_DYNAMIC | eSELECT_CLOTH), 2u);
    PxActor* listed[2] = {nullptr, nullptr};
    EXPECT_EQ(scene->getActors(eSELECT_RIGID_DYNAMIC | eSELECT_CLOTH, listed, 2), 2u);
    EXPECT_EQ(listed[0], body);
    EXPECT_EQ(listed[1], cloth);
    // A start index of 1 skips the body, so the one free slot receives the cloth.
    EXPECT_EQ(scene->getActors(eSELECT_RIGID_DYNAMIC | eSELECT_CLOTH, listed, 1, 1), 1u);
    EXPECT_EQ(listed[0], cloth);
    EXPECT_EQ(cloth->getScene(), scene);
    body->release();

    cloth->putToSleep();
    const std::vector<PxVec3> asleep = Positions(*cloth);
    Step(20);
    EXPECT_TRUE(cloth->isSleeping());
    // Equality is exact because a sleeping cloth is not simulated at all, not merely slow.
    EXPECT_EQ(Positions(*cloth)[8].y, asleep[8].y);
    cloth->wakeUp();
    Step(20);
    EXPECT_LT(Positions(*cloth)[8].y, asleep[8].y);
    // A cloth at rest under its sleep velocity falls asleep by itself.
    cloth->setSleepLinearVelocity(1e3f);
    Step(30);
    EXPECT_TRUE(cloth->isSleeping());

    scene->removeActor(*cloth);
    EXPECT_EQ(scene->getNbActors(eSELECT_CLOTH), 0u);
    EXPECT_EQ(cloth->getScene(), nullptr);
    // The cloth goes back in so that releasing the scene has a member to let go of.
    scene->addActor(*cloth);
    // A released scene lets its cloths go; they can be released afterwards.
    scene->release();
    EXPECT_EQ(cloth->getScene(), nullptr);
    PxSceneDesc desc(physics->getTolerancesScale());
    // Teardown releases the scene through this pointer, so a new one must take the old one's
    // place.
    scene = physics->createScene(desc);
}
TEST_F(KitClothTest, SweptContactStopsWhatPassesThroughAColliderWithinASubstep)
{
    struct Case
    {
        const char* name;
        bool swept;
        bool fastSphere; // else a fast cloth and a still sphere
    };
    const Case cases[] = {
        {"sphere jumps through, discrete", false, true},
        {"sphere jumps through, swept", true, true},
        {"cloth falls through, discrete", false, false},
        {"cloth falls through, swept", true, false},
    };
    for (const Case& c : cases)
    {
        float deepest = 0;
        if (c.fastSphere)
        {
            // A hanging curtain in the x-y plane; in one frame a sphere goes from 0.5 in front of it to
            // 0.5 behind, never touching it at either end.
            PxCloth* cloth = Make(Grid(8, 8, 0.1f, true));
            ASSERT_NE(cloth, nullptr);
            // Swept contact is a flag on the cloth, and each pair of cases differs in nothing
            // else.
            cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, c.swept);
            PxClothCollisionSphere sphere(PxVec3(0.35f, -0.4f, 0.5f), 0.15f);
            cloth->setCollisionSpheres(&sphere, 1);
            // This step takes in the sphere's first position. Setting the sphere again then gives
            // the next step a start and an end to sweep between.
            Step(1);
            sphere.pos.z = -0.5f;
            cloth->setCollisionSpheres(&sphere, 1);
            Step(1);
            for (const PxVec3& p : Positions(*cloth))
            {
                EXPECT_GT(Length(p - sphere.pos), sphere.radius * 0.97f) << c.name;
                deepest = std::min(deepest, p.z);
            }
            Step(20);
            for (const PxVec3& p : Positions(*cloth))
                deepest = std::min(deepest, p.z);
            // A swept sphere takes the cloth along to its end near z = -0.5, while a discrete one
            // leaves the curtain hanging close to z = 0.
            if (c.swept)
                EXPECT_LT(deepest, -0.4f) << c.name << ": carried in front of the sphere";
            else
                EXPECT_GT(deepest, -0.1f) << c.name << ": passed through";
        }
        else
        {
            // A small flat cloth driven half a metre down in one frame, over a sphere 0.25 below it.
            Grid grid(2, 2, 0.1f, false, true);
            PxCloth* cloth = Make(grid);
            ASSERT_NE(cloth, nullptr);
            cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, c.swept);
            cloth->setActorFlag(eDISABLE_GRAVITY, true);
            // In one substep of 1/60 s an acceleration a moves a particle by a / 3600, so this
            // value gives exactly the half metre down.
            cloth->setExternalAcceleration(PxVec3(0, -0.5f * 3600, 0));
            // The sphere spans y from -0.25 to -0.45, and the corners pass about 0.07 from its
            // axis, inside the radius of 0.1. Their end at -0.5 lies outside it again, so a test
            // of end positions finds no contact.
            const PxClothCollisionSphere sphere(PxVec3(0.05f, -0.35f, 0.05f), 0.1f);
            cloth->setCollisionSpheres(&sphere, 1);
            Step(1);
            float lowest = 0;
            for (const PxVec3& p : Positions(*cloth))
            {
                lowest = std::min(lowest, p.y);
                EXPECT_GT(Length(p - sphere.pos), sphere.radius * 0.97f) << c.name;
            }
            if (c.swept)
                EXPECT_GT(lowest, sphere.pos.y) << c.name << ": stopped on top of the sphere";
            else
                EXPECT_LT(lowest, -0.45f) << c.name << ": passed through";
        }
        // One loop serves both branches, since Make put the cloth of either in the fixture's list.
        for (PxCloth* cloth : cloths)
            cloth->release();
        cloths.clear();
    }
}

TEST_F(KitClothTest, StretchAndCompressionLimitsLetLinksRestWithinThem)
{
    struct Case
    {
        float scale; // the particles start this far from particle 0, times their rest places
        float compression, stretch, multiplier;
        float settles; // the cloth's size after a second, times its rest size
    };
    const Case cases[] = {
        {0.7f, 1, 1, 1, 1.0f},      // no limits: back to the rest length
        {0.7f, 0.6f, 1, 0, 0.7f},   // squeezed within the limit: stays
        {0.7f, 0.8f, 1, 0, 0.8f},   // squeezed past it: back to it
        {1.3f, 1, 1.5f, 0, 1.3f},   // stretched within the limit: stays
        {1.3f, 1, 1.2f, 0, 1.2f},   // stretched past it: back to it
        {1.3f, 1, 1.5f, 0.5f, 1.0f} // within, a softer pull back to the rest length
    };
    for (const Case& c : cases)
    {
        Grid grid(5, 5, 0.1f, false, true);
        PxCloth* cloth = Make(grid);
        ASSERT_NE(cloth, nullptr);
        cloth->setActorFlag(eDISABLE_GRAVITY, true);
        // No velocity is kept from a substep to the next: the links settle where they rest.
        cloth->setDampingCoefficient(PxVec3(1, 1, 1));
        PxClothStretchConfig config;
        config.compressionLimit = c.compression;
        config.stretchLimit = c.stretch;
        config.stiffnessMultiplier = c.multiplier;
        // The limits go to all three kinds of link, as one kind left at its defaults would pull
        // the cloth back to its rest size.
        for (PxClothFabricPhaseType::Enum phase : {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL, PxClothFabricPhaseType::eBENDING})
            cloth->setStretchConfig(phase, config);
        std::vector<PxClothParticle> start = grid.particles;
        // Particle 0 sits at the origin, so scaling the positions squeezes or stretches the cloth
        // about it.
        for (PxClothParticle& p : start)
            p.pos = p.pos * c.scale;
        // The same array serves as current and previous positions, so the cloth starts without
        // velocity.
        cloth->setParticles(start.data(), start.data());
        Step(60);
        const std::vector<PxVec3> p = Positions(*cloth);
        // The size is the distance between opposite corners, particles 0 and 24 of the 5 x 5 grid,
        // relative to that distance at rest.
        const float size = Length(p[24] - p[0]) / Length(grid.particles[24].pos - grid.particles[0].pos);
        EXPECT_NEAR(size, c.settles, 0.03f) << c.scale << " " << c.compression << " " << c.stretch << " " << c.multiplier;
        cloth->release();
        cloths.clear();
    }
    // Limits that make no band are refused.
    PxCloth* cloth = Make(Grid(3, 3, 0.1f, false));
    ASSERT_NE(cloth, nullptr);
    struct Bad
    {
        float compression, stretch, multiplier;
    };
    // The accepted ranges are 0 to 1 for compression, 1 and up for stretch, and 0 to 1 for the
    // multiplier. Each entry breaks one of them and leaves the other two valid.
    for (const Bad& b : {Bad{1.5f, 1, 1}, Bad{-0.1f, 1, 1}, Bad{1, 0.9f, 1}, Bad{1, 1, 2}, Bad{1, 1, -1}})
    {
        PxClothStretchConfig config;
        config.compressionLimit = b.compression;
        config.stretchLimit = b.stretch;
        config.stiffnessMultiplier = b.multiplier;
        log.codes.clear();
        cloth->setStretchConfig(PxClothFabricPhaseType::eHORIZONTAL, config);
        EXPECT_EQ(log.codes, std::vector<PxErrorCode>{eINVALID_PARAMETER}) << b.compression << " " << b.stretch << " " << b.multiplier;
        // No config was accepted on this cloth, so the compression limit still reads as its
        // starting value of 1.
        EXPECT_EQ(cloth->getStretchConfig(PxClothFabricPhaseType::eHORIZONTAL).compressionLimit, 1.0f);
    }
}

TEST_F(KitClothTest, CollisionMassScaleKeepsTheClothAroundAPushingColliderLessStretched)
{
    // A sphere pushes into a hanging curtain at 3 m/s; the links next to the contact stretch while
    // the collider drags their particles along, less when the pushed particles weigh more.
    float stretched[2] = {0, 0};
    const float scales[2] = {0.0f, 20.0f};
    for (int k = 0; k < 2; ++k)
    {
        Grid grid(8, 8, 0.1f, true);
        PxCloth* cloth = Make(grid);
        ASSERT_NE(cloth, nullptr);
        cloth->setCollisionMassScale(scales[k]);
        EXPECT_EQ(cloth->getCollisionMassScale(), scales[k]);
        PxClothCollisionSphere sphere(PxVec3(0.35f, -0.4f, 0.2f), 0.15f);
        for (int frame = 0; frame < 12; ++frame)
        {
            // Moving 0.05 in each frame at 60 frames a second gives the 3 m/s. The sphere, of
            // radius 0.15, reaches the curtain at z = 0 in the second frame and ends at z = -0.35.
            sphere.pos.z = 0.2f - 0.05f * float(frame);
            cloth->setCollisionSpheres(&sphere, 1);
            Step(1);
            const std::vector<PxVec3> p = Positions(*cloth);
            // Only links along a row are measured, as a ratio to their rest length of 0.1. The
            // largest ratio over all frames is kept, because the peak comes during the push and
            // not at its end.
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i + 1 < 8; ++i)
                    stretched[k] = std::max(stretched[k], Length(p[size_t(j * 8 + i + 1)] - p[size_t(j * 8 + i)]) / 0.1f);
        }
        cloth->release();
        cloths.clear();
    }
    // The unscaled run has to stretch by more than 5 percent first, or the comparison after it
    // would say nothing.
    EXPECT_GT(stretched[0], 1.05f);
    EXPECT_LT(stretched[1], stretched[0] - 0.02f);
}
} // namespace clothkittest
