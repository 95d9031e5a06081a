// Random bytes read as a canvas, a canvas group or a canvas renderer through the streamed and the
// tolerant readers, in either byte order, then put on a game object (under a live overlay canvas or
// as a root) and run through a frame: rect transforms, the batch rebuild and geometry, emission to
// the camera, the overlay pass, pixel snapping and the hit test. Or a batching pass over random boxes.
//
// Input: byte 0 selects the mode (bits 0-1: the reader, as TestSupport::ReaderKind; bits 2-3: 0 a
// canvas, 1 a canvas group, 2 a canvas renderer, 3 a batching pass of the rest as random boxes;
// bit 4: the read component's object is a root instead of a child of the live canvas), the rest is
// the object data.
//
// Seeds: run with OSTRA_CANVAS_SEEDS=<folder> set and the fuzzer writes a canvas of each render mode,
// a canvas group and a canvas renderer in every reader mode, and two box sets, there and exits;
// Fuzz/corpus/CanvasRead was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CanvasBoxSeeds.h"
#include "Support/ObjectStreams.h"
#include "UI/CanvasProgramDevice.h"
#include "UI/CanvasScene.h"
#include "UI/RandomBatchCheck.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;
using UITest::AddToNode;
using UITest::NewObject;
using UITest::NodeOf;
using UITest::ProgramDevice;

enum Target
{
    kCanvas,
    kGroup,
    kRenderer,
    kBoxes
};

const CameraScreenServices kScreen = {[](Rectf& rect) {
                                          rect = Rectf(0, 0, 1280, 720);
                                          return true;
                                      },
                                      nullptr, nullptr};

// What stored references may name: a camera, the live overlay canvas, a material and a quad.
ProgramDevice* g_Device = nullptr;
Camera* g_Camera = nullptr;
Canvas* g_Live = nullptr;
Material* g_Material = nullptr;
Mesh* g_Quad = nullptr;
TypeTree g_Trees[3];

const int kClassIDs[3] = {Canvas::GetClassIDStatic(), CanvasGroup::GetClassIDStatic(), CanvasRenderer::GetClassIDStatic()};

Transform& NewNode(Transform* parent)
{
    return UITest::NewSceneNode(parent, true);
}

// A quad element drawn with the live material.
CanvasRenderer& NewElement(Transform& parent)
{
    CanvasRenderer& renderer = AddToNode<CanvasRenderer>(NewNode(&parent));
    renderer.SetMesh(g_Quad);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(g_Material, 0);
    return renderer;
}

void Frame()
{
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kPostLateUpdateUpdateCanvasRectTransform);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesAlignWithCamera);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kUpdateCanvasesWillRender);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEmitCanvasWorldGeometry);
    gPlayerLoopCallbacks.Call(PlayerLoopCallbacks::kEmitCanvasScreenSpaceCamerasGeometry);
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(*g_Camera);
    g_Camera->GetIntermediateRenderers().Clear(0);
    for (int display = 0; display < 8; ++display)
        gPlayerLoopCallbacks.CallDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays, display);
    g_Device->ClearLog();
}

// kind 0-2: a canvas in that render mode, naming the live camera; 3: a canvas group; 4: a renderer.
Object& SampleObject(int kind, Transform& holder)
{
    if (kind <= 2)
    {
        Canvas& canvas = AddToNode<Canvas>(holder);
        canvas.SetCamera(g_Camera);
        canvas.SetRenderMode(kind);
        canvas.SetPlaneDistance(50.0f);
        canvas.SetPixelPerfect(kind == 0);
        canvas.SetOverrideSorting(true);
        canvas.SetSortingBucketNormalizedSize(0.25f);
        canvas.SetSortingLayerName("Front");
        canvas.SetSortingOrder(7);
        return canvas;
    }
    if (kind == 3)
    {
        CanvasGroup& group = AddToNode<CanvasGroup>(holder);
        group.SetAlpha(0.5f);
        group.SetIgnoreParentGroups(true);
        return group;
    }
    return AddToNode<CanvasRenderer>(holder);
}

bool WriteSeed(const std::string& path, uint8_t mode, const uint8_t* bytes, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    fwrite(&mode, 1, 1, f);
    fwrite(bytes, 1, size, f);
    fclose(f);
    return true;
}

