// Canvas batching: which elements draw, the order the depth sort gives them, how they are cut into
// batches and draw calls, and what each draw call's property sheet says.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "UI/RandomBatchCheck.h"
#include "UI/UITestSupport.h"

namespace CanvasBatchingTests
{
using UITest::CanvasTest;
using UITest::InstructionList;

// One canvas element as a test case describes it. Build turns it into an instruction and Run names
// it by its tag in the result. The defaults give a visible, flat, unclipped quad with a mesh, so a
// case changes just the field it is about.
struct Element
{
    std::string tag;
    float x0, y0, x1, y1;
    int material = 0;  // index into the case's materials
    uint32_t texture = 1;
    bool flat = true;
    bool nested = false;
    float alpha = 1.0f;
    float inheritedAlpha = 1.0f;
    bool cull = false;
    bool mesh = true;
    bool clip = false;
    Rectf clipRect;
    uint32_t vertices = 4; // quads; more vertices are spread over the same box
};

// Takes the box, material and texture alone. For other fields, change the returned copy before
// passing it to Run.
Element E(const char* tag, float x0, float y0, float x1, float y1, int material = 0, uint32_t texture = 1)
{
    Element e;
    e.tag = tag;
    e.x0 = x0;
    e.y0 = y0;
    e.x1 = x1;
    e.y1 = y1;
    e.material = material;
    e.texture = texture;
    return e;
}

class CanvasBatchingTest : public CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        for (int i = 0; i < 3; ++i)
            m_Materials.push_back(NewMaterialID());
        // Ascending, so that alike elements sort before those of a later material.
        std::sort(m_Materials.begin(), m_Materials.end());
    }

    // Needs at least 4 vertices, since the index list below refers to vertices 0 to 3.
    Mesh& NewElementMesh(const Element& e)
    {
        // Indices are 16-bit: a larger sub-mesh is a quad whose record claims more vertices.
        if (e.vertices == 4 || e.vertices > UI::kMaxSubBatchVertices)
            return NewQuad(e.x0, e.y0, e.x1, e.y1);
        Mesh& mesh = NewMesh();
        std::vector<Vector3f> positions(e.vertices);
        // The bits of v pick the corner: v = 0, 1, 2, 3 gives (x0, y0), (x1, y0), (x0, y1), (x1,
        // y1), and 4 starts again. The bounds therefore stay the element's box whatever the count.
        for (uint32_t v = 0; v < e.vertices; ++v)
            positions[v] = Vector3f(v % 2 ? e.x1 : e.x0, v % 4 < 2 ? e.y0 : e.y1, 0);
        mesh.SetVertices(positions.data(), positions.size());
        // The last index makes the sub-mesh reach from vertex 0 to the end of the array: with
        // 40000 vertices it is 39999, although there are just two triangles.
        const uint32_t indices[6] = {0, 1, 2, 2, 3, e.vertices - 1};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        return mesh;
    }

    // Appends one instruction per element in the given order, which stands for the hierarchy
    // order.
    void Build(const std::vector<Element>& elements, InstructionList& list)
    {
        for (size_t i = 0; i < elements.size(); ++i)
        {
            const Element& e = elements[i];
            Matrix4x4f toCanvas = Matrix4x4f::identity;
            // Flatness is not set as a flag here: leaving the canvas plane through the matrix is
            // what makes the element non-flat.
            if (!e.flat)
                toCanvas.SetPosition(Vector3f(0, 0, 5));
            UI::UIInstruction instruction;
            if (e.mesh)
                instruction = MakeInstruction(NewElementMesh(e), {m_Materials[e.material]}, toCanvas);
            else
            {
                // Without MakeInstruction the material and bounds must be filled in by hand. The
                // element then has a place in the sort and a material, and lacks nothing but the
                // mesh data.
                instruction.materialCount = 1;
                instruction.materials[0] = m_Materials[e.material];
                instruction.SetBounds(MinMaxAABB(Vector3f(e.x0, e.y0, 0), Vector3f(e.x1, e.y1, 0)), toCanvas);
            }
            // Has to follow MakeInstruction, whose result replaces the whole instruction. The mesh
            // itself has 4 vertices in this case.
            if (e.vertices > UI::kMaxSubBatchVertices)
                instruction.subMeshes[0].vertexCount = e.vertices;
            instruction.mainTexture = TextureID(e.texture);
            instruction.mainTexelSize = Vector4f(0, 0, (float)i, 0); // the element's tag, not compared
            instruction.isNestedCanvas = e.nested;
            instruction.color.a = e.alpha;
            instruction.inheritedAlpha = e.inheritedAlpha;
            instruction.cull = e.cull;
            instruction.clipEnabled = e.clip;
            instruction.clipRect = e.clipRect;
            list.items.push_back(instruction);
        }
    }

    // Batches " / ", draw calls " | ", elements ","; a nested canvas's batch "(tag)"; an element
    // passed over by the batching " skip:tag".
    std::string Run(const std::vector<Element>& elements, bool cullEmptyBoxes = true, float gridSize = 0.1f)
    {
        InstructionList list;
        Build(elements, list);
        UI::ExpandedInstructions expanded;
        UI::ExpandInstructions(list.items.data(), (uint32_t)list.items.size(), cullEmptyBoxes, expanded);
        const uint32_t count = (uint32_t)expanded.records.size();
        // One slot more than there are records, so both arrays have storage even when every
        // element was dropped and count is 0.
        std::vector<UI::RenderableUIInstruction> sorted(count + 1);
        std::vector<UI::TransformGeometryInstruction> geometry(count + 1);
        UI::SortForBatching(expanded.records.data(), count, sorted.data(),
                            UI::CalculateSortCellSize(expanded.bounds, gridSize, 1));
        UI::PrepareBatches(m_Batches, sorted.data(), geometry.data(), count, ColorRGBAf(1, 1, 1, 1));
        std::string out;
        // Sorting moves the records, so the element's position in the input, stored by Build in
        // the texel size, is what leads back to its tag.
        const auto tagOf = [&](uint32_t i) { return elements[(size_t)sorted[i].mainTexelSize.z].tag; };
        for (size_t b = 0; b < m_Batches.batches.size(); ++b)
        {
            const UI::Batch& batch = m_Batches.batches[b];
            if (b > 0)
                out += " / ";
            if (batch.isNestedCanvas)
            {
                // A nested canvas's batch is matched to the first nested record in sorted order
                // whose "(tag)" is not yet in the output. Two nested canvases in one case
                // therefore need different tags, or the second would not be printed.
                for (uint32_t i = 0; i < count; ++i)
                    if (sorted[i].isNestedCanvas && out.find("(" + tagOf(i) + ")") == std::string::npos)
                    {
                        out += "(" + tagOf(i) + ")";
                        break;
                    }
                continue;
            }
            for (uint32_t s = 0; s < batch.subBatchCount; ++s)
            {
                const UI::SubBatch& sub = m_Batches.subBatches[batch.firstSubBatch + s];
                if (s > 0)
                    out += " | ";
                std::string members;
                uint32_t vertices = 0;
                // The elements of one draw call share its base vertex, which is how members are
                // found. Their vertex counts must add up to the draw call's own count, so an
                // element lost or counted twice fails here as well as in the text.
                for (uint32_t i = 0; i < count; ++i)
                    if (geometry[i].render && geometry[i].baseVertex == sub.range.baseVertex)
                    {
                        members += (members.empty() ? "" : ",") + tagOf(i);
                        vertices += geometry[i].vertexCount;
                    }
                EXPECT_EQ(vertices, sub.range.vertexCount);
                out += members;
            }
        }
        // Lists records that reached the batching but were not rendered. Elements dropped during
        // the expansion have no record, so they appear nowhere in the result, not even as a skip.
        for (uint32_t i = 0; i < count; ++i)
            if (!geometry[i].render && !sorted[i].isNestedCanvas)
                out += " skip:" + tagOf(i);
        // Each record with mesh data holds a reference, given back here through the sorted copies.
        // Tests that expand without Run call ReleaseRecords instead.
        for (uint32_t i = 0; i < count; ++i)
            if (sorted[i].meshData != nullptr)
                sorted[i].meshData->Release(kMemVertexData);
        return out;
    }

    // Element::material indexes this list, so it must be 0, 1 or 2.
    std::vector<int> m_Materials;
    // Kept between Run calls of one test: a later Run builds into the same object, and tests read
    // its sub-batches and sheet pool afterwards.
    UI::Batches m_Batches;
};

