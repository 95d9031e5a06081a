/*
 * Builds the two meshes a skybox is drawn with: a box with a full texture square on each face, and
 * a unit sphere whose triangles get smaller towards the horizon. Vertices are computed on the CPU
 * when a buffer is first requested, uploaded, and the buffer is then kept in a file-level pointer.
 * Each buffer getter first drops a lost buffer, so loss and release are both repaired by the next
 * request. The sphere's vertex count is a by-product of building its buffer, so the buffer has to
 * be requested before the count.
 */
#include "Runtime/Lighting/Skybox/SkyboxGenerator.h"

#include <math.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/VertexData.h"

namespace
{
// Uploaded as raw bytes, so member order and size have to agree with the vertex format and stride:
// 12 bytes of position, 4 of colour and 8 of texture coordinates make 24.
struct SixFaceSkyboxVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(SixFaceSkyboxVertex) == SkyboxGenerator::kSixFaceVertexSize, "a box vertex is 24 bytes");

// Vertex, colour and texture coordinate 0.
const uint32_t kSkyboxChannelMask = 13;
DefaultMeshVertexFormat gSixFaceSkyboxFormat(kSkyboxChannelMask);

GfxBuffer* gSixFaceSkyboxVB = nullptr;
GfxBuffer* gCubemapSkyboxVB = nullptr;
MeshVertexFormat* gCubemapSkyboxFormat = nullptr;
int gCubemapSkyboxVertexCount = 0;

const ColorRGBA32 kSkyboxWhite(255, 255, 255, 255);

// Corners of each face (TL, TR, BR, BL), faces +Z, -Z, +X, -X, +Y, -Y.
const float kSkyboxFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};

// Writes 36 vertices, which out must have room for. Face f starts at f * 6, an order the
// single-face draw relies on. For face 2 and i = 4, the corner is 2 (BR), so vertex 16 gets
// position (1, -1, -1) and texture coordinate (1, 0).
void BuildSixFaceSkyboxVertices(SixFaceSkyboxVertex* out)
{
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Two triangles a face: (TL, TR, BR), (TL, BR, BL).
    static const int kCorner[6] = {0, 1, 2, 0, 2, 3};
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            const int c = kCorner[i];
            SixFaceSkyboxVertex& v = out[face * 6 + i];
            v.position = Vector3f(kSkyboxFaceCorners[face][c]);
            v.color = kSkyboxWhite;
            v.u = kUV[c][0];
            v.v = kUV[c][1];
        }
}

// The unit direction serves as both position and texture coordinate. p must not be the zero
// vector, which has no direction.
CubemapSkyboxVertex SkyboxDirectionVertex(const Vector3f& p)
{
    CubemapSkyboxVertex v;
    v.position = Normalize(p);
    v.color = kSkyboxWhite;
    v.texcoord = v.position;
    return v;
}

typedef dynamic_array<CubemapSkyboxVertex> SkyboxVertexList;

void EmitSkyboxTriangle(SkyboxVertexList& out, const CubemapSkyboxVertex& a, const CubemapSkyboxVertex& b,
                        const CubemapSkyboxVertex& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Replaces each triangle with four: one at each corner and one in the middle, all keeping the
// winding of the input. in and out must be different arrays, because out is cleared before in is
// read.
void SubdivideSkyboxUniformly(const SkyboxVertexList& in, SkyboxVertexList& out)
{
    out.clear();
    out.reserve(in.size() * 4);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const CubemapSkyboxVertex &a = in[i], &b = in[i + 1], &c = in[i + 2];
        const CubemapSkyboxVertex ab = SkyboxGenerator::SubDivVert(a, b);
        const CubemapSkyboxVertex bc = SkyboxGenerator::SubDivVert(b, c);
        const CubemapSkyboxVertex ac = SkyboxGenerator::SubDivVert(a, c);
        EmitSkyboxTriangle(out, a, ab, ac);
        EmitSkyboxTriangle(out, ab, b, bc);
        EmitSkyboxTriangle(out, bc, ac, ab);
        EmitSkyboxTriangle(out, c, ac, bc);
    }
}

