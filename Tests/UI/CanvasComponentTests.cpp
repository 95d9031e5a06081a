// The canvas renderer and the canvas group on game objects: what each change flags, what the copy
// into the canvas's store carries, the potential counts, the inherited alpha and the stored forms.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "UITestSupport.h"
#include "CanvasProgramDevice.h"
#include "CanvasScene.h"

namespace UITest
{
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

namespace
{
// A 1280 x 720 screen.
const CameraScreenServices kScreen = {[](Rectf& rect) {
                                          rect = Rectf(0, 0, 1280, 720);
                                          return true;
                                      },
                                      nullptr, nullptr};
} // namespace

class CanvasComponentTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        StartCanvasSceneClasses();
        SetCameraScreenServices(&kScreen);
        // Destroyed objects are freed on the batch-delete thread, as in the player.
        InitializeBatchDelete();
        // Sorting layers "Default" (ID 0) and "Front" (ID 77, value 1).
        TagManager& tags = New<TagManager>();
        tags.SetSortingLayers({SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 77)});
        SetManagerPtrInContext(ManagerContext::kTagManager, &tags);
    }
    void TearDown() override
    {
        CleanupBatchDelete();
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        SetCameraScreenServices(nullptr);
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    template<class T>
    T& New()
    {
        return NewObject<T>();
    }
    // An active game object with a transform (a rect transform when asked) under `parent` (none: a root).
    Transform& NewNode(Transform* parent = nullptr, bool rect = false) { return NewSceneNode(parent, rect); }
    template<class T>
    T& Add(Transform& node)
    {
        return AddToNode<T>(node);
    }
    CanvasRenderer& NewRenderer(Transform* parent = nullptr) { return Add<CanvasRenderer>(NewNode(parent)); }
    CanvasRenderer& NewRenderer(Canvas& parent) { return NewRenderer(&NodeOf(parent)); }
    // A world-space canvas (the default mode) on a rect transform; the fixture's store is its.
    Canvas& NewCanvas(Transform* parent = nullptr)
    {
        Canvas& canvas = Add<Canvas>(NewNode(parent, true));
        m_Canvas = &canvas;
        return canvas;
    }
    static Transform& NodeOf(const Ostra::Component& component) { return UITest::NodeOf(component); }
    UI::CanvasData& Store() { return m_Canvas->GetCanvasData(); }
    // A quad of four vertices and six indices in each of `subMeshes` sub-meshes.
    Mesh& NewQuads(float x0, float y0, float x1, float y1, int subMeshes = 1, const char* name = "quads")
    {
        Mesh& mesh = New<Mesh>();
        mesh.SetName(name);
        std::vector<Vector3f> positions;
        for (int s = 0; s < subMeshes; ++s)
            for (const Vector3f& p : {Vector3f(x0, y0, 0), Vector3f(x0, y1, 0), Vector3f(x1, y1, 0), Vector3f(x1, y0, 0)})
                positions.push_back(p);
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetSubMeshCount((size_t)subMeshes, false);
        for (int s = 0; s < subMeshes; ++s)
        {
            const uint16_t b = (uint16_t)(4 * s);
            const uint16_t indices[6] = {b, (uint16_t)(b + 1), (uint16_t)(b + 2), (uint16_t)(b + 2), (uint16_t)(b + 3), b};
            mesh.SetIndices(indices, 6, (uint32_t)s, kPrimitiveTriangles);
        }
        return mesh;
    }
    // Attaches the renderer's main (and pop, when it has one) instruction to the canvas's store and
    // copies everything, as the canvas's list rebuild and batch update do.
    void Attach(CanvasRenderer& renderer, Canvas& canvas)
    {
        renderer.AttachToCanvas(canvas.GetBatchFence(), &canvas, canvas.GetCanvasData(), UI::kMainInstruction);
        if (renderer.GetHasPopInstruction())
            renderer.AttachToCanvas(canvas.GetBatchFence(), &canvas, canvas.GetCanvasData(), UI::kPopInstruction);
        renderer.SyncDirtyElements(m_Fence);
    }
    const UI::UIInstruction& Main(const CanvasRenderer& renderer) const
    {
        return renderer.GetMainHandle().data->instructions[renderer.GetMainHandle().instructionIndex];
    }

    // Every cut of the record short of `keep` bytes before its end is reported by both readers;
    // `check` then looks at what was read.
    template<class T>
    void ExpectCutRecordsReported(const dynamic_array<uint8_t>& full, const TypeTree& tree, size_t keep,
                                  void (*check)(T&) = nullptr)
    {
        for (size_t cut = 0; cut + keep < full.size(); ++cut)
            for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
            {
                dynamic_array<uint8_t> bytes;
                bytes.assign(full.begin(), full.begin() + (long)cut);
                T& target = New<T>();
                LogCapture log;
                TestSupport::ReadObject(kind, bytes, tree, target);
                EXPECT_GE(log.Count("corrupted"), 1u) << cut << " of " << full.size() << " " << kind;
                if (check != nullptr)
                    check(target);
            }
    }

    RecordingGfxDevice* m_Device = nullptr;
    JobFence m_Fence;
    Canvas* m_Canvas = nullptr;
};

// Each change flags its own bits, 0x800 when the batches must be rebuilt, and nothing when nothing
// changed.
TEST_F(CanvasComponentTest, EachChangeFlagsItsBits)
{
    struct Case
    {
        const char* what;
        void (*change)(CanvasComponentTest&, CanvasRenderer&);
        uint16_t flags;
    };
    const Case cases[] = {
        {"the default colour again", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetColor(ColorRGBAf(1, 1, 1, 1)); }, 0x840},
        {"a mesh", [](CanvasComponentTest& t, CanvasRenderer& r) { r.SetMesh(&t.NewQuads(0, 0, 1, 1)); }, 0x825},
        {"no mesh", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetMesh(nullptr); }, 0x825},
        {"clear", [](CanvasComponentTest&, CanvasRenderer& r) { r.Clear(); }, 0xC6D},
        {"two materials", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetMaterialCount(2); }, 0x808},
        {"no materials again", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetMaterialCount(0); }, 0},
        {"two pop materials", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetPopMaterialCount(2); }, 0x808},
        {"no texture again", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetTexture(nullptr); }, 0},
        {"no alpha texture again", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetAlphaTexture(nullptr); }, 0},
        {"cull", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetShouldCull(true); }, 0xA00},
        {"no cull again", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetShouldCull(false); }, 0},
        {"clipping", [](CanvasComponentTest&, CanvasRenderer& r) { r.EnableRectClipping(Rectf(0, 0, 5, 5)); }, 0x810},
        {"no clipping again", [](CanvasComponentTest&, CanvasRenderer& r) { r.DisableRectClipping(); }, 0},
        {"a pop instruction", [](CanvasComponentTest&, CanvasRenderer& r) { r.SetHasPopInstruction(true); }, 0},
        {"a group change",
         [](CanvasComponentTest&, CanvasRenderer& r) {
             MessageData data;
             r.GetGameObjectPtr()->SendMessageAny(kCanvasGroupChanged, data);
         },
         0x880},
        {"a move", [](CanvasComponentTest&, CanvasRenderer& r) { r.OnTransformChanged(kPositionChanged); }, 0x813},
        {"the canvas moving as a whole",
         [](CanvasComponentTest&, CanvasRenderer& r) {
             r.SetNextTransformChangedTriggeredByCanvas();
             r.OnTransformChanged(kMovedWithParent);
         },
         0x13},
        {"a moved position",
         [](CanvasComponentTest&, CanvasRenderer& r) {
             // Delivered as the frame delivers moves: OnTransformChanged through the hierarchy.
             Transform* transform = static_cast<Transform*>(r.GetGameObjectPtr()->GetTransformPtr());
             transform->SetPosition(Vector3f(3, 0, 0));
             transform->SendTransformChangedToModifiedTransforms();
         },
         0x813},
    };
    for (const Case& c : cases)
    {
        CanvasRenderer& renderer = NewRenderer();
        ASSERT_EQ(0, renderer.GetDirtyFlags());
        c.change(*this, renderer);
        EXPECT_EQ(c.flags, renderer.GetDirtyFlags()) << c.what;
    }
}

TEST_F(CanvasComponentTest, AttachingCopiesEverythingIntoCanvasSpace)
{
    Canvas& canvas = NewCanvas();
    NodeOf(canvas).SetPosition(Vector3f(100, 0, 0));
    canvas.UpdateCanvasInvMatrix();
    CanvasRenderer& renderer = NewRenderer(canvas);
    static_cast<Transform*>(renderer.GetGameObjectPtr()->GetTransformPtr())->SetLocalPosition(Vector3f(10, 20, 0));
    Mesh& mesh = NewQuads(0, 0, 4, 2, 3);
    renderer.SetMesh(&mesh);
    renderer.SetColor(ColorRGBAf(1, 0, 0, 0.5f));
    renderer.SetMaterialCount(2);
    Material& material = New<Material>();
    renderer.SetMaterial(&material, 1);
    renderer.EnableRectClipping(Rectf(1, 2, 3, 4));

    Attach(renderer, canvas);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    EXPECT_EQ(0, renderer.GetRelativeDepth());
    const UI::UIInstruction& instruction = Main(renderer);
    EXPECT_EQ(&mesh.GetSharedData(), instruction.meshData);
    EXPECT_EQ(4u, instruction.subMeshes[2].vertexCount);
    // 3 sub-meshes, 2 materials: two usable.
    EXPECT_EQ(2u, instruction.materialCount);
    EXPECT_EQ(0, instruction.materials[0]);
    EXPECT_EQ(material.GetInstanceID(), instruction.materials[1]);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 0.5f), instruction.color);
    EXPECT_EQ(1u, instruction.clipEnabled);
    EXPECT_EQ(Rectf(1, 2, 3, 4), instruction.clipRect);
    // The element's box in the canvas's own space, not the world's.
    EXPECT_FLOAT_EQ(10.0f, instruction.canvasBounds.m_Min.x);
    EXPECT_FLOAT_EQ(14.0f, instruction.sortBox.MaxX());
    EXPECT_FLOAT_EQ(22.0f, instruction.sortBox.MaxY());
    EXPECT_EQ(1u, instruction.isFlat);
    EXPECT_EQ(12, Store().potentialVertexCount);
    EXPECT_EQ(18, Store().potentialIndexCount);
    EXPECT_NE(0, Store().dirtyFlags & UI::kCanvasInstructionsDirty);
}

