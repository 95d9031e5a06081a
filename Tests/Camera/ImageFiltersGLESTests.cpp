// The image-filter chain and the blits on llvmpipe. The "scene" is a clear of the chain's
// before-opaque target; filters blit their source into their target with our own full-screen
// shaders (a channel swap, a constant colour, the built-in copy), and the expected pixels follow
// from those shaders. The chain's order and identity rules are checked on plain components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Support/BuiltinBlitShaders.h"
#include "Support/LiveObjects.h"
#include "Support/LogCapture.h"

namespace ImageFiltersGLESTestsSupport
{
using realdraw::Pixel;

// The device frame, the render targets, the camera viewport and the pixel reads share this edge
// length, so a full-screen blit maps one texel to one pixel.
const int kSize = 64;

// A full-screen pass over "_MainTex" whose fragment colour is `expression` of the texel t.
std::string FilterProgram(const char* expression)
{
    // Both stages live in one string and are picked by the VERTEX and FRAGMENT defines. The
    // expression is pasted in as text, so it has to be a GLSL vec4 expression, such as "t.bgra"
    // for the swap or "t" for a plain copy.
    return std::string("#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\n"
                       "attribute vec4 _glesMultiTexCoord0;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\n"
                       "varying highp vec2 uv;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform sampler2D _MainTex;\n"
                       "varying highp vec2 uv;\n"
                       "void main() { lowp vec4 t = texture2D(_MainTex, uv); gl_FragColor = ") +
           expression + "; }\n#endif\n";
}

std::string FilterShaderSource(const char* name)
{
    // All four SubProgram entries name index 0, so MakeMaterial has to store just one program
    // piece, holding both stages. Depth test, depth write and culling are off, so neither old
    // depth nor the quad's winding can hide a blit.
    return std::string("Shader \"") + name +
           "\" {\nProperties {\n  _MainTex (\"Texture\", 2D) = \"white\" {}\n}\nSubShader {\n  Pass {\n"
           "    ZTest Always\n    ZWrite Off\n    Cull Off\n"
           "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
           "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
           "  }\n}\nFallback Off\n}\n";
}

// What the callbacks saw, in call order.
struct FilterCall
{
    Ostra::Component* component;
    RenderTexture* source;
    RenderTexture* destination;
};
// The filter callbacks are plain functions and can't capture a test's state, so they record here.
// The list outlives a test: SetUp clears it, and a test that runs several chains clears it between
// them.
std::vector<FilterCall>& Calls()
{
    static std::vector<FilterCall> calls;
    return calls;
}
// Returns the pointer by reference so that SetUp can fill it and TearDown can null it. SwapFilter
// reads it at call time, so it must be set before a chain runs.
Material*& SwapMaterial()
{
    static Material* material = nullptr;
    return material;
}

// Records the call and blits the source through the channel swap.
void SwapFilter(Ostra::Component* component, RenderTexture* source, RenderTexture* destination)
{
    Calls().push_back(FilterCall{component, source, destination});
    // Pass 0 is the only pass of the swap material. The scale of 1 and offset of 0 keep the image
    // in place, so only the channel order changes.
    ImageFilters::Blit(*g_SharedPassContext, source, destination, SwapMaterial(), 0, true, kCubeFaceUnknown,
                       Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}
// Records the call and copies with the built-in copy material.
void CopyFilter(Ostra::Component* component, RenderTexture* source, RenderTexture* destination)
{
    Calls().push_back(FilterCall{component, source, destination});
    // This short form names no material, so it depends on the "Hidden/BlitCopy" shader that SetUp
    // registers with the mapper.
    ImageFilters::Blit(*g_SharedPassContext, source, destination);
}

// A test sets this to false to make the pool refuse camera-sized temporaries. SetUp sets it back
// to true, so a test that stops early can't affect the next one.
bool gHaveCamera = true;
bool TestCameraViewport(RectT<int>& viewport)
{
    viewport = RectT<int>(0, 0, kSize, kSize);
    return gHaveCamera;
}
// Registered by address, so it has static lifetime. TearDown unregisters it before the pool is
// shut down.
const RenderBufferCameraFunctions kTestCameraFunctions = {&TestCameraViewport};

class ImageFiltersGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    ImageFiltersGLESTest() : HeadlessGLESTest(kSize, kSize) {}
    // The order matters: classes are registered before they are initialised, the device exists
    // before the texture map and the buffer pool, and the script mapper is in its context before
    // the shaders and materials are made.
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        gfxtest::EnsurePropertyNames();
        // The shared pass context is created once for the process and kept by TearDown, hence the
        // null check.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_CGProgram();
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        RegisterClass_RenderTexture();
        RegisterClass_ScriptMapper();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        // A failed assert leaves SetUp at this point, so nothing below runs without a device.
        ASSERT_NE(nullptr, CreateFramedDevice(realgles::PixelTestLevel()));
        SetGfxDevice(m_Device);
        RenderTextureMap::Initialize();
        RenderBufferManager::InitRenderBufferManager();
        gHaveCamera = true;
        SetRenderBufferCameraFunctions(&kTestCameraFunctions);
        RenderTexture::SetBackbufferActive();
        m_Mapper = New<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        TestSupport::StoredShader copy = TestSupport::MakeBuiltinBlitCopyShader();
        // Makes the copy shader findable by name. The copy material used by Blit is looked up
        // through this entry, which one test takes away on purpose.
        m_Mapper->AddBuiltinShader(core::string("Hidden/BlitCopy"), PPtr<Shader>(ReadShader(copy)));
        SwapMaterial() = MakeMaterial("Test/Swap", "t.bgra");
        Calls().clear();
    }
    // Takes things down roughly in reverse: first the cached image-filter state and the registered
    // pointers, then the pool and the texture map, then the remaining objects. The classes and the
    // device go last, since destroying objects still needs them.
    void TearDown() override
    {
        CleanupImageFilters();
        // Only the pointer is dropped here. The material itself is among the live objects deleted
        // further down.
        SwapMaterial() = nullptr;
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        SetRenderBufferCameraFunctions(nullptr);
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureMap::Cleanup();
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }

    // Creates an object and gives it an instance ID. A test may leave such an object undestroyed,
    // because TearDown deletes whatever is still alive.
    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    // Builds a shader the way an asset is loaded: the stored form is written to memory as binary,
    // read back into a fresh Shader, and then woken. The tests thus use the real reading path and
    // not a hand-filled object.
    static Shader* ReadShader(TestSupport::StoredShader& stored)
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        // The cached writer has to be completed before the bytes are read, or its last block could
        // be missing from the array.
        write.GetCachedWriter().CompleteWriting();
        Shader* shader = New<Shader>();
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        shader->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        shader->AwakeFromLoad(0);
        // A shader that fails to compile or is unsupported is reported here with its name, before
        // it can surface as a puzzling pixel mismatch later.
        EXPECT_TRUE(shader->IsSupported()) << stored.name.c_str();
        return shader;
    }
    // Wraps a one-pass filter shader in a material. The shader text and the GLSL piece are made
    // separately and meet at program index 0.
    Material* MakeMaterial(const char* name, const char* expression)
    {
        TestSupport::StoredShader stored;
        stored.name = name;
        stored.script = FilterShaderSource(name).c_str();
        stored.baked = true;
        stored.SetPrograms({TestSupport::MakeGlslProgramPiece(FilterProgram(expression), {{0, 0}, {3, 4}})});
        Material* material = New<Material>();
        material->Reset();
        material->SetShader(ReadShader(stored));
        material->SetName(name);
        material->AwakeFromLoad(4);
        return material;
    }
    // The scene: the target cleared to the colour (bytes), as a camera's opaque pass would leave it.
    void DrawScene(RenderTexture* target, int r, int g, int b)
    {
        RenderTexture::SetActive(target);
        m_Device->Clear(7u, ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f), 1.0f, 0);
    }
    // Makes the target active as a side effect. A null target stands for the back buffer, which is
    // how the on-screen cases read their result.
    std::vector<uint8_t> ReadTarget(RenderTexture* target)
    {
        RenderTexture::SetActive(target);
        return realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize);
    }
    // Compares every pixel with one colour and describes the first that differs. The expected
    // alpha is copied from the pixel under test, so only red, green and blue count.
    static std::string Uniform(const std::vector<uint8_t>& pixels, int r, int g, int b)
    {
        // The back buffer's alpha is not what the frame shows.
        return realdraw::FirstMismatch(pixels, kSize, kSize, 1, [&](int x, int y) {
            return Pixel{r, g, b, realdraw::At(pixels, kSize, x, y).a};
        });
    }

    // The new component belongs to no game object. The order test attaches its own, while the
    // other tests use components only to tell filters apart.
    static Ostra::Component* NewComponent()
    {
        return static_cast<Ostra::Component*>(Object::Produce(kClassID_Component, 0, kMemBaseObject, kCreateObjectDefault));
    }

    // Kept so that a test can unregister the mapper and put the same one back.
    ScriptMapper* m_Mapper = nullptr;
};
} // namespace ImageFiltersGLESTestsSupport
using namespace ImageFiltersGLESTestsSupport;

