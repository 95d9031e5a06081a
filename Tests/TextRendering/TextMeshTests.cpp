// The text-mesh cache and the text mesh component over a baked font whose metrics are set by hand,
// on game objects with mesh renderers.
#include <memory>

#include "FontTestSupport.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/TextRenderingInterface.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectStreams.h"

namespace fonttest
{
using TextRendering::TextMesh;
using TextRendering::TextMeshGenerator;

namespace
{
// The tests move this frame number by hand and SetUp puts it back to 0. The text-mesh cache sees
// it only through kFrames, so an entry's age changes exactly when a test says so.
int gFrame = 0;
int CurrentFrame()
{
    return gFrame;
}
// Both callbacks answer with the same counter, so a test cannot make the two frame numbers drift
// apart.
const TextRendering::TextRenderingFrameServices kFrames = {&CurrentFrame, &CurrentFrame};

UTF16String Text(const char* utf8)
{
    UTF16String text;
    UTF8ToUTF16String(utf8, text);
    return text;
}

// Size 10: ascent 8, descent -2, line spacing 12; each glyph's quad spans its advance, 8 above and
// 2 below the baseline.
struct TextGlyph
{
    uint16_t code;
    float advance;
};
// The widths expected below are sums over this table: "ab" is 6 + 7 = 13 and "Hello" is 8 + 6 + 3
// + 3 + 6 = 26. Changing one advance changes expectations in several tests.
const TextGlyph kTextGlyphs[] = {{' ', 3}, {'H', 8}, {'e', 6}, {'l', 3}, {'o', 6}, {'a', 6}, {'b', 7}};
} // namespace

class TextMeshTest : public ::testing::Test
{
protected:
    // The order matters. The device is in place before any class is set up, every class is
    // registered before InitializeAllClasses, and the font folders and frame services are set
    // before the text module starts, so the module never runs on the real frame counter.
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // The capabilities are one global structure, so the whole of it is saved before a field is
        // changed; TearDown writes it back for the tests that follow.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Renderer();
        RegisterClass_LODGroup();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Mesh();
        RegisterClass_MeshRenderer();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_Font();
        RegisterClass_TextMesh();
        Object::InitializeAllClasses();
        // The message list outlives a single test. It is filled only while empty, so the second
        // and later tests in the process reuse what the first one registered.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        Object::CallPostInitializeClass();
        std::vector<std::string> none;
        TextRendering::SetFontFolders(&none);
        TextRendering::SetTextRenderingFrameServices(&kFrames);
        gFrame = 0;
        InitializeTextRenderingModule();
    }
    // This undoes SetUp roughly backwards. The text module goes first, while its frame services
    // and the fonts it refers to still exist; live objects go before their classes are cleaned up,
    // and the classes before the device.
    void TearDown() override
    {
        CleanupTextRenderingModule();
        TextRendering::SetTextRenderingFrameServices(nullptr);
        TextRendering::SetFontFolders(nullptr);
        // Pending bounds and renderer updates are worked off while the renderers are still alive,
        // because the next step deletes them.
        GetRendererScene().RecalculateDirtyBounds();
        Renderer::UpdateAllRenderersInternal(true);
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        // The global device is cleared before the object is deleted, so nothing can reach a freed
        // device through it.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Makes an object through the class registry and gives it its default values, but does not
    // awaken it; callers fill in fields first and call AwakeFromLoad themselves. The cast is
    // unchecked, so T has to be the class that classID names. Callers never delete the result:
    // TearDown removes all live objects.
    template<class T>
    T& New(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        return *object;
    }
    // The glyphs are written before AwakeFromLoad, so the font wakes with its metrics already in
    // place. With pixelScale 1 one layout pixel is one unit, which is why most expectations can be
    // read straight from the glyph table.
    Font& NewBakedFont(float pixelScale = 1.0f)
    {
        Font& font = New<Font>(kClassID_Font);
        fonttest::SetHandMadeGlyphs(font, kTextGlyphs, pixelScale);
        font.AwakeFromLoad(0);
        return font;
    }
    // Setting m_ConvertCase to kDynamicFont is what makes this font dynamic, which the size
    // override test needs. Its metrics come from a real font file, so the advances in kTextGlyphs
    // do not hold for it.
    Font& NewDynamicFont()
    {
        Font& font = New<Font>(kClassID_Font);
        font.m_ConvertCase = TextRendering::kDynamicFont;
        font.m_FontSize = 16;
        font.m_FontData = ReadFileBytes(std::string(kDejaVuFolder) + "/DejaVuSans.ttf");
        font.m_FontNames.push_back("Test");
        font.m_Texture = PPtr<Texture>(&New<Texture2D>(kClassID_Texture2D));
        font.AwakeFromLoad(0);
        return font;
    }
    // Fixes the inputs that most tests do not vary: tab size 4, line spacing 1 and rich text on.
    // Two calls with equal arguments are therefore equal requests, and comparing the returned
    // pointers tells a cache hit from a new entry.
    TextMeshGenerator* Get(const char* text, Font& font, int anchor = 0, int alignment = 0,
                           ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int size = 0, int style = 0)
    {
        return TextMeshGenerator::Get(Text(text), &font, anchor, alignment, 0.0f, 4.0f, 1.0f, true, false, color, 1.0f,
                                      size, style);
    }
    // An active game object with a transform, a mesh renderer when asked, and a text mesh.
    TextMesh& NewTextMesh(Font* font, bool withRenderer, bool active = true)
    {
        // The components are added in a fixed order: transform, then renderer, then text mesh. The
        // text mesh thus finds its renderer already there when the font is set and the object
        // activated. The test for a renderer that arrives later leaves it out here and adds it
        // afterwards.
        GameObject& go = New<GameObject>(kClassID_GameObject);
        Transform& transform = New<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(go, transform);
        transform.AwakeFromLoad(1);
        if (withRenderer)
        {
            MeshRenderer& renderer = New<MeshRenderer>(kClassID_MeshRenderer);
            GameObject::AddComponentInternal(go, renderer);
            // One slot is made and left without a material; the font material test relies on
            // finding it empty.
            renderer.SetMaterialCount(1);
            renderer.AwakeFromLoad(0);
        }
        TextMesh& textMesh = New<TextMesh>(kClassID_TextMesh);
        GameObject::AddComponentInternal(go, textMesh);
        if (font != nullptr)
            textMesh.SetFont(PPtr<Font>(font));
        if (active)
            go.Activate();
        return textMesh;
    }
    // Looks for exactly this class on the text mesh's game object. The result is null when
    // NewTextMesh was called without a renderer, so callers check it or know that there is one.
    static MeshRenderer* RendererOf(const TextMesh& textMesh)
    {
        return static_cast<MeshRenderer*>(
            textMesh.GetGameObjectPtr()->QueryComponentExactTypeImplementation(kClassID_MeshRenderer));
    }
    static std::vector<Vector3f> Positions(const Mesh& mesh)
    {
        // The vector is sized before the call because the mesh writes straight into its storage,
        // one position per vertex. The four vertices of the closing break are included.
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        mesh.ExtractVertexArray(positions.data());
        return positions;
    }

    // Owned by the fixture. SetGfxDevice gets the same pointer, so it is deleted only after the
    // global has been cleared.
    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(TextMeshTest, RequestsMatchOnEveryInputAndAnchorNineMatchesAny)
{
    Font& font = NewBakedFont();
    TextMeshGenerator* plain = Get("ab", font);
    ASSERT_NE(nullptr, plain);
    // The same pointer means that no second entry was made. The checks that follow change one
    // input at a time, so a failure names the input that was left out of the comparison.
    EXPECT_EQ(plain, Get("ab", font));
    EXPECT_NE(plain, Get("ab", font, 0, 0, ColorRGBA32(255, 0, 0, 255))) << "colour is part of the key";
    EXPECT_NE(plain, Get("ba", font)) << "text content is part of the key";
    EXPECT_NE(plain, Get("a", font));
    EXPECT_EQ(plain, Get("ab", font, TextRendering::kAnyAnchor, 2)) << "anchor 9 ignores anchor and alignment";

    // Alignment 3 takes the anchor's column: anchor 5 is right-aligned.
    TextMeshGenerator* right = Get("ab", font, 5, 2);
    EXPECT_EQ(right, Get("ab", font, 5, TextRendering::kAlignFromAnchor));
    // Anchors run three to a row, so anchor 5 is the last of the second row: 5 % 3 = 2, the right
    // column. The entry stores the resolved 2 and not the 3 that was asked for, which is why both
    // requests meet in one entry.
    EXPECT_EQ(2, right->GetAlignment());

    // Anchor 9 that misses stores anchor 0; with alignment 3 the lines stay where they are.
    TextMeshGenerator* any = Get("new", font, TextRendering::kAnyAnchor, TextRendering::kAlignFromAnchor);
    EXPECT_EQ(0, any->GetAnchor());
    EXPECT_EQ(3, any->GetAlignment());
    EXPECT_EQ(0.0f, any->GetBounds().width);
    // The six are the plain "ab", the red "ab", "ba", "a", the "ab" at anchor 5 and "new". The
    // other requests were hits and added nothing.
    EXPECT_EQ(6u, TextMeshGenerator::GetCacheSize());

    // With several entries of one text, anchor 9 still finds the first made; -0 equals 0.
    EXPECT_EQ(plain, Get("ab", font, TextRendering::kAnyAnchor, 1));
    // The two zeros differ in their bits, so the inputs have to be compared as numbers; a
    // comparison of raw bytes would make a seventh entry here.
    EXPECT_EQ(plain, TextMeshGenerator::Get(Text("ab"), &font, 0, 0, -0.0f, 4.0f, 1.0f, true, false,
                                            ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0));
    EXPECT_EQ(6u, TextMeshGenerator::GetCacheSize());
}

TEST_F(TextMeshTest, EntriesLiveFiveFramesAfterTheirLastRequest)
{
    Font& font = NewBakedFont();
    gFrame = 10;
    Get("ab", font);
    for (gFrame = 11; gFrame <= 15; ++gFrame)
    {
        // Only a request counts as use. Collecting and asking for the size leave the age alone, so
        // the entry from frame 10 is kept at age 5 in frame 15 and dropped at age 6 in frame 16.
        TextMeshGenerator::GarbageCollect();
        EXPECT_EQ(1u, TextMeshGenerator::GetCacheSize()) << "frame " << gFrame;
    }
    gFrame = 16;
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize());

    // A hit refreshes the entry; the collection keeps the others in order.
    gFrame = 20;
    // "b" is last requested in frame 24, "a" and "ab" in frame 26. In frame 30 their ages are 6, 4
    // and 4, so only the entry made in the middle goes and the ones on both sides of it must
    // survive its removal.
    TextMeshGenerator* first = Get("a", font);
    Get("b", font);
    TextMeshGenerator* third = Get("ab", font);
    gFrame = 24;
    Get("b", font);
    gFrame = 26;
    Get("a", font);
    Get("ab", font);
    TextMeshGenerator::GarbageCollect();
    ASSERT_EQ(3u, TextMeshGenerator::GetCacheSize());
    gFrame = 30;
    TextMeshGenerator::GarbageCollect();
    ASSERT_EQ(2u, TextMeshGenerator::GetCacheSize());
    // Equal pointers show that the survivors are the original entries, neither moved nor made
    // anew. The size is checked once more because a miss would have added an entry.
    EXPECT_EQ(first, Get("a", font));
    EXPECT_EQ(third, Get("ab", font));
    EXPECT_EQ(2u, TextMeshGenerator::GetCacheSize());
}

TEST_F(TextMeshTest, SizeAndStyleOverrides)
{
    Font& baked = NewBakedFont();
    {
        // The capture lives only in this block, so whatever the dynamic font logs further down is
        // not counted.
        LogCapture log;
        TextMeshGenerator* entry = Get("ab", baked, 0, 0, ColorRGBA32(255, 255, 255, 255), 20, 1);
        // For a baked font the overrides are dropped before the cache is searched. Size 20 with
        // style 1, size 30 with style 2 and no override at all therefore become the same request
        // and share one entry.
        EXPECT_EQ(0, entry->GetFontSize());
        EXPECT_EQ(entry, Get("ab", baked, 0, 0, ColorRGBA32(255, 255, 255, 255), 30, 2));
        EXPECT_EQ(entry, Get("ab", baked));
        EXPECT_EQ(1u, log.Count("Font size and style overrides are only supported for dynamic fonts."))
            << "warned once, for the entry made";
    }
    Font& dynamic = NewDynamicFont();
    TextMeshGenerator* capped = Get("ab", dynamic, 0, 0, ColorRGBA32(255, 255, 255, 255), 800);
    // The cap is applied before the search as well: 800 becomes 500, so a later request for 500
    // finds this entry.
    EXPECT_EQ(500, capped->GetFontSize());
    EXPECT_EQ(capped, Get("ab", dynamic, 0, 0, ColorRGBA32(255, 255, 255, 255), 500));
}

TEST_F(TextMeshTest, EntryMeshHoldsTheLayout)
{
    Font& font = NewBakedFont();
    TextMeshGenerator* entry = Get("Hello", font, 0, 0, ColorRGBA32(10, 20, 30, 255));
    ASSERT_NE(nullptr, entry->GetMesh());
    const Mesh& mesh = *entry->GetMesh();
    // "Hello" has five characters: 5 * 4 + 4 = 24 vertices. The closing break adds no triangles,
    // so the indices are 5 * 6 = 30.
    EXPECT_EQ(24u, mesh.GetVertexCount()) << "four per character and four for the closing break";
    EXPECT_EQ(30u, mesh.GetTotalIndexCount());
    EXPECT_EQ(61, (int)mesh.GetHideFlags());
    // One cursor position before each of the five characters and one after the last.
    EXPECT_EQ(6u, entry->GetCursorPositions().size());
    // 8 + 6 + 3 + 3 + 6 wide, from the first line's top at 0 to the descent below the baseline.
    EXPECT_EQ(RectT<float>(0, 0, 26, 10), entry->GetBounds());
    // The cached mesh keeps the layout's own direction, with y growing downwards, so the centre is
    // at +5. The component's mesh turns this round, as the test for upright drawing shows.
    EXPECT_EQ(Vector3f(13, 5, 0), mesh.GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(13, 5, 0), mesh.GetBounds().GetExtent());
    std::vector<ColorRGBA32> colors(mesh.GetVertexCount());
    mesh.ExtractColorArray(colors.data());
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 255), colors[0]);

    // Past the stack's room for indices (about 160 characters) the cache lends temporary memory.
    for (size_t length : {150u, 170u, 400u})
    {
        // The lengths lie on both sides of the limit: 150 characters fit, 170 are just past it and
        // 400 are well past it.
        const std::string text(length, 'a');
        Mesh& long_ = *Get(text.c_str(), font)->GetMesh();
        ASSERT_EQ(6 * length, long_.GetTotalIndexCount()) << length;
        const uint16_t* indices = long_.GetSubMeshBuffer16(0);
        // This is the first vertex of the last quad, for example 4 * 399 = 1596 for 400
        // characters. The quad's six indices start at 1597 and end at 1596, so looking at both
        // ends shows that the index list was filled right to its end.
        const uint16_t last = (uint16_t)(4 * (length - 1));
        EXPECT_EQ(last + 1, indices[6 * length - 6]) << length;
        EXPECT_EQ(last, indices[6 * length - 1]) << length;
    }

    // Empty: the closing break's four vertices and no triangles.
    TextMeshGenerator* empty = Get("", font);
    // Even an empty string gives a real entry with a mesh, so callers need no special case for it.
    EXPECT_EQ(4u, empty->GetMesh()->GetVertexCount());
    EXPECT_EQ(0u, empty->GetMesh()->GetTotalIndexCount());
}