void WriteCanvasSeeds(const char* folder)
{
    static const char* const kNames[5] = {"canvas-overlay", "canvas-camera", "canvas-world", "group", "renderer"};
    static const char* const kReaders[4] = {"-streamed", "-streamed-swapped", "-tolerant", "-tolerant-swapped"};
    int written = 0;
    for (int kind = 0; kind < 5; ++kind)
        for (int reader = 0; reader < 4; ++reader)
        {
            Transform& holder = NewNode(&NodeOf(*g_Live));
            Object& object = SampleObject(kind, holder);
            dynamic_array<uint8_t> bytes = TestSupport::WriteObject(object, TestSupport::IsSwapped((TestSupport::ReaderKind)reader));
            DestroyObjectHighLevel(holder.GetGameObjectPtr());
            const int target = kind <= 2 ? kCanvas : kind == 3 ? kGroup : kRenderer;
            const uint8_t mode = (uint8_t)(reader | (target << 2) | (kind == 0 ? 0x10 : 0));
            written += WriteSeed(std::string(folder) + "/" + kNames[kind] + kReaders[reader], mode, bytes.data(), bytes.size());
        }
    for (int set = 0; set < 2; ++set)
    {
        const std::vector<uint8_t> bytes = FuzzSupport::CanvasBoxSet(set);
        written += WriteSeed(std::string(folder) + "/boxes-" + (set ? "large" : "small"), kBoxes << 2, bytes.data(), bytes.size());
    }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

// What a frame and the script calls do with the read component on its object.
void Exercise(Target target, Ostra::Component& component)
{
    Transform& node = NodeOf(component);
    CanvasRenderer& element = NewElement(node);
    if (target == kRenderer)
    {
        CanvasRenderer& renderer = static_cast<CanvasRenderer&>(component);
        renderer.SetMesh(g_Quad);
        renderer.SetMaterialCount(2);
        renderer.SetMaterial(g_Material, 1);
        renderer.SetColor(ColorRGBAf(1, 0.5f, 0.25f, 0.75f));
    }
    Frame();
    Canvas* canvas = target == kCanvas ? &static_cast<Canvas&>(component) : g_Live;
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(NodeOf(element).GetGameObjectPtr()->GetTransformPtr());
    volatile float sink = UI::PixelAdjustRect(rect, canvas).x;
    sink = sink + UI::PixelAdjustPoint(Vector2f(10.3f, 20.6f), rect, canvas).y;
    (void)sink;
    UI::PointInRectangle(Vector2f(640, 360), rect, canvas->GetRenderMode() == UI::kRenderModeScreenOverlay ? nullptr : g_Camera);
    if (target == kCanvas)
    {
        // Script-side changes on top of what was read.
        Canvas& read = static_cast<Canvas&>(component);
        read.SetSortingOrder(read.GetSortingOrder() + 1);
        read.SetRenderMode(UI::kRenderModeScreenOverlay);
        Frame();
    }
    element.SetColor(ColorRGBAf(0, 1, 0, 1));
    Frame();
}

bool QuietCanvasConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsetenv("DISPLAY");
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    g_Device = new ProgramDevice();
    SetGfxDevice(g_Device);
    ShaderPassContextInitialize();
    UITest::StartCanvasSceneClasses();
    if (GetRenderManagerPtr() == nullptr)
        RenderManager::InitializeClass();
    SetCameraScreenServices(&kScreen);
    InitializeBatchDelete();
    TagManager& tags = NewObject<TagManager>();
    tags.SetSortingLayers({SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 77)});
    SetManagerPtrInContext(ManagerContext::kTagManager, &tags);

    Shader& shader = NewObject<Shader>();
    shader.SetScript(core::string(UITest::kCanvasTestShader));
    g_Material = &NewObject<Material>();
    g_Material->SetShader(&shader);
    g_Quad = &NewObject<Mesh>();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(0, 40, 0), Vector3f(60, 40, 0), Vector3f(60, 0, 0)};
    g_Quad->SetVertices(positions, 4);
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    g_Quad->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    g_Camera = &AddToNode<Camera>(NewNode(nullptr));
    g_Camera->SetFov(60.0f);
    g_Live = &AddToNode<Canvas>(NewNode(nullptr));
    g_Live->SetRenderMode(UI::kRenderModeScreenOverlay);
    NewElement(NodeOf(*g_Live));
    Frame();

    if (const char* folder = getenv("OSTRA_CANVAS_SEEDS"))
    {
        WriteCanvasSeeds(folder);
        exit(0);
    }
    for (int t = 0; t < 3; ++t)
    {
        Transform& holder = NewNode(nullptr);
        GenerateTypeTree(SampleObject(t == kCanvas ? 1 : t == kGroup ? 3 : 4, holder), g_Trees[t], kNoTransferInstructionFlags);
        DestroyObjectHighLevel(holder.GetGameObjectPtr());
    }
    Frame();
    SetLogEntryHandler(&QuietCanvasConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const Target target = (Target)((mode >> 2) & 3);
    if (target == kBoxes)
    {
        if (UITest::RunRandomBatchingPass(data + 1, size - 1)[0] != 0)
            abort();
        return 0;
    }
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    Object* object = Object::Produce(kClassIDs[target], 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    TestSupport::ReadObject((TestSupport::ReaderKind)(mode & 3), bytes, g_Trees[target], *object);
    // The stored owner is the file's business; here the component goes on an object of its own.
    Ostra::Component& component = *static_cast<Ostra::Component*>(object);
    component.SetGameObjectInternal(nullptr);
    object->CheckConsistency();
    Transform& holder = NewNode((mode & 0x10) ? nullptr : &NodeOf(*g_Live));
    holder.GetGameObjectPtr()->AddComponentInternal(&component);
    Exercise(target, component);
    DestroyObjectHighLevel(holder.GetGameObjectPtr());
    Frame();
    return 0;
}