TEST_F(ImageFiltersGLESTest, FiltersKeepComponentOrderAndOneEntryPerComponent)
{
    // Four components on one game object: indices 0 (the transform) to 3.
    GameObject* go = New<GameObject>();
    go->Reset();
    Transform* transform = New<Transform>();
    GameObject::AddComponentInternal(*go, *transform);
    transform->Reset();
    Ostra::Component* behaviours[3];
    for (Ostra::Component*& b : behaviours)
    {
        b = NewComponent();
        go->AddComponentInternal(b);
    }
    // Confirms the indices the ordering relies on: the transform takes 0, so the three components
    // are 1, 2 and 3.
    ASSERT_EQ(3, go->GetComponentIndex(behaviours[2]));
    ImageFilters chain;
    // The last two arguments are the LDR flag and the after-opaque flag. The filters go in as 3,
    // 1, 2 so that a chain that merely appends would fail the order check.
    chain.AddImageFilter(ImageFilter(behaviours[2], &SwapFilter, false, false)); // index 3
    chain.AddImageFilter(ImageFilter(behaviours[0], &SwapFilter, false, false)); // index 1
    chain.AddImageFilter(ImageFilter(behaviours[1], &SwapFilter, false, false)); // index 2
    // The same component's filter again, now after the opaque geometry: it moves lists, once.
    chain.AddImageFilter(ImageFilter(behaviours[1], &SwapFilter, true, true));
    // Adding the same filter again must change nothing. Traced through, the final and opaque lists
    // hold 3 and 0 entries, then 2 and 1, still 2 and 1 after this repeat, and 3 and 0 once the
    // filter moves back.
    chain.AddImageFilter(ImageFilter(behaviours[1], &SwapFilter, true, true));
    chain.AddImageFilter(ImageFilter(behaviours[1], &SwapFilter, false, false));
    ASSERT_EQ(3u, chain.GetFinalFilters().size());
    EXPECT_EQ(0u, chain.GetOpaqueFilters().size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(behaviours[i], chain.GetFinalFilters()[i].component) << i;
    // A component of no game object counts as index -1: it goes first.
    Ostra::Component* loose = NewComponent();
    chain.AddImageFilter(ImageFilter(loose, &CopyFilter, false, false));
    EXPECT_EQ(loose, chain.GetFinalFilters()[0].component);
    // A different callback on the same component is another filter.
    chain.AddImageFilter(ImageFilter(behaviours[0], &CopyFilter, false, false));
    // Three swaps, the loose component's copy, and a copy on the first component make five. A
    // filter's identity is the pair of component and callback.
    EXPECT_EQ(5u, chain.GetFinalFilters().size());
    chain.RemoveImageFilter(ImageFilter(behaviours[0], &SwapFilter, true, true)); // the flags do not matter
    chain.RemoveImageFilter(ImageFilter(loose, &CopyFilter, false, false));
    ASSERT_EQ(3u, chain.GetFinalFilters().size());
    EXPECT_EQ(behaviours[0], chain.GetFinalFilters()[0].component);
    // The first component had two filters and lost only its swap, so the entry left at the front
    // must be the copy.
    EXPECT_EQ(&CopyFilter, chain.GetFinalFilters()[0].callback);
    DestroySingleObject(loose);
}

TEST_F(ImageFiltersGLESTest, FinalFiltersChangeTheFrameAndPingPongThroughOneTemporary)
{
    struct Case
    {
        int filters;
        bool renderIntoTexture;
        int r, g, b; // the frame after the chain
    };
    // Each swap exchanges red and blue of the scene's (200, 100, 30).
    const Case cases[] = {{1, false, 30, 100, 200}, {2, false, 200, 100, 30}, {3, false, 30, 100, 200}, {1, true, 30, 100, 200}};
    Ostra::Component* components[3];
    for (Ostra::Component*& c : components)
        c = NewComponent();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.filters) + " filters, into a texture " + std::to_string(c.renderIntoTexture));
        Calls().clear();
        // A new chain for each case, so no filter or target carries over from the one before.
        ImageFilters chain;
        for (int i = 0; i < c.filters; ++i)
            chain.AddImageFilter(ImageFilter(components[i], &SwapFilter, false, false));
        // Null stands for the screen. Only the last case gives the chain a texture to write to.
        RenderTexture* destination = nullptr;
        if (c.renderIntoTexture)
        {
            destination = New<RenderTexture>();
            destination->SetWidth(kSize);
            destination->SetHeight(kSize);
            destination->AwakeFromLoad(0);
        }
        // The second argument asks for HDR targets and is off here. Prepare has to come before the
        // scene is drawn, because it creates the target the scene goes into.
        chain.Prepare(c.renderIntoTexture, false, 1);
        RenderTexture* scene = chain.GetTargetBeforeOpaque();
        ASSERT_NE(nullptr, scene);
        EXPECT_EQ(std::string("ImageEffects Temp"), scene->GetName());
        DrawScene(scene, 200, 100, 30);
        // DrawScene left the scene's texture active, so the destination is made current again
        // before the chain runs.
        RenderTexture::SetActive(destination);
        chain.DoRender(*g_SharedPassContext, destination, c.renderIntoTexture, false, true, false);
        EXPECT_EQ(destination, chain.GetTargetFinal());
        ASSERT_EQ((size_t)c.filters, Calls().size());
        EXPECT_EQ(scene, Calls()[0].source) << "the first filter reads the scene";
        EXPECT_EQ(destination, Calls().back().destination) << "the last filter writes the destination";
        for (size_t i = 1; i < Calls().size(); ++i)
        {
            EXPECT_EQ(Calls()[i - 1].destination, Calls()[i].source) << "filter " << i << " reads what the previous wrote";
            EXPECT_EQ(components[i], Calls()[i].component);
        }
        // Three filters ping-pong: the third writes nothing new, the second reuses the scene's texture.
        if (c.filters == 3)
        {
            // With T as the one temporary, the calls go from scene to T, from T back to scene, and
            // from scene to the destination. However long the chain, two textures are enough,
            // since a filter's input is free once the next one has read its output.
            EXPECT_EQ(scene, Calls()[1].destination);
        }
        EXPECT_EQ("", Uniform(ReadTarget(destination), c.r, c.g, c.b));
        EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << "every temporary went back to the pool";
        // The chain must also forget the texture it gave back. A pointer kept here could lead to
        // one the pool has since handed to someone else.
        EXPECT_EQ(nullptr, chain.GetTargetBeforeOpaque());
        if (destination != nullptr)
            DestroySingleObject(destination);
    }
    for (Ostra::Component* c : components)
        DestroySingleObject(c);
}