// Devices of kinds 0 and 18 copy a text mesh into the dynamic vertex buffer and draw all of it;
// the others (OpenGL ES) draw its first sub-mesh as a mesh.
TEST_F(TextMeshTest, TextMeshDrawsThroughTheDynamicBufferOnlyWhereTheDeviceKindAsks)
{
    // SetUp does not start the vertex format manager, so it is started here before the shared text
    // format is asked for.
    InitializeMeshVertexFormatManager();
    Font& font = NewBakedFont();
    TextMeshGenerator* entry = Get("ab<material=1>a</material>", font);
    ASSERT_NE(nullptr, entry);
    Mesh& mesh = *entry->GetMesh();
    // The tags produce no quads. "ab" gives 12 indices in the first sub-mesh and the tagged "a"
    // gives 6 in the second, 18 in all. The two ways of drawing can then be told apart by their
    // index count alone.
    ASSERT_EQ(2u, mesh.GetSubMeshCount());
    ASSERT_EQ(18u, mesh.GetTotalIndexCount());
    DefaultMeshVertexFormat& format = TextMeshGenerator::GetVertexFormat();
    ASSERT_NE(nullptr, format.GetVertexFormat());
    EXPECT_TRUE(mesh.GetVertexData().GetChannelsInfo() == format.GetVertexFormat()->GetChannelsInfo())
        << "the entry's mesh is laid out in the shared format";
    const VertexData& vertices = mesh.GetVertexData();
    // The vertex bytes are copied at 24 per vertex, to be compared later with what the device
    // received.
    const std::vector<uint8_t> meshBytes(vertices.GetDataPtr(), vertices.GetDataPtr() + 24 * vertices.GetVertexCount());
    const uint16_t* meshIndices = mesh.GetSubMeshBuffer16(0);

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    // The two kinds marked true must use the dynamic buffer. The rows marked false hold OpenGL
    // Core as well as the two OpenGL ES kinds.
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool dynamic;
    } cases[] = {{kGfxRendererOpenGL, true}, {kGfxRendererD3D12, true}, {kGfxRendererOpenGLES3x, false},
                 {kGfxRendererOpenGLES20, false}, {kGfxRendererOpenGLCore, false}};
    for (const Case& c : cases)
    {
        m_Device->SetRenderer(c.renderer);
        // The log is emptied for each case, so draw 0 is always the draw of the case at hand.
        m_Device->ClearLog();
        DrawUtil::DrawTextMeshRaw(channels, mesh, format);
        ASSERT_EQ(1u, m_Device->GetDraws().size()) << c.renderer;
        const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
        ASSERT_EQ(1u, draw.ranges.size());
        auto* vbo = static_cast<GenericDynamicVBO*>(&m_Device->GetDynamicVBO());
        if (c.dynamic)
        {
            EXPECT_EQ(18u, draw.ranges[0].indexCount) << "the whole chunk, both materials";
            EXPECT_EQ(meshBytes.size(), vbo->GetUsedVertexBytes());
            // The recorded buffer may be longer than the mesh, so only its beginning is compared.
            // For the indices that is 18 * 2 = 36 bytes.
            ASSERT_GE(draw.vertexBytes.size(), meshBytes.size());
            EXPECT_TRUE(std::equal(meshBytes.begin(), meshBytes.end(), draw.vertexBytes.begin()));
            ASSERT_GE(draw.indexBytes.size(), 36u);
            EXPECT_EQ(0, memcmp(meshIndices, draw.indexBytes.data(), 36));
        }
        else
        {
            EXPECT_EQ(12u, draw.ranges[0].indexCount) << "the first sub-mesh, from the mesh's buffers";
            EXPECT_EQ(0u, vbo->GetUsedVertexBytes());
        }
        // The used byte count is compared for each case on its own. The buffer is swapped after
        // every draw so that the bytes of one case do not show up in the next, where 0 may be
        // expected.
        m_Device->GetDynamicVBO().SwapBuffers(1);
    }

    // A mesh in another layout goes the mesh road on every device.
    m_Device->SetRenderer(kGfxRendererOpenGL);
    // Normals add a channel, so the mesh no longer matches the shared format, and even a device
    // kind that asks for the dynamic buffer draws the 12 indices of the first sub-mesh. This
    // changes the cached entry's own mesh, so it comes after all the other checks.
    std::vector<Vector3f> normals(mesh.GetVertexCount(), Vector3f(0, 0, 1));
    mesh.SetNormals(normals.data(), normals.size());
    m_Device->ClearLog();
    DrawUtil::DrawTextMeshRaw(channels, mesh, format);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(12u, m_Device->GetDraws()[0].ranges[0].indexCount);
}

