// The fixed-layout vertex, matrix and skinning kernels and the terrain's linear blend against the
// portable reference paths. Built twice: natively (portable kernels) and for ARMv7 with NEON, run
// under qemu. A plain program so that the cross build needs no test framework; it ends with
// "N passed, N failed".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Foundation/Math/MatrixKernels.h"
// The batching records' 32-bit sizes are asserted when this is built for ARMv7.
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/VertexKernels/BoneInfluence.h"
#include "Runtime/Meshes/VertexKernels/KernelVectors.h"
#include "Runtime/Meshes/VertexKernels/SkinningKernels.h"
#include "Runtime/Meshes/VertexKernels/VertexTransform.h"
#include "Runtime/Meshes/VertexKernels/VertexTransformKernels.h"
#include "Runtime/Terrain/TerrainBlendKernels.h"

namespace NeonKernelTests
{
// Counted by Check alone. main prints both and takes its exit status from the second.
int g_Passed = 0;
int g_Failed = 0;

// Does not stop at a failure, so one run reports all the checks that fail. what says the claim and
// row the case it was tried on.
void Check(bool ok, const char* what, const char* row)
{
    if (ok)
        ++g_Passed;
    else
    {
        ++g_Failed;
        std::printf("FAILED: %s [%s]\n", what, row);
    }
}

// Within 1e-5 of each other, relative to the larger magnitude above 1.
bool Near(float a, float b)
{
    // Between 0 and 0.001 the limit is the plain 1e-5, so they differ; between 1000 and 1000.005
    // it is about 0.01, so they agree. A value that is no number agrees with nothing, because the
    // comparison is then false.
    const float scale = std::fabs(a) > 1.0f || std::fabs(b) > 1.0f ? std::fmax(std::fabs(a), std::fabs(b)) : 1.0f;
    return std::fabs(a - b) <= 1e-5f * scale;
}

// Compares four bytes at a time, first as bits and then as floats. Equal bits pass whatever they
// mean as a float, which matters for pass-through words and for infinities, where Near would say
// no. The copies avoid unaligned reads; bytes after the last whole word are not compared.
bool NearBytes(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        float x, y;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        uint32_t bx, by;
        std::memcpy(&bx, a + i, 4);
        std::memcpy(&by, b + i, 4);
        if (bx != by && !Near(x, y))
            return false;
    }
    return true;
}

// A fixed pseudo-random sequence in [-1, 1).
struct Random
{
    uint32_t state = 12345;
    float Next()
    {
        // Unsigned arithmetic wraps, so the sequence is the same on each platform and the native
        // and cross-built programs see equal input.
        state = state * 1664525u + 1013904223u;
        // Uses the 16 bits above the lowest 8: 0 gives -1, 32768 gives 0 and 65535 gives just
        // under 1.
        return (float)((state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    }
};

// Matrices are stored column by column, so elements 3, 7, 11 and 15 are the bottom row. Setting
// them to 0, 0, 0, 1 keeps the matrix affine; the rest lie in [-2, 2).
Matrix4x4f RandomAffine(Random& r)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = r.Next() * 2.0f;
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// Fills the outputs before a kernel runs. A byte beyond the expected end that still holds it was
// not written.
const uint8_t kCanary = 0xCD;

// ---- strided transforms: NEON table entry vs the reference, every set and word count ------------

void TestStridedTransforms()
{
    Random r;
    const Matrix4x4f m = RandomAffine(r);
    // Set 0 has positions only, set 1 adds a normal and set 2 a tangent too; each runs with 0 to 5
    // words to pass through. Seven vertices is no multiple of two or four, so a kernel that works
    // in such groups must also handle a remainder.
    for (int set = 0; set < 3; ++set)
        for (int words = 0; words <= 5; ++words)
        {
            char row[64];
            std::snprintf(row, sizeof(row), "set %d, k %d, flags 0", set, words);
            const bool normal = set >= 1, tangent = set == 2;
            // -1 says that the attribute is missing. The input vertex is laid out as position,
            // normal, words, tangent: set 2 with 3 words has the normal at 12, the words at 24,
            // the tangent at 36 and a stride of 52.
            const int normalOffset = normal ? 12 : -1;
            const int extraOffset = normal ? 24 : 12;
            const int tangentOffset = tangent ? extraOffset + 4 * words : -1;
            const int stride = extraOffset + 4 * words + (tangent ? 16 : 0);
            const int vertices = 7;
            // 16 bytes more than the vertices need, so a load wider than the last attribute stays
            // inside the allocation.
            std::vector<uint8_t> input((size_t)stride * vertices + 16);
            for (size_t i = 0; i + 4 <= input.size(); i += 4)
            {
                const float f = r.Next() * 10.0f;
                std::memcpy(&input[i], &f, 4);
            }
            const uint32_t outSize = GetTransformedVertexSize(normalOffset, tangentOffset, 4 * words, 0);
            // Worked out twice, by the library and by hand: set 2 with 3 words gives 40 + 12 = 52
            // bytes.
            const uint32_t expectedSize = (set == 0 ? 12 : (set == 1 ? 24 : 40)) + 4 * words;
            Check(outSize == expectedSize, "output size per vertex", row);
            std::vector<uint8_t> fast(outSize * vertices + 32, kCanary), reference(outSize * vertices + 32, kCanary);
            // Both calls take the same arguments; without pass-through words the pointer is null
            // and the byte count 0.
            TransformVerticesStridedARM(fast.data(), m, vertices, input.data(), normalOffset, tangentOffset, stride,
                                        words ? input.data() + extraOffset : nullptr, stride, 4 * words, 0);
            TransformVerticesStridedREF(reference.data(), m, vertices, input.data(), normalOffset, tangentOffset, stride,
                                        words ? input.data() + extraOffset : nullptr, stride, 4 * words, 0);
            Check(NearBytes(fast.data(), reference.data(), outSize * vertices), "kernel matches the reference", row);
            bool untouched = true;
            for (size_t i = outSize * vertices; i < fast.size(); ++i)
                untouched = untouched && fast[i] == kCanary;
            Check(untouched, "nothing written past the last vertex", row);
        }
}

// XYZN with two pass-through words on two vertices writes exactly 64 bytes.
void TestXYZN2WritesSixtyFourBytes()
{
    // Each row is one vertex of 32 bytes: position, normal and two words.
    const float input[2][8] = {{1, 2, 3, 0, 0, 1, 5, 6}, {4, 5, 6, 1, 0, 0, 7, 8}};
    uint8_t out[96];
    std::memset(out, kCanary, sizeof(out));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    // Calls the kernel directly, past the table. The second argument is the end of the input, one
    // past the last vertex, and the third is the first vertex's two words.
    _s_TransformVertices_Strided_XYZN_2_NEON(input, input + 2, &input[0][6], identity, out, 32, nullptr);
    int written = 0;
    // Ends with the position after the last changed byte, so both a short and a long write show.
    // Two vertices of 12 + 12 + 8 bytes make 64.
    for (int i = 0; i < 96; ++i)
        if (out[i] != kCanary)
            written = i + 1;
    Check(written == 64, "XYZN k=2 on two vertices ends at byte 64", "XYZN 2");
    float second[8];
    std::memcpy(second, out + 32, sizeof(second));
    // (4, 5, 6) moved by (10, 20, 30) is (14, 25, 36). The normal keeps its x of 1, since a
    // translation must not touch it.
    Check(second[0] == 14 && second[1] == 25 && second[2] == 36 && second[3] == 1 && second[6] == 7 && second[7] == 8,
          "second vertex: moved position, normal, the two words", "XYZN 2");
}

// Flag rows take the reference path in both; the defaults are written where the input lacks them.
void TestFlagRows()
{
    // The fourth float only fills the stride of 16; the vertex has nothing but a position.
    const float position[4] = {1, 2, 3, 0};
    Matrix4x4f scale = Matrix4x4f::identity;
    scale.m_Data[0] = 2.0f;
    scale.m_Data[5] = 4.0f;
    // The sizes follow from 12 bytes of position: 0x01 adds a normal of 12, 0x02 a colour of 4,
    // 0x04 a uv of 8 and 0x08 a tangent of 16, so the four together give 52. 0x10 adds no bytes;
    // it changes how the normal is transformed.
    struct Row
    {
        uint32_t flags;
        uint32_t size;
    } rows[] = {{0x01 | 0x02 | 0x04 | 0x08, 52}, {0x02, 16}, {0x01 | 0x10, 24}, {0x08, 28}};
    for (const Row& row : rows)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "XYZ, k 0, flags 0x%x", row.flags);
        uint8_t out[64];
        std::memset(out, kCanary, sizeof(out));
        TransformVerticesStridedARM(out, scale, 1, reinterpret_cast<const uint8_t*>(position), -1, -1, 16, nullptr, 16, 0, row.flags);
        // Asks for three things at once: the computed size, the last byte inside it written and
        // the first byte after it left alone.
        Check(GetTransformedVertexSize(-1, -1, 0, row.flags) == row.size && out[row.size] == kCanary && out[row.size - 1] != kCanary,
              "flag row writes its size", name);
        float f[13];
        std::memcpy(f, out, row.size);
        Check(f[0] == 2 && f[1] == 8 && f[2] == 3, "position scaled", name);
        // The tangent is the matrix's first column as it stands, (2, 0, 0), not brought to length
        // 1. The colour is read as an integer because its bits do not form a usable float.
        if (row.flags == (0x01 | 0x02 | 0x04 | 0x08))
        {
            uint32_t colour;
            std::memcpy(&colour, out + 24, 4);
            Check(f[3] == 0 && f[4] == 0 && f[5] == 1 && colour == 0xFFFFFFFFu && f[7] == 0 && f[8] == 0 && f[9] == 2 && f[10] == 0 &&
                      f[11] == 0 && f[12] == 1,
                  "normal (0,0,1), white, uv (0,0), tangent column 0 with w 1", name);
        }
        // The matrix scales by (2, 4, 1). Its inverse transpose scales by (1/2, 1/4, 1), which
        // leaves (0, 0, 1) as it is.
        if (row.flags == (0x01 | 0x10))
            Check(f[3] == 0 && f[4] == 0 && f[5] == 1, "inverse transpose of a z-preserving scale keeps (0,0,1)", name);
    }
}

