// Random bytes read as a cooked physics mesh, the way a mesh asset's stored bytes are: a convex or a
// triangle mesh made of them, then, when one is made, a static shape of it (and a falling body on a
// convex one) in a scene that is cast at, overlapped, swept and stepped.
//
// Input: byte 0 selects the kind (bit 0: convex, else triangles; bit 1: the shape scaled by
// (2, 0.5, 1)), the rest are the cooked bytes.
//
// Seeds: run with OSTRA_PHYSICS_COOKED_SEEDS=<folder> set and the fuzzer cooks a cube and a wedge,
// convex and as triangles, in both byte orders, writes them there and exits;
// Fuzz/corpus/PhysicsCookedMesh was made that way, besides "wedge-triangles-scaled-version1", a
// triangle stream of the container's first version (no stored tree).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"

using namespace physx;

namespace
{
// The foundation keeps references to the allocator and the error callback, so both live as globals
// below. The SDK objects are made once and shared by all inputs.
struct Allocator : PxAllocatorCallback
{
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become 32; PhysX
    // requires 16-byte alignment from this callback.
    void* allocate(size_t size, const char*, const char*, int) override { return aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { free(p); }
};
struct Errors : PxErrorCallback
{
    void reportError(PxErrorCode, const char*, const char*, int) override {}
};

// Borrows the fuzzer's buffer without copying it, so the buffer must outlive the reader.
struct Input : PxInputStream
{
    Input(const uint8_t* d, size_t n) : data(d), size(n) {}
    PxU32 read(void* dest, PxU32 count) override
    {
        // Gives what is left when too much is asked for: at 8 of 10 bytes, a read of 4 returns 2,
        // and later reads return 0. As at never passes size, the subtraction cannot wrap.
        const size_t n = count < size - at ? count : size - at;
        if (n > 0)
            memcpy(dest, data + at, n);
        at += n;
        return PxU32(n);
    }
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

struct Output : PxOutputStream
{
    PxU32 write(const void* src, PxU32 count) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + count);
        return count;
    }
    std::vector<uint8_t> bytes;
};

Allocator g_Allocator;
Errors g_Errors;
PxFoundation* g_Foundation = nullptr;
PxPhysics* g_Physics = nullptr;
PxMaterial* g_Material = nullptr;

// Puts the mode byte ahead of the cooked bytes, the layout LLVMFuzzerTestOneInput takes apart. The
// folder must exist already, as fopen does not create it; a file that cannot be opened is skipped.
void WriteSeed(const std::string& folder, const std::string& name, uint8_t mode, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen((folder + "/" + name).c_str(), "wb");
    if (f == nullptr)
        return;
    fwrite(&mode, 1, 1, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void WriteSeeds(const std::string& folder)
{
    const PxVec3 cube[8] = {PxVec3(-1, -1, -1), PxVec3(1, -1, -1), PxVec3(1, 1, -1), PxVec3(-1, 1, -1),
                            PxVec3(-1, -1, 1),  PxVec3(1, -1, 1),  PxVec3(1, 1, 1),  PxVec3(-1, 1, 1)};
    // Corners run counter-clockwise seen from outside, so (b - a) x (c - a) points outwards: 0, 2,
    // 1 gives -z. Turning one round would flip that face for queries that ignore back faces.
    const uint16_t cubeTriangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    const PxVec3 wedge[6] = {PxVec3(0, 0, 0), PxVec3(2, 0, 0), PxVec3(0, 1, 0), PxVec3(0, 0, 3), PxVec3(2, 0, 3), PxVec3(0, 1, 3)};
    const uint16_t wedgeTriangles[24] = {0, 2, 1, 3, 4, 5, 0, 1, 4, 0, 4, 3, 0, 3, 5, 0, 5, 2, 1, 2, 5, 1, 5, 4};
    struct Shape
    {
        const char* name;
        const PxVec3* points;
        PxU32 pointCount;
        const uint16_t* triangles;
        PxU32 triangleCount;
    } shapes[] = {{"cube", cube, 8, cubeTriangles, 12}, {"wedge", wedge, 6, wedgeTriangles, 8}};
    for (const Shape& s : shapes)
        for (PxU32 target : {0u, 1u})
        {
            PxCookingParams params;
            params.targetPlatform = target;
            const std::string order = target == 0 ? "" : "-swapped";
            PxConvexMeshDesc convex;
            convex.points.data = s.points;
            convex.points.stride = sizeof(PxVec3);
            convex.points.count = s.pointCount;
            convex.flags = PxConvexFlag::eCOMPUTE_CONVEX;
            Output a;
            if (PxCooking::cookConvexMesh(params, convex, a))
                WriteSeed(folder, std::string(s.name) + "-convex" + order, 1, a.bytes);
            PxTriangleMeshDesc triangles;
            triangles.points = convex.points;
            triangles.triangles.data = s.triangles;
            // One triangle is three 16-bit indices, 6 bytes; the index flag below has to agree, or
            // they would be read as 32-bit.
            triangles.triangles.stride = 6;
            triangles.triangles.count = s.triangleCount;
            triangles.flags = PxMeshFlag::e16_BIT_INDICES;
            Output b;
            // Mode 2 is triangles with the scale and mode 1 above is convex without it; modes 0
            // and 3 are not written here.
            if (PxCooking::cookTriangleMesh(params, triangles, b))
                WriteSeed(folder, std::string(s.name) + "-triangles-scaled" + order, 2, b.bytes);
        }
}

// Expects an empty scene and leaves it empty again: the actors made here are released at the end,
// while the mesh behind the geometry stays the caller's.
void Exercise(PxScene& scene, const PxGeometry& geometry, bool convex)
{
    PxRigidStatic* ground = g_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* shape = ground->createShape(geometry, *g_Material);
    scene.addActor(*ground);
    PxRigidDynamic* body = nullptr;
    if (convex)
    {
        body = g_Physics->createRigidDynamic(PxTransform(PxVec3(0.3f, 6, 0.2f)));
        // Mass and inertia are worked out from the shapes, so they are set only when the geometry
        // was accepted.
        if (body->createShape(geometry, *g_Material) != nullptr)
            body->setMassAndUpdateInertia(1.0f);
        scene.addActor(*body);
    }
    PxRaycastHit touches[8];
    PxRaycastBuffer ray(touches, 8);
    scene.raycast(PxVec3(0.1f, 10, 0.2f), PxVec3(0, -1, 0), 100, ray);
    // 1e30 fits in a float but its square does not, so a step that squares the length meets
    // infinity.
    scene.raycast(PxVec3(-10, 0.3f, 0.4f), PxVec3(1, 0, 0), 1e30f, ray);
    PxSweepHit sweepTouches[8];
    PxSweepBuffer sweep(sweepTouches, 8);
    scene.sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 10, 0)), PxVec3(0, -1, 0), 100, sweep);
    scene.sweep(PxBoxGeometry(PxVec3(0.3f, 0.3f, 0.3f)), PxTransform(PxVec3(0.2f, 0.1f, 0)), PxVec3(1, 0, 0), 10, sweep);
    PxOverlapHit overlaps[8];
    PxOverlapBuffer overlap(overlaps, 8);
    scene.overlap(PxCapsuleGeometry(0.5f, 1.0f), PxTransform(PxVec3(0, 0.5f, 0)), overlap);
    if (shape != nullptr)
    {
        PxSweepHit hit;
        PxShapeExt::sweep(*shape, *ground, PxVec3(0, -1, 0), 20, PxSphereGeometry(0.25f), PxTransform(PxVec3(0, 5, 0)), hit,
                          PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD);
        PxGeometryQuery::getWorldBounds(shape->getGeometry(), PxShapeGlobalPose(*shape), 1.0f);
    }
    // Ten steps cover a sixth of a second, in which the body falls about 0.15 from its height of
    // 6, so whether it touches the ground depends on the mesh's size.
    for (int i = 0; i < 10; ++i)
    {
        scene.simulate(1.0f / 60.0f);
        // Waits for the step to finish; the next simulate and the releases below must not overlap
        // a running step.
        scene.fetchResults(true);
    }
    if (body != nullptr)
        body->release();
    ground->release();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, g_Allocator, g_Errors);
    g_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, *g_Foundation, PxTolerancesScale());
    g_Material = g_Physics->createMaterial(0.5f, 0.5f, 0.1f);
    if (const char* folder = getenv("OSTRA_PHYSICS_COOKED_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Covers a driver that calls only this function and not the initializer.
    if (g_Physics == nullptr)
        LLVMFuzzerInitialize(nullptr, nullptr);
    const bool convex = (data[0] & 1) != 0;
    const PxMeshScale scale = (data[0] & 2) != 0 ? PxMeshScale(PxVec3(2, 0.5f, 1)) : PxMeshScale();
    Input in(data + 1, size - 1);
    PxSceneDesc desc{PxTolerancesScale()};
    desc.gravity = PxVec3(0, -9.81f, 0);
    PxScene* scene = g_Physics->createScene(desc);
    if (convex)
    {
        if (PxConvexMesh* mesh = g_Physics->createConvexMesh(in))
        {
            // An accepted mesh must hold finite vertices; abort turns a breach into a crash the
            // fuzzer reports.
            for (PxU32 i = 0; i < mesh->getNbVertices(); ++i)
                if (!mesh->getVertices()[i].isFinite())
                    abort();
            Exercise(*scene, PxConvexMeshGeometry(mesh, scale), true);
            mesh->release();
        }
    }
    else if (PxTriangleMesh* mesh = g_Physics->createTriangleMesh(in))
    {
        // Three indices a triangle, each below the vertex count: with 8 vertices, 7 passes and 8
        // aborts.
        for (PxU32 i = 0; i < mesh->getNbTriangles() * 3; ++i)
            if (mesh->getTriangles()[i] >= mesh->getNbVertices())
                abort();
        Exercise(*scene, PxTriangleMeshGeometry(mesh, scale), false);
        mesh->release();
    }
    scene->release();
    return 0;
}
