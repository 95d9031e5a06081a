// GUI textures and the GUI layer on llvmpipe: the draw box from the transform and the pixel inset,
// the hit rectangle's edges, and the layer's element set, depth order, culling mask and hit test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/GUI/GUILayer.h"
#include "Runtime/Sprites/GUI/GUITexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/BuiltinGUITextureShader.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectStreams.h"

namespace GUILayerTestsSupport
{
using realdraw::Pixel;

// Our GUI-texture shader, read from its stored form.
Shader* ReadGUITextureShader()
{
    // The shader is built in its stored form, written to bytes and read back, so the tests get a
    // shader that has come through the serialized path. Writer and reader are both instantiated
    // with false and have to stay alike, or the bytes would be read in another layout than they
    // were written in.
    TestSupport::StoredShader stored = TestSupport::MakeBuiltinGUITextureShader();
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    write.Transfer(stored, "Base");
    // The writer has to be completed before anything reads the byte array.
    write.GetCachedWriter().CompleteWriting();
    // This object is not entered in the fixture's m_Objects, so the ID loop in TearDown does not
    // reach it and DeleteAllLiveObjects is left to remove it.
    Shader* shader = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    TestSupport::ReadObjectStreamed<false>(bytes, *shader);
    shader->AwakeFromLoad(0);
    return shader;
}
// The positions the tests use fall on whole pixels of this target: 0.25, 0.5 and 0.75 of 256 are
// columns 64, 128 and 192, and 0.5 of 128 is row 64. Another size would move the probe points of
// every drawing test.
const int kWidth = 256, kHeight = 128;

class GUILayerTest : public realdraw::HeadlessGLESTest
{
protected:
    GUILayerTest() : HeadlessGLESTest(kWidth, kHeight) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        // The pass context is global and TearDown leaves it in place, so only the first test to
        // find none creates it.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        // All classes are registered between StaticInitialize and InitializeAllClasses. A test
        // that needs another component type has to add its registration to this list, and TearDown
        // takes the whole table down again.
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_GraphicsSettings();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_RenderTexture();
        RegisterClass_Camera();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_ScriptMapper();
        RegisterClass_GUILayer();
        RegisterClass_GUITexture();
        RegisterClass_GUIElement();
        Object::InitializeAllClasses();
        // The registered messages can outlive a test, so they are set up only when the list is
        // still empty.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        GameObject::InitializeMessageHandlers();
        // A failed assertion here ends SetUp and the test body is not run, but TearDown still is,
        // with m_Mapper null and no objects recorded.
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        RenderTexture::SetBackbufferActive();
        // The mapper is published in the manager context with the built-in shader under its name
        // before a test makes any element, so that drawing can find the shader by that name.
        m_Mapper = &Produce<ScriptMapper>(kClassID_ScriptMapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        Shader* shader = ReadGUITextureShader();
        m_Mapper->AddBuiltinShader(core::string(kGUITextureShaderName), PPtr<Shader>(shader));
    }
    void TearDown() override
    {
        // The context's pointer is cleared before the mapper is destroyed, so nothing can reach a
        // dead manager through it. The objects then go newest first, which puts components ahead
        // of the game object they were added to. IDs are kept instead of pointers because a test
        // may have destroyed an object itself, and its ID then resolves to null.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        // What the list did not hold goes here, while the classes and the graphics device still
        // exist. The class table and the device pointer can be dropped only after that.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    // The cast is unchecked, so T has to be the type that belongs to classID. The new object's ID
    // is recorded, which hands its destruction to TearDown.
    template<class T>
    T& Produce(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    // The object comes back inactive, so that callers can add and fill their components before
    // they call Activate. Position and scale are set after Reset, which would otherwise put the
    // defaults back over them.
    GameObject& NewGameObject(const Vector3f& position, const Vector3f& scale, int layer = 0)
    {
        GameObject& go = Produce<GameObject>(kClassID_GameObject);
        go.Reset();
        go.SetLayer(layer);
        Transform& t = Produce<Transform>(kClassID_Transform);
        GameObject::AddComponentInternal(go, t);
        t.Reset();
        t.AwakeFromLoad(1);
        t.SetPosition(position);
        t.SetLocalScale(scale);
        return go;
    }
    // An opaque white texture: with the default colour the shader's 2 x 0.5 x texel is white.
    Texture2D& WhiteTexture()
    {
        Texture2D& texture = Produce<Texture2D>(kClassID_Texture2D);
        EXPECT_TRUE(texture.InitTexture(8, 8, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
        std::memset(texture.GetWritableImageData(0), 255, texture.GetImageSize());
        texture.Apply(false, false);
        return texture;
    }
    Texture2D& SolidTexture(int width, int height, ColorRGBA32 color, bool mips)
    {
        Texture2D& texture = Produce<Texture2D>(kClassID_Texture2D);
        FillTexture(texture, width, height, color, mips);
        return texture;
    }
    // Works on an existing texture too, so a test can change the size and content of a texture
    // that an element already refers to without assigning it again.
    static void FillTexture(Texture2D& texture, int width, int height, ColorRGBA32 color, bool mips)
    {
        EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatRGBA32Bit,
                                        mips ? Texture2D::kMipmapMask : Texture2D::kNoneInitFlags));
        uint8_t* data = texture.GetWritableImageData(0);
        // One four-byte texel is copied at a time. The bound i + 4 <= size keeps the last copy
        // inside the image data and cannot wrap around for a small size.
        for (size_t i = 0; i + 4 <= texture.GetImageSize(); i += 4)
            std::memcpy(data + i, &color, 4);
        texture.Apply(false, false);
    }
    // The position is a fraction of the screen and the inset is in pixels. With zero scale the
    // inset alone gives the box: on a 256-pixel width, position 0.5 and inset x -32 start it at
    // 128 - 32 = 96, and width 64 ends it at 160. Each element gets a white texture of its own,
    // and inset and texture are in place before the object is activated.
    GUITexture& NewElement(const Vector3f& position, const Vector3f& scale, const Rectf& inset, int layer = 0)
    {
        GameObject& go = NewGameObject(position, scale, layer);
        GUITexture& element = Produce<GUITexture>(kClassID_GUITexture);
        GameObject::AddComponentInternal(go, element);
        element.Reset();
        element.m_PixelInset = inset;
        element.SetTexture(&WhiteTexture());
        go.Activate();
        element.AwakeFromLoad(0);
        return element;
    }
    // The layer shares its game object with a camera, whose culling mask decides which elements it
    // draws. The camera is added first and woken first.
    GUILayer& NewCameraWithLayer()
    {
        GameObject& go = NewGameObject(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
        Camera& camera = Produce<Camera>(kClassID_Camera);
        go.AddComponentInternal(&camera);
        camera.Reset();
        GUILayer& layer = Produce<GUILayer>(kClassID_GUILayer);
        go.AddComponentInternal(&layer);
        layer.Reset();
        go.Activate();
        camera.AwakeFromLoad(0);
        layer.AwakeFromLoad(0);
        return layer;
    }
    // The target is cleared to opaque black, so a pixel that no element covers passes Black.
    // Rendering also applies the queued additions and removals of elements, which is why tests
    // draw once when they need the set up to date.
    std::vector<uint8_t> Draw(GUILayer& layer)
    {
        m_Device->SetViewport(RectT<int>(0, 0, kWidth, kHeight));
        m_Device->Clear(7, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        layer.RenderGUILayer();
        return realdraw::ReadPixels(m_Device->GetApi(), kWidth, kHeight);
    }
    // White and Black leave a few steps for rounding at either end. A half-blended pixel is
    // neither, so it fails whichever of the two a test expects.
    static bool White(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const Pixel p = realdraw::At(pixels, kWidth, x, y);
        return p.r > 250 && p.g > 250 && p.b > 250;
    }
    static bool Black(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const Pixel p = realdraw::At(pixels, kWidth, x, y);
        return p.r < 5 && p.g < 5 && p.b < 5;
    }

    ScriptMapper* m_Mapper = nullptr;
    std::vector<int> m_Objects;
};
} // namespace GUILayerTestsSupport
using namespace GUILayerTestsSupport;

TEST_F(GUILayerTest, AZeroScaleElementWithAnInsetFillsExactlyTheCentreSquare)
{
    GUILayer& layer = NewCameraWithLayer();
    NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));
    const std::vector<uint8_t> pixels = Draw(layer);
    // Centre (128, 64): the box covers x 96..159 and y 32..95.
    struct Probe
    {
        int x, y;
        bool inside;
    };
    // Four probes are the corner pixels of the box and four lie one pixel beyond each side, so a
    // box shifted or resized by a single pixel fails at least one of them.
    const Probe probes[] = {{96, 32, true},   {159, 95, true},  {128, 64, true},  {96, 95, true},  {159, 32, true},
                            {95, 64, false},  {160, 64, false}, {128, 31, false}, {128, 96, false}, {0, 0, false}};
    for (const Probe& p : probes)
        EXPECT_TRUE(p.inside ? White(pixels, p.x, p.y) : Black(pixels, p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(GUILayerTest, HitTestTakesTheLeftAndBottomEdgesButNotTheRightAndTop)
{
    GUITexture& element = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));
    const Rectf camera(0, 0, kWidth, kHeight);
    EXPECT_EQ(Rectf(96, 32, 64, 64), element.GetScreenRect(camera));
    struct Case
    {
        Vector2f point;
        bool hit;
    };
    // The rectangle is half open: x from 96 up to but not including 160, y from 32 up to but not
    // including 96. So 159.9 hits while 160 misses, and two boxes that share an edge never both
    // claim a point on it.
    const Case cases[] = {{Vector2f(96, 32), true},      {Vector2f(159.9f, 95.9f), true}, {Vector2f(160, 64), false},
                          {Vector2f(128, 96), false},    {Vector2f(95.9f, 64), false},   {Vector2f(128, 31.9f), false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, element.HitTest(c.point, camera)) << c.point.x << "," << c.point.y;
}

TEST_F(GUILayerTest, LayerDrawsOnlyMaskedLayersAndSkipsDestroyedElements)
{
    GUILayer& layer = NewCameraWithLayer();
    Camera& camera = *layer.GetGameObjectPtr()->QueryComponent<Camera>();
    // Clears bit 5 alone, so elements on layer 0 are still drawn and the one on layer 5 is not.
    camera.SetCullingMask(~(1u << 5));
    GUITexture& left = NewElement(Vector3f(0.25f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-8, -8, 16, 16));
    NewElement(Vector3f(0.75f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-8, -8, 16, 16), 5);
    GUITexture& doomed = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-8, -8, 16, 16));
    // This draw moves the three queued elements into the set, so the destroyed one really was a
    // member before it went.
    Draw(layer);
    // An entry left in the set after its element went (an unloaded scene's element) resolves to
    // null: the render skips it.
    const int doomedID = doomed.GetInstanceID();
    DestroySingleObject(&doomed);
    // The pointer is made from the ID alone, which had to be read while the element still lived.
    // The set now holds an entry with no object behind it, whatever the element's own removal did.
    GUILayer::ms_GUIElements->set.insert(PPtr<GUIElement>(doomedID));
    const std::vector<uint8_t> pixels = Draw(layer);
    EXPECT_TRUE(White(pixels, 64, 64));
    EXPECT_TRUE(Black(pixels, 192, 64)) << "layer 5 is culled";
    EXPECT_TRUE(Black(pixels, 128, 64)) << "the destroyed element draws nothing";
    // Meeting the dead entry must not disturb the living ones, and the hit test has to step over
    // it just as the render does.
    EXPECT_TRUE(left.IsAddedToManager());
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(128, 64)));
}

