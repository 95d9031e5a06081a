/*
 * Gives a camera's object a six-sided sky of flat colours. The shader text is generated with six
 * passes, and the program index in each pass picks the GLSL piece at the same place in a list
 * built from the colour table. The material refers to a plain Shader object, and the generated
 * text and programs are registered for the level under that same object.
 */
#include "Tools/DemoGame/DemoGameSkybox.h"

#include <cstdio>
#include <string>

#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"

// The row number is the pass number and the program index at once, so moving a row repaints the
// faces.
const unsigned char kDemoSkyFaceColours[6][3] = {{230, 200, 90}, {90, 160, 230}, {120, 200, 120},
                                                 {200, 120, 200}, {240, 240, 250}, {60, 70, 90}};

namespace
{
// Pass i paints face i's colour; the sky is drawn after the opaque objects, so only pixels still at
// the cleared depth take it.
std::string SkyShaderSource()
{
    std::string text = "Shader \"Demo/SixSidedSky\" {\nSubShader {\n";
    for (int i = 0; i < 6; ++i)
    {
        // Both stages on both platforms take the same index because one piece holds the vertex and
        // the fragment code: pass 2 uses piece 2, which paints 120, 200, 120.
        const std::string index = std::to_string(i);
        text += "  Pass {\n    ZTest LEqual\n    ZWrite Off\n    Cull Off\n"
                "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex " + index + " } SubProgram \"gles3 \" { GpuProgramIndex " + index + " } }\n"
                "  }\n";
    }
    return text + "}\nFallback Off\n}\n";
}

// Each byte is pasted in as a float literal, so 230 becomes "230.0 / 255.0". The added ".0" is
// needed: GLSL ES 1.00 does not convert integers to floats by itself.
std::string FaceProgram(const unsigned char (&colour)[3])
{
    return "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(" + std::to_string(colour[0]) + ".0 / 255.0, " +
           std::to_string(colour[1]) + ".0 / 255.0, " + std::to_string(colour[2]) + ".0 / 255.0, 1.0); }\n"
           "#endif\n";
}
} // namespace

bool AddDemoSkybox(GameObject& holder, std::vector<Object*>& extra)
{
    TestSupport::StoredShader stored;
    stored.name = "Demo/SixSidedSky";
    const std::string source = SkyShaderSource();
    stored.script = source.c_str();
    stored.baked = false;
    std::vector<std::string> programs;
    // The programs read only a position, so one channel pair is enough.
    for (const auto& colour : kDemoSkyFaceColours)
        programs.push_back(TestSupport::MakeGlslProgramPiece(FaceProgram(colour), {{0, 0}}));
    stored.SetPrograms(programs);

    Shader* standIn = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (standIn == nullptr || material == nullptr)
        return false;
    standIn->Reset();
    standIn->SetName("Demo/SixSidedSky");
    material->Reset();
    material->SetName("Demo Sky");
    material->SetShader(standIn);
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);

    std::string error;
    Skybox* skybox = static_cast<Skybox*>(AddComponent(holder, kClassID_Skybox, nullptr, &error));
    // The material is already in `extra` at this point; only the component is missing.
    if (skybox == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return false;
    }
    skybox->SetMaterial(material);
    extra.push_back(skybox);
    return true;
}
