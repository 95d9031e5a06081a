#include "Tools/DemoGame/DemoGameLines.h"

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Lines/LineRenderer.h"
#include "Runtime/Sprites/Lines/TrailRenderer.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoShader.h"

namespace
{
const int kLinesLayer = 8;

const char* const kVertexColourSource =
    "Shader \"Demo/VertexColor\" {\n"
    "SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" }\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

const char* const kVertexColourFragmentGlsl = "#ifdef FRAGMENT\n"
                                              "varying lowp vec4 xlv_COLOR;\n"
                                              "void main() { gl_FragColor = xlv_COLOR; }\n"
                                              "#endif\n";

Material* MakeVertexColourMaterial(std::vector<Object*>& extra)
{
    TestSupport::StoredShader stored;
    stored.name = "Demo/VertexColor";
    stored.script = kVertexColourSource;
    stored.baked = false;
    // Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
    stored.SetPrograms(
        {TestSupport::MakeGlslProgramPiece(std::string(kDemoColourUvVertexGlsl) + kVertexColourFragmentGlsl, {{0, 0}, {2, 1}, {3, 4}})});
    Shader* standIn = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (standIn == nullptr || material == nullptr)
        return nullptr;
    standIn->Reset();
    standIn->SetName("Demo/VertexColor");
    material->Reset();
    material->SetName("Demo Vertex Colour");
    material->SetShader(standIn);
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);
    return material;
}

void SetUpRenderer(Renderer& renderer, Material* material)
{
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(material), 0);
    renderer.SetCastShadows(kShadowCastingOff);
    renderer.SetReceiveShadows(false);
}

bool AddDemoLineObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* lineHolder = FindDemoObject(gameObjects, "Demo Line");
    GameObject* trailHolder = FindDemoObject(gameObjects, "Demo Trail");
    GameObject* cameraHolder = FindDemoObject(gameObjects, "Demo Lines Camera");
    if (lineHolder == nullptr || trailHolder == nullptr || cameraHolder == nullptr)
        return false;
    Material* material = MakeVertexColourMaterial(extra);
    if (material == nullptr)
        return false;
    lineHolder->SetLayer(kLinesLayer);
    trailHolder->SetLayer(kLinesLayer);
    LineRenderer* line = static_cast<LineRenderer*>(AddDemoComponent(*lineHolder, kClassID_LineRenderer, extra));
    TrailRenderer* trail = static_cast<TrailRenderer*>(AddDemoComponent(*trailHolder, kClassID_TrailRenderer, extra));
    if (line == nullptr || trail == nullptr)
        return false;
    // Stored white between two points; the script gives it its points and colours.
    SetUpRenderer(*line, material);
    line->GetParameters().startWidth = line->GetParameters().endWidth = 0.1f;
    const Vector3f stored[2] = {{299.0f, 0.2f, 0.0f}, {301.0f, 0.2f, 0.0f}};
    line->SetPositions(stored, 2);

    SetUpRenderer(*trail, material);
    trail->GetParameters().startWidth = trail->GetParameters().endWidth = 0.1f;
    trail->m_Time = 100.0f;
    for (ColorRGBA32& c : trail->m_Colors.colors)
        c = ColorRGBA32(DemoLines::kTrailColour[0], DemoLines::kTrailColour[1], DemoLines::kTrailColour[2], 255);
    if (!AddDemoScriptBehaviour(gameObjects, "Demo Line", "DemoLines", extra) ||
        !AddDemoScriptBehaviour(gameObjects, "Demo Trail", "DemoTrail", extra))
        return false;

    Camera* camera = static_cast<Camera*>(AddDemoComponent(*cameraHolder, kClassID_Camera, extra));
    if (camera == nullptr)
        return false;
    // 60 pixels showing 0.6 units, centred on the camera at (300, 0).
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(0.3f);
    camera->SetCullingMask(1u << kLinesLayer);
    camera->SetDepth(5.0f);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(DemoLines::kBackground[0] / 255.0f, DemoLines::kBackground[1] / 255.0f,
                                          DemoLines::kBackground[2] / 255.0f, 1.0f));
    const float screenWidth = 1280.0f, screenHeight = 720.0f;
    camera->SetNormalizedViewportRect(
        Rectf(DemoLines::kRegionLeft / screenWidth, (screenHeight - DemoLines::kRegionTop - DemoLines::kRegionHeight) / screenHeight,
              DemoLines::kRegionWidth / screenWidth, DemoLines::kRegionHeight / screenHeight));
    return true;
}
} // namespace

void AddDemoLineWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoLineObjects);
}