// Flagged copies reach the store; setting the same colour again still rebuilds the batches.
TEST_F(CanvasComponentTest, TheSameColourTwiceRebuildsAndMovesOfTheWholeCanvasKeepTheBatches)
{
    Canvas& canvas = NewCanvas();
    CanvasRenderer& renderer = NewRenderer(canvas);
    renderer.SetMesh(&NewQuads(0, 0, 1, 1));
    renderer.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    Attach(renderer, canvas);
    for (int pass = 0; pass < 2; ++pass)
    {
        Store().dirtyFlags = 0;
        renderer.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        renderer.SyncDirtyElements(m_Fence);
        EXPECT_EQ(UI::kCanvasInstructionsDirty, Store().dirtyFlags) << pass;
    }

    // The canvas moved its children itself: the new transform is copied, the batches stay.
    Store().dirtyFlags = 0;
    Store().rootWorldToLocal.SetTranslate(Vector3f(-5, 0, 0));
    renderer.SetNextTransformChangedTriggeredByCanvas();
    renderer.OnTransformChanged(kMovedWithParent);
    EXPECT_TRUE(renderer.HasMoved());
    renderer.SyncDirtyElements(m_Fence);
    EXPECT_EQ(0, Store().dirtyFlags);
    EXPECT_FLOAT_EQ(-5.0f, Main(renderer).canvasBounds.m_Min.x);
    EXPECT_FLOAT_EQ(-4.0f, Main(renderer).sortBox.MaxX());

    // A sibling reorder rebuilds the list, not the renderer's copies.
    renderer.OnTransformChanged(kSiblingOrderChanged);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    EXPECT_EQ(UI::kCanvasHierarchyDirty, Store().dirtyFlags);
}

TEST_F(CanvasComponentTest, TexturesFlagOnIdentityOrFormatNotOnTexelSize)
{
    CanvasRenderer& renderer = NewRenderer();
    Texture2D& texture = New<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(8, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    renderer.SetTexture(&texture);
    EXPECT_EQ(0x808, renderer.GetDirtyFlags());
    EXPECT_EQ(Vector4f(1.0f / 8, 1.0f / 4, 8, 4), renderer.GetMainTexelSize());
    EXPECT_FALSE(renderer.IsAlpha8Texture());

    CanvasRenderer& other = NewRenderer();
    other.SetTexture(&texture);
    const uint16_t before = other.GetDirtyFlags();
    texture.SetTexelSize(0.5f, 0.25f);
    other.SetTexture(&texture);
    EXPECT_EQ(before, other.GetDirtyFlags()) << "texel size alone flags nothing";
    EXPECT_EQ(0.5f, other.GetMainTexelSize().x) << "but is kept";

    CanvasRenderer& alpha = NewRenderer();
    Texture2D& mask = New<Texture2D>();
    ASSERT_TRUE(mask.InitTexture(4, 4, kTexFormatAlpha8, Texture2D::kNoneInitFlags));
    alpha.SetTexture(&mask);
    EXPECT_TRUE(alpha.IsAlpha8Texture());
    alpha.SetAlphaTexture(&texture);
    EXPECT_EQ(0x808, alpha.GetDirtyFlags());
}

TEST_F(CanvasComponentTest, MaterialIndicesOutsideTheListAreRefused)
{
    CanvasRenderer& renderer = NewRenderer();
    renderer.SetMaterialCount(2);
    Material& first = New<Material>();
    Material& second = New<Material>();
    renderer.SetMaterial(&first, 0);
    renderer.SetMaterial(&second, 1);
    EXPECT_EQ(&second, renderer.GetMaterial(1));
    EXPECT_EQ(nullptr, renderer.GetMaterial(2));
    EXPECT_EQ(nullptr, renderer.GetMaterial(-1));
    EXPECT_EQ(nullptr, renderer.GetPopMaterial(0));

    CanvasRenderer& fresh = NewRenderer();
    fresh.SetMaterialCount(2);
    fresh.SetPopMaterialCount(1);
    const uint16_t flags = fresh.GetDirtyFlags();
    for (int index : {3, 2, -1})
    {
        LogCapture log;
        fresh.SetMaterial(&first, index);
        fresh.SetPopMaterial(&first, index);
        EXPECT_EQ(2u, log.Count("Failed setting material. Index is out of bounds.")) << index;
    }
    EXPECT_EQ(flags, fresh.GetDirtyFlags());
    EXPECT_EQ(nullptr, fresh.GetMaterial(0));
    EXPECT_EQ(2, fresh.GetMaterialCount());
}

// Ten sub-meshes: the warning names the mesh, once per set, and only eight count and copy.
TEST_F(CanvasComponentTest, SubMeshesPastEightAreIgnoredWithAWarning)
{
    Canvas& canvas = NewCanvas();
    CanvasRenderer& renderer = NewRenderer(canvas);
    Mesh& mesh = NewQuads(0, 0, 1, 1, 10, "Ten");
    renderer.SetMaterialCount(10);
    {
        LogCapture log;
        renderer.SetMesh(&mesh);
        EXPECT_EQ(1u, log.Count("Mesh 'Ten' has more than the 8 submeshes. Extra submeshes will be ignored."));
        renderer.SetMesh(&mesh);
        EXPECT_EQ(2u, log.Size());
    }
    Attach(renderer, canvas);
    EXPECT_EQ(32, Store().potentialVertexCount);
    EXPECT_EQ(48, Store().potentialIndexCount);
    EXPECT_EQ(8u, Main(renderer).materialCount);
    LogCapture quiet;
    renderer.SetMesh(&NewQuads(0, 0, 1, 1, 8));
    EXPECT_EQ(0u, quiet.Size());
}

// A pop instruction doubles the renderer's share; culling takes it away; counts follow changes.
TEST_F(CanvasComponentTest, PotentialCountsFollowPopInstructionCullAndMesh)
{
    Canvas& canvas = NewCanvas();
    CanvasRenderer& other = NewRenderer(canvas);
    other.SetMesh(&NewQuads(0, 0, 1, 1));
    Attach(other, canvas);
    CanvasRenderer& renderer = NewRenderer(canvas);
    renderer.SetMesh(&NewQuads(0, 0, 1, 1, 2));
    renderer.SetHasPopInstruction(true);
    Attach(renderer, canvas);
    EXPECT_TRUE(renderer.GetPopHandle().IsAttached());
    EXPECT_EQ(4 + 16, Store().potentialVertexCount);
    EXPECT_EQ(6 + 24, Store().potentialIndexCount);

    renderer.SetShouldCull(true);
    renderer.SyncDirtyElements(m_Fence);
    EXPECT_EQ(4, Store().potentialVertexCount);
    EXPECT_EQ(1u, Main(renderer).cull);
    EXPECT_EQ(1u, Store().instructions[renderer.GetPopHandle().instructionIndex].cull);

    renderer.SetShouldCull(false);
    renderer.SetMesh(&NewQuads(0, 0, 1, 1, 1));
    renderer.SyncDirtyElements(m_Fence);
    EXPECT_EQ(4 + 8, Store().potentialVertexCount);
    EXPECT_EQ(6 + 12, Store().potentialIndexCount);

    // Turning the pop instruction off asks the canvas for a new list.
    Store().dirtyFlags = 0;
    renderer.SetHasPopInstruction(false);
    EXPECT_EQ(UI::kCanvasHierarchyDirty, Store().dirtyFlags);
}

// An inactive element's copies wait; a clear is copied at once; destroying detaches.
TEST_F(CanvasComponentTest, InactiveElementsWaitAndDestroyedOnesLeaveTheStore)
{
    Canvas& canvas = NewCanvas();
    CanvasRenderer& renderer = NewRenderer(canvas);
    Mesh& mesh = NewQuads(0, 0, 1, 1);
    renderer.SetMesh(&mesh);
    Attach(renderer, canvas);
    renderer.GetGameObjectPtr()->Deactivate();
    renderer.SetColor(ColorRGBAf(0, 1, 0, 1));
    renderer.SyncDirtyElements(m_Fence);
    EXPECT_EQ(0x840, renderer.GetDirtyFlags());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), Main(renderer).color);

    renderer.Clear();
    renderer.SyncDirtyElements(m_Fence);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    EXPECT_EQ(nullptr, Main(renderer).meshData);
    EXPECT_EQ(0, Store().potentialVertexCount);

    CanvasRenderer& doomed = NewRenderer(canvas);
    doomed.SetMesh(&mesh);
    Attach(doomed, canvas);
    const int slot = doomed.GetMainHandle().handleIndex;
    const int index = doomed.GetMainHandle().instructionIndex;
    EXPECT_EQ(&mesh.GetSharedData(), Store().instructions[index].meshData);
    DestroyObjectHighLevel(doomed.GetGameObjectPtr());
    EXPECT_EQ(nullptr, Store().handles[slot]);
    EXPECT_EQ(nullptr, Store().instructions[index].meshData);
}