TEST_F(TextMeshTest, OffsetsAndCursorsInsideARectangle)
{
    Font& font = NewBakedFont();
    const RectT<float> rect(100, 50, 40, 30);
    struct Case
    {
        int anchor;
        Vector2f offset;
    };
    // Bounds height 10.
    const Case cases[] = {{0, {100, 50}}, {1, {120, 50}}, {2, {140, 50}}, {3, {100, 60}}, {4, {120, 60}},
                          {5, {140, 60}}, {6, {100, 70}}, {7, {120, 70}}, {8, {140, 70}}};
    // The column picks x at the rectangle's left edge, middle or right edge: 100, 120 or 140. The
    // text's width is not subtracted. The row shares out the free height 30 - 10 = 20, which gives
    // y 50, 60 or 70.
    for (const Case& c : cases)
        EXPECT_EQ(c.offset, Get("ab", font, c.anchor, 0)->GetTextOffset(rect)) << "anchor " << c.anchor;

    // The break counts as a character: a and b are 0 and 1, the break is 2, the second a and b are
    // 3 and 4, and 5 is the end of the text. The second line begins 12 lower, at the line spacing.
    TextMeshGenerator* entry = Get("ab\nab", font);
    const RectT<float> origin(0, 0, 100, 100);
    EXPECT_EQ(Vector2f(6, 0), entry->GetCursorPosition(origin, 1));
    EXPECT_EQ(entry->GetCursorPosition(origin, 5), entry->GetCursorPosition(origin, 99)) << "clamped to the text";
    EXPECT_EQ(0, entry->GetCursorIndexAtPosition(origin, Vector2f(-20, 2)));
    // The nearest cursor position wins: x 5 is closer to 6, after the a, than to 0. A point left
    // of the text gives the line's start.
    EXPECT_EQ(1, entry->GetCursorIndexAtPosition(origin, Vector2f(5, 2)));
    EXPECT_EQ(4, entry->GetCursorIndexAtPosition(origin, Vector2f(7, 14))) << "second line, after its a";
    const int below = entry->GetCursorIndexAtPosition(origin, Vector2f(2, 200));
    EXPECT_GE(below, 3) << "below the last line: an index on the last line";
}