// ---- sprites -----------------------------------------------------------------------------------

void TestSprites()
{
    const SpriteVertex vertices[3] = {{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{1, 1, 0}, {1, 1}}};
    const uint32_t colour = 0x11223344u;
    // Sized for the largest vertex, 52 bytes, and reused for the smaller ones; the 8 bytes behind
    // serve as the canary.
    uint8_t out[3 * 52 + 8];
    std::memset(out, kCanary, sizeof(out));
    TransformSpriteVerticesNEON(out, Matrix4x4f::identity, sizeof(vertices), vertices, colour, true, true);
    Check(out[3 * 52] == kCanary && out[3 * 52 - 1] != kCanary, "XYZNT writes 52 bytes a vertex", "sprite XYZNT");
    bool frame = true;
    // Under the identity the output can be given by hand. Float 6 of each vertex is the colour,
    // compared as an integer; the z of the position is left to the random matrix below.
    for (int v = 0; v < 3; ++v)
    {
        float f[13];
        std::memcpy(f, out + 52 * v, 52);
        uint32_t c;
        std::memcpy(&c, out + 52 * v + 24, 4);
        frame = frame && f[3] == 0 && f[4] == 0 && f[5] == -1 && c == colour && f[7] == vertices[v].uv[0] &&
                f[8] == vertices[v].uv[1] && f[9] == 1 && f[10] == 0 && f[11] == 0 && f[12] == -1 &&
                f[0] == vertices[v].position[0] && f[1] == vertices[v].position[1];
    }
    Check(frame, "identity sprite: normal (0,0,-1), colour, uv, tangent (1,0,0,-1)", "sprite XYZNT");

    Random r;
    const Matrix4x4f m = RandomAffine(r);
    // Position, colour and uv make 24 bytes, the normal brings them to 36 and the tangent to 52.
    // kind indexes this table and sets the two flags: normal from 1 on, tangent at 2.
    const int sizes[3] = {24, 36, 52};
    for (int kind = 0; kind < 3; ++kind)
    {
        std::memset(out, kCanary, sizeof(out));
        TransformSpriteVerticesNEON(out, m, sizeof(vertices), vertices, colour, kind >= 1, kind == 2);
        bool ok = out[3 * sizes[kind]] == kCanary;
        for (int v = 0; v < 3; ++v)
        {
            float p[3];
            std::memcpy(p, out + sizes[kind] * v, 12);
            const Vector3f e = m.MultiplyPoint3(Vector3f(vertices[v].position[0], vertices[v].position[1], vertices[v].position[2]));
            ok = ok && Near(p[0], e.x) && Near(p[1], e.y) && Near(p[2], e.z);
        }
        Check(ok, "sprite positions under a random matrix, exact size", kind == 0 ? "sprite XYZ" : kind == 1 ? "sprite XYZN" : "sprite XYZNT");
    }

    // A list of sprites, each with its own matrix and colour, one without vertices among them: the
    // bytes of the sprites written one at a time, and the indices rebased by the running vertex count.
    const Matrix4x4f m2 = RandomAffine(r);
    const uint16_t triangle[3] = {0, 1, 2};
    // Each entry gives vertices, indices, matrix, vertex count, index count and colour. The third
    // starts one vertex into the shared array, so a kernel that took the array's start would be
    // found out.
    const SpriteTransformInput list[3] = {{vertices, triangle, &m, 3, 3, colour},
                                          {vertices, triangle, &m2, 0, 0, 0},
                                          {vertices + 1, triangle, &m2, 2, 3, 0xAABBCCDDu}};
    for (int kind = 0; kind < 3; ++kind)
    {
        // Room for the 3 + 0 + 2 vertices of the list at the largest size, and a tail that must
        // stay untouched.
        uint8_t expected[5 * 52 + 8], got[5 * 52 + 8];
        std::memset(expected, kCanary, sizeof(expected));
        std::memset(got, kCanary, sizeof(got));
        TransformSpriteVerticesNEON(expected, m, sizeof(vertices), vertices, colour, kind >= 1, kind == 2);
        // The second visible sprite follows directly on the first: the empty one between them
        // takes no space.
        TransformSpriteVerticesNEON(expected + 3 * sizes[kind], m2, 2 * sizeof(SpriteVertex), vertices + 1, 0xAABBCCDDu,
                                    kind >= 1, kind == 2);
        uint16_t indices[7];
        std::memset(indices, 0xEE, sizeof(indices));
        TransformSpriteListNEON(got, indices, list, 3, 10, kind >= 1, kind == 2);
        // With a first vertex of 10 the first sprite's 0, 1, 2 become 10, 11, 12. The next visible
        // one starts at 10 + 3, which gives 13, 14, 15. The seventh entry shows that nothing was
        // written behind them.
        const uint16_t rebased[7] = {10, 11, 12, 13, 14, 15, 0xEEEE};
        // Compares bit for bit and not nearly: both sides come from the same kernels, and the
        // canary tail is compared with them.
        Check(std::memcmp(expected, got, sizeof(got)) == 0 && std::memcmp(indices, rebased, sizeof(rebased)) == 0,
              "a list writes each sprite as alone, indices rebased, empty sprites skipped",
              kind == 0 ? "sprite list XYZ" : kind == 1 ? "sprite list XYZN" : "sprite list XYZNT");
    }
}