// Groups multiply down to the canvas; a group ignoring its parents ends the walk; disabled
// groups and the canvas's own object play no part.
TEST_F(CanvasComponentTest, InheritedAlphaWalksTheGroupsBelowTheCanvas)
{
    struct Case
    {
        const char* what;
        float upper, lower;
        bool ignoreParents, upperDisabled;
        float expected;
    };
    const Case cases[] = {
        {"0.5 and 0.5", 0.5f, 0.5f, false, false, 0.25f},
        {"lower ignores parents", 0.5f, 0.5f, true, false, 0.5f},
        {"upper disabled", 0.5f, 0.25f, false, true, 0.25f},
        {"opaque", 1.0f, 1.0f, false, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        Canvas& canvas = NewCanvas();
        Add<CanvasGroup>(NodeOf(canvas)).SetAlpha(0.1f); // on the canvas itself: not below it
        Transform& upperNode = NewNode(&NodeOf(canvas));
        Transform& lowerNode = NewNode(&upperNode);
        CanvasGroup& upper = Add<CanvasGroup>(upperNode);
        CanvasGroup& lower = Add<CanvasGroup>(lowerNode);
        upper.SetAlpha(c.upper);
        lower.SetAlpha(c.lower);
        lower.SetIgnoreParentGroups(c.ignoreParents);
        upper.SetEnabled(!c.upperDisabled);
        CanvasRenderer& renderer = NewRenderer(&lowerNode);
        Attach(renderer, canvas);
        EXPECT_FLOAT_EQ(c.expected, Main(renderer).inheritedAlpha) << c.what;
        // Walked to the top, the canvas's own group counts too (unless a group ignores its parents).
        EXPECT_FLOAT_EQ(c.ignoreParents ? c.expected : c.expected * 0.1f,
                        UI::CalculateNestedAlpha(&lowerNode, nullptr, 1.0f))
            << c.what;
        EXPECT_FLOAT_EQ(c.ignoreParents ? c.expected : c.expected * 2.0f,
                        UI::CalculateNestedAlpha(&lowerNode, &NodeOf(canvas), 2.0f))
            << c.what << ": the start multiplies unless the walk ended early";
    }
}

// A group change reaches the elements below it; alpha is compared before clamping; an inactive
// group sends nothing.
TEST_F(CanvasComponentTest, GroupChangesReachTheSubtree)
{
    Canvas& canvas = NewCanvas();
    Transform& groupNode = NewNode(&NodeOf(canvas));
    CanvasGroup& group = Add<CanvasGroup>(groupNode);
    CanvasRenderer& renderer = NewRenderer(&groupNode);
    Attach(renderer, canvas);

    group.SetAlpha(0.5f);
    EXPECT_EQ(0x880, renderer.GetDirtyFlags());
    renderer.SyncDirtyElements(m_Fence);
    EXPECT_FLOAT_EQ(0.5f, Main(renderer).inheritedAlpha);

    group.SetAlpha(1.5f);
    EXPECT_EQ(1.0f, group.GetAlpha());
    renderer.SyncDirtyElements(m_Fence);
    group.SetAlpha(1.5f);
    EXPECT_EQ(0x880, renderer.GetDirtyFlags()) << "1.5 differs from the stored 1";
    renderer.SyncDirtyElements(m_Fence);
    group.SetAlpha(1.0f);
    group.SetInteractable(true);
    EXPECT_EQ(0, renderer.GetDirtyFlags()) << "unchanged values send nothing";

    group.SetBlocksRaycasts(false);
    EXPECT_EQ(0x880, renderer.GetDirtyFlags());
    EXPECT_FALSE(group.GetBlocksRaycasts());
    renderer.SyncDirtyElements(m_Fence);

    // Disabling sends the change (the walk now passes over the group).
    group.SetAlpha(0.5f);
    renderer.SyncDirtyElements(m_Fence);
    group.SetEnabled(false);
    renderer.SyncDirtyElements(m_Fence);
    EXPECT_FLOAT_EQ(1.0f, Main(renderer).inheritedAlpha);

    Transform& hidden = NewNode();
    CanvasGroup& inactive = Add<CanvasGroup>(hidden);
    CanvasRenderer& below = NewRenderer(&hidden);
    hidden.GetGameObjectPtr()->Deactivate();
    const uint16_t before = below.GetDirtyFlags();
    inactive.SetAlpha(0.2f);
    EXPECT_EQ(before, below.GetDirtyFlags());
    EXPECT_FLOAT_EQ(0.2f, inactive.GetAlpha());
}

TEST_F(CanvasComponentTest, GroupAlphaIsKeptWithinZeroAndOne)
{
    for (float stored : {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f})
    {
        CanvasGroup& group = Add<CanvasGroup>(NewNode());
        group.SetAlpha(stored);
        EXPECT_GE(group.GetAlpha(), 0.0f) << stored;
        EXPECT_LE(group.GetAlpha(), 1.0f) << stored;
    }
}

// The group's fields round-trip through every reader; cut records are reported and read no
// value past the cut; the renderer's record holds only the component's own fields.
TEST_F(CanvasComponentTest, StoredFormsRoundTripAndCutRecordsAreReported)
{
    using namespace TestSupport;
    CanvasGroup& source = Add<CanvasGroup>(NewNode());
    source.SetAlpha(0.75f);
    source.SetInteractable(false);
    source.SetIgnoreParentGroups(true);
    dynamic_array<uint8_t> full = WriteObject(source, false);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    CanvasRenderer& renderer = NewRenderer();
    dynamic_array<uint8_t> record = WriteObject(renderer, false);
    // After the component's fields: the enabled flag padded, the alpha, three flags padded.
    EXPECT_EQ(record.size() + 12, full.size());
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe})
    {
        dynamic_array<uint8_t> bytes = kind == kStreamedSwapped ? WriteObject(source, true) : full;
        CanvasGroup& copy = New<CanvasGroup>();
        ReadObject(kind, bytes, tree, copy);
        EXPECT_EQ(0.75f, copy.GetAlpha()) << kind;
        EXPECT_FALSE(copy.GetInteractable());
        EXPECT_TRUE(copy.GetBlocksRaycasts());
        EXPECT_TRUE(copy.GetIgnoreParentGroups());
    }
    // The last three bytes pad the flags; the tree-driven reader does not need them.
    ExpectCutRecordsReported<CanvasGroup>(full, tree, 3, [](CanvasGroup& target) {
        target.CheckConsistency();
        EXPECT_GE(target.GetAlpha(), 0.0f);
        EXPECT_LE(target.GetAlpha(), 1.0f);
    });

    TypeTree rendererTree;
    GenerateTypeTree(renderer, rendererTree);
    ExpectCutRecordsReported<CanvasRenderer>(record, rendererTree, 0);
}
} // namespace UITest

namespace UITest
{
using UI::Canvas;
using UI::CanvasRenderer;

static UI::RectTransform& RectOf(const Canvas& canvas)
{
    return *static_cast<UI::RectTransform*>(canvas.GetGameObjectPtr()->GetTransformPtr());
}

// A screen-overlay root fills the screen in units of the scale factor, flat at z 0.
TEST_F(CanvasComponentTest, AnOverlayRootFillsTheScreenAtItsScaleFactor)
{
    Canvas& canvas = NewCanvas();
    UI::RectTransform& rect = RectOf(canvas);
    rect.SetLocalPosition(Vector3f(3, 4, 5));
    rect.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3f));
    canvas.SetRenderMode(UI::kRenderModeScreenOverlay);
    canvas.SetScaleFactor(2.0f);
    EXPECT_EQ(Vector2f(640, 360), rect.GetSizeDelta());
    EXPECT_EQ(Vector3f(2, 2, 1), rect.GetLocalScale());
    EXPECT_EQ(Vector2f(640, 360), rect.GetAnchoredPosition());
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchorMin());
    EXPECT_EQ(Vector2f(0, 0), rect.GetAnchorMax());
    EXPECT_EQ(Vector2f(0.5f, 0.5f), rect.GetPivot());
    EXPECT_EQ(0.0f, rect.GetLocalPosition().z);
    EXPECT_TRUE(rect.GetLocalRotation() == Quaternionf::identity());

    // Scale factors are kept above 0.0001; NaN changes nothing.
    canvas.SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(2.0f, canvas.GetScaleFactor());
    canvas.SetScaleFactor(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, canvas.GetScaleFactor());
    EXPECT_TRUE(std::isfinite(rect.GetSizeDelta().x));

    // A nested canvas reads the root's mode and scale, and forwards its setters there.
    Canvas& nested = NewCanvas(&NodeOf(canvas));
    EXPECT_EQ(&canvas, nested.GetParentCanvas());
    nested.SetScaleFactor(4.0f);
    EXPECT_EQ(4.0f, canvas.GetScaleFactor());
    EXPECT_EQ(UI::kRenderModeScreenOverlay, nested.GetRenderMode());
    EXPECT_EQ(UI::kRenderModeWorldSpace, nested.GetStoredRenderMode());
}

