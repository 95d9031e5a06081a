// A frame of 100 GUI textures on llvmpipe (the camera's GUI layer: its element set sorted by depth, each
// element's box from its transform, its nine-slice grid in a dynamic-buffer chunk, its pass over its own
// property sheet and its draw) beside bare GL ES drawing the same grids: each frame the 100 grids of 16
// vertices written into one stream buffer, then per element its texture bound and one draw of its 54
// indices, with the same program text and blend state. Both report the main thread's CPU per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/GUI/GUILayer.h"
#include "Runtime/Sprites/GUI/GUITexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "Tests/Support/BuiltinGUITextureShader.h"

namespace GUITextureFrameBenchmarks
{
namespace
{
// Draws the same 100 bordered squares through the engine's GUI layer and through hand-written GL
// calls, on one device and with the same texels. GetGUIScene builds the device and the scene once,
// for whichever benchmark asks first, and both then share them. Each benchmark starts its CPU
// clock after its setup, finishes the GL work of each frame inside the loop, and reads two pixels
// back at the end to show that element 0 was drawn. The bare benchmark changes GL state behind the
// device, so it finishes by invalidating what the device has recorded.
const int kSide = 10; // 10 x 10 elements
const int kElements = kSide * kSide;
const int kTextures = 4; // neighbours alternate between four textures
const int kTexels = 8;
const int kBorder = 2;
const float kHalfSize = 12.0f; // pixels

// The program text of our GUI-texture shader (texel times twice the vertex colour).
const char* const kGUIVertexGlsl = "attribute vec4 _glesVertex;\n"
                                   "attribute vec4 _glesColor;\n"
                                   "attribute vec4 _glesMultiTexCoord0;\n"
                                   "uniform highp mat4 glstate_matrix_mvp;\n"
                                   "uniform highp vec4 _MainTex_ST;\n"
                                   "varying lowp vec4 xlv_COLOR;\n"
                                   "varying highp vec2 xlv_TEXCOORD0;\n"
                                   "void main() {\n"
                                   "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                   "  xlv_COLOR = _glesColor;\n"
                                   "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                                   "}\n";
// The doubling makes a vertex colour of one half neutral: byte 128 gives 2 * 128 / 255, about
// 1.004, so a green texel of 40 comes out as 40.
const char* const kGUIFragmentGlsl = "uniform sampler2D _MainTex;\n"
                                     "varying lowp vec4 xlv_COLOR;\n"
                                     "varying highp vec2 xlv_TEXCOORD0;\n"
                                     "void main() { gl_FragColor = 2.0 * xlv_COLOR * texture2D(_MainTex, xlv_TEXCOORD0); }\n";

// Resets the object at once, before it joins a GameObject. GetGUIScene calls Object::Produce
// directly for the GUI texture, the camera and the layer, whose Reset it runs after attaching
// them.
template<class T>
T* Produce(int classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Returns the object with its transform placed but not yet activated: callers attach their other
// components first and then call Activate themselves.
GameObject* MakeObject(const Vector3f& position, const Vector3f& scale)
{
    GameObject* go = Produce<GameObject>(kClassID_GameObject);
    Transform* t = Produce<Transform>(kClassID_Transform);
    GameObject::AddComponentInternal(*go, *t);
    t->AwakeFromLoad(1);
    t->SetPosition(position);
    t->SetLocalScale(scale);
    return go;
}

// The element's place in viewport units: the centres of a 10 x 10 grid.
Vector3f ElementPosition(int i)
{
    // Element 23 is column 3 of row 2, so it sits at (0.35, 0.25). Row 0 is the bottom one, which
    // matches the origin of glReadPixels and of the bare benchmark's projection.
    return Vector3f(((float)(i % kSide) + 0.5f) / kSide, ((float)(i / kSide) + 0.5f) / kSide, 0.0f);
}

struct GUIScene
{
    // These pointers stay valid for the rest of the process, as nothing here destroys the scene.
    GUILayer* layer = nullptr;
    Camera* camera = nullptr;
    std::vector<Texture2D*> textures;
};

// Made on first use: our GUI-texture shader under its built-in name, four 8 x 8 textures with a
// 2-texel frame, 100 elements (scale 0, a 24-pixel inset, borders 2, the default colour) and a camera
// with a GUI layer, not in the render manager's list.
GUIScene* GetGUIScene()
{
    static GUIScene* s_Scene = nullptr;
    static bool s_Tried = false;
    // A failed first attempt is remembered as well: s_Scene is assigned only at the very end, so
    // later calls get null at once and do not create a second device.
    if (s_Tried)
        return s_Scene;
    s_Tried = true;
    // The device and the class registrations come first, because everything below produces objects
    // of these classes.
    if (benchgles::CreateFrameBenchDevice({&RegisterClass_GameObject, &RegisterClass_Component, &RegisterClass_Transform,
                                           &RegisterClass_Behaviour, &RegisterClass_GameManager, &RegisterClass_GlobalGameManager,
                                           &RegisterClass_GraphicsSettings, &RegisterClass_Texture, &RegisterClass_Texture2D,
                                           &RegisterClass_RenderTexture, &RegisterClass_Camera, &RegisterClass_TextAsset,
                                           &RegisterClass_Shader, &RegisterClass_Material, &RegisterClass_CGProgram,
                                           &RegisterClass_ScriptMapper, &RegisterClass_GUILayer, &RegisterClass_GUITexture,
                                           &RegisterClass_GUIElement}) == nullptr)
        return nullptr;
    TestSupport::StoredShader stored = TestSupport::MakeBuiltinGUITextureShader();
    Shader* shader = TestSupport::ReadStoredShaderObject(stored);
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    ScriptMapper* mapper = Produce<ScriptMapper>(kClassID_ScriptMapper);
    // The mapper is installed and given the shader before any GUI object exists, so the shader can
    // be found by name once elements are set up and drawn.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    mapper->AddBuiltinShader(core::string(kGUITextureShaderName), PPtr<Shader>(shader));

    GUIScene* scene = new GUIScene();
    for (int t = 0; t < kTextures; ++t)
    {
        Texture2D* texture = Produce<Texture2D>(kClassID_Texture2D);
        texture->InitTexture(kTexels, kTexels, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
        std::vector<ColorRGBA32> texels((size_t)(kTexels * kTexels));
        for (int y = 0; y < kTexels; ++y)
            for (int x = 0; x < kTexels; ++x)
            {
                // The frame covers texels 0, 1, 6 and 7 on each axis, leaving a 4 x 4 inside. Its
                // width equals the element borders, so the outer nine-slice cells show frame and
                // the middle cell shows the inside colour.
                const bool frame = x < kBorder || y < kBorder || x >= kTexels - kBorder || y >= kTexels - kBorder;
                texels[(size_t)(y * kTexels + x)] = frame ? ColorRGBA32(0xF0, 0xF0, 0xF0, 255)
                                                          : ColorRGBA32((uint8_t)(0x40 * t), 0x28, 0xA0, 255);
            }
        texture->SetPixels32(0, texels.data(), (int)texels.size());
        // The bare benchmark later uploads from this texture's CPU image, so that image has to
        // remain readable after Apply.
        texture->Apply(false, false);
        scene->textures.push_back(texture);
    }
    for (int i = 0; i < kElements; ++i)
    {
        // With no scale in x and y, the pixel inset alone gives the element its size, as in the
        // bare benchmark's boxes of plus and minus kHalfSize around the same point.
        GameObject* go = MakeObject(ElementPosition(i), Vector3f(0, 0, 1));
        GUITexture* element = static_cast<GUITexture*>(Object::Produce(kClassID_GUITexture, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *element);
        // Reset runs before the inset, borders and texture are set, so that those are the last
        // values written. Activation and AwakeFromLoad then see the finished element.
        element->Reset();
        element->m_PixelInset = Rectf(-kHalfSize, -kHalfSize, 2 * kHalfSize, 2 * kHalfSize);
        element->m_LeftBorder = element->m_RightBorder = element->m_TopBorder = element->m_BottomBorder = kBorder;
        element->SetTexture(scene->textures[(size_t)(i % kTextures)]);
        go->Activate();
        element->AwakeFromLoad(0);
    }
    GameObject* cameraObject = MakeObject(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    cameraObject->AddComponentInternal(camera);
    camera->Reset();
    // Disabled before activation, so the camera never joins the list of cameras to render; the
    // benchmark calls the layer directly.
    camera->SetEnabled(false);
    GUILayer* layer = static_cast<GUILayer*>(Object::Produce(kClassID_GUILayer, 0, kMemBaseObject, kCreateObjectDefault));
    cameraObject->AddComponentInternal(layer);
    layer->Reset();
    cameraObject->Activate();
    camera->AwakeFromLoad(0);
    layer->AwakeFromLoad(0);
    scene->camera = camera;
    scene->layer = layer;
    s_Scene = scene;
    return s_Scene;
}

// 1 when the last frame left element 0's inside colour at its centre and its frame at its left edge.
double FirstElementDrawn()
{
    // Reads the framebuffer as the last frame left it, so it has to run before anything else
    // clears or draws. GL counts rows from the bottom, as ElementPosition does.
    const Vector3f p = ElementPosition(0);
    const int x = (int)(p.x * ContextGLES::GetWidth()), y = (int)(p.y * ContextGLES::GetHeight());
    uint8_t centre[4] = {0, 0, 0, 0}, edge[4] = {0, 0, 0, 0};
    ApiGLES& api = static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetApi();
    api.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    api.glReadPixels(x - (int)kHalfSize, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, edge);
    // Element 0 uses texture 0, whose inside is (0, 0x28, 0xA0). The bounds leave a little under 8
    // steps either way for rounding in the half colour, the doubling and the blend.
    const bool inside = centre[0] < 8 && centre[1] > 0x20 && centre[1] < 0x30 && centre[2] > 0x98 && centre[2] < 0xA8;
    // The frame texels are 0xF0 in each channel, so an edge pixel left at the black clear colour
    // fails here.
    const bool frame = edge[0] > 0xE8 && edge[1] > 0xE8 && edge[2] > 0xE8;
    return inside && frame ? 1.0 : 0.0;
}

void BM_Frame100GUITextures(benchmark::State& state)
{
    GUIScene* scene = GetGUIScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the GUI-texture shader did not build");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    // Taken after GetGUIScene, so building the device and the scene is not counted.
    const double cpuStart = benchgles::ThreadCpuSeconds();
    for (auto _ : state)
    {
        device.SetViewport(RectT<int>(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight()));
        // Clearing each frame also keeps the final pixel check honest: a frame that drew nothing
        // would leave black, not the squares of the frame before.
        device.Clear(7 /* colour, depth, stencil */, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        scene->layer->RenderGUILayer();
        // Waits until the frame's GL work is complete, so that no work carries over into the next
        // iteration.
        device.GetApi().glFinish();
        benchgles::EndBenchFrame();
    }
    benchgles::ReportMainThreadCpu(state, cpuStart);
    state.counters["drawn"] = FirstElementDrawn();
    state.SetItemsProcessed((int64_t)state.iterations() * kElements);
    state.SetLabel("GUILayer::RenderGUILayer: sort, boxes, nine-slice chunks, one pass and draw an element");
}
BENCHMARK(BM_Frame100GUITextures)->Unit(benchmark::kMillisecond);

// The 24-byte vertex of the engine's GUI grids: position, colour bytes, uv.
struct RawGUIVertex
{
    // The field offsets 0, 12 and 16 are repeated as numbers in the glVertexAttribPointer calls
    // below; a change to this layout has to be made there too.
    float position[3];
    ColorRGBA32 colour;
    float uv[2];
};

void BM_RawGLES100GUIGrids(benchmark::State& state)
{
    GUIScene* scene = GetGUIScene();
    if (scene == nullptr)
    {
        state.SkipWithError("no GL device or the GUI-texture shader did not build");
        return;
    }
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetGfxDevice());
    ApiGLES& api = device.GetApi();
    // The vertex attribute calls below use these same locations 0, 1 and 3; location 2 is unused.
    const uint32_t program = benchgles::LinkBareProgram(api, kGUIVertexGlsl, kGUIFragmentGlsl, {{0, "_glesVertex"}, {1, "_glesColor"}, {3, "_glesMultiTexCoord0"}});
    const int mvpLocation = api.glGetUniformLocation(program, "glstate_matrix_mvp");
    const int scaleOffsetLocation = api.glGetUniformLocation(program, "_MainTex_ST");
    const int textureLocation = api.glGetUniformLocation(program, "_MainTex");

    std::vector<uint32_t> textures((size_t)kTextures);
    api.glGenTextures(kTextures, textures.data());
    for (int t = 0; t < kTextures; ++t)
    {
        api.glBindTexture(GL_TEXTURE_2D, textures[(size_t)t]);
        // Only level 0 is uploaded. The default minification filter expects mipmaps, and without
        // them the texture would be incomplete and sample as black.
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexels, kTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         scene->textures[(size_t)t]->GetWritableImageData(0));
    }
    // Every element's 3 x 3 cells over its 4 x 4 vertices, made once.
    std::vector<uint16_t> indices;
    for (int e = 0; e < kElements; ++e)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                // The cell's lower-left vertex. Element 1, row 1, column 2 gives 16 + 4 + 2 = 22
                // and the triangles 22, 26, 23 and 23, 26, 27. Nine cells make 54 indices, and the
                // highest index, 1599, fits 16 bits.
                const int a = 16 * e + 4 * row + column;
                for (int k : {a, a + 4, a + 1, a + 1, a + 4, a + 5})
                    indices.push_back((uint16_t)k);
            }
    uint32_t buffers[2];
    api.glGenBuffers(2, buffers);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    std::vector<RawGUIVertex> vertices((size_t)kElements * 16);

    const float width = (float)ContextGLES::GetWidth(), height = (float)ContextGLES::GetHeight();
    Matrix4x4f pixels;
    // Maps pixel coordinates straight to clip space; the grids' z of 0 lies between the near and
    // far values.
    pixels.SetOrtho(0, width, 0, height, -1, 100);
    const ColorRGBA32 colour(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    const float border = (float)kBorder, texels = (float)kTexels;
    // Gives 0, 0.25, 0.75 and 1. One table serves u and v because the texture is square and its
    // four borders are equal.
    const float us[4] = {0.0f, border / texels, 1.0f - border / texels, 1.0f};
    const double cpuStart = benchgles::ThreadCpuSeconds();
    for (auto _ : state)
    {
        // Each element's grid, as a hand-written GUI drawer builds it each frame.
        RawGUIVertex* out = vertices.data();
        for (int e = 0; e < kElements; ++e)
        {
            const Vector3f p = ElementPosition(e);
            // Edges are rounded to whole pixels. At a width of 256, element 0 is centred on 12.8,
            // so its edges 0.8 and 24.8 become 1 and 25 and its columns fall at 1, 3, 23 and 25.
            const float x0 = std::round(p.x * width - kHalfSize), x1 = std::round(p.x * width + kHalfSize);
            const float y0 = std::round(p.y * height - kHalfSize), y1 = std::round(p.y * height + kHalfSize);
            const float xs[4] = {x0, x0 + border, x1 - border, x1};
            const float ys[4] = {y0, y0 + border, y1 - border, y1};
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                {
                    out->position[0] = xs[column];
                    out->position[1] = ys[row];
                    out->position[2] = 0.0f;
                    out->colour = colour;
                    out->uv[0] = us[column];
                    out->uv[1] = us[row];
                    ++out;
                }
        }
        api.glViewport(0, 0, (GLsizei)width, (GLsizei)height);
        api.glClearColor(0, 0, 0, 1);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The context is shared with the engine's device, which may have left other settings, so
        // the state this draw depends on is set again each frame.
        api.glDisable(GL_DEPTH_TEST);
        api.glDepthMask(GL_FALSE);
        api.glDisable(GL_CULL_FACE);
        api.glEnable(GL_BLEND);
        api.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        api.glUseProgram(program);
        // The matrix is already column-major, and GL ES 2 accepts only GL_FALSE for the transpose
        // argument.
        api.glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, pixels.GetPtr());
        const float scaleOffset[4] = {1, 1, 0, 0};
        api.glUniform4fv(scaleOffsetLocation, 1, scaleOffset);
        api.glActiveTexture(GL_TEXTURE0);
        api.glUniform1i(textureLocation, 0);
        api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        // Respecifying the whole store, 1600 vertices of 24 bytes, lets the driver supply new
        // memory and not wait for draws still reading the old one.
        api.glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(RawGUIVertex)), vertices.data(), GL_STREAM_DRAW);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        api.glEnableVertexAttribArray(0);
        api.glEnableVertexAttribArray(1);
        api.glEnableVertexAttribArray(3);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RawGUIVertex), nullptr);
        // The colour's four bytes follow the 12-byte position; GL_TRUE scales them from 0..255 to
        // 0..1 for the shader.
        api.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawGUIVertex), reinterpret_cast<const void*>(12));
        api.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(RawGUIVertex), reinterpret_cast<const void*>(16));
        for (int e = 0; e < kElements; ++e)
        {
            // Picks the texture by the same remainder as GetGUIScene, so element e looks alike in
            // both benchmarks.
            api.glBindTexture(GL_TEXTURE_2D, textures[(size_t)(e % kTextures)]);
            // The last argument is a byte offset into the bound index buffer: element 2 starts at
            // 2 * 54 * 2 = 216.
            api.glDrawElements(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>((size_t)e * 54 * 2));
        }
        api.glFinish();
    }
    benchgles::ReportMainThreadCpu(state, cpuStart);
    state.counters["drawn"] = FirstElementDrawn();
    api.glDisableVertexAttribArray(1);
    api.glDisableVertexAttribArray(3);
    api.glDeleteBuffers(2, buffers);
    api.glDeleteTextures(kTextures, textures.data());
    api.glDeleteProgram(program);
    // Without this the device would trust its record of bindings and state that the calls above
    // have changed, and a later engine frame could skip a call it needs.
    device.InvalidateState();
    state.SetItemsProcessed((int64_t)state.iterations() * kElements);
    state.SetLabel("bare GL ES: the same grids built and streamed each frame, one draw an element");
}
BENCHMARK(BM_RawGLES100GUIGrids)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace GUITextureFrameBenchmarks