// What a sprite list writes, field by field, for matrices and positions whose products and sums are
// exact in any order of evaluation (small integers and halves), so that the bytes must match.
void WriteSpriteListPlainly(uint8_t* out, uint16_t* indices, const SpriteTransformInput* list, uint32_t count, uint32_t baseVertex,
                            int kind)
{
    for (uint32_t s = 0; s < count; ++s)
    {
        const SpriteTransformInput& sprite = list[s];
        // Passes over the sprite's indices as well, and moves neither the output nor the running
        // first vertex.
        if (sprite.vertexCount == 0)
            continue;
        const float* m = sprite.matrix->m_Data;
        for (uint32_t v = 0; v < sprite.vertexCount; ++v)
        {
            const SpriteVertex& in = sprite.vertices[v];
            const float x = in.position[0], y = in.position[1], z = in.position[2];
            // The position counts as a point with w 1, so elements 12 to 14, the translation, are
            // added in. The bottom row of the matrix is not used.
            const float position[3] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                                       m[2] * x + m[6] * y + m[10] * z + m[14]};
            std::memcpy(out, position, 12);
            out += 12;
            if (kind >= 1)
            {
                // The third column turned round, at the length it has. An element of 0 becomes
                // minus zero, whose bits differ from those of zero, so a byte-for-byte match needs
                // a true change of sign and not a subtraction from 0.
                const float normal[3] = {-m[8], -m[9], -m[10]};
                std::memcpy(out, normal, 12);
                out += 12;
            }
            // Colour and uv go out together as 12 bytes, 4 and 8.
            std::memcpy(out, &sprite.colour, 4);
            std::memcpy(out + 4, in.uv, 8);
            out += 12;
            if (kind == 2)
            {
                const float tangent[4] = {m[0], m[1], m[2], -1.0f};
                std::memcpy(out, tangent, 16);
                out += 16;
            }
        }
        // The cast keeps the lower 16 bits: index 7 with a first vertex of 65530 gives 65537,
        // stored as 1. The first vertex is moved on only after the sprite's indices have been
        // written.
        for (uint32_t i = 0; i < sprite.indexCount; ++i)
            indices[i] = (uint16_t)(sprite.indices[i] + baseVertex);
        indices += sprite.indexCount;
        baseVertex += sprite.vertexCount;
    }
}