// A camera-mode root sits at the plane distance in front of its camera, one pixel high per pixel
// of the view; a camera below the canvas is not followed.
TEST_F(CanvasComponentTest, ACameraModeRootFacesItsCameraAtThePlaneDistance)
{
    Transform& cameraNode = NewNode();
    cameraNode.SetPosition(Vector3f(1, 2, 3));
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f);
    cameraNode.SetRotation(turn);
    Camera& camera = Add<Camera>(cameraNode);
    camera.SetFov(60.0f);
    camera.SetOrthographic(false);
    ASSERT_EQ(720.0f, camera.GetCameraRect(false).height);

    Canvas& canvas = NewCanvas();
    canvas.SetRenderMode(UI::kRenderModeCamera);
    EXPECT_EQ(UI::kRenderModeScreenOverlay, canvas.GetRenderMode()) << "no camera yet: drawn as overlay";
    canvas.SetScaleFactor(2.0f);
    canvas.SetCamera(&camera);
    EXPECT_EQ(UI::kRenderModeCamera, canvas.GetRenderMode());
    UI::RectTransform& rect = RectOf(canvas);
    const float scale = (float)(2.0 * 100.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0) / 720.0) * 2.0f;
    EXPECT_NEAR(0.16038f * 2.0f, scale, 1e-4f);
    EXPECT_FLOAT_EQ(scale, rect.GetLocalScale().x);
    EXPECT_FLOAT_EQ(scale, rect.GetLocalScale().z);
    EXPECT_EQ(Vector2f(640, 360), rect.GetSizeDelta());
    const Vector3f expected = Vector3f(1, 2, 3) + RotateVectorByQuat(turn, Vector3f(0, 0, 100));
    EXPECT_NEAR(expected.x, rect.GetPosition().x, 1e-3f);
    EXPECT_NEAR(expected.z, rect.GetPosition().z, 1e-3f);
    EXPECT_NEAR(1.0f, std::fabs(Dot(turn, rect.GetRotation())), 1e-5f);

    // A camera below the canvas: scaled, not moved.
    Canvas& holder = NewCanvas();
    RectOf(holder).SetPosition(Vector3f(-7, 0, 0));
    Transform& childCameraNode = NewNode(&NodeOf(holder));
    Camera& childCamera = Add<Camera>(childCameraNode);
    childCamera.SetFov(60.0f);
    holder.SetCamera(&childCamera);
    holder.SetRenderMode(UI::kRenderModeCamera);
    EXPECT_EQ(Vector3f(-7, 0, 0), RectOf(holder).GetPosition());
    EXPECT_NEAR(scale / 2.0f, RectOf(holder).GetLocalScale().x, 1e-6f);
}

TEST_F(CanvasComponentTest, SortingSettingsFollowTheOrderCanvas)
{
    Canvas& canvas = NewCanvas();
    canvas.SetSortingLayerName("Front");
    EXPECT_EQ(77, canvas.GetSortingLayerID());
    EXPECT_EQ(1, canvas.GetCachedSortingLayerValue());
    EXPECT_STREQ("Front", canvas.GetSortingLayerName().c_str());
    canvas.SetSortingLayerID(12345);
    EXPECT_EQ(0, canvas.GetSortingLayerID()) << "an unknown layer becomes 0";
    canvas.SetSortingOrder(40000);
    EXPECT_EQ(-25536, canvas.GetSortingOrder());

    // Overlay resets the layer to "Default" and refuses changes after.
    canvas.SetSortingLayerName("Front");
    canvas.SetRenderMode(UI::kRenderModeScreenOverlay);
    EXPECT_EQ(0, canvas.GetSortingLayerID());
    EXPECT_STREQ("Default", canvas.GetSortingLayerName().c_str());
    canvas.SetSortingLayerID(77);
    EXPECT_EQ(0, canvas.GetSortingLayerID());

    // A nested canvas reads and refuses until it overrides sorting.
    Canvas& nested = NewCanvas(&NodeOf(canvas));
    nested.SetSortingOrder(5);
    EXPECT_EQ(-25536, nested.GetSortingOrder());
    EXPECT_EQ(&canvas, nested.GetOrderOverrideCanvas());
    EXPECT_EQ(1u, canvas.GetNestedCanvases().size());
    nested.SetOverrideSorting(true);
    EXPECT_TRUE(canvas.GetNestedCanvases().empty()) << "sorted like a root";
    nested.SetSortingOrder(5);
    EXPECT_EQ(5, nested.GetSortingOrder());
    EXPECT_EQ(&nested, nested.GetOrderOverrideCanvas());
    canvas.SetOverrideSorting(true);
    EXPECT_FALSE(canvas.GetOverrideSorting()) << "a root ignores it";

    // Pixel perfect comes from the nearest root or overriding canvas.
    canvas.SetPixelPerfect(true);
    EXPECT_TRUE(nested.GetPixelPerfect());
    nested.SetOverridePixelPerfect(true);
    EXPECT_FALSE(nested.GetPixelPerfect());
}

TEST_F(CanvasComponentTest, GridSizesAreClampedAndCellsNeverReachABadInteger)
{
    Canvas& canvas = NewCanvas();
    EXPECT_FLOAT_EQ(0.1f, canvas.GetSortingBucketNormalizedSize()) << "0 reads 0.1";
    RectOf(canvas).SetSizeDelta(Vector2f(1000, 300));
    EXPECT_EQ(100, canvas.CalculateMinBucketSize());
    struct Case
    {
        float grid;
        Vector2f size;
        float storedGrid;
        int cell;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.5f, Vector2f(1000, 300), 0.5f, 500},
        {2.0f, Vector2f(1000, 300), 1.0f, 1000},
        {-1.0f, Vector2f(5, 3), 0.0f, 1},
        {nan, Vector2f(1000, 300), 0.0f, 100},
        {1.0f, Vector2f(nan, nan), 1.0f, 1},
        {1.0f, Vector2f(1e30f, 1), 1.0f, 2147483647},
    };
    for (const Case& c : cases)
    {
        canvas.SetSortingBucketNormalizedSize(c.grid);
        RectOf(canvas).SetSizeDelta(c.size);
        EXPECT_FLOAT_EQ(c.storedGrid == 0.0f ? 0.1f : c.storedGrid, canvas.GetSortingBucketNormalizedSize()) << c.grid;
        EXPECT_EQ(c.cell, canvas.CalculateMinBucketSize()) << c.grid << " " << c.size.x;
    }
}

// The list rebuild: own renderers in hierarchy order with pop instructions after their children,
// one instruction per nested canvas that has renderers, and event indexes in draw order through
// the nested canvases.
TEST_F(CanvasComponentTest, TheListRebuildPlacesNestedCanvasesAndNumbersElementsInDrawOrder)
{
    Canvas& canvas = NewCanvas();
    CanvasRenderer& a = NewRenderer(canvas);
    a.SetHasPopInstruction(true);
    CanvasRenderer& aChild = NewRenderer(&NodeOf(a));
    Canvas& nested = NewCanvas(&NodeOf(canvas));
    CanvasRenderer& inNested = NewRenderer(nested);
    NewCanvas(&NodeOf(canvas)); // no renderer below: no instruction
    CanvasRenderer& b = NewRenderer(canvas);
    for (CanvasRenderer* r : {&a, &aChild, &inNested, &b})
        r->SetMesh(&NewQuads(0, 0, 1, 1));

    canvas.SetDirty(UI::kCanvasHierarchyDirty);
    canvas.UpdateBatchOrder();
    nested.UpdateBatchOrder();
    UI::CanvasData& store = canvas.GetCanvasData();
    ASSERT_EQ(5u, store.instructions.size());
    EXPECT_EQ(0, a.GetMainHandle().instructionIndex);
    EXPECT_EQ(1, aChild.GetMainHandle().instructionIndex);
    EXPECT_EQ(2, a.GetPopHandle().instructionIndex);
    EXPECT_EQ(1u, store.instructions[3].isNestedCanvas);
    EXPECT_EQ(4, b.GetMainHandle().instructionIndex);
    EXPECT_EQ(0.0f, nested.GetNestedOrder());
    EXPECT_EQ(&nested.GetCanvasData(), inNested.GetMainHandle().data);
    EXPECT_EQ(UI::kCanvasInstructionsDirty, store.dirtyFlags & (UI::kCanvasInstructionsDirty | UI::kCanvasHierarchyDirty));

    canvas.UpdateEventIndexes();
    EXPECT_EQ(0, a.GetAbsoluteDepth());
    EXPECT_EQ(1, aChild.GetAbsoluteDepth());
    EXPECT_EQ(3, inNested.GetAbsoluteDepth()) << "after a's pop instruction";
    EXPECT_EQ(4, b.GetAbsoluteDepth());

    // Copies after the rebuild land in the new instructions; a renderer removed from the middle
    // leaves its instruction without mesh data until the next rebuild.
    for (CanvasRenderer* r : {&a, &aChild, &b})
        r->SyncDirtyElements(canvas.GetBatchFence());
    EXPECT_NE(nullptr, store.instructions[1].meshData);
    DestroyObjectHighLevel(aChild.GetGameObjectPtr());
    EXPECT_EQ(5u, store.instructions.size());
    EXPECT_EQ(nullptr, store.instructions[1].meshData);
    EXPECT_NE(0, store.dirtyFlags & UI::kCanvasHierarchyDirty);
}