TEST_F(TextMeshTest, InterfaceForwardsAndCleanupEmptiesTheCache)
{
    Font& font = NewBakedFont();
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    ASSERT_NE(nullptr, text);
    // These are the arguments that Get fills in, so the interface and the direct call have to end
    // at the same entry.
    TextMeshGenerator* entry = text->TMGenGet(Text("ab"), &font, 0, 0, 0.0f, 4.0f, 1.0f, true, false,
                                              ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0);
    EXPECT_EQ(entry, Get("ab", font));
    EXPECT_EQ(Vector2f(6, 0), text->TMGenGetCursorPosition(*entry, RectT<float>(), 1));
    // The direct call is the yardstick here, not a number: the interface only has to pass the
    // arguments on unchanged.
    EXPECT_EQ(font.GetNumCharactersThatFitWithinWidth(Utf16("ab"), 7.0f, 0, 0),
              text->FontGetNumCharactersThatFitWithinWidth(font, Utf16("ab"), 7.0f, 0, 0));
    // The frame is still 0, so the entry has age 0 and the collection must leave it. The finished
    // load that follows empties the cache whatever the age.
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kCleanupCachedTextMeshes);
    EXPECT_EQ(1u, TextMeshGenerator::GetCacheSize()) << "the frame hook collects; this entry is fresh";
    GlobalCallbacks::Get().didCompleteLoad.Invoke();
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize()) << "a finished load empties the cache";
    Get("ab", font);
    // TearDown calls this again, so cleaning up a module that is already down has to be tolerated.
    CleanupTextRenderingModule();
    EXPECT_EQ(nullptr, TextRendering::GetITextRendering());
    EXPECT_EQ(0u, TextMeshGenerator::GetCacheSize());
}