void TestSpriteListAgainstPlainWriter()
{
    // Each row a list of sprites (vertex and index counts) and the first vertex: index counts on both
    // sides of the four- and eight-word steps, a quad, an empty sprite between others, a long run,
    // and rebased indices that wrap past 65535 (in the last pair too, one of them alone).
    struct Row
    {
        // The two arrays are read up to spriteCount; the entries a row leaves out are 0.
        const char* name;
        uint32_t baseVertex;
        uint32_t spriteCount;
        uint32_t vertexCounts[4];
        uint32_t indexCounts[4];
    };
    const Row rows[] = {
        {"one quad", 0, 1, {4}, {6}},
        {"three quads from 1000", 1000, 3, {4, 4, 4}, {6, 6, 6}},
        {"one, three, seven indices", 7, 3, {1, 3, 5}, {1, 3, 7}},
        {"four, eight, nine indices", 3, 3, {4, 5, 6}, {4, 8, 9}},
        {"an empty sprite between quads", 12, 3, {4, 0, 4}, {6, 0, 6}},
        {"long runs of indices", 40, 2, {6, 6}, {17, 30}},
        {"indices wrapping past 65535", 65530, 2, {4, 6}, {6, 12}},
        {"a quad whose fifth index wraps and sixth does not", 65534, 1, {4}, {6}},
        {"a sprite of one vertex and no index", 2, 2, {1, 4}, {0, 6}},
    };
    Random r;
    // Shared by the sprites of each row. The sizes are the largest counts in the table, 6 vertices
    // and 30 indices, and have to grow with it.
    SpriteVertex vertices[6];
    uint16_t sourceIndices[30];
    for (int v = 0; v < 6; ++v)
        vertices[v] = {{(float)(v % 3) - 1.0f, (float)(v / 3) * 0.5f, (float)(v % 2)}, {r.Next(), r.Next()}};
    // Gives 0, 7, 1, 8, 2, 9 and so on, up to 12. The values may exceed a sprite's vertex count,
    // which does no harm: the list code adds to an index and does not look anything up with it.
    for (int i = 0; i < 30; ++i)
        sourceIndices[i] = (uint16_t)((i * 7) % 13);
    Matrix4x4f matrices[4];
    // Whole numbers from -4 to 4, halved at odd places, so products and sums are exact. The bottom
    // row is not 0, 0, 0, 1 either: element 3 of the first matrix is 1. A kernel that used it
    // would differ from the plain writer.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 16; ++i)
            matrices[k].m_Data[i] = (float)((i * 5 + k * 3) % 9 - 4) * (i % 2 == 0 ? 1.0f : 0.5f);
    const uint32_t colours[4] = {0x11223344u, 0xFF00FF00u, 0x00000000u, 0x80808080u};
    const int sizes[3] = {24, 36, 52};
    for (const Row& row : rows)
    {
        SpriteTransformInput list[4];
        uint32_t vertexTotal = 0, indexTotal = 0;
        for (uint32_t s = 0; s < row.spriteCount; ++s)
        {
            // Each sprite has its own matrix and colour, so taking a neighbour's would show in the
            // bytes.
            list[s] = {vertices, sourceIndices, &matrices[s], row.vertexCounts[s], row.indexCounts[s], colours[s]};
            vertexTotal += row.vertexCounts[s];
            indexTotal += row.indexCounts[s];
        }
        for (int kind = 0; kind < 3; ++kind)
        {
            // The tails are filled alike on both sides, so comparing the whole vectors also finds
            // a write past the end.
            std::vector<uint8_t> expected(vertexTotal * sizes[kind] + 16, kCanary), got(expected.size(), kCanary);
            std::vector<uint16_t> expectedIndices(indexTotal + 8, 0xEEEE), gotIndices(expectedIndices.size(), 0xEEEE);
            WriteSpriteListPlainly(expected.data(), expectedIndices.data(), list, row.spriteCount, row.baseVertex, kind);
            TransformSpriteListNEON(got.data(), gotIndices.data(), list, row.spriteCount, row.baseVertex, kind >= 1, kind == 2);
            Check(expected == got, "sprite list vertices byte for byte as written field by field, nothing past them", row.name);
            Check(expectedIndices == gotIndices, "sprite list indices rebased with 16-bit wrap, nothing past them", row.name);
        }
    }
}

// Memory whose last byte sits just before a page that may not be touched at all: a store (or a
// load) past the end stops the program, where a canary inside the allocation sees only the bytes
// next to it. Two of them, for the vertices and the indices.
class GuardedBuffer
{
public:
    // Takes the pages that hold the bytes, plus one more that is closed to reading and writing.
    // With 4096-byte pages, 100 bytes need 4096 + 4096.
    explicit GuardedBuffer(size_t bytes)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        m_Bytes = (bytes + page - 1) / page * page + page;
        void* at = mmap(nullptr, m_Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_Base = at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
        // Without the closed page the buffer would prove nothing, so a failure here gives the
        // mapping back and counts as a failed mapping.
        if (m_Base != nullptr && mprotect(m_Base + m_Bytes - page, page, PROT_NONE) != 0)
        {
            munmap(m_Base, m_Bytes);
            m_Base = nullptr;
        }
        m_End = m_Base != nullptr ? m_Base + m_Bytes - page : nullptr;
    }
    // Unmaps the closed page together with the others, since m_Bytes covers both.
    ~GuardedBuffer()
    {
        if (m_Base != nullptr)
            munmap(m_Base, m_Bytes);
    }
    // bytes ending at the guard page; null if the mapping failed.
    uint8_t* Last(size_t bytes) const { return m_End != nullptr ? m_End - bytes : nullptr; }

private:
    uint8_t* m_Base = nullptr;
    // The first byte of the closed page, and so aligned to a page: an even number of bytes before
    // it is still a properly aligned place for 16-bit indices.
    uint8_t* m_End = nullptr;
    size_t m_Bytes = 0;
};