TEST_F(ImageFiltersGLESTest, OpaqueFiltersWriteTheAfterOpaqueTargetAndTheFinalRunCopiesIt)
{
    Ostra::Component* component = NewComponent();
    ImageFilters chain;
    // The after-opaque flag puts the filter in the opaque list and leaves the final list empty, so
    // the two runs below take different paths.
    chain.AddImageFilter(ImageFilter(component, &SwapFilter, false, true));
    RenderTexture* destination = New<RenderTexture>();
    destination->SetWidth(kSize);
    destination->SetHeight(kSize);
    destination->AwakeFromLoad(0);
    chain.Prepare(true, false, 1);
    RenderTexture* scene = chain.GetTargetBeforeOpaque();
    RenderTexture* afterOpaque = chain.GetTargetAfterOpaque(true, false);
    ASSERT_NE(nullptr, scene);
    // The opaque filter reads one and writes the other. If they were the same texture, it would
    // sample the target it is drawing to.
    ASSERT_NE(scene, afterOpaque);
    EXPECT_EQ(scene, chain.GetTargetAfterOpaque(false, true)) << "on the screen without final filters";
    DrawScene(scene, 10, 20, 240);
    // The fourth argument selects the opaque filters. One swap turns (10, 20, 240) into (240, 20,
    // 10) in the after-opaque target, and the destination is left for the second run.
    chain.DoRender(*g_SharedPassContext, destination, true, true, false, false);
    ASSERT_EQ(1u, Calls().size());
    EXPECT_EQ(afterOpaque, Calls()[0].destination);
    EXPECT_EQ("", Uniform(ReadTarget(afterOpaque), 240, 20, 10));
    // No final filter: the final run copies the after-opaque image with the copy material.
    LogCapture log;
    chain.DoRender(*g_SharedPassContext, destination, true, false, false, false);
    // The copy material was found, as a missing shader would have been logged.
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(destination, chain.GetTargetFinal());
    EXPECT_EQ("", Uniform(ReadTarget(destination), 240, 20, 10));
    // Checked only after the final run, because the after-opaque target has to stay taken between
    // the two runs.
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    DestroySingleObject(component);
}

