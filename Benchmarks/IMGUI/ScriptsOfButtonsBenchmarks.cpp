// 50 GUI scripts of 20 buttons each on llvmpipe: per frame one input event (a mouse down that no
// button takes) and the repaint, each with its layout pass, dispatched by the GUI manager; beside the
// same 1,000 button backgrounds (DrawGUITexture) and 1,000 text meshes drawn directly with the same
// materials, font and texts, plus 50 calls of an empty GUI callback. The scripts are native stand-ins
// for script components: what a managed button adds is one internal call into the native button.
// Both report the calling thread's CPU per frame (the rasteriser's threads work for both alike).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"
#include "Benchmarks/StoredShaderObject.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Foundation/Startup/TextRenderingInterface.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/IMGUIServices.h"
#include "Runtime/IMGUI/NativeControls.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/BuiltinGUITextureShader.h"

namespace
{
const int kScripts = 50;
const int kButtons = 20;
const int kScreenWidth = 1280, kScreenHeight = 720;
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int ScreenWidth()
{
    return kScreenWidth;
}
int ScreenHeight()
{
    return kScreenHeight;
}
const IMGUIServices kServices = {nullptr, &ScreenWidth, &ScreenHeight, nullptr, nullptr, nullptr};

// A script component whose GUI callback is native: it runs as the GUI module runs a script's
// callback, inside the display's clip stack and over its own control-ID list.
class ButtonsScript : public DavaVurudirov
{
public:
    ButtonsScript(int index, const GUIStyle& style) : DavaVurudirov(kMemBaseObject, kCreateObjectDefault), m_Style(style)
    {
        for (int i = 0; i < kButtons; ++i)
        {
            // Ten columns of scripts, each script's buttons one under another (the rows overlap).
            m_Rects.push_back(Rectf((float)(index % 10) * 128.0f, (float)i * 34.0f + (float)(index / 10) * 6.0f, 120.0f, 20.0f));
            GUIContent content;
            UTF8ToUTF16String(("Button " + std::to_string(index * kButtons + i)).c_str(), content.m_Text);
            m_Contents.push_back(content);
        }
    }

    bool DoGUI(int, int, int displayIndex) override
    {
        GUIState& state = GetSpecificGUIState(displayIndex);
        state.m_CanvasGUIState.BeginOnGUI(*state.m_CurrentEvent);
        state.BeginOnGUI(*GetObjectGUIState());
        for (int i = 0; i < kButtons; ++i)
            clicks += IMGUI::GUIButton(state, m_Rects[i], m_Contents[i], m_Style);
        state.EndOnGUI();
        state.m_CanvasGUIState.EndOnGUI(*state.m_CurrentEvent);
        return state.m_CurrentEvent->type == InputEvent::kUsed;
    }

    // The reference's callback: nothing in it.
    __attribute__((noinline)) virtual void EmptyOnGUI() { benchmark::ClobberMemory(); }