TEST_F(GUILayerTest, HitTestIgnoresLayerTwoIsNullOutsideTheViewportAndPrefersTheHigherDepth)
{
    GUILayer& layer = NewCameraWithLayer();
    // The z of the position is the depth: 1 for the back element, 2 for the front one, and 9 for
    // the one on layer 2, which would win by depth if it took part.
    GUITexture& back = NewElement(Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));
    GUITexture& front = NewElement(Vector3f(0.5f, 0.5f, 2), Vector3f(0, 0, 1), Rectf(-8, -8, 16, 16));
    NewElement(Vector3f(0.5f, 0.5f, 9), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64), 2);
    // Nothing is drawn in this test, so the queued elements have to be brought into the set by
    // hand before the hit tests.
    GUILayer::ApplyQueuedChanges();
    EXPECT_EQ(&front, layer.HitTest(Vector2f(128, 64)));
    // The point (100, 40) lies in the large box, x 96 to 160 and y 32 to 96, but outside the small
    // one, x 120 to 136 and y 56 to 72.
    EXPECT_EQ(&back, layer.HitTest(Vector2f(100, 40))) << "layer 2 is never hit, even with its bit in the mask";
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(10, 10)));
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(-1, 64)));
    // The viewport is half open as well: x = 256 is already outside it, as -1 is on the other
    // side.
    EXPECT_EQ(nullptr, layer.HitTest(Vector2f(kWidth, 64)));
}

