// The kit's queries, cooking and controller moves beside the Bullet calls they stand on: ray casts
// over 1,000 static boxes (the kit's filtered touches into a buffer, Bullet's all-hits ray test on a
// world of the same boxes), convex cooking of 1,000 and 10,000 points (Bullet's hull computer alone)
// and capsule moves along a floor (as many raw capsule sweeps of the same world).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include "Platform/PhysicsKit/PhysicsKit.h"

// Named: the suite's sources share one unity batch.
namespace kitquerybench
{
// Rounds the size up to a multiple of 16 because std::aligned_alloc wants the size to be a
// multiple of the alignment: 20 bytes become (20 + 15) & ~15 = 32. The 16-byte alignment is what
// the kit's vector types count on, and the memory comes back through std::free.
class Allocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

// Drops each report without a trace, so a failed kit call shows only in what it returns.
class Errors : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode, const char*, const char*, int) override {}
};

// Box i of 1,000: a 10 x 10 x 10 lattice three units apart.
physx::PxVec3 Place(int i)
{
    // Integer division splits i into its three digits: i = 345 gives x = 5 * 3 = 15, y = 4 * 3 =
    // 12, z = 3 * 3 = 9. Each axis therefore runs from 0 to 27.
    return physx::PxVec3(float(i % 10) * 3.0f, float((i / 10) % 10) * 3.0f, float(i / 100) * 3.0f);
}

// Ray j of a batch: from below the lattice, up through one of its columns.
physx::PxVec3 RayOrigin(int j)
{
    // Steps over x and z as Place does, so j = 57 starts at (21.1, -5, 14.9), under the column at
    // x = 21, z = 15. The 0.1 offset keeps the ray off the box centres yet well inside their
    // half-size of 0.5. The pattern repeats every 100 rays, so a batch of 10,000 goes through each
    // column 100 times.
    return physx::PxVec3(float(j % 10) * 3.0f + 0.1f, -5.0f, float((j / 10) % 10) * 3.0f - 0.1f);
}

// Owns one foundation, physics object and scene for the length of a benchmark. The allocator and
// error callback are members, so they outlive the destructor's body, where the releases still use
// them.
struct Kit
{
    Kit()
    {
        foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, allocator, errors);
        sdk = physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *foundation, physx::PxTolerancesScale());
        physx::PxSceneDesc desc(sdk->getTolerancesScale());
        desc.gravity = physx::PxVec3(0, -9.81f, 0);
        scene = sdk->createScene(desc);
        // Static friction 0.5, dynamic friction 0.5 and no restitution.
        material = sdk->createMaterial(0.5f, 0.5f, 0);
    }
    ~Kit()
    {
        // Reverse order of creation: the scene was made by the physics object, and that on the
        // foundation.
        scene->release();
        sdk->release();
        foundation->release();
    }
    Allocator allocator;
    Errors errors;
    physx::PxFoundation* foundation;
    physx::PxPhysics* sdk;
    physx::PxScene* scene;
    physx::PxMaterial* material;
};

// Touches counted in batches, stopping at none: the manager's non-allocating ray cast over the kit.
struct CountTouches : physx::PxHitCallback<physx::PxRaycastHit>
{
    // The count given to the base must match the length of buffer. The base is constructed before
    // the member, so no more than the array's address may be used at this point.
    CountTouches() : PxHitCallback<physx::PxRaycastHit>(buffer, 128) {}
    bool processTouches(const physx::PxRaycastHit*, physx::PxU32 count) override
    {
        // Adds up rather than assigns, since a query with more touches than the buffer holds
        // delivers them in several calls. Returning true asks for the rest; false would end the
        // query early.
        total += count;
        return true;
    }
    physx::PxRaycastHit buffer[128];
    size_t total = 0;
};

// Makes a ray report what it passes through instead of stopping at the nearest box. Its two
// callbacks run only when the query's flags ask for them.
struct TouchFilter : physx::PxQueryFilterCallback
{
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData&, const physx::PxShape*, const physx::PxRigidActor*, physx::PxU32&) override
    {
        // A touch does not shorten the ray, whereas a blocking hit would cut off the boxes behind
        // it.
        return physx::PxQueryHitType::eTOUCH;
    }
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit& hit) override
    {
        // Distance 0 means that the ray began inside the shape, and such a hit is dropped. The
        // rays here start at y = -5, below the lowest box face at -0.5, so what this adds is the
        // cost of the call, not a different count. The cast is needed because distance is a member
        // of the location hit, not of the base.
        return static_cast<const physx::PxLocationHit&>(hit).distance > 0 ? physx::PxQueryHitType::eTOUCH : physx::PxQueryHitType::eNONE;
    }
};