TEST_F(CanvasBatchingTest, ElementsAreOrderedAndCutIntoDrawCalls)
{
    Element nonFlat = E("N", 20, 0, 30, 10, 1);
    nonFlat.flat = false;
    Element nested = E("N", 20, 0, 30, 10, 1);
    nested.nested = true;
    nested.mesh = false;
    Element clear = E("A", 0, 0, 10, 10);
    clear.alpha = 0;
    Element hidden = E("B", 20, 0, 30, 10);
    hidden.inheritedAlpha = 0;
    Element culled = E("C", 40, 0, 50, 10);
    culled.cull = true;
    Element meshless = E("D", 60, 0, 70, 10);
    meshless.mesh = false;
    Element clipA = E("A", 0, 0, 100, 100);
    clipA.clip = true;
    clipA.clipRect = Rectf(0, 0, 100, 100);
    Element clipNear = E("B", 50, 50, 150, 150);
    clipNear.clip = true;
    // Differs from clipA's left edge by 0.0000005, half the tolerance of 0.000001. The 0.01 of
    // clipFar is far above it.
    clipNear.clipRect = Rectf(0.0000005f, 0, 100, 100);
    Element clipFar = clipNear;
    clipFar.clipRect = Rectf(0.01f, 0, 100, 100);
    Element big1 = E("A", 0, 0, 100, 100);
    // Each element fits in a draw call alone, but 40000 + 40000 = 80000 vertices do not fit in one
    // together.
    big1.vertices = 40000;
    Element big2 = E("B", 50, 50, 150, 150);
    big2.vertices = 40000;

    struct Case
    {
        const char* name;
        std::vector<Element> elements;
        std::string expected;
    };
    // The expected texts show two levels of cut. A change of material, a non-flat element or a
    // nested canvas starts a new batch, while a change of texture or clip rectangle, or a full
    // draw call, starts a new draw call in the same batch. In the texture case 7 comes before 3,
    // so ordering by texture value alone would turn the overlapping pair round.
    const std::vector<Case> cases = {
        {"two overlapping alike elements share a draw call", {E("A", 0, 0, 100, 100), E("B", 50, 50, 150, 150)}, "A,B"},
        {"overlapping elements of different textures keep hierarchy order",
         {E("A", 0, 0, 100, 100, 0, 7), E("B", 50, 50, 150, 150, 0, 3)}, "A | B"},
        {"apart elements of one material become neighbours",
         {E("A", 0, 0, 10, 10, 0), E("B", 20, 0, 30, 10, 1), E("C", 40, 0, 50, 10, 0)}, "A,C / B"},
        {"a non-flat element is a barrier", {E("A", 0, 0, 10, 10, 0), nonFlat, E("C", 40, 0, 50, 10, 0)}, "A / N / C"},
        {"a nested canvas is a barrier", {E("A", 0, 0, 10, 10, 0), nested, E("C", 40, 0, 50, 10, 0)}, "A / (N) / C"},
        {"zero alpha, zero inherited alpha, culled and meshless elements draw nothing",
         {clear, hidden, culled, meshless, E("E", 80, 0, 90, 10)}, "E"},
        {"clip rectangles within 0.000001 share a draw call", {clipA, clipNear}, "A,B"},
        {"clip rectangles further apart split it", {clipA, clipFar}, "A | B"},
        {"a draw call closes before 65536 vertices", {big1, big2}, "A | B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Run(c.elements)) << c.name;
}

TEST_F(CanvasBatchingTest, AZeroWidthBoxIsDroppedOnlyWhenEmptyBoxesAreCulled)
{
    // A is 10 to 10 in x, so its width is 0 while its height is 100: one empty side is enough for
    // the culling.
    const std::vector<Element> line = {E("A", 10, 0, 10, 100), E("B", 20, 0, 30, 100)};
    EXPECT_EQ("B", Run(line, true));
    EXPECT_EQ("A,B", Run(line, false));
}

TEST_F(CanvasBatchingTest, AnElementOverTooManyCellsIsSortedAsABarrier)
{
    // Grid size 0 leaves the minimum cell of 1: the far box would cover 16 million cells. Sorted
    // in the grid, A and C (one material) would draw together before it.
    const std::vector<Element> elements = {E("A", 0, 0, 10, 10, 0), E("B", 5000, 5000, 9000, 9000, 1),
                                           E("C", 40, 0, 50, 10, 0)};
    EXPECT_EQ("A / B / C", Run(elements, true, 0.0f));
    // The bounds are 9000 long, so the cell is about 900 and the far box covers a few dozen cells.
    // It is then sorted in the grid, and C can join A ahead of it.
    EXPECT_EQ("A,C / B", Run(elements, true, 0.1f));
}

TEST_F(CanvasBatchingTest, ASubMeshAboveTheIndexLimitIsPassedOverAndTheRestDraws)
{
    Element huge = E("A", 0, 0, 100, 100);
    huge.vertices = 70000;
    // Both orders are tried, since the skipped element must leave its neighbour's draw call intact
    // whether it comes before or after it.
    EXPECT_EQ("B skip:A", Run({huge, E("B", 50, 50, 150, 150)}));
    EXPECT_EQ("B skip:A", Run({E("B", 50, 50, 150, 150), huge}));
}

TEST_F(CanvasBatchingTest, OnlySubMeshesWithAMaterialAreExpanded)
{
    Mesh& mesh = NewMesh();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
    mesh.SetVertices(positions, 4);
    mesh.SetSubMeshCount(3, false);
    const uint16_t indices[3] = {0, 1, 2};
    for (uint32_t s = 0; s < 3; ++s)
        mesh.SetIndices(indices, 3, s, kPrimitiveTriangles);
    InstructionList list;
    list.items.push_back(MakeInstruction(mesh, {m_Materials[0], m_Materials[1]}));
    // Sub-mesh 0 always expands, even without a material: it is dropped by the material lookup.
    list.items.push_back(MakeInstruction(mesh, {}));
    UI::ExpandedInstructions expanded;
    UI::ExpandInstructions(list.items.data(), 2, true, expanded);
    // The mesh has three sub-meshes but the first instruction has two materials, so its third
    // sub-mesh gives no record. The second instruction adds none at all.
    ASSERT_EQ(2u, expanded.records.size());
    EXPECT_EQ(m_Materials[0], expanded.records[0].material);
    EXPECT_EQ(m_Materials[1], expanded.records[1].material);
    EXPECT_EQ(1, expanded.records[1].index);
    // Two records of three indices each.
    EXPECT_EQ(6u, expanded.indexTotal);
    expanded.ReleaseRecords();
}

TEST_F(CanvasBatchingTest, ABoxWithNaNCoversNoCellAndStillSorts)
{
    InstructionList list;
    Build({E("A", 0, 0, 10, 10), E("B", 0, 0, 10, 10)}, list);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Replaced after Build, because both the sort box and the canvas bounds take part: the
    // expansion sums up bounds for the cell size and the sort uses the box. The width is NaN, not
    // zero, and the record must survive although empty boxes are culled.
    list.items[0].sortBox = UI::VectorizedBox::FromMinMax(nan, 0, nan, 10);
    list.items[0].canvasBounds = MinMaxAABB(Vector3f(nan, 0, 0), Vector3f(nan, 10, 0));
    UI::ExpandedInstructions expanded;
    UI::ExpandInstructions(list.items.data(), 2, true, expanded);
    ASSERT_EQ(2u, expanded.records.size());
    std::vector<UI::RenderableUIInstruction> sorted(2);
    UI::SortForBatching(expanded.records.data(), 2, sorted.data(), UI::CalculateSortCellSize(expanded.bounds, 0.1f, 1));
    // Element 0 keeps its place before element 1, as in the hierarchy.
    EXPECT_EQ(0.0f, sorted[0].mainTexelSize.z);
    EXPECT_EQ(1.0f, sorted[1].mainTexelSize.z);
    expanded.ReleaseRecords();
}

TEST(CanvasRandomBatching, RandomBoxesKeepEveryRecordOnceAndDrawCallsWithinTheirLimits)
{
    gfxtest::EnsurePropertyNames();
    // A fixed seed makes every run repeat the same bytes, so a failing run number can be
    // reproduced.
    uint32_t seed = 5;
    for (int run = 0; run < 400; ++run)
    {
        // Sizes go from 1 to 1600 bytes: run 0 has 1, run 1 has 38, and run 44 wraps round to 29.
        // Very short inputs are thus covered too.
        std::vector<uint8_t> bytes(1 + (size_t)(run * 37) % 1600);
        for (uint8_t& b : bytes)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            b = (uint8_t)(seed >> 24);
        }
        // Every other run with boxes of small whole coordinates, so that they overlap and batch.
        if (run % 2)
            for (size_t i = 1; i + 16 <= bytes.size(); i += 24)
                for (int c = 0; c < 4; ++c)
                {
                    // Four floats at the start of each 24-byte step become whole numbers from 0 to
                    // 199, so a byte of 250 gives 50. The other 8 bytes stay random. The copy goes
                    // through memcpy because the position need not be aligned for a float.
                    const float f = (float)(bytes[i + 4 * c] % 200);
                    std::memcpy(&bytes[i + 4 * c], &f, 4);
                }
        EXPECT_STREQ("", UITest::RunRandomBatchingPass(bytes.data(), bytes.size())) << "run " << run;
    }
}

TEST(CanvasSortCellSize, TheLongerSideTimesTheGridSizeOrTheMinimum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        MinMaxAABB bounds;
        float grid;
        int32_t minimum;
        int32_t expected;
    };
    // The first two cases give 1280 * 0.1 = 128 and 720 * 0.5 = 360. Grid size 0, default bounds,
    // NaN and infinite extents give the minimum. Converting a NaN or infinite float to an integer
    // is undefined in C++, so these must be caught before the conversion.
    const std::vector<Case> cases = {
        {MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1280, 720, 0)), 0.1f, 1, 128},
        {MinMaxAABB(Vector3f(0, 0, 0), Vector3f(100, 720, 0)), 0.5f, 1, 360},
        {MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1280, 720, 0)), 0.0f, 8, 8},
        {MinMaxAABB(), 0.1f, 1, 1},
        {MinMaxAABB(Vector3f(nan, 0, 0), Vector3f(nan, 1, 0)), 0.1f, 4, 4},
        {MinMaxAABB(Vector3f(-inf, 0, 0), Vector3f(inf, 1, 0)), 0.1f, 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, UI::CalculateSortCellSize(c.bounds, c.grid, c.minimum));
}