// A stray store here ends the program with a memory fault, before the line with the totals is
// printed. It reaches further than a canary, which sees only the bytes it fills.
void TestSpriteListEndingAtAGuardPage()
{
    // The list's output is the end of its chunk: whatever the kernel asks for ahead of its stores,
    // it writes only its own bytes, the same ones as field by field. Sprites longer than the stores'
    // look-ahead, a list shorter than it, and many quads.
    struct Row
    {
        const char* name;
        uint32_t spriteCount;
        uint32_t longSprites; // the first ones, of 64 vertices and 90 indices; the rest are quads
    };
    const Row rows[] = {
        {"one quad", 1, 0},
        {"130 quads", 130, 0},
        {"three sprites of 64 vertices", 3, 3},
        {"a quad after a sprite of 64 vertices", 2, 1},
    };
    Random r;
    SpriteVertex vertices[64];
    uint16_t sourceIndices[90];
    for (int v = 0; v < 64; ++v)
        vertices[v] = {{(float)(v % 5) - 2.0f, (float)(v / 5) * 0.5f, (float)(v % 2)}, {r.Next(), r.Next()}};
    // Taken modulo 64, so the indices stay within the vertices of a long sprite. The quads use the
    // first four vertices and the first six indices of the same arrays.
    for (int i = 0; i < 90; ++i)
        sourceIndices[i] = (uint16_t)((i * 7) % 64);
    Matrix4x4f matrices[3];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i)
            matrices[k].m_Data[i] = (float)((i * 5 + k * 3) % 9 - 4) * (i % 2 == 0 ? 1.0f : 0.5f);
    const int sizes[3] = {24, 36, 52};
    for (const Row& row : rows)
    {
        std::vector<SpriteTransformInput> list(row.spriteCount);
        for (uint32_t s = 0; s < row.spriteCount; ++s)
        {
            const bool isLong = s < row.longSprites;
            // The matrices repeat after three sprites. The colour is a different multiple for each
            // sprite, with unsigned wrap in the long list.
            list[s] = {vertices, sourceIndices, &matrices[s % 3], isLong ? 64u : 4u, isLong ? 90u : 6u, 0x01020304u * (s + 1)};
        }
        uint32_t vertexTotal = 0, indexTotal = 0;
        for (const SpriteTransformInput& in : list)
        {
            vertexTotal += in.vertexCount;
            indexTotal += in.indexCount;
        }
        for (int kind = 0; kind < 3; ++kind)
        {
            const size_t vertexBytes = (size_t)vertexTotal * sizes[kind];
            // One buffer for each output, so that each ends at a closed page of its own. They are
            // mapped anew for each kind, because the vertex size moves the start.
            GuardedBuffer vertexMemory(vertexBytes), indexMemory(indexTotal * 2);
            uint8_t* got = vertexMemory.Last(vertexBytes);
            uint16_t* gotIndices = reinterpret_cast<uint16_t*>(indexMemory.Last(indexTotal * 2));
            // A machine that refuses the mapping counts as a failed check for this row and kind;
            // the rest of the tests still run.
            if (got == nullptr || gotIndices == nullptr)
            {
                Check(false, "guarded memory mapped", row.name);
                continue;
            }
            std::vector<uint8_t> expected(vertexBytes);
            std::vector<uint16_t> expectedIndices(indexTotal);
            WriteSpriteListPlainly(expected.data(), expectedIndices.data(), list.data(), row.spriteCount, 100, kind);
            // Runs after the plain writer has filled the expected arrays from the same list, with
            // the same first vertex of 100.
            TransformSpriteListNEON(got, gotIndices, list.data(), row.spriteCount, 100, kind >= 1, kind == 2);
            Check(std::memcmp(expected.data(), got, vertexBytes) == 0, "sprite list vertices at a chunk's end as field by field",
                  row.name);
            Check(std::memcmp(expectedIndices.data(), gotIndices, indexTotal * 2) == 0,
                  "sprite list indices at a chunk's end as field by field", row.name);
        }
    }
}

// ---- matrices ----------------------------------------------------------------------------------

bool NearMatrix(const float* a, const float* b)
{
    for (int i = 0; i < 16; ++i)
        if (!Near(a[i], b[i]))
            return false;
    return true;
}

// Uses matrices with all 16 elements random, so the bottom row is tested as well. Several calls
// write over one of their own inputs, which a kernel survives only if it loads what it needs
// before it stores.
void TestMatrixKernels()
{
    Random r;
    Matrix4x4f a, b, base;
    for (int i = 0; i < 16; ++i)
    {
        a.m_Data[i] = r.Next();
        b.m_Data[i] = r.Next();
        base.m_Data[i] = r.Next();
    }
    float expected[16];
    MultiplyMatrices4x4REF(a.m_Data, b.m_Data, expected);
    // A copy of a is multiplied in place, since a itself is needed again for the transpose and the
    // copy.
    Matrix4x4f aliased = a;
    MultiplyMatrices4x4(aliased.m_Data, b.m_Data, aliased.m_Data);
    Check(NearMatrix(aliased.m_Data, expected), "a x b into a", "multiply");
    Matrix4x4f t = a;
    TransposeMatrix4x4(t.m_Data, t.m_Data);
    bool transposed = true;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            transposed = transposed && t.m_Data[row + 4 * c] == a.m_Data[c + 4 * row];
    Check(transposed, "transpose in place", "transpose");
    Matrix4x4f copy;
    CopyMatrix4x4(a.m_Data, copy.m_Data);
    Check(std::memcmp(copy.m_Data, a.m_Data, 64) == 0, "copy", "copy");

    // Five is no multiple of two or four, so a grouped loop has a remainder to deal with.
    const int n = 5;
    Matrix4x4f poses[n], bind[n], reference[n];
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 16; ++i)
        {
            poses[k].m_Data[i] = r.Next();
            bind[k].m_Data[i] = r.Next();
        }
    // Must run before the fast version, which writes its results over the poses that both of them
    // read.
    MultiplyMatrixArrayWithBase4x4REF(&base, poses, bind, reference, n);
    MultiplyMatrixArrayWithBase4x4(&base, poses, bind, poses, n);
    bool same = true;
    for (int k = 0; k < n; ++k)
        same = same && NearMatrix(poses[k].m_Data, reference[k].m_Data);
    Check(same, "base x pose x bind pose into the pose array", "array with base");
    Matrix4x4f products[n];
    // The products from above serve merely as more input here; both versions get the same two
    // arrays.
    MultiplyMatrixArray4x4REF(bind, reference, products, n);
    Matrix4x4f fast[n];
    MultiplyMatrixArray4x4(bind, reference, fast, n);
    same = true;
    for (int k = 0; k < n; ++k)
        same = same && NearMatrix(fast[k].m_Data, products[k].m_Data);
    Check(same, "array products", "array");
}

// ---- skinning: a bent two-bone cylinder through the three families ------------------------------

struct Cylinder
{
    // The same vertices with three sets of influences, for one, two and four bones each. A
    // SkinMeshInfo made from it points into these vectors and poses, so the cylinder has to
    // outlive it.
    int stride;
    std::vector<uint8_t> vertices;
    std::vector<int32_t> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;
    Matrix4x4f poses[4];
    int count;
};

Matrix4x4f RotationZAbout(float degrees, float pivotY)
{
    // Turns about the pivot by adding what the plain turn moves it by. For 60 degrees about y 1
    // the translation is (0.866, 0.5); the turn takes (0, 1) to (-0.866, 0.5), and the sum is (0,
    // 1) again.
    const float a = degrees * 3.14159265f / 180.0f;
    Matrix4x4f m = Matrix4x4f::identity;
    m.m_Data[0] = std::cos(a);
    m.m_Data[1] = std::sin(a);
    m.m_Data[4] = -std::sin(a);
    m.m_Data[5] = std::cos(a);
    // About (0, pivotY, 0): T(p) R T(-p).
    m.m_Data[12] = pivotY * std::sin(a);
    m.m_Data[13] = pivotY - pivotY * std::cos(a);
    return m;
}