TEST_F(ImageFiltersGLESTest, AnLDRFilterSwitchesTheRestOfAnHDRChainToTheDefaultFormat)
{
    Ostra::Component* components[3];
    for (Ostra::Component*& c : components)
        c = NewComponent();
    ImageFilters chain;
    chain.AddImageFilter(ImageFilter(components[0], &SwapFilter, false, false));
    // Only the middle filter is marked LDR, so the chain has one HDR temporary before the switch
    // and one default-format temporary after it.
    chain.AddImageFilter(ImageFilter(components[1], &SwapFilter, true, false));
    chain.AddImageFilter(ImageFilter(components[2], &SwapFilter, false, false));
    chain.Prepare(false, true, 1);
    RenderTexture* scene = chain.GetTargetBeforeOpaque();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(m_Device->GetDefaultHDRRTFormat(), scene->GetColorFormat());
    DrawScene(scene, 200, 100, 30);
    // The scene's texture is still active after DrawScene. The chain is to end on the screen, so
    // the back buffer is made current first.
    RenderTexture::SetBackbufferActive();
    chain.DoRender(*g_SharedPassContext, nullptr, false, false, true, true);
    ASSERT_EQ(3u, Calls().size());
    EXPECT_EQ(m_Device->GetDefaultHDRRTFormat(), Calls()[0].destination->GetColorFormat());
    // From the LDR filter on the temporaries are default-format ones.
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), Calls()[1].destination->GetColorFormat());
    EXPECT_EQ(nullptr, Calls()[2].destination);
    // Reads without setting a target, so it also relies on the chain leaving the back buffer
    // active. Three swaps give (30, 100, 200).
    EXPECT_EQ("", Uniform(realdraw::ReadPixels(m_Device->GetApi(), kSize, kSize), 30, 100, 200));
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    for (Ostra::Component* c : components)
        DestroySingleObject(c);
}