// Moving the canvas moves its elements without rebuilding the batches; moving an element into
// another canvas makes both rebuild their lists.
TEST_F(CanvasComponentTest, CanvasMovesKeepTheBatchesAndReparentingFindsTheNewCanvas)
{
    Canvas& first = NewCanvas();
    CanvasRenderer& renderer = NewRenderer(first);
    renderer.SetMesh(&NewQuads(0, 0, 1, 1));
    EXPECT_EQ(&first, renderer.GetParentCanvas());
    first.UpdateBatchOrder();
    renderer.SyncDirtyElements(first.GetBatchFence());
    ASSERT_EQ(0, renderer.GetDirtyFlags());

    NodeOf(first).SetPosition(Vector3f(0, 50, 0));
    EXPECT_EQ(UI::kSyncTransformChange, renderer.GetDirtyFlags()) << "the canvas moved as a whole";
    renderer.SyncDirtyElements(first.GetBatchFence());
    // The store's matrix followed the canvas: in canvas space the element stays put.
    EXPECT_FLOAT_EQ(1.0f, Main(renderer).sortBox.MaxY());

    NodeOf(renderer).SetPosition(Vector3f(0, 60, 0));
    EXPECT_EQ(0x800 | UI::kSyncTransformChange, renderer.GetDirtyFlags()) << "the element moved alone";
    renderer.SyncDirtyElements(first.GetBatchFence());
    EXPECT_FLOAT_EQ(11.0f, Main(renderer).sortBox.MaxY());

    Canvas& second = NewCanvas();
    first.GetCanvasData().dirtyFlags = 0;
    second.GetCanvasData().dirtyFlags = 0;
    NodeOf(renderer).SetParent(&NodeOf(second));
    EXPECT_EQ(&second, renderer.GetParentCanvas());
    EXPECT_NE(0, first.GetCanvasData().dirtyFlags & UI::kCanvasHierarchyDirty);
    EXPECT_NE(0, second.GetCanvasData().dirtyFlags & UI::kCanvasHierarchyDirty);
    second.UpdateBatchOrder();
    first.UpdateBatchOrder();
    EXPECT_EQ(&second.GetCanvasData(), renderer.GetMainHandle().data);
    EXPECT_TRUE(first.GetCanvasData().instructions.empty());
}

// Canvas alpha: the groups between a nested canvas and its parent, times the parent's alpha.
TEST_F(CanvasComponentTest, NestedCanvasAlphaMultipliesTheParentsAlpha)
{
    Canvas& canvas = NewCanvas();
    Add<CanvasGroup>(NodeOf(canvas)).SetAlpha(0.5f);
    Transform& between = NewNode(&NodeOf(canvas));
    Add<CanvasGroup>(between).SetAlpha(0.5f);
    Canvas& nested = NewCanvas(&between);
    EXPECT_FLOAT_EQ(0.5f, canvas.CalculateCanvasAlpha());
    // The root's own group counts once, through the parent's alpha.
    EXPECT_FLOAT_EQ(0.25f, nested.CalculateCanvasAlpha());
}

// A graphics device reset makes every canvas rebuild its batches next frame.
TEST_F(CanvasComponentTest, ADeviceResetMakesEveryCanvasRebuild)
{
    Canvas& first = NewCanvas();
    Canvas& second = NewCanvas();
    first.GetCanvasData().dirtyFlags = 0;
    second.GetCanvasData().dirtyFlags = 0;
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Invoke();
    EXPECT_EQ(UI::kCanvasInstructionsDirty | UI::kCanvasHierarchyDirty, first.GetCanvasData().dirtyFlags);
    EXPECT_EQ(UI::kCanvasInstructionsDirty | UI::kCanvasHierarchyDirty, second.GetCanvasData().dirtyFlags);
}

// Destroying a canvas leaves no renderer or nested canvas pointing at it.
TEST_F(CanvasComponentTest, DestroyedCanvasesAreForgotten)
{
    Canvas& canvas = NewCanvas();
    CanvasRenderer& renderer = NewRenderer(canvas);
    Canvas& nested = NewCanvas(&NodeOf(canvas));
    canvas.SetDirty(UI::kCanvasHierarchyDirty);
    canvas.UpdateBatchOrder();
    ASSERT_TRUE(renderer.GetMainHandle().IsAttached());
    DestroySingleObject(&canvas);
    EXPECT_EQ(nullptr, renderer.GetParentCanvas());
    EXPECT_FALSE(renderer.GetMainHandle().IsAttached());
    EXPECT_EQ(nullptr, nested.GetParentCanvas());
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    renderer.SyncDirtyElements(m_Fence);
    MessageData data;
    renderer.GetGameObjectPtr()->SendMessageAny(kCanvasHierarchyChanged, data);
}

// The canvas's record round-trips through every reader; cut records are reported.
TEST_F(CanvasComponentTest, TheCanvasRecordRoundTripsAndCutRecordsAreReported)
{
    using namespace TestSupport;
    Canvas& source = NewCanvas();
    source.SetRenderMode(UI::kRenderModeCamera);
    source.SetPlaneDistance(42.0f);
    source.SetPixelPerfect(true);
    source.SetSortingBucketNormalizedSize(0.25f);
    source.SetSortingLayerName("Front");
    source.SetSortingOrder(-3);
    dynamic_array<uint8_t> full = WriteObject(source, false);
    // After the behaviour's fields (the component's and the padded enabled flag): mode 4, camera
    // 12, distance 4, four flags, grid size 4, layer 4, order 2, display 1.
    EXPECT_EQ(WriteObject(New<CanvasRenderer>(), false).size() + 4 + 35, full.size());
    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe})
    {
        dynamic_array<uint8_t> bytes = kind == kStreamedSwapped ? WriteObject(source, true) : full;
        Canvas& copy = New<Canvas>();
        ReadObject(kind, bytes, tree, copy);
        EXPECT_EQ(UI::kRenderModeCamera, copy.GetStoredRenderMode()) << kind;
        EXPECT_EQ(42.0f, copy.GetPlaneDistance());
        EXPECT_TRUE(copy.GetPixelPerfect());
        EXPECT_EQ(0.25f, copy.GetSortingBucketNormalizedSize());
        EXPECT_EQ(77, copy.GetSortingLayerID());
        EXPECT_EQ(-3, copy.GetSortingOrder());
    }
    ExpectCutRecordsReported<Canvas>(full, tree, 0);
}

// The manager's list is the drawing order of the canvases drawn as roots: overlays by sorting
// order, then camera canvases farthest first, then world space; ties by creation (instance ID).
TEST_F(CanvasComponentTest, TheManagerListsRootCanvasesInDrawingOrder)
{
    Camera& camera = Add<Camera>(NewNode());
    enum Kind
    {
        kOverlay,
        kCameraMode,
        kWorld
    };
    struct Entry
    {
        Kind kind;
        int order;
        float plane;
    };
    struct Case
    {
        const char* name;
        std::vector<Entry> created;
        std::vector<int> expected; // indexes into `created`, in list order; empty: by instance ID
    };
    const Case cases[] = {
        {"overlay order 5 over 1", {{kOverlay, 5, 100}, {kOverlay, 1, 100}}, {1, 0}},
        {"camera canvases farthest first", {{kCameraMode, 0, 10}, {kCameraMode, 0, 100}}, {1, 0}},
        {"modes before orders", {{kWorld, -9, 100}, {kCameraMode, -9, 100}, {kOverlay, 9, 100}}, {2, 1, 0}},
        {"ties by instance ID", {{kOverlay, 3, 100}, {kCameraMode, 0, 50}, {kOverlay, 3, 100}, {kCameraMode, 0, 50}}, {}},
    };
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    for (const Case& c : cases)
    {
        std::vector<Canvas*> canvases;
        for (const Entry& e : c.created)
        {
            Canvas& canvas = NewCanvas();
            if (e.kind == kCameraMode)
                canvas.SetCamera(&camera);
            canvas.SetRenderMode(e.kind == kOverlay ? UI::kRenderModeScreenOverlay
                                                    : e.kind == kCameraMode ? UI::kRenderModeCamera
                                                                            : UI::kRenderModeWorldSpace);
            canvas.SetPlaneDistance(e.plane);
            canvas.SetSortingOrder(e.order);
            canvases.push_back(&canvas);
        }
        std::vector<Canvas*> expected;
        for (int i : c.expected)
            expected.push_back(canvases[(size_t)i]);
        if (expected.empty())
        {
            // Overlays first, each mode's pair by instance ID.
            expected = canvases;
            std::sort(expected.begin(), expected.end(), [](const Canvas* a, const Canvas* b) {
                return a->GetRenderMode() != b->GetRenderMode() ? a->GetRenderMode() < b->GetRenderMode()
                                                                : a->GetInstanceID() < b->GetInstanceID();
            });
        }
        for (int pass = 0; pass < 2; ++pass)
        {
            manager.SortList();
            ASSERT_EQ(expected.size(), manager.GetCanvases().size()) << c.name;
            for (size_t i = 0; i < expected.size(); ++i)
            {
                EXPECT_EQ(expected[i], manager.GetCanvases()[i]) << c.name << " place " << i << " pass " << pass;
                EXPECT_EQ((int)i, manager.GetRenderOrder(expected[i])) << c.name;
            }
        }
        for (Canvas* canvas : canvases)
            DestroyObjectHighLevel(canvas->GetGameObjectPtr());
        EXPECT_TRUE(manager.GetCanvases().empty()) << c.name;
    }

    // An overlay changing its order moves at once; an overlay joining goes in before the first
    // greater order.
    Canvas& top = NewCanvas();
    top.SetRenderMode(UI::kRenderModeScreenOverlay);
    top.SetSortingOrder(5);
    Canvas& bottom = NewCanvas();
    bottom.SetRenderMode(UI::kRenderModeScreenOverlay);
    bottom.SetSortingOrder(1);
    EXPECT_EQ(1, manager.GetRenderOrder(&top));
    top.SetSortingOrder(-1);
    EXPECT_EQ(0, manager.GetRenderOrder(&top));
    Canvas& high = NewCanvas();
    high.SetRenderMode(UI::kRenderModeScreenOverlay);
    high.SetSortingOrder(9);
    top.SetEnabled(false);
    EXPECT_EQ(2, manager.GetRenderOrder(&top)) << "not listed: the list's length";
    top.SetSortingOrder(5);
    top.SetEnabled(true);
    EXPECT_EQ(1, manager.GetRenderOrder(&top)) << "order 5 joins between 1 and 9";
}