Cylinder MakeCylinder(int channelSet)
{
    Cylinder c;
    // Position only, position and normal, or both with a tangent of four floats: 12, 24 or 40
    // bytes.
    c.stride = channelSet == 0 ? 12 : (channelSet == 1 ? 24 : 40);
    // 72 vertices. The rings stand 0.25 apart, from y 0 to y 2.
    const int rings = 9, sides = 8;
    c.count = rings * sides;
    c.vertices.resize((size_t)c.stride * c.count + 16);
    for (int ring = 0; ring < rings; ++ring)
        for (int side = 0; side < sides; ++side)
        {
            const int v = ring * sides + side;
            const float a = 6.2831853f * side / sides;
            const float y = 2.0f * ring / (rings - 1);
            float f[10] = {0.25f * std::cos(a), y, 0.25f * std::sin(a), std::cos(a), 0, std::sin(a), -std::sin(a), 0, std::cos(a), 1};
            // f is always filled in full, in the order position, normal, tangent; the stride
            // decides how much of it is kept.
            std::memcpy(&c.vertices[(size_t)v * c.stride], f, (size_t)c.stride);
            // The upper bone takes over along the middle of the cylinder.
            const float w1 = y <= 0.5f ? 0.0f : (y >= 1.5f ? 1.0f : y - 0.5f);
            // The single bone is the heavier of the two: the upper one from y 1 on.
            c.one.push_back(w1 >= 0.5f ? 1 : 0);
            // At y 0.75 the upper bone weighs 0.25 and the lower 0.75. At y 0.5 and below, and at
            // 1.5 and above, one bone has the full weight.
            BoneInfluence2 b2 = {{1.0f - w1, w1}, {0, 1}};
            c.two.push_back(b2);
            // The first two weights are scaled by 0.9 to make room for 0.06 and 0.04, so the four
            // still add up to 1.
            BoneInfluence b4 = {{0.9f * (1.0f - w1), 0.9f * w1, 0.06f, 0.04f}, {0, 1, 2, 3}};
            c.four.push_back(b4);
        }
    c.poses[0] = Matrix4x4f::identity;
    // Moved a little, so that a vertex which was only copied differs from one that was skinned.
    c.poses[0].m_Data[12] = 0.1f;
    c.poses[1] = RotationZAbout(60.0f, 1.0f);
    c.poses[2] = RotationZAbout(-30.0f, 0.5f);
    c.poses[3] = RotationZAbout(90.0f, 2.0f);
    return c;
}

// The cylinder's skin record with `bones` influences a vertex and channel set `set` skinned in place;
// the caller points outVertices somewhere.
SkinMeshInfo CylinderSkin(Cylinder& c, int bones, int set)
{
    SkinMeshInfo info;
    info.bonesPerVertex = bones;
    // The three arrays hold different types, and the conditional needs one common type, hence the
    // casts.
    info.boneInfluences = bones == 1 ? (const void*)c.one.data() : bones == 2 ? (const void*)c.two.data() : (const void*)c.four.data();
    info.boneCount = 4;
    info.inVertices = c.vertices.data();
    info.inStride = info.outStride = c.stride;
    // Set even when the vertex has neither attribute; the two flags below decide whether the
    // offsets are used.
    info.normalOffset = 12;
    info.tangentOffset = 24;
    info.skinNormals = set >= 1;
    info.skinTangents = set == 2;
    info.vertexCount = c.count;
    info.cachedPose = c.poses;
    return info;
}

// Runs the same record through the three paths and takes the scalar one as the measure for the
// others. The paths change only outVertices between them, so they read identical input.
void TestSkinningFamilies()
{
    const int bonesRows[3] = {1, 2, 4};
    for (int bones : bonesRows)
        for (int set = 0; set < 3; ++set)
        {
            char row[48];
            std::snprintf(row, sizeof(row), "%d bones, channel set %d", bones, set);
            Cylinder c = MakeCylinder(set);
            const size_t bytes = (size_t)c.stride * c.count;
            std::vector<uint8_t> neon(bytes + 32, kCanary), vector(bytes + 32, kCanary), scalar(bytes + 32, kCanary);
            SkinMeshInfo info = CylinderSkin(c, bones, set);
            info.outVertices = neon.data();
            // This path can refuse a record, and then the other checks would compare a buffer
            // nobody filled; its answer is therefore checked on its own.
            const bool took = SkinMeshOptimizedMobile(info);
            info.outVertices = vector.data();
            SkinMeshMathLib(info);
            info.outVertices = scalar.data();
            SkinMesh(info);
            Check(took, "the NEON path takes the record", row);
            Check(NearBytes(neon.data(), scalar.data(), bytes), "NEON matches scalar", row);
            Check(NearBytes(vector.data(), scalar.data(), bytes), "vector matches scalar", row);
            bool untouched = true;
            // The three buffers have the same size, so one loop covers the 32 spare bytes of each.
            for (size_t i = bytes; i < neon.size(); ++i)
                untouched = untouched && neon[i] == kCanary && vector[i] == kCanary && scalar[i] == kCanary;
            Check(untouched, "no family writes past the last vertex", row);
        }
    // The tip of the two-bone cylinder follows the upper bone's 60 degree turn about (0, 1, 0).
    Cylinder c = MakeCylinder(1);
    std::vector<uint8_t> out((size_t)c.stride * c.count);
    // Filled in by hand because the last part changes its pointers and count. Stride 24 and the
    // normal offset serve both parts.
    SkinMeshInfo info;
    info.bonesPerVertex = 2;
    info.boneInfluences = c.two.data();
    info.boneCount = 4;
    info.inVertices = c.vertices.data();
    info.outVertices = out.data();
    info.inStride = info.outStride = c.stride;
    info.normalOffset = 12;
    info.skinNormals = true;
    info.vertexCount = c.count;
    info.cachedPose = c.poses;
    SkinMeshOptimizedMobile(info);
    float tip[6];
    std::memcpy(tip, &out[(size_t)(c.count - 8) * c.stride], sizeof(tip)); // ring 8, side 0: (0.25, 2, 0)
    // At y 2 the weights are 0 and 1, so the tip must land exactly where the upper bone's pose
    // puts it.
    const Vector3f expected = c.poses[1].MultiplyPoint3(Vector3f(0.25f, 2.0f, 0.0f));
    Check(Near(tip[0], expected.x) && Near(tip[1], expected.y) && Near(tip[2], expected.z), "tip at the bent position", "2 bones");
    // Two-bone weights (0.5, 0.5): (A + B) / 2, the normal not renormalised.
    BoneInfluence2 half = {{0.5f, 0.5f}, {0, 1}};
    const float v[6] = {1, 0, 0, 1, 0, 0};
    float skinned[6];
    // Replaces the influences, the input, the output and the count and keeps the poses and
    // strides; six floats make one vertex of 24 bytes.
    info.boneInfluences = &half;
    info.inVertices = v;
    info.outVertices = skinned;
    info.vertexCount = 1;
    SkinMeshOptimizedMobile(info);
    const Vector3f a = c.poses[0].MultiplyPoint3(Vector3f(1, 0, 0)), b = c.poses[1].MultiplyPoint3(Vector3f(1, 0, 0));
    // Vectors are turned but not moved. The poses give (1, 0, 0) and (0.5, 0.866, 0), whose mean
    // (0.75, 0.433, 0) is 0.866 long; a path that renormalised would give a different x and fail.
    const Vector3f na = c.poses[0].MultiplyVector3(Vector3f(1, 0, 0)), nb = c.poses[1].MultiplyVector3(Vector3f(1, 0, 0));
    Check(Near(skinned[0], 0.5f * (a.x + b.x)) && Near(skinned[1], 0.5f * (a.y + b.y)) && Near(skinned[3], 0.5f * (na.x + nb.x)) &&
              Near(skinned[4], 0.5f * (na.y + nb.y)),
          "half and half is the mean pose, normal unnormalised", "2 bones");
}