    const GUIStyle& m_Style;
    std::vector<Rectf> m_Rects;
    std::vector<GUIContent> m_Contents;
    int clicks = 0;
};

template<class T>
T* Produce(int classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

Shader* ReadShader(TestSupport::StoredShader stored)
{
    return TestSupport::ReadStoredShaderObject(stored);
}

// The device, the GUI's materials through the script mapper, a dynamic font, a grey button style
// and the 50 scripts in the GUI manager's list; made once.
struct ButtonWorld
{
    bool ready = false;
    Texture2D* grey = nullptr;
    TextRendering::Font* font = nullptr;
    GUIStyle style;
    std::vector<ButtonsScript*> scripts;
    std::vector<GUIScriptNode*> nodes;

    ButtonWorld()
    {
        if (benchgles::CreateFrameBenchDevice({&RegisterClass_EditorExtension, &RegisterClass_Component, &RegisterClass_GameObject,
                                                &RegisterClass_Transform, &RegisterClass_Behaviour, &RegisterClass_DavaVurudirov,
                                                &RegisterClass_GameManager, &RegisterClass_GlobalGameManager,
                                                &RegisterClass_NamedObject, &RegisterClass_Texture, &RegisterClass_Texture2D,
                                                &RegisterClass_RenderTexture, &RegisterClass_TextAsset, &RegisterClass_Shader,
                                                &RegisterClass_Material, &RegisterClass_CGProgram, &RegisterClass_ScriptMapper,
                                                &RegisterClass_Mesh, &RegisterClass_Font}) == nullptr)
            return;
        ScriptMapper* mapper = Produce<ScriptMapper>(kClassID_ScriptMapper);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        mapper->AddBuiltinShader(core::string("Hidden/Internal-GUITextureClip"),
                                 PPtr<Shader>(ReadShader(TestSupport::MakeBuiltinGUIBlendShader())));
        mapper->AddBuiltinShader(core::string("Hidden/Internal-GUITextureClipText"),
                                 PPtr<Shader>(ReadShader(TestSupport::MakeBuiltinGUITextShader())));
        InitializeTextRenderingModule();
        SetIMGUIServices(&kServices);
        InstallIMGUIModule();
        GUIManager::InitGUIManager();

        grey = Produce<Texture2D>(kClassID_Texture2D);
        grey->InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
        std::vector<ColorRGBA32> texels(16, ColorRGBA32(128, 128, 128, 255));
        grey->SetPixels32(0, texels.data(), (int)texels.size());
        grey->AwakeFromLoad(0);

        Texture2D* fontTexture = Produce<Texture2D>(kClassID_Texture2D);
        font = Produce<TextRendering::Font>(kClassID_Font);
        font->m_ConvertCase = TextRendering::kDynamicFont;
        font->m_FontSize = 12;
        std::ifstream in(kFontFile, std::ios::binary);
        font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font->m_FontNames.push_back("Bench");
        font->m_Texture = PPtr<Texture>(fontTexture);
        font->AwakeFromLoad(0);
        GUIStyle::SetDefaultFont(font);

        style.m_Name = "grey button";
        for (GUIStyleState* st : {&style.m_Normal, &style.m_Hover, &style.m_Active})
        {
            st->m_Background = PPtr<Texture2D>(grey);
            st->m_TextColor = ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f);
        }
        style.m_Alignment = 4;
        style.m_Padding.left = style.m_Padding.right = 6;

        for (int i = 0; i < kScripts; ++i)
        {
            ButtonsScript* script = new ButtonsScript(i, style);
            Object::CalculateCachedClassID(script);
            Object::AllocateAndAssignInstanceID(script);
            script->SetUseGUILayout(true);
            scripts.push_back(script);
            nodes.push_back(new GUIScriptNode(script));
            GetGUIManager().AddGUIScript(*nodes.back());
        }
        ready = (Texture*)font->GetTexture() != nullptr && GUIStyle::GetGUIBlendMaterial() != nullptr &&
                GUIStyle::GetGUITextMaterial() != nullptr;
    }
};

ButtonWorld& World()
{
    static ButtonWorld world;
    return world;
}

InputEvent MakeEvent(int type)
{
    InputEvent e;
    e.type = (uint32_t)type;
    e.mousePosition[0] = kScreenWidth - 4.0f; // below and right of every button
    e.mousePosition[1] = kScreenHeight - 4.0f;
    return e;
}

// The draw calls of one frame, so that both sides show they issue the same draws.
template<class F>
double DrawsOfAFrame(F frame)
{
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    stats.ResetFrame();
    stats.BeginFrameStats();
    frame();
    stats.EndClientFrameStats();
    return (double)stats.GetDrawStats().counters[GfxDeviceStats::kCalls];
}

// Plays the frames, then reports the calling thread's CPU a frame and one frame's draws.
template<class F>
void PlayFrames(benchmark::State& s, F frame)
{
    const double start = benchgles::ThreadCpuSeconds();
    for (auto _ : s)
        frame();
    s.counters["thread CPU ms"] =
        benchmark::Counter((benchgles::ThreadCpuSeconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
    s.counters["draws"] = DrawsOfAFrame(frame);
}

ButtonWorld* ReadyWorld(benchmark::State& s)
{
    ButtonWorld& world = World();
    if (!world.ready)
        s.SkipWithError("no device, materials or font");
    return world.ready ? &world : nullptr;
}

void BM_FiftyScriptsOfTwentyButtonsInputAndRepaint(benchmark::State& s)
{
    ButtonWorld* world = ReadyWorld(s);
    if (world == nullptr)
        return;
    PlayFrames(s, [] {
        InputEvent input = MakeEvent(InputEvent::kMouseDown);
        GetGUIManager().DoGUIEvent(input, true);
        InputEvent repaint = MakeEvent(InputEvent::kRepaint);
        GetGUIManager().DoGUIEvent(repaint, false);
        benchgles::EndBenchFrame();
    });
    int clicks = 0;
    for (ButtonsScript* script : world->scripts)
        clicks += script->clicks;
    if (clicks != 0)
        s.SkipWithError("a button took the mouse down");
}
BENCHMARK(BM_FiftyScriptsOfTwentyButtonsInputAndRepaint)->Unit(benchmark::kMillisecond);

void BM_TheSameDrawsIssuedDirectlyAndFiftyEmptyCallbacks(benchmark::State& s)
{
    ButtonWorld* world = ReadyWorld(s);
    if (world == nullptr)
        return;
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    Material* blend = GUIStyle::GetGUIBlendMaterial();
    const ColorRGBA32 white(255, 255, 255, 255);
    const ColorRGBA32 textColor(ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f));
    PlayFrames(s, [&] {
        GfxDevice& device = GetGfxDevice();
        SetupPixelCorrectCoordinates(device, kScreenWidth, kScreenHeight);
        for (ButtonsScript* script : world->scripts)
        {
            script->EmptyOnGUI();
            for (int i = 0; i < kButtons; ++i)
            {
                const Rectf& r = script->m_Rects[i];
                DrawGUITexture(r, world->grey, 0, 0, 0, 0, white, blend);
                const Rectf inner = world->style.m_Padding.Remove(r);
                TextRendering::TextMeshGenerator* generator =
                    text->TMGenGet(script->m_Contents[i].m_Text, world->font, 4, 3, 0.0f, 16.0f, 1.0f, false, true, textColor,
                                   1.0f, 0, 0);
                if (generator != nullptr)
                    GUIStyle::RenderText(inner, *generator, world->font);
            }
        }
        benchgles::EndBenchFrame();
    });
}
BENCHMARK(BM_TheSameDrawsIssuedDirectlyAndFiftyEmptyCallbacks)->Unit(benchmark::kMillisecond);
} // namespace
