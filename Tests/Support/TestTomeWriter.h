/*
 * Serialises a small hand-made occlusion scene into a byte buffer. A test fills the three lists of
 * TestTome and calls Write, which puts a 32-byte header first and then the objects, clusters and
 * gates as fixed-size records. Nothing is checked, so a test can also store a wrong version or
 * cluster index.
 */
#pragma once
// Test-only writer of the occlusion kit's stored tome (Platform/Umbra/UmbraKit.h has the layout):
// objects with user IDs, clusters and boxes, clusters, gates between clusters.
#include <cstdint>
#include <cstring>
#include <vector>

namespace TestSupport
{
struct TomeBox
{
    float minimum[3];
    float maximum[3];
};

inline TomeBox MakeTomeBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return TomeBox{{x0, y0, z0}, {x1, y1, z1}};
}

struct TestTome
{
    struct Object
    {
        int32_t userID;
        int32_t cluster; // -1: in no cluster
        TomeBox box;
    };
    struct Gate
    {
        int32_t userID;
        int32_t clusterA;
        int32_t clusterB;
        TomeBox box;
    };
    std::vector<Object> objects;
    std::vector<TomeBox> clusters;
    std::vector<Gate> gates;
    uint32_t version = 1;

    // Reads the lists without changing them, so a test may alter one field and write again. The
    // helper lambdas append to one buffer, so the order of calls below is the layout.
    std::vector<uint8_t> Write() const
    {
        std::vector<uint8_t> out;
        // Shifts out the low byte first, so the result is little-endian on any host: 0x01020304 is
        // stored as 04 03 02 01.
        auto u32 = [&out](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back((uint8_t)(v >> (8 * i)));
        };
        auto f32 = [&u32](float f) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            u32(bits);
        };
        auto box = [&f32](const TomeBox& b) {
            for (float f : b.minimum)
                f32(f);
            for (float f : b.maximum)
                f32(f);
        };
        // Must match the records below: an object is two integers and a box (8 + 24), a gate three
        // integers and a box (12 + 24). One object and one cluster give 32 + 32 + 24 = 88.
        const uint32_t size = 32 + (uint32_t)objects.size() * 32 + (uint32_t)clusters.size() * 24 + (uint32_t)gates.size() * 36;
        out.push_back('O');
        out.push_back('T');
        out.push_back('O');
        out.push_back('M');
        u32(version);
        u32(size);
        u32(0);
        u32((uint32_t)objects.size());
        u32((uint32_t)clusters.size());
        u32((uint32_t)gates.size());
        u32(0);
        for (const Object& o : objects)
        {
            u32((uint32_t)o.userID);
            u32((uint32_t)o.cluster);
            box(o.box);
        }
        for (const TomeBox& c : clusters)
            box(c);
        for (const Gate& g : gates)
        {
            u32((uint32_t)g.userID);
            u32((uint32_t)g.clusterA);
            u32((uint32_t)g.clusterB);
            box(g.box);
        }
        return out;
    }
};
} // namespace TestSupport