// A tangent without a normal: the NEON path refuses, the vector path writes positions only.
void TestTangentWithoutNormal()
{
    // The position takes three floats and the tangent follows at byte 12, which makes a stride of
    // 28.
    const float v[7] = {1, 2, 3, 9, 9, 9, 1};
    float out[7] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t index = 0;
    Matrix4x4f pose = Matrix4x4f::identity;
    pose.m_Data[12] = 5.0f;
    SkinMeshInfo info;
    info.bonesPerVertex = 1;
    info.boneInfluences = &index;
    info.boneCount = 1;
    info.inVertices = v;
    info.outVertices = out;
    info.inStride = info.outStride = 28;
    info.tangentOffset = 12;
    info.skinTangents = true;
    info.vertexCount = 1;
    info.cachedPose = &pose;
    // Comes first and must leave the job to the vector path. The output was filled with -1, so
    // what the next call writes can be told apart.
    Check(!SkinMeshOptimizedMobile(info), "NEON path refuses tangents without normals", "1 bone, position + tangent");
    SkinMeshMathLib(info);
    // The pose moves x from 1 to 6. Floats 4 to 6 must still be -1; the check says nothing about
    // float 3.
    Check(out[0] == 6 && out[1] == 2 && out[2] == 3 && out[4] == -1 && out[5] == -1 && out[6] == -1,
          "vector path moves the position and leaves the tangent's last floats", "1 bone, position + tangent");
}

// Builds the word through memory, so r is at the lowest address on any byte order.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

void TestTerrainLinearBlend()
{
    using TerrainBlendKernels::BlendLinear;
    using TerrainBlendKernels::BlendLinearReference;
    // A full weight gives every channel value back, whatever the lane.
    bool exact = true;
    for (int c = 0; c < 256; ++c)
    {
        // Gives the four channels different values, so a kernel that mixed them up would not
        // return the texel.
        const uint32_t texel = Rgba((uint8_t)c, (uint8_t)(255 - c), (uint8_t)(c / 2), (uint8_t)((c * 7) & 255));
        const uint8_t full = 255;
        exact = exact && BlendLinear(&texel, &full, 1) == texel;
    }
    Check(exact, "a full weight gives the texel back", "every byte value in every channel");
    struct Row
    {
        const char* name;
        uint32_t texels[2];
        uint8_t weights[2];
        size_t layers;
        uint32_t expected;
    } rows[] = {
        {"half white: the root of the weighed square", {Rgba(255, 255, 255, 255), 0}, {128, 0}, 1, Rgba(180, 180, 180, 180)},
        {"weights past 255 hold at white", {Rgba(255, 255, 0, 255), Rgba(255, 0, 255, 255)}, {200, 100}, 2, Rgba(255, 225, 159, 255)},
        {"no weight is black", {Rgba(255, 255, 255, 255), 0}, {0, 0}, 1, 0},
        {"no layer is black", {0, 0}, {0, 0}, 0, 0},
    };
    // The rows follow from weighing the squares of the channels and rounding the root down. Half
    // white is 255 times the root of 128/255, 180.66, hence 180. In the second row green gets
    // weight 200 and gives 225.8, blue gets 100 and gives 159.7, and red has 300 in all, which is
    // held at 255.
    for (const Row& r : rows)
        Check(BlendLinear(r.texels, r.weights, r.layers) == r.expected, "linear blend", r.name);
    // Mixed layers against the plain integer form, bit for bit.
    uint32_t seed = 12345;
    // Returns the upper 24 bits of the state. Two results, one of them shifted by 16, are combined
    // wherever all 32 bits of a texel are needed.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    bool same = true;
    uint32_t texels[9];
    uint8_t weights[9];
    for (int i = 0; i < 3000 && same; ++i)
    {
        // 1 to 9 layers, so the counts fall on both sides of four and eight. The loop ends at the
        // first difference.
        const size_t layers = 1 + next() % 9;
        for (size_t l = 0; l < layers; ++l)
        {
            texels[l] = next() ^ (next() << 16);
            // About a third of the weights are full, so sums beyond 255 come up often.
            weights[l] = (uint8_t)(next() % 3 == 0 ? 255 : next());
        }
        same = BlendLinear(texels, weights, layers) == BlendLinearReference(texels, weights, layers);
    }
    Check(same, "linear blend equals the plain integer form", "1 to 9 mixed layers");
}

