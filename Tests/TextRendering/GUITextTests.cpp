// Screen-space texts over a baked font whose metrics are set by hand: the stored form, the screen
// rectangle the GUI layer hit-tests, and where a draw puts the cached layout on a fixed screen.
#include <math.h>

#include "FontTestSupport.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Startup/TextRenderingInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/GUI/GUIElement.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectStreams.h"

namespace guitexttest
{
using TextRendering::Font;
using TextRendering::GUIText;

namespace
{
// Serves as both entries of kFrames, so the frame number stays at 1 through a whole case and never
// advances between two draws.
int CurrentFrame()
{
    return 1;
}
const TextRendering::TextRenderingFrameServices kFrames = {&CurrentFrame, &CurrentFrame};

// Fixes the screen at 1280 x 720. The expected pixels below derive from it: a position of (0.5,
// 0.5) is pixel (640, 360) and (0.25, 0.75) is (320, 540).
bool ScreenRect(Rectf& rect)
{
    rect = Rectf(0.0f, 0.0f, 1280.0f, 720.0f);
    return true;
}
const CameraScreenServices kScreen = {&ScreenRect, nullptr, nullptr};

// Size 10: each glyph's quad spans its advance, 8 above and 2 below the baseline.
const struct
{
    uint16_t code;
    // "Hello" adds up to 8 + 6 + 3 + 3 + 6 = 26, the width the cases expect. Changing an advance
    // here changes those numbers too.
    float advance;
} kGlyphs[] = {{' ', 3}, {'H', 8}, {'e', 6}, {'l', 3}, {'o', 6}};
} // namespace

// Records the world matrices set: an element's draw sets its own, then puts the previous one back.
class WorldMatrixDevice : public RecordingGfxDevice
{
public:
    // Stores the matrix before passing it on, so worlds keeps the order of the calls. DrawWorld
    // depends on that order.
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        worlds.push_back(matrix);
        RecordingGfxDevice::SetWorldMatrix(matrix);
    }
    // The matrix of the last draw, checking that the one before it was restored.
    Matrix4x4f DrawWorld() const
    {
        // A failed EXPECT doesn't end the function, so the early return below is what keeps the
        // index size() - 2 from wrapping round when fewer than two matrices were recorded.
        EXPECT_GE(worlds.size(), 2u);
        if (worlds.size() < 2)
            return Matrix4x4f::identity;
        EXPECT_TRUE(CompareApproximately(worlds.back(), Matrix4x4f::identity));
        // One draw appends its own matrix and then the restored one, so the draw's matrix is the
        // last but one. Anything else that sets a world matrix between the draw and this call
        // would shift the answer.
        return worlds[worlds.size() - 2];
    }
    std::vector<Matrix4x4f> worlds;
};