void BM_KitRaycastTouches(benchmark::State& state)
{
    Kit kit;
    for (int i = 0; i < 1000; ++i)
    {
        physx::PxRigidStatic* box = kit.sdk->createRigidStatic(physx::PxTransform(Place(i)));
        box->createShape(physx::PxBoxGeometry(physx::PxVec3(0.5f, 0.5f, 0.5f)), *kit.material);
        kit.scene->addActor(*box);
    }
    TouchFilter filter;
    // The empty filter data turns off the built-in mask test, leaving the choice to the callback.
    // Without the two filter flags the callback passed to raycast would not be called.
    const physx::PxQueryFilterData fd(physx::PxFilterData(), physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER |
                                                                 physx::PxQueryFlag::ePOSTFILTER);
    size_t hits = 0;
    for (auto _ : state)
        for (int j = 0; j < 10000; ++j)
        {
            // A new object for each ray, so that its total starts from zero.
            CountTouches call;
            // From y = -5 a reach of 100 ends at 95, beyond the top face of the lattice at 27.5,
            // so each ray can meet all ten boxes of its column.
            kit.scene->raycast(RayOrigin(j), physx::PxVec3(0, 1, 0), 100, call, 15, fd, &filter);
            hits += call.total;
        }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_KitRaycastTouches)->Unit(benchmark::kMillisecond);

void BM_BulletRayTestAllHits(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    // Sized once and never grown: the world keeps pointers to the elements, and a reallocation
    // would leave them dangling.
    std::vector<btCollisionObject> boxes(1000);
    for (int i = 0; i < 1000; ++i)
    {
        const physx::PxVec3 p = Place(i);
        boxes[size_t(i)].setCollisionShape(&shape);
        boxes[size_t(i)].setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        // Shape and transform have to be set by now, because adding the object computes the bounds
        // that the broadphase files it under.
        world.addCollisionObject(&boxes[size_t(i)]);
    }
    size_t hits = 0;
    for (auto _ : state)
        for (int j = 0; j < 10000; ++j)
        {
            const physx::PxVec3 o = RayOrigin(j);
            // Ends 100 above the start, the same reach as the kit's rays.
            const btVector3 from(o.x, o.y, o.z), to(o.x, o.y + 100, o.z);
            btCollisionWorld::AllHitsRayResultCallback call(from, to);
            world.rayTest(from, to, call);
            hits += size_t(call.m_hitFractions.size());
        }
    benchmark::DoNotOptimize(hits);
    // The vector is declared after the world and so destroyed before it; the world's destructor
    // would otherwise walk over objects that are gone.
    for (btCollisionObject& b : boxes)
        world.removeCollisionObject(&b);
}
BENCHMARK(BM_BulletRayTestAllHits)->Unit(benchmark::kMillisecond);

