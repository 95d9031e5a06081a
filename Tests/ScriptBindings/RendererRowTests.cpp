// The renderer, mesh-filter and combining rows run from C# (Tests/ScriptBindings/Managed/
// RendererChecks.cs) against renderers made natively as a loaded scene would hold them: settings
// read and written through their packed fields, material slots, per-renderer property blocks,
// world bounds, static batching, the skinned and mesh renderers' own rows, and the refusals of bad
// input.
#include <gtest/gtest.h>

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "ScriptBindings/BindingTestRenderer.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace RendererRowTests
{
// Each test builds native objects, hands their script wrappers to a C# method through Check, and
// compares the text that comes back, one line per row, with the expected rows. Where the text
// shows only what scripts see, the test goes on to read the native object itself. Messages logged
// by the rows are listed with the count expected for each.
class RendererRowTest : public GraphicsBindingTest
{
protected:
    static BindingTestRenderer& NewRenderer(const char* name, const Vector3f& position, int materialSlots)
    {
        return NewTestRenderer(name, position, materialSlots);
    }
    static Material& NewMaterial(const char* name)
    {
        // The name is set after Reset, so that restoring defaults cannot undo it, and before
        // AwakeFromLoad, which completes the object. The rows tell materials apart by this name,
        // so two materials in one test need different ones.
        Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetName(name);
        material->AwakeFromLoad(4);
        return *material;
    }
    // An enabled baked probe of that box on an active game object.
    static ReflectionProbe& NewProbe(const char* name, const Vector3f& position, const Vector3f& size)
    {
        // The order of the steps matters. Both components are attached before either is reset or
        // awakened, the transform is awake before it is moved, and the box size follows the
        // probe's Reset so that the defaults do not replace it. The game object is activated
        // before the probe's AwakeFromLoad, so the probe wakes up on an object that is already
        // active.
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        ReflectionProbe* probe = static_cast<ReflectionProbe*>(
            Object::Produce(ReflectionProbe::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        GameObject::AddComponentInternal(*go, *probe);
        transform->Reset();
        transform->AwakeFromLoad(1);
        transform->SetPosition(position);
        probe->Reset();
        probe->SetBoxSize(size);
        go->Activate();
        probe->AwakeFromLoad(0);
        return *probe;
    }
    static MonoObject* Wrapper(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
};
} // namespace RendererRowTests

using namespace RendererRowTests;

// Values too large for a field are cut to its low bits. Two bits hold each of the three usage
// modes: 6 & 3 is 2, TwoSided; 5 & 3 is 1, BlendProbes; 7 & 3 is 3, Simple. The sorting order
// keeps 16 signed bits, so 40000 reads back as 40000 - 65536 = -25536. The lightmap index is
// range-checked instead: 70000 is logged and reads back as -1, not as the wrapped 4464.
TEST_F(RendererRowTest, SettingsKeepOnlyTheBitsTheirFieldsHold)
{
    // The position is unequal on its three axes, so the bounds and matrix rows would show a
    // swapped or dropped component; worldToLocalMatrix has to give the same numbers negated.
    BindingTestRenderer& renderer = NewRenderer("Plate", Vector3f(1, 2, 3), 1);
    void* arguments[] = {Wrapper(renderer)};
    // The capture has to exist before Check runs, or the messages logged by the rows would be
    // missed.
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("enabled: True False\n"
              "castShadows of ShadowsOnly: True\n"
              "castShadows = true: On\n"
              "castShadows = false: Off False\n"
              "shadowCastingMode = 6: TwoSided\n"
              "receiveShadows = false: False\n"
              "lightProbeUsage = 5: BlendProbes True\n"
              "useLightProbes = false: Off\n"
              "reflectionProbeUsage = 7: Simple\n"
              "motionVectors = false: False\n"
              "sortingOrder = 40000: -25536\n"
              "sortingOrder = -7: -7\n"
              "lightmapIndex = 3: 3\n"
              "lightmapIndex = 70000: -1\n"
              "realtimeLightmapIndex = 9: 9\n"
              "lightmapScaleOffset: 2 3 0.25 0.5\n"
              "realtimeLightmapScaleOffset: 1 1 0 0 -> 4 4 1 1\n"
              "probeAnchor: Plate\n"
              "lightProbeProxyVolumeOverride: Plate\n"
              "staticBatchRootTransform: Plate, then null\n"
              "isPartOfStaticBatch: False\n"
              "isVisible: False\n"
              "closest probes without any: 0\n"
              "closest probes into null: ArgumentNullException 'Value cannot be null.\nParameter name: result' of result\n"
              "bounds: (1 2 3) (0.5 0.5 0.5)\n"
              "localToWorldMatrix: 1 2 3\n"
              "worldToLocalMatrix: -1 -2 -3",
              Check("RendererChecks", "SettingRows", arguments, 1));
    ExpectLogged(log, {{"Lightmap index must be less than 65535", 1}});
    const SharedRendererData& data = renderer.GetRendererData();
    // The last shadow mode the rows write is 6, so the native field must hold the 2 that is left
    // after masking. Reading it here shows that the value was cut when stored and not just when
    // the script read it back.
    EXPECT_EQ((uint32_t)kShadowCastingTwoSided, data.castShadows);
    EXPECT_EQ(0u, data.unusedFlagBits) << "a setter wrote past its field";
}

// Writing a slot past the end grows the array: subset index 5 on three slots gives six. The two
// bad indices must be refused before any growth, since int.MaxValue + 1 would overflow the slot
// count. Reading material replaces slot 0 with a copy named "(Instance)", and reading materials
// afterwards reuses that copy, which is why the suffix does not appear twice on the first name.
TEST_F(RendererRowTest, MaterialSlotsGrowAsScriptsAskAndBadIndicesAreRefused)
{
    BindingTestRenderer& renderer = NewRenderer("Rack", Vector3f(0, 0, 0), 0);
    // The wrappers are passed in the order renderer, Red, Blue, and the last argument of Check has
    // to equal the length of this array.
    void* arguments[] = {Wrapper(renderer), Wrapper(NewMaterial("Red")), Wrapper(NewMaterial("Blue"))};
    EXPECT_EQ("sharedMaterial without slots: null\n"
              "sharedMaterials without slots: 0\n"
              "after sharedMaterial = Red: 1 Red\n"
              "after sharedMaterials = Red, Blue, null: 3 Red Blue null\n"
              "after material = Blue: 3 Blue Blue null\n"
              "material: Blue (Instance), slot 0 now the copy: True\n"
              "materials: Blue (Instance) Blue (Instance)  (Instance)\n" // the empty slot shows the default material
              "SetSubsetIndex(5, 1): 6 slots\n"
              "SetSubsetIndex(-1, 0): IndexOutOfRangeException 'Material index -1 is out of range.'\n"
              "SetSubsetIndex(int.MaxValue, 0): IndexOutOfRangeException 'Material index 2147483647 is out of range.'\n"
              "slots after them: 6\n"
              "sharedMaterials = null: NullReferenceException 'material array is null'\n"
              "materials = null: NullReferenceException 'material array is null'\n"
              "slots after the null arrays: 6\n"
              "a destroyed material as slot 1: null",
              Check("RendererChecks", "MaterialRows", arguments, 3));
    // Native confirmation that neither the refused indices nor the null arrays changed the slot
    // count, and that the grown slot kept the subset index 1 written to it.
    EXPECT_EQ(6, renderer.GetMaterialCount());
    EXPECT_EQ(1, renderer.GetSubsetIndex(5));
}

// The renderer keeps its own copy of the values, so changes to the script's block after the call
// do not reach it. Null and a released block are both accepted as a source, but as a destination
// both raise the same exception, because there is nothing to copy the values into.
TEST_F(RendererRowTest, PropertyBlocksCopyInAndOutAndAMissingDestinationRaises)
{
    BindingTestRenderer& renderer = NewRenderer("Glow", Vector3f(0, 0, 0), 1);
    void* arguments[] = {Wrapper(renderer)};
    EXPECT_EQ("read back: 2.5 0\n"
              "the renderer's copy is its own: 2.5\n"
              "after SetPropertyBlock(null): True\n"
              "after a released block: True\n"
              "GetPropertyBlock(null): NullReferenceException 'dest property block is null'\n"
              "GetPropertyBlock(released): NullReferenceException 'dest property block is null'",
              Check("RendererChecks", "PropertyBlockRows", arguments, 1));
    // Setting null leaves the renderer with no block at all rather than with an empty one.
    EXPECT_EQ(nullptr, renderer.GetCustomProperties());
}

TEST_F(RendererRowTest, ZeroSizedBoundsReadAsZeroAndBatchedRenderersWarnAboutTheirScaleOffset)
{
    BindingTestRenderer& flat = NewRenderer("Flat", Vector3f(4, 5, 6), 1);
    // With no extent on any axis the world bounds read as all zeros, centre included, so the
    // renderer's position (4, 5, 6) must not show up in the row.
    flat.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The box is written straight into the field, so the renderer has to be told before its world
    // bounds are read.
    flat.BoundsChanged();
    // The name matters here, because the expected warning quotes it. The warning does not raise:
    // the row still reads a scale and offset of 0.5 0.5 0 0.
    BindingTestRenderer& batched = NewRenderer("Batched", Vector3f(0, 0, 0), 2);
    void* arguments[] = {Wrapper(flat), Wrapper(batched)};
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("bounds of a flat renderer: (0 0 0) (0 0 0)\n"
              "batched lightmapScaleOffset: 0.5 0.5 0 0\n"
              "enabled of a destroyed renderer: NullReferenceException ''\n"
              "SetPropertyBlock on it: NullReferenceException ''",
              Check("RendererChecks", "BoundsAndBatchRows", arguments, 2));
    ExpectLogged(log, {{"The renderer Batched is a part of a static batch. Setting the lightmap scale and offset will not "
                        "affect the rendering. The scale and offset is already burnt into the lightmapping UVs in the "
                        "static batch.",
                        1}});
}

// The C# side makes its own meshes, so no arguments are passed. A quad has 4 vertices and 6
// indices, so two of them give 8 and 12, in one sub-mesh when merged and in two when kept
// separate. Vertex 5 of the batch is the second vertex of the second quad, since the first quad
// takes 0 to 3; its position shows that the second instance's placement was applied.
TEST_F(RendererRowTest, MeshesCombineFromScriptsAndABatchNeedsItsMesh)
{
    EXPECT_EQ("sharedMesh: Quad\n"
              "mesh: Quad Instance, shared now the copy: True\n"
              "CombineInstance.mesh: Quad null\n"
              "combined: 8 vertices 12 indices 1 sub-meshes\n"
              "combined x range: 0 3\n"
              "separate sub-meshes: 2\n"
              "CombineMeshes on a destroyed mesh: NullReferenceException ''\n"
              "batch vertices: Batch 8, vertex 5 at (6 0 0)\n"
              "batch indices: 2 sub-meshes, readable False\n"
              "InternalCombineIndices into null: NullReferenceException ''\n"
              "into a destroyed mesh: NullReferenceException ''",
              Check("RendererChecks", "CombineRows"));
}

// The results are written into the memory of a C# List, so its element type is checked first: a
// list of floats is refused rather than filled with structures of another size. The list's version
// has to move as well, because enumerators use it to notice that the list changed under them.
TEST_F(RendererRowTest, ClosestProbesFillTheScriptListThroughItsOwnLayout)
{
    BindingTestRenderer& renderer = NewRenderer("Vase", Vector3f(0, 0, 0), 1);
    // The second vector is the half-size, so the box runs from -1 to 1 on each axis. The left
    // probe covers x from -2 to 0, half of the box, and the right one x from 0.5 to 2.5, a quarter
    // of it. Scaled to add up to one, 0.5 and 0.25 become the weights 0.667 and 0.333.
    renderer.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    renderer.BoundsChanged();
    NewProbe("Left", Vector3f(-1, 0, 0), Vector3f(2, 2, 2));
    NewProbe("Right", Vector3f(1.5f, 0, 0), Vector3f(2, 2, 2));
    void* arguments[] = {Wrapper(renderer)};
    // The left probe holds two thirds of the renderer's box, the right one a third.
    EXPECT_EQ("blended: 2 of capacity 2: Left 0.667 Right 0.333, version moved: True\n"
              "simple: Left 1 Right 0\n"
              "off: 0\n"
              "into a list of floats: ArgumentException 'result must be a list of ReflectionProbeBlendInfo'\n"
              "on a destroyed renderer: NullReferenceException ''",
              Check("RendererChecks", "ClosestProbeRows", arguments, 1));
}

// Null and destroyed bones keep their places as null, so the array length stays 3 and later bones
// do not shift. Quality 3 is not a defined bone count and reads back as Auto. Missing or destroyed
// meshes are refused by BakeMesh, while a destroyed mesh given as additionalVertexStreams simply
// reads back as null.
TEST_F(RendererRowTest, SkinnedAndMeshRendererRowsForwardAndRefuseMissingObjects)
{
    BindingTest::ModeLogCapture log;
    EXPECT_EQ("bones at first: 0\n"
              "bones = Skin, null, destroyed: 3 Skin null null\n"
              "bones = null: 0\n"
              "rootBone = Skin: Skin\n"
              "rootBone = null: null\n"
              "quality = Bones2: Bones2\n"
              "quality = 3: Auto\n"
              "sharedMesh = Quad: Quad\n"
              "updateWhenOffscreen, skinnedMotionVectors: True False\n"
              "localBounds: (1 2 3) (4 5 6)\n"
              "baked: 4 vertices\n"
              "BakeMesh(null): NullReferenceException ''\n"
              "BakeMesh(destroyed): NullReferenceException ''\n"
              "GetBlendShapeWeight(0) without shapes: 0\n"
              "GetBlendShapeWeight(-1): 0\n"
              "sharedMesh = null: null\n"
              "additionalVertexStreams at first: null\n"
              "additionalVertexStreams = Quad: Quad\n"
              "additionalVertexStreams = destroyed: null\n"
              "quality of a destroyed renderer: NullReferenceException ''\n"
              "bones = null on it: NullReferenceException ''\n"
              "additionalVertexStreams on a destroyed one: NullReferenceException ''",
              Check("RendererChecks", "SkinnedRows"));
    // A negative blend-shape index reaches the renderer's own range check, not its weight table.
    ExpectLogged(log, {{"Array index (-1) is out of bounds (size=0)", 1}});
}

TEST_F(RendererRowTest, MeshesDrawnForTheFrameJoinTheScenesIntermediateRenderersWithTheirSettings)
{
    IntermediateRenderers& queued = GetRendererScene().GetIntermediateRenderers();
    // The queue belongs to the scene and not to this test, so entries left from earlier work would
    // upset the count and the node positions used below. It is emptied again at the end for the
    // same reason.
    queued.Clear(0);
    Material& material = NewMaterial("Paint");
    void* arguments[] = {Wrapper(material)};
    EXPECT_EQ("DrawMesh of null mesh: ok", Check("RendererChecks", "DrawMeshRows", arguments, 1));
    // Three draws are queued and the null mesh adds no node. This is an ASSERT because the lines
    // below index nodes 0 to 2.
    ASSERT_EQ(3u, queued.GetCount());
    const BaseRenderer* byPosition = queued.GetSceneNodes()[0].renderer;
    const BaseRenderer* byMatrix = queued.GetSceneNodes()[1].renderer;
    ASSERT_NE(nullptr, byPosition);
    ASSERT_NE(nullptr, byMatrix);
    // The layers 5, 6 and 7 act as labels: they show that nodes stand in the order of the script's
    // calls, so the checks below look at the intended draw.
    EXPECT_EQ(5, queued.GetSceneNodes()[0].layer);
    EXPECT_EQ(6, queued.GetSceneNodes()[1].layer);
    EXPECT_EQ(7, queued.GetSceneNodes()[2].layer);
    EXPECT_EQ(material.GetInstanceID(), byPosition->GetMaterial(0).GetInstanceID());
    // Column 3 of the world matrix holds the translation, so row 1 is the y position of the first
    // draw and row 0 the x position of the second.
    EXPECT_FLOAT_EQ(2.0f, byPosition->GetRendererData().transformInfo.worldMatrix.Get(1, 3));
    EXPECT_FLOAT_EQ(4.0f, byMatrix->GetRendererData().transformInfo.worldMatrix.Get(0, 3));
    // The usage numbers are the same as in the settings rows: 1 is BlendProbes and 3 is Simple.
    // The second draw has a probe anchor and gets Simple reflection probes; the first has none and
    // must not.
    EXPECT_EQ(1u, byPosition->GetRendererData().lightProbeUsage);
    EXPECT_NE(3u, byPosition->GetRendererData().reflectionProbeUsage) << "no anchor was given";
    EXPECT_EQ((uint32_t)kShadowCastingShadowsOnly, byMatrix->GetRendererData().castShadows);
    EXPECT_EQ(0u, byMatrix->GetRendererData().receiveShadows);
    EXPECT_EQ(0u, byMatrix->GetRendererData().lightProbeUsage);
    EXPECT_EQ(3u, byMatrix->GetRendererData().reflectionProbeUsage);
    EXPECT_NE(0, byMatrix->GetProbeAnchor().GetInstanceID());
    // The pointer is checked after the script call has returned, so the queued renderer has to
    // hold property values of its own.
    EXPECT_NE(nullptr, byMatrix->GetRendererData().customProperties) << "the block's values were not copied";
    queued.Clear(0);
}