TEST(CanvasBreaksBatch, FlatnessNestingMaterialClipAndTextureBreakButNotTheAlphaTexture)
{
    // Value-initialised, so fields not set below are zero. It is flat because a non-flat record
    // would break by itself and hide the effect of the field under test.
    UI::RenderableUIInstruction a = UI::RenderableUIInstruction();
    a.material = 5;
    a.mainTexture = TextureID(2);
    a.alphaTexture = TextureID(3);
    a.isFlat = 1;
    a.clipRect = Rectf(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        void (*change)(UI::RenderableUIInstruction&);
        bool breaks;
    };
    // Each case changes one field of a copy of the base record. That the texel size does not break
    // a batch is what lets Build keep the element's index there.
    const std::vector<Case> cases = {
        {"alike", [](UI::RenderableUIInstruction&) {}, false},
        {"alpha texture", [](UI::RenderableUIInstruction& b) { b.alphaTexture = TextureID(9); }, false},
        {"texel size", [](UI::RenderableUIInstruction& b) { b.mainTexelSize = Vector4f(1, 1, 1, 1); }, false},
        {"clip rect with clipping off", [](UI::RenderableUIInstruction& b) { b.clipRect.x = 3; }, false},
        {"not flat", [](UI::RenderableUIInstruction& b) { b.isFlat = 0; }, true},
        {"nested canvas", [](UI::RenderableUIInstruction& b) { b.isNestedCanvas = 1; }, true},
        {"material", [](UI::RenderableUIInstruction& b) { b.material = 6; }, true},
        {"clipping switch", [](UI::RenderableUIInstruction& b) { b.clipEnabled = 1; }, true},
        {"main texture", [](UI::RenderableUIInstruction& b) { b.mainTexture = TextureID(4); }, true},
        {"alpha-8 texture", [](UI::RenderableUIInstruction& b) { b.isAlpha8Texture = 1; }, true},
    };
    for (const Case& c : cases)
    {
        UI::RenderableUIInstruction b = a;
        c.change(b);
        EXPECT_EQ(c.breaks, UI::BreaksBatch(a, b)) << c.name;
    }
    UI::RenderableUIInstruction nonFlat = a;
    // The same object is passed twice. Next to a different record, being non-flat does break, as
    // the case above shows.
    nonFlat.isFlat = 0;
    EXPECT_FALSE(UI::BreaksBatch(nonFlat, nonFlat)) << "a record never breaks with itself";
    UI::RenderableUIInstruction clipped = a;
    clipped.clipEnabled = 1;
    UI::RenderableUIInstruction clippedOther = clipped;
    // 0.001 is above the tolerance of 0.000001, and with clipping on the rectangle now counts.
    clippedOther.clipRect.height += 0.001f;
    EXPECT_TRUE(UI::BreaksBatch(clipped, clippedOther));
}