TEST_F(ImageFiltersGLESTest, BlitsRefuseBadPassesAndMissingShadersAndGrabWithoutASource)
{
    RenderTexture* source = New<RenderTexture>();
    source->SetWidth(kSize);
    source->SetHeight(kSize);
    source->AwakeFromLoad(0);
    RenderTexture* target = New<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->AwakeFromLoad(0);
    DrawScene(source, 200, 100, 30);
    // Green appears in neither the scene nor its swapped form, so any blit that draws when it
    // should not is visible.
    DrawScene(target, 0, 255, 0);
    {
        LogCapture log;
        // The material has one pass. Pass 1 is the first past the end, 7 is far beyond it, and -2
        // is negative.
        for (int pass : {1, 7, -2})
            ImageFilters::Blit(*g_SharedPassContext, source, target, SwapMaterial(), pass, true, kCubeFaceUnknown,
                               Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        EXPECT_EQ(1u, log.Count("Invalid pass number (7) for Graphics.Blit (Material \"Test/Swap\" with 1 passes)"));
        // All three refusals share this prefix. The count is taken before the next blit, whose
        // message starts the same way and would make it four.
        EXPECT_EQ(3u, log.Count("Invalid pass number ("));
        EXPECT_EQ("", Uniform(ReadTarget(target), 0, 255, 0)) << "an invalid pass draws nothing";
        const SharedMaterialData* data = SwapMaterial()->GetSharedMaterialData();
        ImageFilters::Blit(*g_SharedPassContext, source, target, data, SwapMaterial()->GetShader(), 3, true,
                           kCubeFaceUnknown, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        EXPECT_EQ(1u, log.Count("Invalid pass number (3) for Graphics.Blit. Material=Test/Swap, npasses=1"));
        EXPECT_EQ("", Uniform(ReadTarget(target), 0, 255, 0));
        // Null material, null shader, a null data record: nothing, silently.
        ImageFilters::Blit(*g_SharedPassContext, source, target, nullptr, 0, true, kCubeFaceUnknown, Vector2f(1, 1), Vector2f(0, 0));
        ImageFilters::Blit(*g_SharedPassContext, source, target, nullptr, nullptr, 0, true, kCubeFaceUnknown, Vector2f(1, 1),
                           Vector2f(0, 0));
        // Three refused passes and one refused captured-data blit make four, so the two calls with
        // null arguments logged nothing.
        EXPECT_EQ(4u, log.Size());
    }
    // The captured-data form draws the material's pass with its own properties.
    SwapMaterial()->SetTexture(ShaderPropertySheet::FastPropertyName("_MainTex"), source);
    // The shared data is fetched again here, because the record taken earlier dates from before
    // the texture was set.
    ImageFilters::Blit(*g_SharedPassContext, source, target, SwapMaterial()->GetSharedMaterialData(),
                       SwapMaterial()->GetShader(), 0, true, kCubeFaceUnknown, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ("", Uniform(ReadTarget(target), 30, 100, 200));

    // Without a source the current target is grabbed into the destination.
    DrawScene(target, 0, 0, 0);
    RenderTexture::SetActive(source);
    ImageFilters::Blit(*g_SharedPassContext, nullptr, target);
    EXPECT_EQ("", Uniform(ReadTarget(target), 200, 100, 30));

    // Without "Hidden/BlitCopy" a copy reports and draws nothing, each time it is tried.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    // Both steps are needed. With the mapper gone but the copy material still cached, the blits
    // would go on working.
    CleanupImageFilters();
    DrawScene(target, 0, 0, 0);
    {
        LogCapture log;
        ImageFilters::Blit(*g_SharedPassContext, source, target);
        ImageFilters::Blit(*g_SharedPassContext, source, target);
        // Two blits, two reports: a failed lookup is not remembered, which is also why the
        // material can be found once the mapper is back.
        EXPECT_EQ(2u, log.Count("Unable to use Blit. Shader is not yet initialized!"));
    }
    EXPECT_EQ("", Uniform(ReadTarget(target), 0, 0, 0));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    EXPECT_NE(nullptr, ImageFilters::GetBlitCopyMaterial()) << "found again once the shader is there";
}

TEST_F(ImageFiltersGLESTest, MultiTapBlitsSampleAtTheirOffsetsAndClearMainTex)
{
    // A 64 x 64 texture whose left half is red and right half blue; one tap shifted by 16 texels
    // moves the edge 16 pixels to the left (the right edge clamps).
    Texture2D* texture = New<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(kSize, kSize, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    std::vector<ColorRGBA32> texels((size_t)kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            texels[(size_t)y * kSize + x] = x < 32 ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255);
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    // Nearest filtering keeps the red and blue edge sharp. Linear filtering could blend the two
    // colours at the border and blur the position being measured.
    texture->SetFilterMode(kTexFilterNearest);
    // With the shift, pixels 48 to 63 would read texels 64 to 79. Clamping gives them the blue of
    // texel 63, while repeating would wrap them round to red.
    texture->SetWrapMode(kTexWrapClamp);
    texture->Apply(false, false);
    Material* copy = MakeMaterial("Test/Tap", "t");
    RenderTexture* target = New<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->AwakeFromLoad(0);
    // The offset is in texels, so pixel x reads texel x + 16. Pixel 15 reads texel 31, the last
    // red one, and pixel 16 reads texel 32, the first blue one.
    const Vector2f offsets[1] = {Vector2f(16.0f, 0.0f)};
    ImageFilters::BlitMultiTap(*g_SharedPassContext, texture, target, copy, 1, offsets, kCubeFaceUnknown);
    const std::vector<uint8_t> pixels = ReadTarget(target);
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kSize, kSize, 1, [](int x, int) {
        return x < 16 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255};
    }));
    // The blit binds its source to the material only while it draws. A binding left behind would
    // keep the material pointing at a texture its owner may destroy.
    EXPECT_EQ(nullptr, copy->GetTexture(ShaderPropertySheet::FastPropertyName("_MainTex")));
    // No taps or no offsets: nothing, no crash.
    ImageFilters::BlitMultiTap(*g_SharedPassContext, texture, target, copy, 0, offsets, kCubeFaceUnknown);
    // The count of 2 has no array behind it, so the offsets must be checked for null before the
    // first one is read.
    ImageFilters::BlitMultiTap(*g_SharedPassContext, texture, target, copy, 2, nullptr, kCubeFaceUnknown);
}

TEST_F(ImageFiltersGLESTest, ATargetThatCannotBeCreatedSkipsItsFilterAndTheChainGoesOn)
{
    Ostra::Component* components[2];
    for (Ostra::Component*& c : components)
        c = NewComponent();
    // The destination is larger than any render texture the device makes.
    RenderTexture* huge = New<RenderTexture>();
    huge->AwakeFromLoad(0);
    // A width of zero keeps the texture from being created, which the check of IsCreated after the
    // run confirms.
    huge->SetWidth(0);
    ImageFilters chain;
    chain.AddImageFilter(ImageFilter(components[0], &SwapFilter, false, false));
    chain.AddImageFilter(ImageFilter(components[1], &SwapFilter, false, false));
    chain.Prepare(true, false, 1);
    DrawScene(chain.GetTargetBeforeOpaque(), 200, 100, 30);
    LogCapture log;
    chain.DoRender(*g_SharedPassContext, huge, true, false, false, false);
    // The first filter writes to a pool temporary and is unaffected. Only the second needs the
    // destination, so it alone is skipped, and the temporary still goes back.
    ASSERT_EQ(1u, Calls().size()) << "the first filter ran, the second had no target";
    EXPECT_EQ(components[0], Calls()[0].component);
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount());
    EXPECT_FALSE(huge->IsCreated());

    // The pool refuses the temporaries (no camera to size them): no targets, no filter runs.
    Calls().clear();
    gHaveCamera = false;
    // The same chain is prepared again with both filters still in it. This time the pool has no
    // viewport from which to size the temporaries.
    chain.Prepare(false, false, 1);
    EXPECT_EQ(nullptr, chain.GetTargetBeforeOpaque());
    RenderTexture::SetBackbufferActive();
    chain.DoRender(*g_SharedPassContext, nullptr, false, false, true, false);
    // The first filter would write to the missing temporary and is skipped. The last one writes to
    // the screen, which needs no temporary, so it runs with a null source.
    ASSERT_EQ(1u, Calls().size()) << "the middle temporary is missing: the last filter still writes the screen";
    EXPECT_EQ(nullptr, Calls()[0].source);
    gHaveCamera = true;
    for (Ostra::Component* c : components)
        DestroySingleObject(c);
}