// Nested canvases are listed only while they override sorting; disabling, re-parenting and
// destroying move canvases in and out of the list and their pending renderers with them.
TEST_F(CanvasComponentTest, CanvasesJoinAndLeaveTheManagerWithTheirPendingRenderers)
{
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    Canvas& root = NewCanvas();
    Canvas& nested = NewCanvas(&NodeOf(root));
    ASSERT_EQ(&root, nested.GetParentCanvas());
    EXPECT_EQ(1u, manager.GetCanvases().size());
    EXPECT_EQ(1, manager.GetRenderOrder(&nested)) << "a nested canvas reads the list's length";
    nested.SetOverrideSorting(true);
    EXPECT_EQ(1, manager.GetRenderOrder(&nested));
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    nested.SetOverrideSorting(false);
    EXPECT_EQ(1u, manager.GetCanvases().size());
    EXPECT_EQ(1u, root.GetNestedCanvases().size());

    // Re-parented out of the root, the nested canvas becomes a root itself.
    NodeOf(nested).SetParent(nullptr, Transform::kWorldPositionStays);
    EXPECT_EQ(nullptr, nested.GetParentCanvas());
    EXPECT_EQ(1, manager.GetRenderOrder(&nested));
    EXPECT_TRUE(root.GetNestedCanvases().empty());

    // A flagged renderer waits in its canvas's set; a disabled canvas leaves with its set and
    // queues nothing while its game object is inactive.
    CanvasRenderer& renderer = NewRenderer(root);
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(manager.HasDirtyRenderer(&root, &renderer));
    root.SetEnabled(false);
    EXPECT_EQ(2, manager.GetRenderOrder(&root) + 1);
    EXPECT_FALSE(manager.HasDirtyRenderer(&root, &renderer));
    root.SetEnabled(true);
    EXPECT_EQ(2u, manager.GetCanvases().size());
    root.GetGameObjectPtr()->Deactivate();
    manager.AddDirtyRenderer(&root, &renderer);
    EXPECT_FALSE(manager.HasDirtyRenderer(&root, &renderer));
    root.GetGameObjectPtr()->Activate();

    // The renderer moving to another canvas leaves the old canvas's set.
    renderer.SetColor(ColorRGBAf(0, 1, 0, 1));
    ASSERT_TRUE(manager.HasDirtyRenderer(&root, &renderer));
    NodeOf(renderer).SetParent(&NodeOf(nested));
    EXPECT_EQ(&nested, renderer.GetParentCanvas());
    EXPECT_FALSE(manager.HasDirtyRenderer(&root, &renderer));

    // Destroyed canvases and renderers are forgotten.
    renderer.SetColor(ColorRGBAf(0, 0, 1, 1));
    ASSERT_TRUE(manager.HasDirtyRenderer(&nested, &renderer));
    DestroyObjectHighLevel(renderer.GetGameObjectPtr());
    EXPECT_FALSE(manager.HasDirtyRenderer(&nested, static_cast<CanvasRenderer*>(nullptr)));
    DestroyObjectHighLevel(nested.GetGameObjectPtr());
    ASSERT_EQ(1u, manager.GetCanvases().size());
    EXPECT_EQ(&root, manager.GetCanvases()[0]);
}

// Canvases and renderers destroyed with their game objects are freed on the batch-delete thread
// while the main thread goes on moving canvases in and out of the manager's list, flagging
// renderers and running the batch pass: their destructors must not reach the list or the pending
// sets from there (they left both in their main-thread clean-up).
TEST_F(CanvasComponentTest, BatchDeletedCanvasesLeaveTheManagerOnTheMainThread)
{
    ASSERT_TRUE(IsBatchDeleteRunning());
    UI::CanvasManager& manager = *UI::GetCanvasManager();
    std::vector<Canvas*> kept;
    std::vector<CanvasRenderer*> keptRenderers;
    for (int i = 0; i < 48; ++i)
    {
        Canvas& canvas = NewCanvas();
        canvas.SetRenderMode(UI::kRenderModeScreenOverlay);
        canvas.SetSortingOrder(i % 5);
        kept.push_back(&canvas);
        keptRenderers.push_back(&NewRenderer(canvas));
    }
    for (int round = 0; round < 48; ++round)
    {
        Transform& doomed = NewNode();
        for (int i = 0; i < 24; ++i)
            NewRenderer(NewCanvas(&doomed)).SetColor(ColorRGBAf(1, 0, 0, 1));
        DestroyObjectHighLevel(doomed.GetGameObjectPtr());
        for (int step = 0; step < 24; ++step)
        {
            const size_t k = (size_t)(round * 24 + step) % kept.size();
            kept[k]->SetEnabled(false);
            keptRenderers[k]->SetColor(ColorRGBAf(0, (float)step / 24, 0, 1));
            kept[k]->SetEnabled(true);
            keptRenderers[(k + 7) % kept.size()]->SetColor(ColorRGBAf(0, 0, 1, 1));
            if (step % 8 == 7)
                gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesWillRender);
        }
    }
    // Every destructor has run once the thread is stopped; the list holds the kept canvases alone,
    // in drawing order.
    CleanupBatchDelete();
    InitializeBatchDelete();
    ASSERT_EQ(kept.size(), manager.GetCanvases().size());
    for (size_t i = 0; i < manager.GetCanvases().size(); ++i)
    {
        const Canvas* listed = manager.GetCanvases()[i];
        EXPECT_NE(kept.end(), std::find(kept.begin(), kept.end(), listed)) << i;
        if (i > 0)
        {
            EXPECT_LE(manager.GetCanvases()[i - 1]->GetSortingOrder(), listed->GetSortingOrder()) << i;
        }
    }
}

// The frame's hooks: the canvas class's start-up writes the slots, the batch update copies each
// pending renderer once and builds the batches, and canvases and renderers destroyed between
// the frame's steps are passed over.
TEST_F(CanvasComponentTest, TheFrameHooksUpdateListedCanvasesAndSurviveMidFrameDestruction)
{
    using Slots = PlayerLoopCallbacks;
    for (int slot : {Slots::kEarlyUpdateUpdateCanvasRectTransform, Slots::kPostLateUpdateUpdateCanvasRectTransform,
                     Slots::kUpdateCanvasesAlignWithCamera, Slots::kUpdateCanvasesWillRender})
        EXPECT_NE(nullptr, gPlayerLoopCallbacks.slots[slot]) << slot;

    UI::CanvasManager& manager = *UI::GetCanvasManager();
    Canvas& overlay = NewCanvas();
    overlay.SetRenderMode(UI::kRenderModeScreenOverlay);
    Material& material = New<Material>();
    CanvasRenderer& kept = NewRenderer(overlay);
    kept.SetMesh(&NewQuads(0, 0, 10, 10));
    kept.SetMaterialCount(1);
    kept.SetMaterial(&material, 0);
    CanvasRenderer& going = NewRenderer(overlay);
    going.SetMesh(&NewQuads(20, 0, 30, 10));
    going.SetMaterialCount(1);
    going.SetMaterial(&material, 0);
    Canvas& doomed = NewCanvas();
    NewRenderer(doomed).SetMesh(&NewQuads(0, 0, 1, 1));

    // Slot 6 sizes the overlay to the screen.
    gPlayerLoopCallbacks.Call(Slots::kEarlyUpdateUpdateCanvasRectTransform);
    EXPECT_EQ(Vector2f(1280, 720), RectOf(overlay).GetSizeDelta());

    kept.SetColor(ColorRGBAf(1, 0, 0, 1));
    kept.SetColor(ColorRGBAf(1, 0, 0, 1));
    DestroyObjectHighLevel(going.GetGameObjectPtr());
    DestroyObjectHighLevel(doomed.GetGameObjectPtr());
    // A canvas joining mid-frame is built in the same frame's batch pass.
    Canvas& late = NewCanvas();
    CanvasRenderer& lateRenderer = NewRenderer(late);
    lateRenderer.SetMesh(&NewQuads(0, 0, 1, 1));
    lateRenderer.SetMaterialCount(1);
    lateRenderer.SetMaterial(&material, 0);
    gPlayerLoopCallbacks.Call(Slots::kUpdateCanvasesAlignWithCamera);
    gPlayerLoopCallbacks.Call(Slots::kUpdateCanvasesWillRender);
    SyncFence(overlay.GetBatchFence());
    EXPECT_EQ(0, kept.GetDirtyFlags()) << "copied";
    EXPECT_FALSE(manager.HasDirtyRenderer(&overlay, &kept));
    ASSERT_EQ(1u, overlay.GetCanvasData().instructions.size());
    EXPECT_EQ(1u, overlay.GetBatches().subBatchCount);
    EXPECT_EQ(0, overlay.GetCanvasData().dirtyFlags & (UI::kCanvasInstructionsDirty | UI::kCanvasHierarchyDirty));
    SyncFence(late.GetBatchFence());
    EXPECT_EQ(1u, late.GetBatches().subBatchCount);
    EXPECT_EQ(0, lateRenderer.GetDirtyFlags());

    // A second frame with nothing flagged rebuilds nothing.
    gPlayerLoopCallbacks.Call(Slots::kUpdateCanvasesWillRender);
    EXPECT_EQ(1u, overlay.GetBatches().subBatchCount);

    // The clean-up clears the slots; the next start-up writes them again.
    UI::CleanupCanvasManager();
    EXPECT_EQ(nullptr, UI::GetCanvasManager());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.slots[Slots::kUpdateCanvasesWillRender]);
    gPlayerLoopCallbacks.Call(Slots::kEarlyUpdateUpdateCanvasRectTransform);
    UI::InitializeCanvasManager();
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.slots[Slots::kUpdateCanvasesWillRender]);
}

