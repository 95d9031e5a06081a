// Random bytes loaded as an occlusion tome by our occlusion kit; a tome that loads is queried as a
// camera would: the portal query with some gates shut, split over jobs, the shadow culler built from
// what it saw, the static shadow casters and the local lights.
//
// Input: byte 0 selects the mode (bits 0-3: the gates shut, one bit per gate of the first four;
// bits 4-5: job count - 1; bit 6: query from outside every cluster), the rest is the tome.
//
// Seeds: run with OSTRA_TOME_SEEDS=<folder> set and the fuzzer writes a few tomes there and exits;
// Fuzz/corpus/TomeRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "Platform/Umbra/UmbraKit.h"
#include "Support/TestTomeWriter.h"

namespace
{
class MallocAllocator : public Umbra::Allocator
{
public:
    void* allocate(size_t size, const char*) override { return malloc(size); }
    void deallocate(void* pointer) override { free(pointer); }
};

void WriteSeeds(const char* folder)
{
    std::vector<TestSupport::TestTome> tomes(3);
    tomes[0].clusters.push_back(TestSupport::MakeTomeBox(-10, -10, -10, 10, 10, 10));
    tomes[0].objects.push_back({0, 0, TestSupport::MakeTomeBox(-1, -1, 2, 1, 1, 3)});
    for (int room = 0; room < 3; ++room)
    {
        const float z = -5.0f + 10.0f * (float)room;
        tomes[1].clusters.push_back(TestSupport::MakeTomeBox(-10, -10, z, 10, 10, z + 10));
        tomes[1].objects.push_back({room, room, TestSupport::MakeTomeBox(-1, -1, z + 4, 1, 1, z + 6)});
    }
    tomes[1].objects.push_back({3, -1, TestSupport::MakeTomeBox(-1, -1, 40, 1, 1, 41)});
    tomes[1].gates.push_back({4, 0, 1, TestSupport::MakeTomeBox(-2, -2, 4.9f, 2, 2, 5.1f)});
    tomes[1].gates.push_back({5, 1, 2, TestSupport::MakeTomeBox(-2, -2, 14.9f, 2, 2, 15.1f)});
    tomes[2] = tomes[1];
    tomes[2].version = 2;
    const uint8_t modes[3] = {0x00, 0x12, 0x41};
    for (size_t i = 0; i < tomes.size(); ++i)
    {
        std::vector<uint8_t> bytes = tomes[i].Write();
        bytes.insert(bytes.begin(), modes[i]);
        const std::string path = std::string(folder) + "/tome-" + std::to_string(i);
        if (FILE* file = fopen(path.c_str(), "wb"))
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("OSTRA_TOME_SEEDS"))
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
    const uint8_t mode = data[0];
    MallocAllocator allocator;
    const Umbra::Tome* tome = Umbra::loadTomeFromBuffer(data + 1, size - 1, allocator);
    if (tome == nullptr)
        return 0;
    if (tome->getStatus() != Umbra::kTomeOK)
    {
        if (tome->getObjectCount() != 0 || tome->getGateCount() != 0)
            abort(); // a refused tome has nothing to offer
        Umbra::freeTome(tome, allocator);
        return 0;
    }
    if (tome->getSize() != size - 1)
        abort();

    const int objects = tome->getObjectCount();
    const int clusters = tome->getClusterCount();
    std::vector<uint8_t> gateStates(tome->getGateStateSize());
    Umbra::GateStateVector states(gateStates.data(), gateStates.size(), true);
    for (int gate = 0; gate < 4 && gate < tome->getGateCount(); ++gate)
        if ((mode & (1 << gate)) != 0)
            states.setState(gate, false);

    // A camera looking along +z from the first cluster's centre (or from far outside).
    float position[3] = {0.0f, 0.0f, 0.0f};
    if (clusters > 0)
    {
        float minimum[3], maximum[3];
        tome->getClusterBounds(0, minimum, maximum);
        for (int i = 0; i < 3; ++i)
            position[i] = minimum[i] * 0.5f + maximum[i] * 0.5f;
    }
    if ((mode & 0x40) != 0)
        position[1] = 3.0e38f;
    // Perspective (90 degrees, near 0.1, far 1000) times a z flip, translated to the position.
    const float n = 0.1f, f = 1000.0f;
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (f - n), 1, 0, 0, -2 * f * n / (f - n), 0};
    m[12] = -position[0];
    m[13] = -position[1];
    m[14] = -position[2] * m[10] - 2 * f * n / (f - n);
    m[15] = -position[2];
    Umbra::CameraTransform camera;
    camera.set(m, position);

    const int jobCount = ((mode >> 4) & 3) + 1;
    std::vector<int> objectStorage((size_t)objects * jobCount + 1);
    std::vector<int> clusterStorage((size_t)clusters + 1);
    void* queryBlock = malloc(sizeof(Umbra::Query));
    Umbra::Query* query = new (queryBlock) Umbra::Query(tome);
    query->setGateStates(&states);
    Umbra::OcclusionBuffer buffer;
    Umbra::IndexList clusterList(clusterStorage.data(), clusters);
    int seen = 0;
    for (int job = 0; job < jobCount; ++job)
    {
        Umbra::IndexList objectList(objectStorage.data() + (size_t)objects * job, objects);
        Umbra::Visibility visibility(&objectList, &buffer, &clusterList);
        query->queryPortalVisibility(Umbra::kQueryFlagFrustumCullObjects, visibility, camera, 0.0f, -1.0f, nullptr, job, jobCount);
        for (int i = 0; i < objectList.getSize(); ++i)
            if (objectList.getPtr()[i] < 0 || objectList.getPtr()[i] >= objects)
                abort();
        seen += objectList.getSize();
    }
    if (seen > objects)
        abort(); // each job reports its own share

    Umbra::IndexList firstJob(objectStorage.data(), objects);
    firstJob.setSize(objects > 0 ? 1 : 0);
    Umbra::Visibility cameraVisibility(&firstJob, &buffer, &clusterList);
    void* cullerBlock = malloc(sizeof(Umbra::ShadowCuller));
    Umbra::ShadowCuller* culler = new (cullerBlock) Umbra::ShadowCuller();
    const float down[3] = {0.0f, -1.0f, 0.0f};
    const float boxes[12] = {-1, -1, -1, 1, 1, 1, 5, 5, 5, 6, 6, 6};
    query->queryMaskShadowCuller(*culler, cameraVisibility, down, boxes, 2);
    std::vector<int> casters((size_t)objects + 1);
    Umbra::IndexList casterList(casters.data(), objects);
    query->queryStaticShadowCasters(*culler, casterList, 0, 1);

    const float spheres[8] = {position[0], position[1], position[2], 1.0f, 1000.0f, 0.0f, 0.0f, 2.0f};
    int lightStorage[2] = {0, 1};
    Umbra::IndexList lights(lightStorage, 2);
    lights.setSize(2);
    query->queryLocalLights(lights, spheres, clusterList);

    culler->~ShadowCuller();
    free(cullerBlock);
    query->~Query();
    free(queryBlock);
    Umbra::freeTome(tome, allocator);
    return 0;
}