TEST_F(CanvasBatchingTest, EachDrawCallsSheetCarriesItsFirstElementsTexturesAndClipping)
{
    Element clipped = E("A", 0, 0, 10, 10, 0, 5);
    clipped.clip = true;
    clipped.clipRect = Rectf(1, 2, 30, 40);
    // The elements differ in texture and in clipping, so each gets its own draw call and sheet.
    Run({clipped, E("B", 0, 0, 10, 10, 0, 6)});
    ASSERT_EQ(2u, m_Batches.subBatchCount);
    const ZazovoDor::FastPropertyName clipRect("_ClipRect");
    const ZazovoDor::FastPropertyName useClip("_UseClipRect");
    const ZazovoDor::FastPropertyName mainTex("_MainTex");
    const ShaderPropertySheet& first = *m_Batches.subBatches[0].properties;
    const ShaderPropertySheet& second = *m_Batches.subBatches[1].properties;
    const Vector4f clip = first.GetVector(first.FindPropertyOffset(clipRect, ShaderPropertySheet::kShaderPropVector));
    // The rectangle is x, y, width, height, but the sheet holds the minimum and maximum corners: 1
    // + 30 = 31 and 2 + 40 = 42.
    EXPECT_EQ(Vector4f(1, 2, 31, 42), clip);
    EXPECT_EQ(1.0f, first.GetFloat(first.FindPropertyOffset(useClip, ShaderPropertySheet::kShaderPropFloat)));
    EXPECT_EQ(5u, first.GetTexture(first.FindTextureOffset(mainTex)).texEnv.m_TextureID.m_ID);
    const Vector4f open = second.GetVector(second.FindPropertyOffset(clipRect, ShaderPropertySheet::kShaderPropVector));
    // An element without clipping gets a rectangle without limits, so a sheet does not keep the
    // clip values of an earlier use.
    EXPECT_TRUE(std::isinf(open.x) && open.x < 0 && std::isinf(open.z) && open.z > 0);
    EXPECT_EQ(6u, second.GetTexture(second.FindTextureOffset(mainTex)).texEnv.m_TextureID.m_ID);
}