TEST_F(GUILayerTest, EnabledAndDisabledInOneFrameLeavesTheSetUnchanged)
{
    GUILayer& layer = NewCameraWithLayer();
    // Applies whatever is queued, so the size read next is a settled baseline.
    Draw(layer);
    const size_t before = GUILayer::ms_GUIElements->set.size();
    GUITexture& element = NewElement(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));
    // No draw has happened since the element was made, so its addition and its removal meet in the
    // same batch of queued changes and have to cancel out.
    element.SetEnabled(false);
    const std::vector<uint8_t> pixels = Draw(layer);
    EXPECT_EQ(before, GUILayer::ms_GUIElements->set.size());
    EXPECT_TRUE(Black(pixels, 128, 64));
    element.SetEnabled(true);
    // The draw comes before the size check because enabling only queues the addition; the set
    // grows when the layer renders.
    EXPECT_TRUE(White(Draw(layer), 128, 64));
    EXPECT_EQ(before + 1, GUILayer::ms_GUIElements->set.size());
}

namespace
{
// Gives null when the sheet has no _MainTex. The pointer leads into the sheet and is good only as
// long as that sheet exists unchanged.
const ShaderPropertySheet::TextureProperty* MainTex(const ShaderPropertySheet& sheet)
{
    const int offset = sheet.FindTextureOffset(ZazovoDor::FastPropertyName("_MainTex"));
    return offset < 0 ? nullptr : &sheet.GetTexture(offset);
}
// A missing texture or scale gives four times -1, which matches none of the values expected here
// and so shows up plainly in a failure.
Vector4f MainTexScaleOffset(const ShaderPropertySheet& sheet)
{
    const ShaderPropertySheet::TextureProperty* texture = MainTex(sheet);
    if (texture == nullptr || texture->scaleOffsetIndex < 0)
        return Vector4f(-1, -1, -1, -1);
    // scaleOffsetIndex counts among the vector properties alone. Adding the start of the vector
    // range makes it an index over the whole sheet: with vectors starting at 3, index 2 is
    // property 5. That index then gives the offset of the value.
    const int index = sheet.GetTypeBegin(ShaderPropertySheet::kShaderPropVector) + texture->scaleOffsetIndex;
    return sheet.GetVector(sheet.GetPropertyOffset(index));
}
} // namespace