// A row of pixels blended at once equals each pixel blended alone, at every row length (the vector
// body and its scalar end), for layers walked with a step and wrapping around their texels, for
// a last group of weights wider than the layers, and past the layer counts where sums are held at white.
void TestTerrainLinearBlendRow()
{
    using TerrainBlendKernels::BlendLinearReference;
    using TerrainBlendKernels::BlendLinearRow;
    using TerrainBlendKernels::LayerRow;
    struct Row
    {
        const char* name;
        size_t layers, count;
        int weightKind; // 0 mixed, 1 all full, 2 all zero
        bool white;
        // 65536 is one texel a pixel, 98304 is 1.5 and 147456 is 2.25.
        uint32_t texelsPerLayer, step; // step in 16.16 texels; the texels a power of two
    } rows[] = {
        {"one layer, one pixel", 1, 1, 0, false, 1, 0},
        {"four layers, a vector's worth", 4, 4, 0, false, 4, 65536},
        {"four layers, a scalar end", 4, 7, 0, false, 8, 65536},
        {"three layers in blocks of four", 3, 9, 0, false, 16, 65536},
        {"eight layers stepping 1.5 texels and wrapping", 8, 13, 1, false, 8, 98304},
        {"five layers stepping 2.25 texels and wrapping", 5, 11, 0, false, 4, 147456},
        {"no weights are black", 3, 9, 2, false, 16, 65536},
        {"no pixels", 5, 0, 0, false, 1, 0},
        {"260 full white layers hold at white", 260, 6, 1, true, 8, 65536},
        {"260 mixed layers", 260, 9, 0, false, 16, 65536},
    };
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const Row& row : rows)
    {
        // Weights come in groups of four layers, so the count is rounded up: 5 layers take 8
        // weights a pixel, 3 take 4 and 260 stay 260.
        const size_t stride = (row.layers + 3) / 4 * 4;
        std::vector<std::vector<uint32_t>> texels(row.layers, std::vector<uint32_t>(row.texelsPerLayer));
        std::vector<uint8_t> weights(row.count * stride);
        std::vector<LayerRow> layerRows(row.layers);
        for (size_t l = 0; l < row.layers; ++l)
        {
            for (uint32_t& t : texels[l])
                t = row.white ? 0xFFFFFFFFu : next() ^ (next() << 16);
            // Layer l starts at texel l, wrapped. The last field is a mask of the layer's length
            // less one, which wraps a position correctly only because the number of texels is a
            // power of two.
            layerRows[l] = {texels[l].data(), (uint32_t)l * 65536u % (row.texelsPerLayer * 65536u), row.step,
                            row.texelsPerLayer * 65536u - 1u};
        }
        // Bytes past the layers hold weights too: they must not count.
        for (uint8_t& w : weights)
            w = row.weightKind == 1 ? 255 : row.weightKind == 2 ? 0 : (uint8_t)(next() % 4 == 0 ? 255 : next());
        // The layers' own weights are 0 and the spare ones full, so counting a spare weight would
        // turn the black result into something else.
        if (row.weightKind == 2)
            for (size_t i = 0; i < row.count; ++i)
                for (size_t l = row.layers; l < stride; ++l)
                    weights[i * stride + l] = 255;
        // The call moves each layer's position on, so the starting positions are kept for the
        // check.
        std::vector<LayerRow> start = layerRows;
        // One word more than the pixels. It must keep its value, also in the row with no pixels.
        std::vector<uint32_t> out(row.count + 1, 0xA5A5A5A5u);
        // The same weights as the alpha maps hold them: a group's four bytes a pixel, a block a group.
        std::vector<std::vector<uint8_t>> groupBytes(stride / 4, std::vector<uint8_t>(row.count * 4));
        std::vector<const uint8_t*> groups(stride / 4);
        for (size_t g = 0; g < groups.size(); ++g)
        {
            // Regroups the weights from pixel by pixel to group by group. With 5 layers, layer 4
            // of pixel 2 moves from weights[2 * 8 + 4] to byte 8 of group 1.
            for (size_t i = 0; i < row.count; ++i)
                std::memcpy(&groupBytes[g][i * 4], &weights[i * stride + g * 4], 4);
            groups[g] = groupBytes[g].data();
        }
        BlendLinearRow(layerRows.data(), row.layers, groups.data(), row.count, out.data());
        bool same = out[row.count] == 0xA5A5A5A5u;
        std::vector<uint32_t> pixelTexels(row.layers);
        std::vector<uint8_t> pixelWeights(row.layers);
        for (size_t i = 0; i < row.count && same; ++i)
        {
            for (size_t l = 0; l < row.layers; ++l)
            {
                // Texel under pixel i: the start plus i steps, wrapped.
                const uint32_t at = (uint32_t)((start[l].at + (uint64_t)i * row.step) % (row.texelsPerLayer * 65536u));
                // The upper 16 bits are the whole texel; the fraction is dropped and not blended.
                // With 4 texels and a step of 2.25, layer 1 stands at 1 + 4.5 = 5.5 at pixel 2,
                // which wraps to 1.5 and reads texel 1.
                pixelTexels[l] = texels[l][at >> 16];
                pixelWeights[l] = weights[i * stride + l];
            }
            same = out[i] == BlendLinearReference(pixelTexels.data(), pixelWeights.data(), row.layers);
        }
        // Each layer's walk ends past the row.
        for (size_t l = 0; l < row.layers && same; ++l)
            same = layerRows[l].at == (uint32_t)((start[l].at + (uint64_t)row.count * row.step) % (row.texelsPerLayer * 65536u));
        Check(same, "a blended row equals its pixels blended alone", row.name);
    }
}
} // namespace NeonKernelTests

// The tests share nothing but the two counters, and those that use random input seed it
// themselves, so their order can be changed freely. The exit status is 1 if a check failed, so a
// script need not read the output.
int main()
{
    using namespace NeonKernelTests;
    // Says which kernels the build holds, so a run that was meant for NEON but built portable can
    // be recognised. The sizes depend on the width of a pointer.
    std::printf("vertex kernels: %s; batching records %u and %u bytes, vertex data %u\n", OSTRA_VERTEX_KERNELS_NEON ? "NEON" : "portable",
                (unsigned)sizeof(GfxCommandRecords::BeginDynamicBatching), (unsigned)sizeof(GfxCommandRecords::DynamicBatchMesh),
                (unsigned)sizeof(VertexBufferData));
    TestStridedTransforms();
    TestXYZN2WritesSixtyFourBytes();
    TestFlagRows();
    TestSprites();
    TestSpriteListAgainstPlainWriter();
    TestSpriteListEndingAtAGuardPage();
    TestMatrixKernels();
    TestSkinningFamilies();
    TestTangentWithoutNormal();
    TestTerrainLinearBlend();
    TestTerrainLinearBlendRow();
    std::printf("%d passed, %d failed\n", g_Passed, g_Failed);
    return g_Failed == 0 ? 0 : 1;
}