TEST_F(CanvasBatchingTest, SheetsAreReusedUnlessADrawStillHoldsThem)
{
    const std::vector<Element> one = {E("A", 0, 0, 10, 10)};
    Run(one);
    ShaderPropertySheet* first = m_Batches.subBatches[0].properties;
    Run(one);
    EXPECT_EQ(first, m_Batches.subBatches[0].properties);
    EXPECT_EQ(1u, m_Batches.sheetPool.size());
    // With this extra reference the next Run must leave the sheet's values alone and take another,
    // so the pool grows to 2.
    first->AddRef(); // a pending draw
    Run(one);
    EXPECT_NE(first, m_Batches.subBatches[0].properties);
    EXPECT_EQ(2u, m_Batches.sheetPool.size());
    first->Release(kMemShader);
}

TEST_F(CanvasBatchingTest, TheStoreTiesHandlesToInstructionsAndGivesBackMeshReferences)
{
    Mesh& mesh = NewQuad(0, 0, 1, 1);
    SharedMeshData* data = mesh.AcquireSharedMeshData();
    // Includes the reference just acquired, so the later counts are compared with base and not
    // with a fixed number.
    const int base = data->GetRefCount();
    UI::CanvasData canvas;
    JobFence fence;
    // The store keeps pointers to these handles, and clearing it resets b through them, so they
    // must live as long as they are attached.
    UI::CanvasHandle a, b;
    UI::AddCanvasRendererToCanvas(fence, a, canvas);
    UI::AddCanvasRendererToCanvas(fence, b, canvas);
    // Two bits, 2 and 4. Write access to an instruction sets 2 alone, as seen below, and read
    // access sets nothing.
    EXPECT_EQ(6, canvas.dirtyFlags);
    EXPECT_EQ(&canvas, b.data);
    EXPECT_EQ(1, b.instructionIndex);
    EXPECT_EQ(1, b.handleIndex);
    canvas.dirtyFlags = 0;
    UI::GetUIInstruction(a, true);
    EXPECT_EQ(0, canvas.dirtyFlags);
    UI::GetUIInstructionWritable(a).SetMeshData(data);
    UI::GetUIInstructionWritable(b).SetMeshData(data);
    EXPECT_EQ(2, canvas.dirtyFlags);
    // Both instructions use the same mesh data, and each holds a reference of its own.
    EXPECT_EQ(base + 2, data->GetRefCount());

    // Removal empties the handle's slot and gives back the instruction's mesh reference, but does
    // not shorten the lists, so b's index 1 stays valid.
    UI::RemoveCanvasRendererFromCanvas(fence, a, canvas);
    EXPECT_EQ(nullptr, a.data);
    EXPECT_EQ(-1, a.instructionIndex);
    EXPECT_EQ(nullptr, canvas.handles[0]);
    EXPECT_EQ(2u, canvas.instructions.size()) << "the instruction stays until the list is rebuilt";
    EXPECT_EQ(base + 1, data->GetRefCount());
    UI::RemoveCanvasRendererFromCanvas(fence, a, canvas); // detached already: only the flags
    EXPECT_EQ(base + 1, data->GetRefCount());

    UI::ClearCanvasData(fence, canvas);
    EXPECT_EQ(nullptr, b.data);
    EXPECT_EQ(-1, b.handleIndex);
    EXPECT_TRUE(canvas.instructions.empty());
    EXPECT_TRUE(canvas.handles.empty());
    EXPECT_EQ(base, data->GetRefCount());
    UI::DestroyCanvasData(fence, canvas);
    // Gives back the test's own reference from AcquireSharedMeshData, after the last look at the
    // count.
    data->Release(kMemVertexData);
}
} // namespace CanvasBatchingTests