TEST_F(TextMeshTest, TextMeshDrawsUprightThroughItsRenderer)
{
    // Pixel scale 0.1 and character size 2: one layout pixel is 0.2 local units.
    Font& font = NewBakedFont(0.1f);
    TextMesh& textMesh = NewTextMesh(&font, true);
    textMesh.SetCharacterSize(2.0f);
    textMesh.SetText("Hello");
    MeshRenderer* renderer = RendererOf(textMesh);
    ASSERT_NE(nullptr, renderer);
    Mesh* mesh = textMesh.GetMesh();
    // No call is needed to hand the mesh over: after the setters the renderer already points at
    // the component's own mesh.
    EXPECT_EQ(mesh, static_cast<Mesh*>(renderer->GetSharedMesh()));
    ASSERT_EQ(24u, mesh->GetVertexCount());
    EXPECT_EQ(30u, mesh->GetTotalIndexCount());
    const std::vector<Vector3f> positions = Positions(*mesh);
    float top = -1e9f, bottom = 1e9f, left = 1e9f, right = -1e9f;
    // Only the 20 vertices of the five characters are measured; vertices 20 to 23 belong to the
    // closing break.
    for (int i = 0; i < 20; ++i)
    {
        top = std::max(top, positions[(size_t)i].y);
        bottom = std::min(bottom, positions[(size_t)i].y);
        left = std::min(left, positions[(size_t)i].x);
        right = std::max(right, positions[(size_t)i].x);
    }
    // Upper left anchor: the first line's top at y 0, the text below it, local y up.
    EXPECT_NEAR(0.0f, top, 1e-5f);
    // The block is 10 layout pixels high, and 10 * 0.2 = 2 units, reaching down from y 0. The
    // width is 26 * 0.2 = 5.2.
    EXPECT_NEAR(-2.0f, bottom, 1e-5f);
    EXPECT_NEAR(0.0f, left, 1e-5f);
    EXPECT_NEAR(26 * 0.2f, right, 1e-5f);
    EXPECT_NEAR(-1.0f, mesh->GetBounds().GetCenter().y, 1e-5f);
    EXPECT_NEAR(1.0f, mesh->GetBounds().GetExtent().y, 1e-5f);
}