// Splits the triangles that lie within |y| <= threshold towards the horizon.
void RefineSkyboxTowardsHorizon(const SkyboxVertexList& in, SkyboxVertexList& out, float threshold)
{
    out.clear();
    // Room for the worst case, in which every triangle is split into three.
    out.reserve(in.size() * 3);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const CubemapSkyboxVertex &p = in[i], &q = in[i + 1], &r = in[i + 2];
        const float maxY = fmaxf(fabsf(p.position.y), fmaxf(fabsf(q.position.y), fabsf(r.position.y)));
        if (maxY > threshold)
        {
            EmitSkyboxTriangle(out, p, q, r);
            continue;
        }
        const float pq = fabsf(p.position.y - q.position.y);
        const float qr = fabsf(q.position.y - r.position.y);
        const float rp = fabsf(r.position.y - p.position.y);
        const CubemapSkyboxVertex *a, *b, *c;
        // Makes b-c the edge with the smallest height difference and a the vertex opposite, so the
        // two steeper edges are the ones cut. With heights 0, 0.2 and 0.25 for p, q and r, the
        // differences are 0.2, 0.05 and 0.25, so a is p. A tie for the smallest falls to the last
        // branch. Each assignment is a rotation of p, q, r, which preserves the winding.
        if (pq < qr && pq < rp)
            a = &r, b = &p, c = &q;
        else if (qr < pq && qr < rp)
            a = &p, b = &q, c = &r;
        else
            a = &q, b = &r, c = &p;
        const CubemapSkyboxVertex ab = SkyboxGenerator::SubDivVert(*a, *b);
        const CubemapSkyboxVertex ac = SkyboxGenerator::SubDivVert(*a, *c);
        EmitSkyboxTriangle(out, *a, ab, ac);
        // The rest is a quad: split it along its shorter diagonal.
        if (SqrMagnitude(ac.position - b->position) > SqrMagnitude(ab.position - c->position))
        {
            EmitSkyboxTriangle(out, ab, *b, *c);
            EmitSkyboxTriangle(out, ac, ab, *c);
        }
        else
        {
            EmitSkyboxTriangle(out, ac, ab, *b);
            EmitSkyboxTriangle(out, ac, *b, *c);
        }
    }
}

void BuildCubemapSkyboxVertices(SkyboxVertexList& result)
{
    static const float kOctahedron[8][3][3] = {
        {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},   {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},   {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}, {-1, 0, 0}},
    };
    SkyboxVertexList a(kMemTempAlloc), b(kMemTempAlloc);
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 3; ++k)
            a.push_back(SkyboxDirectionVertex(Vector3f(kOctahedron[t][k])));
    // Three rounds take the 8 octahedron faces to 32, 128 and 512 triangles, or 1536 vertices; the
    // swap leaves the latest round in a.
    for (int pass = 0; pass < 3; ++pass)
    {
        SubdivideSkyboxUniformly(a, b);
        a.swap(b);
    }
    // The wider band goes first, so that triangles near the horizon can be split again by the
    // narrower one, while those reaching above 0.25 are split at most once. The second call can
    // reuse a as its output because b now holds the current mesh.
    RefineSkyboxTowardsHorizon(a, b, 0.5f);
    RefineSkyboxTowardsHorizon(b, a, 0.25f);
    result.assign(a.begin(), a.end());
}

// A cached buffer the device lost is deleted and forgotten, so the next request rebuilds it.
void ForgetLostSkyboxBuffer(GfxBuffer*& buffer)
{
    if (buffer != nullptr && buffer->IsLost())
    {
        GetGfxDevice().DeleteBuffer(buffer);
        buffer = nullptr;
    }
}
} // namespace