namespace
{
// A script stand-in on a camera beside the canvas: destroys the canvas's game object at once from
// the canvas's rectangle and hierarchy messages.
GameObject* gDoomedCanvasObject = nullptr;
void DestroyTheCanvasNow(Object*, int, MessageData&)
{
    if (gDoomedCanvasObject != nullptr)
        DestroyObjectHighLevel(gDoomedCanvasObject);
}
} // namespace

TEST_F(CanvasComponentTest, ScriptsCannotDestroyACanvasAtOnceFromTheMessagesItSends)
{
    for (const MessageIdentifier* message : {&kOnRectTransformDimensionsChange, &kCanvasHierarchyChanged})
        GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), *message, &DestroyTheCanvasNow, 0);
    GameObject::InitializeMessageHandlers();
    const struct
    {
        const char* what;
        void (*change)(Canvas&, Camera&);
    } cases[] = {
        {"scale factor", [](Canvas& c, Camera&) { c.SetScaleFactor(2.0f); }},
        {"render mode", [](Canvas& c, Camera&) { c.SetRenderMode(UI::kRenderModeScreenOverlay); }},
        {"camera", [](Canvas& c, Camera& camera) { c.SetCamera(&camera); }},
        {"rect transform", [](Canvas& c, Camera&) { c.UpdateCanvasRectTransform(true); }},
        {"frame hook", [](Canvas&, Camera&) {
             gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);
         }},
        {"disabled", [](Canvas& c, Camera&) { c.SetEnabled(false); }},
        {"enabled", [](Canvas& c, Camera&) {
             c.SetEnabled(false);
             c.SetEnabled(true);
         }},
        {"override sorting", [](Canvas& c, Camera&) { c.SetOverrideSorting(true); }},
    };
    for (const auto& c : cases)
    {
        gDoomedCanvasObject = nullptr;
        Canvas& root = NewCanvas();
        root.SetRenderMode(UI::kRenderModeCamera);
        Canvas& nested = NewCanvas(&NodeOf(root));
        Canvas& canvas = std::string(c.what) == "override sorting" ? nested : root;
        Camera& camera = Add<Camera>(NodeOf(canvas));
        // A size the root's next update changes.
        RectOf(root).SetSizeDelta(Vector2f(10, 10));
        const int id = canvas.GetGameObjectPtr()->GetInstanceID();
        gDoomedCanvasObject = canvas.GetGameObjectPtr();
        LogCapture log;
        c.change(canvas, camera);
        gDoomedCanvasObject = nullptr;
        EXPECT_EQ(&canvas, Object::IDToPointer(canvas.GetInstanceID())) << c.what;
        EXPECT_NE(nullptr, Object::IDToPointer(id)) << c.what;
        EXPECT_GE(log.Count("Destroying GameObjects immediately is not permitted"), 1u) << c.what;
        // Outside the canvas's sends it may go at once again.
        const size_t refusals = log.Count("Destroying GameObjects immediately is not permitted");
        DestroyObjectHighLevel(root.GetGameObjectPtr());
        EXPECT_EQ(nullptr, Object::IDToPointer(id)) << c.what;
        EXPECT_EQ(refusals, log.Count("Destroying GameObjects immediately is not permitted")) << c.what;
    }
}

// ---- drawing -------------------------------------------------------------------------------------

namespace
{
float GUIZTestMode()
{
    const int offset = g_SharedPassContext->properties.FindPropertyOffset(ZazovoDor::FastPropertyName("ostra_GUIZTestMode"),
                                                                          ShaderPropertySheet::kShaderPropFloat);
    return offset < 0 ? -1.0f : g_SharedPassContext->properties.GetFloat(offset);
}
} // namespace

class CanvasDrawingTest : public CanvasComponentTest
{
public:
    void SetUp() override
    {
        CanvasComponentTest::SetUp();
        // The fixture's device is swapped for one that compiles programs.
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = new ProgramDevice();
        SetGfxDevice(m_Device);
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        // The world pass walks the render manager's cameras.
        if (GetRenderManagerPtr() == nullptr)
        {
            RenderManager::InitializeClass();
            m_OwnsRenderManager = true;
        }
        Shader& shader = New<Shader>();
        shader.SetScript(core::string(kCanvasTestShader));
        m_Material = &New<Material>();
        m_Material->SetShader(&shader);
        m_Other = &New<Material>();
        m_Other->SetShader(&shader);
    }
    // An element with a quad (x0, y0)-(x1, y1) drawn with the material.
    CanvasRenderer& NewElement(Canvas& canvas, Material& material, float x0, float y0, float x1, float y1)
    {
        CanvasRenderer& renderer = NewRenderer(canvas);
        renderer.SetMesh(&NewQuads(x0, y0, x1, y1));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(&material, 0);
        return renderer;
    }
    Camera& NewCamera()
    {
        Camera& camera = Add<Camera>(NewNode());
        camera.SetFov(60.0f);
        return camera;
    }
    static void Frame()
    {
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesAlignWithCamera);
        gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesWillRender);
    }
    static std::vector<UI::CanvasBatchIntermediateRenderer*> CanvasBatchesOf(Camera& camera)
    {
        std::vector<UI::CanvasBatchIntermediateRenderer*> out;
        for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
            out.push_back(static_cast<UI::CanvasBatchIntermediateRenderer*>(node.renderer));
        return out;
    }

    void TearDown() override
    {
        CanvasComponentTest::TearDown();
        if (m_OwnsRenderManager)
            RenderManager::CleanupClass();
    }

    Material* m_Material = nullptr;
    Material* m_Other = nullptr;
    bool m_OwnsRenderManager = false;
};

// The overlay pass draws the display's overlay canvases after the cameras, straight through the
// device: the whole screen as viewport, depth test "always", pixels as the projection, one draw per
// draw call; canvases of another display or mode are not drawn there.
TEST_F(CanvasDrawingTest, TheOverlayPassDrawsTheDisplaysOverlaysAtTheirPixels)
{
    Canvas& overlay = NewCanvas();
    overlay.SetRenderMode(UI::kRenderModeScreenOverlay);
    overlay.SetScaleFactor(2.0f);
    NewElement(overlay, *m_Material, 0, 0, 10, 10);
    NewElement(overlay, *m_Other, 5, 5, 20, 20);
    Canvas& second = NewCanvas();
    second.SetRenderMode(UI::kRenderModeScreenOverlay);
    second.SetTargetDisplay(1);
    NewElement(second, *m_Material, 0, 0, 10, 10);
    Canvas& world = NewCanvas();
    NewElement(world, *m_Material, 0, 0, 10, 10);
    Frame();

    gPlayerLoopCallbacks.CallDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays, 0);
    EXPECT_EQ(8.0f, GUIZTestMode());
    const RectT<int> viewport = m_Device->GetViewport();
    EXPECT_EQ(RectT<int>(0, 0, 1280, 720), viewport);
    ASSERT_EQ(2u, m_Device->GetDraws().size()) << "two materials of the display-0 overlay; nothing else";
    for (const RecordingGfxDevice::Draw& draw : m_Device->GetDraws())
    {
        ASSERT_EQ(1u, draw.ranges.size());
        EXPECT_EQ(6u, draw.ranges[0].indexCount);
        EXPECT_EQ(overlay.GetBatches().vertexStride, draw.streams[0].stride);
    }
    // Root-canvas space at scale 2 to pixels: the canvas's corner (-320, -180) is the screen's corner.
    const Matrix4x4f& projection = overlay.GetProjectionMatrix();
    const Vector3f corner = projection.MultiplyPoint3(Vector3f(-320, -180, 0));
    EXPECT_NEAR(-1.0f, corner.x, 1e-5f);
    EXPECT_NEAR(-1.0f, corner.y, 1e-5f);
    const Vector3f centre = projection.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_NEAR(0.0f, centre.x, 1e-5f);
    EXPECT_NEAR(0.0f, centre.y, 1e-5f);

    const size_t before = m_Device->GetDraws().size();
    gPlayerLoopCallbacks.CallDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays, 1);
    EXPECT_EQ(before + 1, m_Device->GetDraws().size()) << "display 1 draws its own overlay";

    // A destroyed material draws nothing, silently.
    DestroyObjectHighLevel(m_Other);
    m_Other = nullptr;
    const size_t count = m_Device->GetDraws().size();
    overlay.RenderOverlays();
    EXPECT_EQ(count + 1, m_Device->GetDraws().size());
}

// Camera and world-space canvases become one one-frame renderer per batch for each camera that
// shows them, numbered across the pass, sorted by the order canvas's layer and order, and holding
// the canvas's buffers and draw calls.
TEST_F(CanvasDrawingTest, EmissionGivesEachCameraOneRendererPerBatch)
{
    Camera& first = NewCamera();
    Camera& second = NewCamera();
    Canvas& world = NewCanvas();
    world.SetSortingLayerID(77);
    world.SetSortingOrder(5);
    NewElement(world, *m_Material, 0, 0, 10, 10);
    NewElement(world, *m_Other, 5, 5, 20, 20);
    Frame();
    ASSERT_EQ(2u, world.GetBatches().batches.size());

    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEmitCanvasWorldGeometry);
    EXPECT_EQ(4.0f, GUIZTestMode());
    std::vector<unsigned> orders;
    for (Camera* camera : {&first, &second})
    {
        const std::vector<UI::CanvasBatchIntermediateRenderer*> batches = CanvasBatchesOf(*camera);
        ASSERT_EQ(2u, batches.size());
        for (UI::CanvasBatchIntermediateRenderer* batch : batches)
        {
            orders.push_back(batch->GetSortingSubOrder());
            EXPECT_EQ(1u, batch->GetSubBatchCount());
            EXPECT_EQ(world.GetBatches().vertexBuffer, batch->GetVertexBuffer());
            EXPECT_EQ((uint32_t)(1 + 32768) << 16 | (5 + 32768), batch->GetRendererData().sortingKey);
        }
    }
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 4}), orders) << "the draw order goes on across the cameras";

    // The canvas going first: its renderers let go of everything and make no node.
    UI::CanvasBatchIntermediateRenderer* held = CanvasBatchesOf(first)[0];
    DestroyObjectHighLevel(world.GetGameObjectPtr());
    EXPECT_EQ(0u, held->GetSubBatchCount());
    EXPECT_EQ(nullptr, held->GetVertexBuffer());
    RenderNodeQueue queue(kMemTempAlloc);
    BaseRenderer* renderers[] = {held};
    AddRenderersToRenderNodeQueue(renderers, 1, queue);
    EXPECT_EQ(0u, queue.GetNodeCount());
    queue.Cleanup();
    first.GetIntermediateRenderers().Clear(0);
    second.GetIntermediateRenderers().Clear(0);
}

