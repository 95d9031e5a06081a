// The mesh rows run from C# (Tests/ScriptBindings/Managed/MeshChecks.cs): channels in every element
// kind, counts and lengths checked against their arrays, sub-meshes, blend shapes, and meshes that
// no longer keep their data for scripts.
#include <gtest/gtest.h>

#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace MeshRowTests
{
// Runs one named C# check per test and compares the text that Check gives back with a complete
// expected transcript, so row order, values and exception messages all count. Refusals show up in
// two ways: thrown ones appear in that transcript, while logged ones are caught by a
// ModeLogCapture and compared by ExpectLogged. A test that expects messages therefore makes its
// capture before it calls Check and examines it afterwards.
class MeshRowTest : public GraphicsBindingTest
{
};
} // namespace MeshRowTests

using namespace MeshRowTests;

TEST_F(MeshRowTest, ChannelsReadInTheKindAskedForAndCountsStayInsideTheirArrays)
{
    BindingTest::ModeLogCapture log;
    // The mesh is a quad of 4 vertices and 6 indices, which sets the limits: count 9 exceeds 4 and
    // count 7 exceeds 6, so both throw. ResizeList clamps instead, 100 to the list's 4 elements
    // and -3 to 0.
    EXPECT_EQ("vertexCount: 4\n"
              "triangles: 0 1 2 0 2 3\n"
              "uv as Vector3: 4 1 1 0\n"
              "position as Vector4: 1 1 0 1\n"
              "colors32 of a mesh without colours: 0\n"
              "colours as floats: 1 0\n"
              "HasChannel(-1): False\n"
              "vertices into a roomy list: 4 1\n"
              "count past the array: ArgumentException 'Count 9 is out of range for an array of 4 elements'\n"
              "negative count: ArgumentException 'Count -1 is out of range for an array of 4 elements'\n"
              "short output array: ArgumentException 'Output array must hold the mesh's 4 vertices'\n"
              "triangle count past the array: ArgumentException 'Count 7 is out of range for an array of 6 elements'\n"
              "ResizeList(100) of a 4-element list: 4\n"
              "ResizeList(-3): 0\n"
              "vertexCount after 65536 vertices: 4",
              Check("MeshChecks", "ChannelRows"));
    // 65536 vertices exceed the limit of 65000. That refusal is logged, not thrown, so the
    // transcript shows it only through vertexCount still being 4.
    ExpectLogged(log, {{"Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", 1}});
}

TEST_F(MeshRowTest, SubMeshRowsLogTheirRefusalsAndChangeNothing)
{
    BindingTest::ModeLogCapture log;
    // A refused count of -1 leaves the one sub-mesh in place, but 0 is a valid count and leaves
    // none. Bad indices still return a value: Triangles for topology -1, an empty result for
    // GetTriangles(3).
    EXPECT_EQ("GetTopology(-1): Triangles\n"
              "GetTopology(0): Triangles\n"
              "subMeshCount after -1: 1\n"
              "bounds: 2 3\n"
              "after Optimize: 4 6\n"
              "bone weights: 4 0.75 3\n"
              "bind poses: 2\n"
              "GetTriangles(3): 0\n"
              "subMeshCount after 0: 0",
              Check("MeshChecks", "ShapeRows"));
    // The two messages about mesh 'Rock' have no row of their own above, so this list is their
    // only check.
    ExpectLogged(log, {{"Failed getting topology. Submesh index is out of bounds.", 1},
                       {"subMeshCount can't be set to negative value", 1},
                       {"Not allowed to access tangents on mesh 'Rock'", 1},
                       {"Not allowed to access unknown on mesh 'Rock'", 1},
                       {"Failed getting triangles. Submesh index is out of bounds.", 1}});
}

TEST_F(MeshRowTest, BlendShapeFramesGrowOnlyTheLastShapeWithRisingWeights)
{
    // Weights must rise strictly: 100 after 50 is accepted, a second 100 is not. Once a second
    // shape exists, the first name is refused even for a new frame. Deltas come back as four
    // triples, one for each mesh vertex.
    EXPECT_EQ("first frame at 50: ok\n"
              "next frame at 100: ok\n"
              "again at 100: ArgumentException 'Blend shape frame weight must be greather than previous frame weight'\n"
              "a second shape: ok\n"
              "the first shape again: ArgumentException 'Blend shape name already exists'\n"
              "short deltas: ArgumentException 'AddBlendShape() input arrays size must match mesh vertex count'\n"
              "shapes: 2 Dent frames 2\n"
              "weight of frame 1: 100\n"
              "index of Dent: 1\n"
              "index of Nope: -1\n"
              "GetBlendShapeName(5): ArgumentException 'Blend shape index out of range.'\n"
              "GetBlendShapeFrameWeight(0, 9): ArgumentException 'Blend shape frame index out of range.'\n"
              "frame vertices: ok\n"
              "deltas read: (0 0 1)(0 0 0)(0 2 0)(0 0 0)\n"
              "frame vertices into a short array: ArgumentException 'GetBlendShapeFrameVertices() output arrays size must "
              "match mesh vertex count'\n"
              "after ClearBlendShapes: 0",
              Check("MeshChecks", "BlendShapeRows"));
}

TEST_F(MeshRowTest, AMeshThatKeepsNoDataForScriptsRefusesTheirAccess)
{
    BindingTest::ModeLogCapture log;
    // The same data is asked for by two routes: the ordinary one gives an empty result, the
    // internal call throws. vertexCount still answers 4, because it needs no access to the vertex
    // data.
    EXPECT_EQ("isReadable: False\n"
              "vertices: 0\n"
              "triangles: 0\n"
              "vertices through the internal call: ArgumentException 'Not allowed to access vertices on mesh 'Sealed''\n"
              "triangles through the internal call: ArgumentException 'Not allowed to access triangles/indices on mesh "
              "'Sealed''\n"
              "blend shape through the internal call: ArgumentException 'Not allowed to access blend shapes on mesh "
              "'Sealed''\n"
              "vertexCount: 4\n"
              "vertexCount of a destroyed mesh: NullReferenceException ''",
              Check("MeshChecks", "UnreadableRows"));
    // Vertices and triangles are each requested twice but logged once, as the other request ends
    // in an exception.
    ExpectLogged(log, {{"Not allowed to access vertices on mesh 'Sealed'", 1},
                       {"Not allowed to access triangles/indices on mesh 'Sealed'", 1},
                       {"Not allowed to call RecalculateBounds() on mesh 'Sealed'", 1}});
}