// Runs real GameObjects with a Transform and a GUIText against a recording device, with the frame
// and screen services replaced by the constants above. Objects come from New and live until
// TearDown.
class GUITextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // The capabilities are global, so they are copied before the limit is changed, and
        // TearDown writes the copy back for the suites that run later.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Device = new WorldMatrixDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Behaviour();
        RegisterClass_Transform();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Mesh();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_Font();
        RegisterClass_GUIElement();
        RegisterClass_GUIText();
        Object::InitializeAllClasses();
        // Messages found already registered, as after an earlier case in the same process, are not
        // registered a second time.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        Object::CallPostInitializeClass();
        // With an empty folder list no font of the machine can stand in for a missing one, which
        // the case with a null font relies on.
        std::vector<std::string> none;
        TextRendering::SetFontFolders(&none);
        TextRendering::SetTextRenderingFrameServices(&kFrames);
        SetCameraScreenServices(&kScreen);
        InitializeTextRenderingModule();
    }
    void TearDown() override
    {
        // Undoes SetUp roughly backwards: the module goes first, the objects go while their
        // classes still exist, and the device is deleted only after it is no longer the current
        // one.
        CleanupTextRenderingModule();
        SetCameraScreenServices(nullptr);
        TextRendering::SetTextRenderingFrameServices(nullptr);
        TextRendering::SetFontFolders(nullptr);
        // New keeps no list of what it made, so this sweep is what frees the objects of a case.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }

    // The cast is unchecked, so classID must be the ID of T. The object is reset to its defaults
    // but not awakened. Callers that need AwakeFromLoad call it themselves.
    template<class T>
    T& New(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        return *object;
    }
    Font& NewBakedFont(float pixelScale = 1.0f)
    {
        Font& font = New<Font>(kClassID_Font);
        fonttest::SetHandMadeGlyphs(font, kGlyphs, pixelScale);
        // Gives the font a material of its own, which texts without one fall back to. It is set
        // before the font awakes.
        font.m_DefaultMaterial = PPtr<Material>(&New<Material>(kClassID_Material));
        font.AwakeFromLoad(0);
        return font;
    }
    // The position is a fraction of the screen, not pixels. The font may be null, for a text that
    // has none. Text and font are in place before the object is activated. The cases change other
    // fields afterwards and expect the next rectangle or draw to use them.
    GUIText& NewText(Font* font, const Vector3f& position, const char* text = "Hello")
    {
        GameObject& go = New<GameObject>(kClassID_GameObject);
        Transform& transform = New<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(go, transform);
        transform.AwakeFromLoad(1);
        transform.SetPosition(position);
        GUIText& element = New<GUIText>(kClassID_GUIText);
        GameObject::AddComponentInternal(go, element);
        element.SetFont(PPtr<Font>(font));
        element.m_Text = text;
        go.Activate();
        return element;
    }
    // Where the draw's world matrix puts the middle of the element's cached layout block.
    Vector3f DrawnCentre(GUIText& element, Font& font)
    {
        UTF16String text;
        UTF8ToUTF16String(element.m_Text.c_str(), text);
        // Asks for the layout with the element's own fields, so that the block measured is the one
        // it drew. A field changed between the draw and this call would ask for another layout.
        TextRendering::TextMeshGenerator* entry = TextRendering::TextMeshGenerator::Get(
            text, &font, element.m_Anchor, element.m_Alignment, 0.0f, element.m_TabSize, element.m_LineSpacing,
            element.m_RichText, element.m_PixelCorrect, element.m_Color, 1.0f, element.m_FontSize, element.m_FontStyle);
        const RectT<float>& b = entry->GetBounds();
        // The centre of the bounds is in layout units. The matrix of the last draw takes it to the
        // screen, so RenderGUIElement has to come just before.
        return m_Device->DrawWorld().MultiplyPoint3(Vector3f(b.x + b.width * 0.5f, b.y + b.height * 0.5f, 0.0f));
    }

    // Doesn't check for null: it is meant for elements from NewText, which gives each one a
    // Transform.
    static Transform& TransformOf(GUIText& element)
    {
        return *static_cast<Transform*>(element.GetGameObjectPtr()->GetTransformPtr());
    }

    WorldMatrixDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(GUITextTest, PixelCorrectTextPlacesItsAnchorOnTheScreenPosition)
{
    // "Hello" is 26 wide and 10 high; each anchor puts its point of the block at the rounded
    // screen position plus the pixel offset.
    const struct
    {
        // Anchors count row by row from the upper left: 0 is upper left, 2 upper right, 4 the
        // middle, 6 lower left, 8 lower right. For 4 the rectangle starts at 640 - 13 = 627 and
        // 360 - 5 = 355. For 0 the block hangs below the point, so its bottom is 360 - 10 = 350.
        int anchor;
        float x, y; // the rectangle's left and bottom, y up
    } cases[] = {
        {0, 640.0f, 350.0f}, {4, 627.0f, 355.0f}, {8, 614.0f, 360.0f}, {2, 614.0f, 350.0f}, {6, 640.0f, 360.0f},
    };
    Font& font = NewBakedFont();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        GUIText& element = NewText(&font, Vector3f(0.5f, 0.5f, 0.0f));
        element.m_Anchor = (int16_t)c.anchor;
        // The result is in pixels of the 1280 x 720 screen although a unit rectangle is passed
        // here and an empty one further down.
        const Rectf rect = element.GetScreenRect(Rectf(0, 0, 1, 1));
        EXPECT_FLOAT_EQ(c.x, rect.x);
        EXPECT_FLOAT_EQ(c.y, rect.y);
        EXPECT_FLOAT_EQ(26.0f, rect.width);
        EXPECT_FLOAT_EQ(10.0f, rect.height);
    }

    // Middle anchor: the drawn layout is centred on pixel (640, 360); an odd pixel offset moves
    // it by whole pixels, the fraction of a position rounds.
    GUIText& centred = NewText(&font, Vector3f(0.5f, 0.5f, 0.0f));
    centred.m_Anchor = 4;
    centred.RenderGUIElement(Rectf(0, 0, 1280, 720));
    Vector3f middle = DrawnCentre(centred, font);
    EXPECT_FLOAT_EQ(640.0f, middle.x);
    EXPECT_FLOAT_EQ(360.0f, middle.y);
    centred.m_PixelOffset = Vector2f(3.0f, -5.0f);
    // 0.5002 x 1280 is 640.256, which rounds to 640 before the offset: 640 + 3 = 643 across and
    // 360 - 5 = 355 up.
    TransformOf(centred).SetPosition(Vector3f(0.5002f, 0.5f, 0.0f));
    centred.RenderGUIElement(Rectf(0, 0, 1280, 720));
    middle = DrawnCentre(centred, font);
    EXPECT_FLOAT_EQ(643.0f, middle.x);
    EXPECT_FLOAT_EQ(355.0f, middle.y);
    const Rectf hit = centred.GetScreenRect(Rectf());
    // Half the block is taken off the moved centre: 643 - 13 = 630 and 355 - 5 = 350.
    EXPECT_FLOAT_EQ(630.0f, hit.x);
    EXPECT_FLOAT_EQ(350.0f, hit.y);
    // The left and bottom edges belong to the rectangle, the right and top ones don't. The next
    // two points each miss on one axis only: 656 is 630 + 26, and 360 is 350 + 10.
    EXPECT_TRUE(centred.HitTest(Vector2f(630.0f, 350.0f), Rectf()));
    EXPECT_FALSE(centred.HitTest(Vector2f(656.0f, 355.0f), Rectf()));
    EXPECT_FALSE(centred.HitTest(Vector2f(640.0f, 360.0f), Rectf()));
}