// A camera-mode canvas goes to its own camera only, and not while that camera is disabled; the
// camera rendered on request gets it all the same, with the world-space canvases.
TEST_F(CanvasDrawingTest, CameraModeCanvasesFollowTheirCameraAndItsRenderOnRequest)
{
    Camera& own = NewCamera();
    Camera& other = NewCamera();
    Canvas& screen = NewCanvas();
    screen.SetCamera(&own);
    screen.SetRenderMode(UI::kRenderModeCamera);
    NewElement(screen, *m_Material, 0, 0, 10, 10);
    Canvas& world = NewCanvas();
    NewElement(world, *m_Material, 0, 0, 10, 10);
    Frame();

    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEmitCanvasScreenSpaceCamerasGeometry);
    EXPECT_EQ(1u, CanvasBatchesOf(own).size());
    EXPECT_EQ(0u, CanvasBatchesOf(other).size());
    own.GetIntermediateRenderers().Clear(0);

    own.SetEnabled(false);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEmitCanvasScreenSpaceCamerasGeometry);
    EXPECT_EQ(0u, CanvasBatchesOf(own).size()) << "a disabled camera gets nothing in the frame pass";

    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(own);
    EXPECT_EQ(2u, CanvasBatchesOf(own).size()) << "its own canvas and the world-space one";
    own.GetIntermediateRenderers().Clear(0);
}

// The node a renderer writes holds its own references: it draws each draw call with its sheet
// after the renderer is gone, and its clean-up gives the references back.
TEST_F(CanvasDrawingTest, ARenderNodeDrawsItsDrawCallsAndGivesItsReferencesBack)
{
    Camera& camera = NewCamera();
    Canvas& world = NewCanvas();
    NewElement(world, *m_Material, 0, 0, 10, 10);
    Frame();
    world.WaitOnBatchGeneration();
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEmitCanvasWorldGeometry);
    ASSERT_EQ(1u, CanvasBatchesOf(camera).size());
    SharedGfxBuffer* vertices = world.GetBatches().vertexBuffer;
    ShaderPropertySheet* sheet = world.GetBatches().subBatches[0].properties;
    const int vertexRefs = vertices->GetRefCount();
    const int sheetRefs = sheet->GetRefCount();

    RenderNodeQueue queue(kMemTempAlloc);
    BaseRenderer* renderers[] = {CanvasBatchesOf(camera)[0]};
    AddRenderersToRenderNodeQueue(renderers, 1, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    EXPECT_EQ(vertexRefs + 1, vertices->GetRefCount());
    EXPECT_EQ(sheetRefs + 1, sheet->GetRefCount());
    camera.GetIntermediateRenderers().Clear(0);
    EXPECT_EQ(vertexRefs, vertices->GetRefCount()) << "the renderer's own reference went with it";

    const RenderNode& node = queue.GetNode(0);
    ASSERT_NE(nullptr, node.renderCallback);
    ChannelAssigns channels;
    const size_t draws = m_Device->GetDraws().size();
    node.renderCallback(queue, 0, channels, 0);
    ASSERT_EQ(draws + 1, m_Device->GetDraws().size());
    EXPECT_EQ(6u, m_Device->GetDraws().back().ranges[0].indexCount);
    queue.Cleanup();
    EXPECT_EQ(vertexRefs - 1, vertices->GetRefCount());
    EXPECT_EQ(sheetRefs - 1, sheet->GetRefCount());
}
// ---- snapping and the hit test -------------------------------------------------------------------

// An element whose rectangle is (x, y, w, h) around the canvas origin: anchored at the parent's
// centre, its pivot placed so the rectangle starts at (x, y).
static UI::RectTransform& PlaceElement(Transform& node, float x, float y, float w, float h)
{
    UI::RectTransform& rect = static_cast<UI::RectTransform&>(node);
    rect.SetAnchorMin(Vector2f(0.5f, 0.5f));
    rect.SetAnchorMax(Vector2f(0.5f, 0.5f));
    rect.SetSizeDelta(Vector2f(w, h));
    rect.SetPivot(Vector2f(-x / w, -y / h));
    rect.SetAnchoredPosition(Vector2f(0, 0));
    return rect;
}

// Snapping rounds the rectangle's edges to whole pixels of the screen under the canvas; world
// space leaves it alone, and the ancestors' sub-pixel offsets round with a bias of 0.4999.
TEST_F(CanvasComponentTest, PixelAdjustmentRoundsEdgesToScreenPixels)
{
    Canvas& canvas = NewCanvas();
    canvas.SetRenderMode(UI::kRenderModeScreenOverlay);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);
    UI::RectTransform& element = PlaceElement(NewNode(&NodeOf(canvas), true), 10.3f, 20.6f, 100.4f, 50.2f);
    const Rectf snapped = UI::PixelAdjustRect(&element, &canvas);
    EXPECT_NEAR(10.0f, snapped.x, 1e-3f);
    EXPECT_NEAR(21.0f, snapped.y, 1e-3f);
    EXPECT_NEAR(101.0f, snapped.width, 1e-3f);
    EXPECT_NEAR(50.0f, snapped.height, 1e-3f);
    const Vector2f point = UI::PixelAdjustPoint(Vector2f(3.4f, -7.6f), &element, &canvas);
    EXPECT_NEAR(3.0f, point.x, 1e-3f);
    EXPECT_NEAR(-8.0f, point.y, 1e-3f);

    // At scale 2 the pixels are half units.
    canvas.SetScaleFactor(2.0f);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);
    EXPECT_NEAR(10.5f, UI::PixelAdjustRect(&element, &canvas).x, 1e-3f);

    // An ancestor at x 0.5 contributes -0.5 pixel (the bias keeps 0.5 from rounding up).
    Transform& holder = NewNode(&NodeOf(canvas));
    holder.SetLocalPosition(Vector3f(0.5f, 0.25f, 0));
    Transform& child = NewNode(&holder);
    const Vector3f inherited = UI::GetInheritedPixelAdjustment(&child, &NodeOf(canvas), 1.0f);
    EXPECT_FLOAT_EQ(-0.5f, inherited.x);
    EXPECT_FLOAT_EQ(-0.25f, inherited.y);

    // World space, no canvas, no element: unchanged (a null rect transform gives the empty rect).
    Canvas& world = NewCanvas();
    UI::RectTransform& worldElement = PlaceElement(NewNode(&NodeOf(world), true), 10.3f, 20.6f, 100.4f, 50.2f);
    const Rectf kept = UI::PixelAdjustRect(&worldElement, &world);
    EXPECT_NEAR(10.3f, kept.x, 1e-4f);
    EXPECT_NEAR(100.4f, kept.width, 1e-4f);
    EXPECT_NEAR(10.3f, UI::PixelAdjustRect(&worldElement, nullptr).x, 1e-4f);
    EXPECT_EQ(Vector2f(1.25f, 2.5f), UI::PixelAdjustPoint(Vector2f(1.25f, 2.5f), nullptr, &canvas));
    const Rectf none = UI::PixelAdjustRect(nullptr, &canvas);
    EXPECT_EQ(0.0f, none.width);
}

// Without a camera world x and y are screen pixels: a point on an edge is inside, one just past
// it is not; with a camera the ray decides.
TEST_F(CanvasComponentTest, TheHitTestCountsEdgesAsInside)
{
    Canvas& canvas = NewCanvas();
    canvas.SetRenderMode(UI::kRenderModeScreenOverlay);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);
    UI::RectTransform& element = PlaceElement(NewNode(&NodeOf(canvas), true), 10, 20, 100, 50);
    // The overlay's centre is the screen's (640, 360).
    const struct
    {
        Vector2f point;
        bool inside;
    } cases[] = {{Vector2f(650, 400), true},  {Vector2f(700, 400), true},  {Vector2f(750, 430), true},
                 {Vector2f(649.9f, 400), false}, {Vector2f(700, 430.1f), false}, {Vector2f(900, 100), false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, UI::PointInRectangle(c.point, &element, nullptr)) << c.point.x << ", " << c.point.y;
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(700, 400), nullptr, nullptr));

    // A world-space element 10 units in front of a camera: hit near the screen centre only.
    Camera& camera = Add<Camera>(NewNode());
    camera.SetFov(60.0f);
    Canvas& world = NewCanvas();
    UI::RectTransform& panel = PlaceElement(NewNode(&NodeOf(world), true), -1, -1, 2, 2);
    RectOf(world).SetPosition(Vector3f(0, 0, 10));
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(660, 350), &panel, &camera));
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(620, 370), &panel, &camera));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(100, 100), &panel, &camera));
}
} // namespace UITest
