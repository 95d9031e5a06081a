/*
 * Sets up a line and a trail, both drawn by vertex colour alone, with a camera of their own.
 * AddDemoLineObjects, registered as a level writer, makes one material shared by both renderers,
 * configures each, attaches the scripts that drive them and finishes with the camera. The layer
 * number ties the parts together: the two objects are put on it and the camera is given the same
 * one.
 */
#include "Tools/DemoGame/DemoGameLines.h"

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Lines/LineRenderer.h"
#include "Runtime/Sprites/Lines/TrailRenderer.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoShader.h"

namespace
{
const int kLinesLayer = 8;

// Depth testing and culling are off, so the strips show whatever lies in front and whichever way
// they face. Both graphics interfaces name program index 0 and so share one program.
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

// Only the fragment stage; it is appended to a shared vertex stage, and the varying's name has to
// be the one that stage writes.
const char* const kVertexColourFragmentGlsl = "#ifdef FRAGMENT\n"
                                              "varying lowp vec4 xlv_COLOR;\n"
                                              "void main() { gl_FragColor = xlv_COLOR; }\n"
                                              "#endif\n";

// Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
Material* MakeVertexColourMaterial(std::vector<Object*>& extra)
{
    return MakeDemoStoredMaterial("Demo/VertexColor", kVertexColourSource, std::string(kDemoColourUvVertexGlsl) + kVertexColourFragmentGlsl,
                                  {{0, 0}, {2, 1}, {3, 4}}, "Demo Vertex Colour", extra);
}

void SetUpRenderer(Renderer& renderer, Material* material)
{
    // The slot has to exist before a material can be put into slot 0.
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
    // Checked before the material is made, so a missing object leaves nothing behind in extra.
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
    // 0.1 units at 100 pixels a unit draws 10 pixels wide.
    line->GetParameters().startWidth = line->GetParameters().endWidth = 0.1f;
    // The camera is centred on (300, 0), pixel (530, 130). One unit to either side is 100 pixels,
    // so x runs from 430 to 630, and 0.2 units up is 20 pixels, which gives y 110, the same as
    // kLineY.
    const Vector3f stored[2] = {{299.0f, 0.2f, 0.0f}, {301.0f, 0.2f, 0.0f}};
    line->SetPositions(stored, 2);

    SetUpRenderer(*trail, material);
    trail->GetParameters().startWidth = trail->GetParameters().endWidth = 0.1f;
    trail->m_Time = 100.0f;
    // The same colour in each entry keeps the trail uniform along its length.
    for (ColorRGBA32& c : trail->m_Colors.colors)
        c = ColorRGBA32(DemoLines::kTrailColour[0], DemoLines::kTrailColour[1], DemoLines::kTrailColour[2], 255);
    if (!AddDemoScriptBehaviour(gameObjects, "Demo Line", "DemoLines", extra) ||
        !AddDemoScriptBehaviour(gameObjects, "Demo Trail", "DemoTrail", extra))
        return false;

    // 60 pixels showing 0.6 units, centred on the camera at (300, 0).
    const ColorRGBAf background(DemoLines::kBackground[0] / 255.0f, DemoLines::kBackground[1] / 255.0f,
                                DemoLines::kBackground[2] / 255.0f, 1.0f);
    // 0.3 is half the visible height: 0.6 units over 60 pixels gives the 100 pixels a unit that
    // the positions and widths rely on.
    return AddDemoRegionCamera(*cameraHolder, 0.3f, kLinesLayer, 5.0f, background, DemoLines::kRegionLeft, DemoLines::kRegionTop,
                               DemoLines::kRegionWidth, DemoLines::kRegionHeight, extra) != nullptr;
}
} // namespace

void AddDemoLineWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoLineObjects);
}