TEST_F(ImageFiltersGLESTest, WithoutRenderTexturesPrepareReportsOnceAndNothingRuns)
{
    Ostra::Component* component = NewComponent();
    ImageFilters chain;
    chain.AddImageFilter(ImageFilter(component, &SwapFilter, false, false));
    // Nothing to do: no filters and not into a texture.
    ImageFilters empty;
    // With no filters and no texture to render into, the camera can draw straight to the screen,
    // so no target is made.
    empty.Prepare(false, false, 1);
    EXPECT_EQ(nullptr, empty.GetTargetBeforeOpaque());
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are shared by the whole process. Only EXPECT checks stand between this line and the
    // restore, so a failing check can't leave the flag off for later tests.
    const bool saved = caps.hasRenderTextures;
    caps.hasRenderTextures = false;
    {
        LogCapture log;
        // Prepare runs for every frame, so the second call checks that the message isn't repeated
        // each time.
        chain.Prepare(false, false, 1);
        chain.Prepare(false, false, 1);
        EXPECT_EQ(1u, log.Count("can't use image filters (npot-RT are not supported or RT are disabled completely)"));
        EXPECT_EQ(nullptr, chain.GetTargetBeforeOpaque());
        // With render textures disabled no filter is called at all, not even the last one, which
        // would need only the screen.
        chain.DoRender(*g_SharedPassContext, nullptr, false, false, true, false);
        EXPECT_TRUE(Calls().empty());
    }
    caps.hasRenderTextures = saved;
    DestroySingleObject(component);
}