// Each element draws through a property sheet of its own over the shared shader: two elements of
// different textures draw their own colours and leave the shared material as it was; the sheet is
// kept from frame to frame and made again, with the padding scale, when the texture changes size.
TEST_F(GUILayerTest, EachElementDrawsThroughASheetOfItsOwn)
{
    GUILayer& layer = NewCameraWithLayer();
    GUITexture& left = NewElement(Vector3f(0.25f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-8, -8, 16, 16));
    GUITexture& right = NewElement(Vector3f(0.75f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-8, -8, 16, 16));
    Texture2D& red = SolidTexture(8, 8, ColorRGBA32(255, 0, 0, 255), false);
    right.SetTexture(&red);
    std::vector<uint8_t> pixels = Draw(layer);
    EXPECT_TRUE(White(pixels, 64, 64));
    const Pixel drawn = realdraw::At(pixels, kWidth, 192, 64);
    EXPECT_TRUE(drawn.r > 250 && drawn.g < 5 && drawn.b < 5) << (int)drawn.r << " " << (int)drawn.g << " " << (int)drawn.b;

    Material* shared = GetGUITextureMaterial();
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(nullptr, shared->GetTexture(ZazovoDor::FastPropertyName("_MainTex"))) << "the shared material is left alone";
    const ShaderPropertySheet* sheet = right.GetPropertySheet();
    ASSERT_NE(nullptr, sheet);
    ASSERT_NE(nullptr, left.GetPropertySheet());
    ASSERT_NE(nullptr, MainTex(*sheet));
    EXPECT_EQ(red.GetTextureID(), MainTex(*sheet)->texEnv.m_TextureID);
    EXPECT_EQ(left.GetTexture()->GetTextureID(), MainTex(*left.GetPropertySheet())->texEnv.m_TextureID);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), MainTexScaleOffset(*sheet));
    Draw(layer);
    // The sheet's address is compared, so a sheet rebuilt in a new place with equal content would
    // not pass.
    EXPECT_EQ(sheet, right.GetPropertySheet()) << "kept while the texture keeps its size";

    // 100 x 50 data with mipmaps on a device without non-power-of-two textures: padded to 128 x 64.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global, so the old value is kept and put back after the draw, or later
    // tests would pad their textures too.
    const int savedNPOT = caps.npotSupport;
    caps.npotSupport = 0;
    FillTexture(red, 100, 50, ColorRGBA32(255, 0, 0, 255), true);
    // Proves that the padding took place; without it the scale checked below would have nothing to
    // show.
    ASSERT_EQ(128, red.GetGPUWidth());
    pixels = Draw(layer);
    caps.npotSupport = savedNPOT;
    ASSERT_NE(nullptr, right.GetPropertySheet());
    // 100 / 128 and 50 / 64 are both 0.78125, so the coordinates cover just the filled part of the
    // padded texture. The sheet is fetched again because the size change has replaced the earlier
    // one, while the left element's 8 x 8 texture keeps a scale of 1.
    EXPECT_EQ(Vector4f(0.78125f, 0.78125f, 0, 0), MainTexScaleOffset(*right.GetPropertySheet()));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), MainTexScaleOffset(*left.GetPropertySheet()));
    const Pixel padded = realdraw::At(pixels, kWidth, 192, 64);
    EXPECT_TRUE(padded.r > 250 && padded.g < 5 && padded.b < 5) << (int)padded.r << " " << (int)padded.g;
}