TEST_F(GUITextTest, ViewportTextScalesByTheFontAndTransform)
{
    Font& font = NewBakedFont(2.0f);
    GUIText& element = NewText(&font, Vector3f(0.25f, 0.75f, 0.0f));
    // Without pixel correction the world matrix maps to fractions of the screen, so the draw is
    // checked against 0.25 and 0.75 while GetScreenRect still answers in pixels.
    element.m_PixelCorrect = false;
    element.m_Anchor = 0;
    TransformOf(element).SetLocalScale(Vector3f(0.5f, 1.0f, 1.0f));
    // sx = 2 x 0.05 x 0.5, sy = -(2 x 0.05): 26 x 0.05 of the width, 10 x 0.1 down from the top.
    const Rectf rect = element.GetScreenRect(Rectf());
    EXPECT_FLOAT_EQ(320.0f, rect.x);
    // Nothing is clipped to the screen: the width is 1664 pixels, and the bottom below is 540 -
    // 720 = -180.
    EXPECT_FLOAT_EQ(26.0f * 0.05f * 1280.0f, rect.width);
    EXPECT_FLOAT_EQ(540.0f - 10.0f * 0.1f * 720.0f, rect.y);
    EXPECT_FLOAT_EQ(10.0f * 0.1f * 720.0f, rect.height);

    element.RenderGUIElement(Rectf(0, 0, 1280, 720));
    const Vector3f origin = m_Device->DrawWorld().MultiplyPoint3(Vector3f(0, 0, 0));
    // Layout y grows downwards and screen y upwards, so 12 units down, one line spacing, lowers y
    // by 1.2 to -0.45.
    const Vector3f down = m_Device->DrawWorld().MultiplyPoint3(Vector3f(26, 12, 0));
    EXPECT_FLOAT_EQ(0.25f, origin.x);
    EXPECT_FLOAT_EQ(0.75f, origin.y);
    EXPECT_FLOAT_EQ(0.25f + 26.0f * 0.05f, down.x);
    EXPECT_FLOAT_EQ(0.75f - 12.0f * 0.1f, down.y);
}