namespace SkyboxGenerator
{
// The midpoint is pushed back out to the unit sphere: (1, 0, 0) and (0, 1, 0) average to (0.5,
// 0.5, 0) and give about (0.707, 0.707, 0). Opposite points would average to zero, so they must
// not be passed.
CubemapSkyboxVertex SubDivVert(const CubemapSkyboxVertex& a, const CubemapSkyboxVertex& b)
{
    return SkyboxDirectionVertex(a.position * 0.5f + b.position * 0.5f);
}

int GenerateCubemapSkyboxVertices(CubemapSkyboxVertex* out, int capacity)
{
    SkyboxVertexList vertices(kMemTempAlloc);
    BuildCubemapSkyboxVertices(vertices);
    const int count = (int)vertices.size();
    for (int i = 0; i < count && i < capacity; ++i)
        out[i] = vertices[i];
    // The full count is returned even if capacity cut the copy short, so a call with capacity 0
    // writes nothing and tells the caller how much room is needed.
    return count;
}

GfxBuffer* GetSixFaceSkyboxVB()
{
    ForgetLostSkyboxBuffer(gSixFaceSkyboxVB);
    if (gSixFaceSkyboxVB == nullptr)
    {
        SixFaceSkyboxVertex vertices[kSixFaceVertexCount];
        BuildSixFaceSkyboxVertices(vertices);
        GfxDevice& device = GetGfxDevice();
        gSixFaceSkyboxVB = device.CreateVertexBuffer();
        // If creation failed, the pointer stays null, the caller gets null and the next request
        // tries again.
        if (gSixFaceSkyboxVB != nullptr)
            device.UpdateBuffer(gSixFaceSkyboxVB, 0, 0, sizeof(vertices), vertices, 0);
    }
    return gSixFaceSkyboxVB;
}

MeshVertexFormat* GetSixFaceSkyboxVertexFormat()
{
    return gSixFaceSkyboxFormat.GetVertexFormat();
}

GfxBuffer* GetCubemapSkyboxVB()
{
    ForgetLostSkyboxBuffer(gCubemapSkyboxVB);
    if (gCubemapSkyboxVB == nullptr)
    {
        SkyboxVertexList vertices(kMemTempAlloc);
        BuildCubemapSkyboxVertices(vertices);
        GfxDevice& device = GetGfxDevice();
        gCubemapSkyboxVB = device.CreateVertexBuffer();
        if (gCubemapSkyboxVB != nullptr)
            device.UpdateBuffer(gCubemapSkyboxVB, 0, 0, (unsigned)(vertices.size() * sizeof(CubemapSkyboxVertex)),
                                vertices.data(), 0);
        // Recorded here because the vertex list is temporary and the draw needs its length later.
        gCubemapSkyboxVertexCount = (int)vertices.size();
    }
    return gCubemapSkyboxVB;
}

MeshVertexFormat* GetCubemapSkyboxVertexFormat()
{
    if (gCubemapSkyboxFormat == nullptr)
    {
        MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
        // Returning before the cache is set means a later call can still succeed once the manager
        // exists.
        if (manager == nullptr)
            return nullptr;
        // The default layout, with three components of texture coordinate 0 (the direction).
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        layout.channels[kShaderChannelTexCoord0].dimension = 3;
        VertexChannelsInfo channels;
        BuildSingleStreamChannelInfo(kSkyboxChannelMask, layout, channels.channels);
        gCubemapSkyboxFormat = manager->GetMeshVertexFormat(channels);
    }
    return gCubemapSkyboxFormat;
}

int GetCubemapSkyboxVertexCount()
{
    return gCubemapSkyboxVertexCount;
}

void ReleaseSkyboxVertexBuffers()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (gSixFaceSkyboxVB != nullptr)
        device.DeleteBuffer(gSixFaceSkyboxVB);
    if (gCubemapSkyboxVB != nullptr)
        device.DeleteBuffer(gCubemapSkyboxVB);
    // Clearing the pointers makes the next request build new buffers instead of handing out
    // deleted ones. The vertex formats and the sphere's count are left as they are.
    gSixFaceSkyboxVB = nullptr;
    gCubemapSkyboxVB = nullptr;
}
} // namespace SkyboxGenerator
