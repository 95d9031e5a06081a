// The kit's cloth step beside Bullet's own soft body: a 32 x 32 grid 0.05 apart held along one edge,
// swinging, stepped at 60 steps a second with one solver substep each. The kit's step is Bullet's
// prediction and link solve plus its own tethers and constraint passes; the reference is a bare
// btSoftBody of the same nodes and links through the same two calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <BulletSoftBody/btSoftBody.h>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace clothbench
{
// Gives 1024 particles, so the highest index, 1023, fits the 16-bit indices used below.
const int kSide = 32;
const float kSpacing = 0.05f;
const float kStep = 1.0f / 60;

class Allocator : public physx::PxAllocatorCallback
{
public:
    // Rounds the size up to a multiple of 16, as aligned_alloc requires: 40 becomes 48.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

class Errors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode, const char*, const char*, int) override {}
};

// The one source of geometry for both benchmarks. Particle (i, j) has index j * 32 + i, and the
// sheet starts flat at y = 0. Row j = 0 has inverse weight 0, which means infinite mass and holds
// that edge in place while the rest falls and swings.
struct Grid
{
    std::vector<physx::PxClothParticle> particles;
    std::vector<physx::PxU16> indices;
    Grid()
    {
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i)
                particles.push_back(physx::PxClothParticle(physx::PxVec3(i * kSpacing, 0, j * kSpacing), j == 0 ? 0.0f : 1.0f));
        for (int j = 0; j + 1 < kSide; ++j)
            for (int i = 0; i + 1 < kSide; ++i)
            {
                // For j = 1 and i = 2 the corners are a = 34, b = 35, c = 66 and d = 67, giving
                // triangles (34, 66, 67) and (34, 67, 35), which share the diagonal from a to d.
                // The loops stop one short of the side so that b, c and d always exist.
                const physx::PxU16 a = physx::PxU16(j * kSide + i), b = physx::PxU16(a + 1), c = physx::PxU16(a + kSide), d = physx::PxU16(c + 1);
                const physx::PxU16 t[6] = {a, c, d, a, d, b};
                indices.insert(indices.end(), t, t + 6);
            }
    }
};

void BM_KitClothStep32(benchmark::State& state)
{
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
    physx::PxPhysics* sdk = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
    physx::PxSceneDesc desc(sdk->getTolerancesScale());
    desc.gravity = physx::PxVec3(0, -9.81f, 0);
    physx::PxScene* scene = sdk->createScene(desc);
    Grid grid;
    physx::PxClothMeshDesc mesh;
    // The descriptor only points into the grid's vectors, so they must not grow or die before the
    // fabric is made. Position and inverse weight sit in one struct, hence the whole particle as
    // stride for both.
    mesh.points.data = grid.particles.data();
    mesh.points.stride = sizeof(physx::PxClothParticle);
    mesh.points.count = physx::PxU32(grid.particles.size());
    mesh.invMasses.data = &grid.particles[0].invWeight;
    mesh.invMasses.stride = sizeof(physx::PxClothParticle);
    mesh.invMasses.count = physx::PxU32(grid.particles.size());
    mesh.triangles.data = grid.indices.data();
    // Three 16-bit indices make one triangle of 6 bytes, so the count is the number of indices
    // over three. The stride and the 16-bit flag have to agree.
    mesh.triangles.stride = 6;
    mesh.triangles.count = physx::PxU32(grid.indices.size() / 3);
    mesh.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    physx::PxClothFabric* fabric = physx::PxClothFabricCreate(*sdk, mesh, physx::PxVec3(0, -1, 0), true);
    physx::PxCloth* cloth = sdk->createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
    // At 60 solver steps a second, a step of 1/60 second holds just one.
    cloth->setSolverFrequency(60);
    scene->addActor(*cloth);
    // No settling steps come first, so timing begins with the flat sheet's fall.
    for (auto _ : state)
    {
        scene->simulate(kStep);
        scene->fetchResults(true);
    }
    benchmark::DoNotOptimize(cloth->getWorldBounds(1).minimum.y);
    // The cloth is released before the fabric it was built from, and the SDK and foundation come
    // last.
    cloth->release();
    fabric->release();
    scene->release();
    sdk->release();
    foundation->release();
}
BENCHMARK(BM_KitClothStep32)->Unit(benchmark::kMicrosecond);

void BM_BulletSoftBodyStep32(benchmark::State& state)
{
    Grid grid;
    // The same links as the kit's fabric: the triangles' edges and one across each pair of triangles,
    // taken from a fabric first (the kit's foundation owns Bullet's allocations while it lives).
    std::vector<physx::PxU32> links;
    {
        Allocator allocator;
        Errors errors;
        physx::PxFoundation* foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
        physx::PxPhysics* sdk = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
        physx::PxClothMeshDesc mesh;
        mesh.points.data = grid.particles.data();
        mesh.points.stride = sizeof(physx::PxClothParticle);
        mesh.points.count = physx::PxU32(grid.particles.size());
        mesh.triangles.data = grid.indices.data();
        mesh.triangles.stride = 6;
        mesh.triangles.count = physx::PxU32(grid.indices.size() / 3);
        mesh.flags = physx::PxMeshFlag::e16_BIT_INDICES;
        physx::PxClothFabric* fabric = physx::PxClothFabricCreate(*sdk, mesh, physx::PxVec3(0, -1, 0), false);
        for (physx::PxU32 phase = 0; phase < fabric->getNbPhases(); ++phase)
        {
            std::vector<physx::PxU32> pairs(2 * fabric->getNbLinks(phase));
            fabric->getLinks(phase, pairs.data(), nullptr, fabric->getNbLinks(phase));
            links.insert(links.end(), pairs.begin(), pairs.end());
        }
        fabric->release();
        sdk->release();
        foundation->release();
    }
    btSoftBodyWorldInfo info;
    info.m_gravity = btVector3(0, -9.81f, 0);
    // Without air there is no drag on the sheet, leaving gravity and the links to shape its
    // motion.
    info.air_density = 0;
    // The body keeps a pointer to info, so it is deleted before info goes out of scope.
    btSoftBody* body = new btSoftBody(&info);
    btSoftBody::Material* material = body->appendMaterial();
    material->m_kLST = 1;
    // Nodes go in grid order so that the fabric's indices fit them, and before the links, whose
    // rest lengths are measured from the node positions. Mass 0 is Bullet's way of holding a node,
    // matching the inverse weight of 0.
    for (const physx::PxClothParticle& p : grid.particles)
        body->appendNode(btVector3(p.pos.x, p.pos.y, p.pos.z), p.invWeight > 0 ? 1.0f : 0.0f);
    // The final false skips the search for an existing link between the same two nodes, which
    // would scan the whole list for each one added.
    for (size_t k = 0; k < links.size(); k += 2)
        body->appendLink(int(links[k]), int(links[k + 1]), material, false);
    body->m_cfg.piterations = 2;
    for (auto _ : state)
    {
        // The body belongs to no world, so it is stepped by hand: the prediction moves the nodes
        // under gravity, then the solve pulls the links back to length. The order matters, since
        // the solve works on the predicted positions.
        body->predictMotion(kStep);
        body->solveConstraints();
    }
    // The last node is a corner on the free edge, opposite the held row.
    benchmark::DoNotOptimize(body->m_nodes[kSide * kSide - 1].m_x.y());
    delete body;
}
BENCHMARK(BM_BulletSoftBodyStep32)->Unit(benchmark::kMicrosecond);
} // namespace clothbench