TEST_F(GUITextTest, MaterialFallsBackToTheFontsAndMissingPiecesDrawNothing)
{
    Font& font = NewBakedFont();
    GUIText& element = NewText(&font, Vector3f(0.5f, 0.5f, 0.0f));
    Font* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    ASSERT_TRUE(element.GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(&font, usedFont);
    EXPECT_EQ((Material*)font.m_DefaultMaterial, usedMaterial);
    Material& own = New<Material>(kClassID_Material);
    // A material set on the element wins over the font's default one.
    element.SetMaterial(PPtr<Material>(&own));
    ASSERT_TRUE(element.GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(&own, usedMaterial);

    // Without a font of its own there is no built-in one here: logged, nothing drawn, no rectangle.
    GUIText& orphan = NewText(nullptr, Vector3f(0.5f, 0.5f, 0.0f));
    {
        LogCapture log;
        // Counted before the draw, so an equal count afterwards shows that not even a world matrix
        // was set.
        const size_t sets = m_Device->worlds.size();
        orphan.RenderGUIElement(Rectf(0, 0, 1280, 720));
        EXPECT_EQ(1u, log.Count("Couldn't load default font!"));
        EXPECT_EQ(sets, m_Device->worlds.size());
    }
    const Rectf none = orphan.GetScreenRect(Rectf());
    EXPECT_EQ(0.0f, none.width);
    EXPECT_EQ(0.0f, none.x);

    // An empty text has no rectangle and is not laid out.
    element.m_Text.clear();
    // Taken after the text is cleared and before both calls, so an unchanged count shows that
    // neither the rectangle nor the draw added a layout.
    const size_t entries = TextRendering::TextMeshGenerator::GetCacheSize();
    const Rectf empty = element.GetScreenRect(Rectf());
    element.RenderGUIElement(Rectf(0, 0, 1280, 720));
    EXPECT_EQ(0.0f, empty.x + empty.y + empty.width + empty.height);
    EXPECT_EQ(entries, TextRendering::TextMeshGenerator::GetCacheSize());
}

TEST_F(GUITextTest, StoredFormRoundTripsAndCutRecordsLoadSafely)
{
    Font& font = NewBakedFont();
    GUIText& source = NewText(&font, Vector3f(0.5f, 0.5f, 0.0f), "Hel");
    source.m_Anchor = 7;
    source.m_Alignment = 2;
    source.m_PixelOffset = Vector2f(1.5f, -2.0f);
    source.m_LineSpacing = 2.0f;
    source.m_TabSize = 8.0f;
    source.m_FontSize = 14;
    source.m_FontStyle = 3;
    source.m_Color = ColorRGBA32(1, 2, 3, 4);
    // The opposite of the default checked further down, so a reader that skipped this field would
    // be noticed. The same holds for the colour.
    source.m_PixelCorrect = false;
    source.m_RichText = false;
    Material& material = New<Material>(kClassID_Material);
    source.SetMaterial(PPtr<Material>(&material));
    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        SCOPED_TRACE(TestSupport::ReaderName(kind));
        // The bytes are written in the order the reader kind expects, swapped for the swapped
        // kinds. All four reads share the one type tree.
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, TestSupport::IsSwapped(kind));
        GUIText& read = New<GUIText>(kClassID_GUIText);
        TestSupport::ReadObject(kind, bytes, tree, read);
        EXPECT_EQ(source.m_Text, read.m_Text);
        EXPECT_EQ(7, read.m_Anchor);
        EXPECT_EQ(2, read.m_Alignment);
        EXPECT_EQ(1.5f, read.m_PixelOffset.x);
        EXPECT_EQ(-2.0f, read.m_PixelOffset.y);
        EXPECT_EQ(2.0f, read.m_LineSpacing);
        EXPECT_EQ(8.0f, read.m_TabSize);
        EXPECT_EQ(14, read.m_FontSize);
        EXPECT_EQ(3, read.m_FontStyle);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), read.m_Color);
        EXPECT_FALSE(read.m_PixelCorrect);
        EXPECT_FALSE(read.m_RichText);
        // References are compared by instance ID: the read object must point at the same font and
        // material, not at copies.
        EXPECT_EQ(font.GetInstanceID(), read.GetFontReference().GetInstanceID());
        EXPECT_EQ(material.GetInstanceID(), read.GetMaterialReference().GetInstanceID());
    }
    // The two booleans close the record unpadded.
    GUIText& defaults = New<GUIText>(kClassID_GUIText);
    const dynamic_array<uint8_t> plain = TestSupport::WriteObject(defaults, false);
    // What comes before the booleans fills whole groups of four bytes, so two unpadded bytes leave
    // a remainder of 2. Padding at the end would make it 0.
    EXPECT_EQ(2u, plain.size() % 4);
    EXPECT_TRUE(defaults.m_PixelCorrect);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), defaults.m_Color);

    dynamic_array<uint8_t> full = TestSupport::WriteObject(source, false);
    // Tries each cut from no bytes at all up to one byte short of the full record, so every record
    // read here is incomplete.
    for (size_t length = 0; length < full.size(); ++length)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.begin(), full.begin() + length);
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
        {
            // A fresh object for each read, so that no value from a read of another length can
            // hide a field that wasn't filled.
            GUIText& back = New<GUIText>(kClassID_GUIText);
            LogCapture log;
            TestSupport::ReadObject(kind, bytes, tree, back);
            if (kind == TestSupport::kStreamed)
            {
                // The streamed reader must report the cut exactly once, however many fields lie
                // past it. For the safe reader no message is checked.
                EXPECT_EQ(1u, log.Count("Position out of bounds")) << length;
            }
            // No values are compared: the half-read element only has to get through a rectangle
            // and a draw. It was never added to a GameObject, so both calls also run without a
            // Transform.
            back.GetScreenRect(Rectf());
            back.RenderGUIElement(Rectf(0, 0, 1280, 720));
        }
    }
}
} // namespace guitexttest