TEST_F(TextMeshTest, AnchorAndAlignmentPlaceTheBlock)
{
    Font& font = NewBakedFont();
    struct Case
    {
        int anchor, alignment;
        Vector3f center;
    };
    // "ab" is 13 wide and 10 high.
    const Case cases[] = {{4, 1, {0, 0, 0}}, {4, 0, {0, 0, 0}}, {4, 2, {0, 0, 0}},
                          {0, 0, {6.5f, -5, 0}}, {8, 0, {-6.5f, 5, 0}}, {2, 2, {-6.5f, -5, 0}}};
    // The anchor alone decides where the block lies: a single line has nothing to be aligned
    // against, so anchor 4 is centred under all three alignments. Anchor 0 puts the centre at 13 /
    // 2 = 6.5 and -10 / 2 = -5, and anchor 8 mirrors both.
    for (const Case& c : cases)
    {
        TextMesh& textMesh = NewTextMesh(&font, true);
        textMesh.SetText("ab");
        textMesh.SetAnchor(c.anchor);
        textMesh.SetAlignment(c.alignment);
        textMesh.SetOffsetZ(3.0f);
        const AABB& bounds = textMesh.GetMesh()->GetBounds();
        EXPECT_NEAR(c.center.x, bounds.GetCenter().x, 1e-4f) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(c.center.y, bounds.GetCenter().y, 1e-4f) << c.anchor << "/" << c.alignment;
        EXPECT_NEAR(3.0f, bounds.GetCenter().z, 1e-4f);
        float minX = 1e9f;
        for (const Vector3f& p : Positions(*textMesh.GetMesh()))
            minX = std::min(minX, p.x);
        // The bounds could be right while the vertices were left behind, so the leftmost vertex is
        // checked too. For anchor 8 it is -6.5 - 6.5 = -13.
        EXPECT_NEAR(c.center.x - 6.5f, minX, 1e-4f) << "the quads follow the bounds";
    }
}