// The seed is fixed, so a given n yields the same points on each call and both hull benchmarks
// work on one cloud inside the cube from -1 to 1.
std::vector<physx::PxVec3> Cloud(int n)
{
    std::vector<physx::PxVec3> points;
    unsigned seed = 12345;
    auto next = [&seed]() {
        // Relies on unsigned arithmetic wrapping modulo 2^32.
        seed = seed * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly. A shifted value of 2^23 gives 0.5
        // * 2 - 1 = 0; the range is -1 up to just below 1.
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    for (int i = 0; i < n; ++i)
        points.push_back(physx::PxVec3(next(), next(), next()));
    return points;
}

// Counts the cooked bytes and throws them away, so the timing has no growing buffer in it.
// Returning the full count tells the writer that everything was taken.
struct Sink : physx::PxOutputStream
{
    physx::PxU32 write(const void*, physx::PxU32 count) override
    {
        bytes += count;
        return count;
    }
    size_t bytes = 0;
};

void BM_KitCookConvex(benchmark::State& state)
{
    Kit kit;
    const std::vector<physx::PxVec3> points = Cloud(int(state.range(0)));
    physx::PxConvexMeshDesc desc;
    // The descriptor borrows the vector's memory, so points must stay alive and unchanged through
    // the loop.
    desc.points.data = points.data();
    desc.points.stride = sizeof(physx::PxVec3);
    desc.points.count = physx::PxU32(points.size());
    // Asks the cooker to build the hull from the bare points; without the flag the descriptor
    // would have to bring the polygons too.
    desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
    Sink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(physx::PxCooking::cookConvexMesh(physx::PxCookingParams(), desc, sink));
}
BENCHMARK(BM_KitCookConvex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BulletConvexHullComputer(benchmark::State& state)
{
    const std::vector<physx::PxVec3> points = Cloud(int(state.range(0)));
    for (auto _ : state)
    {
        btConvexHullComputer computer;
        // Reads the points in place as floats, stepping by the size of a PxVec3. The two zeros ask
        // for no shrinking of the hull, and the computer is made anew each round so that no round
        // reuses another's storage.
        benchmark::DoNotOptimize(computer.compute(&points[0].x, sizeof(physx::PxVec3), int(points.size()), 0, 0));
    }
}
BENCHMARK(BM_BulletConvexHullComputer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A floor with 100 posts on it: the controller walks among them.
void Floor(Kit& kit)
{
    // A half-height of 0.5 around y = -0.5 puts the floor's top face at y = 0.
    physx::PxRigidStatic* floor = kit.sdk->createRigidStatic(physx::PxTransform(physx::PxVec3(0, -0.5f, 0)));
    floor->createShape(physx::PxBoxGeometry(physx::PxVec3(50, 0.5f, 50)), *kit.material);
    kit.scene->addActor(*floor);
    for (int i = 0; i < 100; ++i)
    {
        // Posts stand four units apart from -18 to 18 on both axes: i = 57 lands at x = 7 * 4 - 18
        // = 10, z = 5 * 4 - 18 = 2. Centre 1 with half-height 1 stands them on the floor.
        physx::PxRigidStatic* post = kit.sdk->createRigidStatic(physx::PxTransform(physx::PxVec3(float(i % 10) * 4 - 18, 1, float(i / 10) * 4 - 18)));
        post->createShape(physx::PxBoxGeometry(physx::PxVec3(0.3f, 1, 0.3f)), *kit.material);
        kit.scene->addActor(*post);
    }
}

void BM_KitControllerMove(benchmark::State& state)
{
    Kit kit;
    Floor(kit);
    physx::PxControllerManager* manager = physx::PxCreateControllerManager(*kit.scene);
    physx::PxCapsuleControllerDesc desc;
    desc.radius = 0.3f;
    desc.height = 1.4f;
    // The capsule measures 1.4 + 2 * 0.3 = 2 from end to end, so a centre at 1.1 leaves its lowest
    // point 0.1 above the floor. The nearest posts are at 2 on x and z, clear of the start.
    desc.position = physx::PxExtendedVec3(0.5, 1.1, 0.5);
    desc.material = kit.material;
    physx::PxController* c = manager->createController(desc);
    physx::PxControllerFilters filters;
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
        {
            // The heading turns by 0.01 radians a step, and with 0.05 units a step an unhindered
            // path bends along a circle of radius 0.05 / 0.01 = 5. The constant -0.02 on y presses
            // the capsule onto the floor.
            const float a = float(i) * 0.01f;
            benchmark::DoNotOptimize(c->move(physx::PxVec3(std::cos(a) * 0.05f, -0.02f, std::sin(a) * 0.05f), 0.001f, 0.02f, filters));
        }
    // The controller goes before its manager, and both before Kit's destructor releases the scene
    // they live in.
    c->release();
    manager->release();
}
BENCHMARK(BM_KitControllerMove)->Unit(benchmark::kMillisecond);

// The three capsule sweeps a move makes (up, along, down), raw.
void BM_RawCapsuleSweeps(benchmark::State& state)
{
    Kit kit;
    Floor(kit);
    // This geometry takes half the height, so 0.7 matches the controller's 1.4.
    const physx::PxCapsuleGeometry capsule(0.3f, 0.7f);
    // The kit's capsules lie along x; a quarter turn about z, with sin 45° = cos 45° = 0.7071,
    // stands this one up along y.
    const physx::PxQuat upright(0, 0, 0.70710678f, 0.70710678f);
    // Stays put for the whole run, so the sweeps differ in direction but not in starting point.
    physx::PxVec3 p(0.5f, 1.1f, 0.5f);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
        {
            const float a = float(i) * 0.01f;
            const physx::PxVec3 dir(std::cos(a), 0, std::sin(a));
            // All three sweeps have run before the || below is evaluated, so its short circuit
            // skips none of the work.
            physx::PxSweepBuffer up, along, down;
            kit.scene->sweep(capsule, physx::PxTransform(p, upright), physx::PxVec3(0, 1, 0), 0.6f, up);
            kit.scene->sweep(capsule, physx::PxTransform(p, upright), dir, 0.15f, along);
            kit.scene->sweep(capsule, physx::PxTransform(p, upright), physx::PxVec3(0, -1, 0), 0.6f, down);
            benchmark::DoNotOptimize(up.hasBlock || along.hasBlock || down.hasBlock);
        }
}
BENCHMARK(BM_RawCapsuleSweeps)->Unit(benchmark::kMillisecond);
} // namespace kitquerybench