TEST_F(TextMeshTest, SettersRegenerateOnlyOnChange)
{
    Font& font = NewBakedFont();
    TextMesh& textMesh = NewTextMesh(&font, true, false);
    // Building the object may already have caused layouts, so only the difference from this count
    // is tested.
    const int before = textMesh.GetApplyCount();
    textMesh.SetColor(ColorRGBA32(1, 2, 3, 4));
    textMesh.SetColor(ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(before + 1, textMesh.GetApplyCount()) << "inactive, and the same colour twice: one layout";
    textMesh.SetText("ab");
    textMesh.SetText("ab");
    textMesh.SetTabSize(4.0f);
    textMesh.SetFont(PPtr<Font>(&font));
    // The new colour and the new text account for the two. Tab size 4 and the same font are what
    // the component already has, so setting them must not lay the text out.
    EXPECT_EQ(before + 2, textMesh.GetApplyCount());
    textMesh.AwakeFromLoad(0);
    EXPECT_EQ(before + 2, textMesh.GetApplyCount()) << "awakening while inactive lays nothing out";
    textMesh.GetGameObjectPtr()->Activate();
    // Activation may lay the text out itself, so the count is taken afresh before the next
    // awakening is measured.
    const int active = textMesh.GetApplyCount();
    textMesh.AwakeFromLoad(0);
    EXPECT_EQ(active + 1, textMesh.GetApplyCount());

    // A texture rebuild lays every text mesh out again.
    TextRendering::Font::ApplyToMeshes();
    // No setter was called on this text mesh; the static call has to find it by itself.
    EXPECT_EQ(active + 2, textMesh.GetApplyCount());
}

TEST_F(TextMeshTest, RendererGetsTheFontMaterialOnlyInAnEmptySlot)
{
    Font& font = NewBakedFont();
    Material& fontMaterial = New<Material>(kClassID_Material);
    font.m_DefaultMaterial = PPtr<Material>(&fontMaterial);
    TextMesh& textMesh = NewTextMesh(&font, true);
    textMesh.AwakeFromLoad(0);
    MeshRenderer* renderer = RendererOf(textMesh);
    EXPECT_EQ(fontMaterial.GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());

    Material& own = New<Material>(kClassID_Material);
    renderer->SetMaterial(PPtr<Material>(&own), 0);
    // The slot now holds a material of its own, so setting the renderer up again must not put the
    // font's material back.
    textMesh.SetupMeshRenderer();
    EXPECT_EQ(own.GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());

    // A renderer added later is wired up when it arrives.
    TextMesh& later = NewTextMesh(&font, false);
    // The text is laid out while there is no renderer. Afterwards nothing is called on the text
    // mesh, so the new renderer can only get the mesh from what happens when a component is added.
    later.SetText("ab");
    std::string error;
    Ostra::Component* added = AddComponent(*later.GetGameObjectPtr(), "MeshRenderer", &error);
    ASSERT_NE(nullptr, added) << error;
    EXPECT_EQ(later.GetMesh(), static_cast<Mesh*>(static_cast<MeshRenderer*>(added)->GetSharedMesh()));
}

TEST_F(TextMeshTest, StoredFormRoundTripsInEveryReader)
{
    Font& font = NewBakedFont();
    TextMesh& source = NewTextMesh(nullptr, false, false);
    // The last letter takes two bytes in UTF-8, so the text has four characters but five bytes. A
    // reader that skipped a field would leave the default in it, so the values set here should
    // stay different from the defaults.
    source.SetText("Caf\xC3\xA9");
    source.SetOffsetZ(1.5f);
    source.SetCharacterSize(0.25f);
    source.SetLineSpacing(2.0f);
    source.SetAnchor(7);
    source.SetAlignment(2);
    source.SetTabSize(8.0f);
    source.SetFontSize(14);
    source.SetFontStyle(3);
    source.SetRichText(false);
    source.SetFont(PPtr<Font>(&font));
    source.SetColor(ColorRGBA32(1, 2, 3, 4));
    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        // The bytes are written in the order this kind of reader expects, and the target is a new
        // object each time, so no value can be left over from the reader before.
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, TestSupport::IsSwapped(kind));
        TextMesh& read = NewTextMesh(nullptr, false, false);
        TestSupport::ReadObject(kind, bytes, tree, read);
        SCOPED_TRACE(TestSupport::ReaderName(kind));
        EXPECT_EQ(source.GetText(), read.GetText());
        EXPECT_EQ(1.5f, read.GetOffsetZ());
        EXPECT_EQ(0.25f, read.GetCharacterSize());
        EXPECT_EQ(2.0f, read.GetLineSpacing());
        EXPECT_EQ(7, read.GetAnchor());
        EXPECT_EQ(2, read.GetAlignment());
        EXPECT_EQ(8.0f, read.GetTabSize());
        EXPECT_EQ(14, read.GetFontSize());
        EXPECT_EQ(3, read.GetFontStyle());
        EXPECT_FALSE(read.GetRichText());
        EXPECT_EQ(font.GetInstanceID(), read.GetFontReference().GetInstanceID());
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), read.GetColor());
    }
    // The five-byte text takes 4 + 8 bytes (padded to 4), the empty one 4: the fields after it stay aligned.
    TextMesh& empty = NewTextMesh(nullptr, false, false);
    // The other fields take the same room in both objects, so the 8 extra bytes all come from the
    // text.
    EXPECT_EQ(TestSupport::WriteObject(empty, false).size() + 8, TestSupport::WriteObject(source, false).size());

    // Every cut of the record: the streamed reader reports it, and what was read wakes and lays out.
    const dynamic_array<uint8_t> full = TestSupport::WriteObject(source, false);
    for (size_t length = 0; length < full.size(); ++length)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.begin(), full.begin() + length);
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
        {
            // This object has no game object at all, so awakening it must work without one as well
            // as with a half-read record.
            TextMesh& back = New<TextMesh>(kClassID_TextMesh);
            LogCapture log;
            TestSupport::ReadObject(kind, bytes, tree, back);
            if (kind == TestSupport::kStreamed)
            {
                // One message is expected however many fields lie beyond the cut. For kSafe
                // nothing is claimed about the log.
                EXPECT_EQ(1u, log.Count("Position out of bounds")) << length;
            }
            back.AwakeFromLoad(0);
            UTF16String text;
            UTF8ToUTF16String(back.GetText().c_str(), text);
            // A cut before the font leaves none; the tests have no built-in font to stand in.
            Font* readFont = back.GetFontReference();
            // Depending on the cut, each argument is either the stored value or what the object
            // held before. A layout has to come out of every such mixture.
            EXPECT_NE(nullptr, TextMeshGenerator::Get(text, readFont != nullptr ? readFont : &font, back.GetAnchor(),
                                                      back.GetAlignment(),
                                                      0.0f, back.GetTabSize(), back.GetLineSpacing(), back.GetRichText(),
                                                      false, back.GetColor(), 1.0f, back.GetFontSize(),
                                                      back.GetFontStyle()))
                << length;
        }
    }
}
} // namespace fonttest
