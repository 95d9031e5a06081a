/*
 * Builds a small terrain in level0, flat in front and rising behind, with two coloured layers, a
 * collider, a ball to drop on it and a script. Heights, layers and the control texture are
 * gathered in one TerrainData that both the terrain and its collider name, so the shape drawn is
 * the shape hit. Separately, two functions make stored shaders by pasting a name into a fixed
 * source; the level callback does not register these itself.
 */
#include "Tools/DemoGame/DemoGameTerrain.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

// MakeDemoTerrainShader pastes the name it is given into one common source, so shaders made there
// for these names differ in name only.
const char* const kDemoTerrainShaderNames[3] = {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
                                                "Diffuse"};

// The detail renderer's three shaders, by mode (billboards, vertex-lit meshes, grass meshes).
const char* const kDemoDetailShaderNames[3] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                               "Hidden/TerrainEngine/Details/Vertexlit",
                                               "Hidden/TerrainEngine/Details/WavingDoublePass"};

namespace
{
// Height samples along each side. 33 samples span 32 cells, so the middle row, 33 / 2 = 16, has 16
// cells on either side of it.
const int kResolution = 33;

// Follows kTerrainShaderSourceHead and the name, so it begins with the quote that closes the name.
// Geometry+200 draws the details after the terrain's Geometry queue. Depth can be written because
// the fragment code discards the transparent texels instead of blending them, and culling is off
// so that flat blades show from both sides.
const char* const kDetailShaderSourceTail = "\" {\n"
                                            "Properties {\n"
                                            "  _MainTex (\"Atlas\", 2D) = \"white\" {}\n"
                                            "}\n"
                                            "SubShader {\n"
                                            "  Tags { \"Queue\" = \"Geometry+200\" }\n"
                                            "  Pass {\n"
                                            "    ZTest LEqual\n"
                                            "    ZWrite On\n"
                                            "    Cull Off\n"
                                            "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                                            "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
                                            "  }\n"
                                            "}\n"
                                            "Fallback Off\n"
                                            "}\n";
// The prototype's texel in the atlas tinted by the instance's colour; the transparent feet are cut.
const char* const kDetailGlsl = "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "attribute vec4 _glesColor;\n"
                                "attribute vec4 _glesMultiTexCoord0;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "varying lowp vec4 xlv_COLOR;\n"
                                "varying highp vec2 xlv_TEXCOORD0;\n"
                                "void main() {\n"
                                "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                "  xlv_COLOR = _glesColor;\n"
                                "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
                                "}\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform sampler2D _MainTex;\n"
                                "varying lowp vec4 xlv_COLOR;\n"
                                "varying highp vec2 xlv_TEXCOORD0;\n"
                                "void main() {\n"
                                "  lowp vec4 c = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;\n"
                                "  if (c.a < 0.5) discard;\n"
                                "  gl_FragColor = c;\n"
                                "}\n"
                                "#endif\n";
// Four texels a side are enough for two halves: rows 0 and 1 take the front colour, rows 2 and 3
// the back colour.
const int kTexels = 4;

// Used for the detail shaders too; the quote it leaves open is closed by whichever tail follows
// the name.
const char* const kTerrainShaderSourceHead = "Shader \"";
// The property names have to match the samplers in kTerrainGlsl. A material without a control
// texture falls back to red, the channel that weighs layer 0.
const char* const kTerrainShaderSourceTail =
    "\" {\n"
    "Properties {\n"
    "  _Control (\"Control\", 2D) = \"red\" {}\n"
    "  _Splat0 (\"Layer 0\", 2D) = \"white\" {}\n"
    "  _Splat1 (\"Layer 1\", 2D) = \"white\" {}\n"
    "  _Splat2 (\"Layer 2\", 2D) = \"white\" {}\n"
    "  _Splat3 (\"Layer 3\", 2D) = \"white\" {}\n"
    "  _MainTex (\"Base map\", 2D) = \"white\" {}\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Geometry\" }\n"
    "  Pass {\n"
    "    ZTest LEqual\n"
    "    ZWrite On\n"
    "    Cull Off\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
// Each layer weighed by its channel of the control texture, at the patch's terrain coordinates.
const char* const kTerrainGlsl = "#ifdef VERTEX\n"
                                 "attribute vec4 _glesVertex;\n"
                                 "attribute vec4 _glesMultiTexCoord0;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\n"
                                 "varying highp vec2 xlv_TEXCOORD0;\n"
                                 "void main() {\n"
                                 "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                 "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
                                 "}\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "uniform sampler2D _Control;\n"
                                 "uniform sampler2D _Splat0;\n"
                                 "uniform sampler2D _Splat1;\n"
                                 "uniform sampler2D _Splat2;\n"
                                 "uniform sampler2D _Splat3;\n"
                                 "varying highp vec2 xlv_TEXCOORD0;\n"
                                 "void main() {\n"
                                 "  lowp vec4 c = texture2D(_Control, xlv_TEXCOORD0);\n"
                                 "  lowp vec3 rgb = c.r * texture2D(_Splat0, xlv_TEXCOORD0).rgb\n"
                                 "      + c.g * texture2D(_Splat1, xlv_TEXCOORD0).rgb\n"
                                 "      + c.b * texture2D(_Splat2, xlv_TEXCOORD0).rgb\n"
                                 "      + c.a * texture2D(_Splat3, xlv_TEXCOORD0).rgb;\n"
                                 "  gl_FragColor = vec4(rgb, 1.0);\n"
                                 "}\n"
                                 "#endif\n";

// A texture of kTexels² texels, point-sampled and clamped, filled by rows.
Texture2D* MakeTexture(const char* name, const ColorRGBA32& front, const ColorRGBA32& back, std::vector<Object*>& extra)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(name);
    // Added before InitTexture, so a texture whose storage could not be made is in `extra` even
    // though the caller gets null.
    extra.push_back(texture);
    if (!texture->InitTexture(kTexels, kTexels, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
        return nullptr;
    // Point sampling keeps the control texture's border sharp; filtering would blend the two
    // layers' weights across it. Clamping stops the far edge from taking texels of the near one.
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    std::vector<ColorRGBA32> texels((size_t)(kTexels * kTexels));
    for (int y = 0; y < kTexels; ++y)
        for (int x = 0; x < kTexels; ++x)
            texels[(size_t)(y * kTexels + x)] = y < kTexels / 2 ? front : back;
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    return texture;
}

bool AddDemoTerrain(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo Terrain");
    if (holder == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the terrain needs Demo Terrain\n");
        return false;
    }
    const ColorRGBA32 front(DemoTerrain::kFrontColour[0], DemoTerrain::kFrontColour[1], DemoTerrain::kFrontColour[2], 255);
    const ColorRGBA32 back(DemoTerrain::kBackColour[0], DemoTerrain::kBackColour[1], DemoTerrain::kBackColour[2], 255);
    // The control texture: layer 0 over the front half, layer 1 behind.
    Texture2D* control = MakeTexture("Demo Terrain Control", ColorRGBA32(255, 0, 0, 0), ColorRGBA32(0, 255, 0, 0), extra);
    // The same colour twice makes an even texture. The split between front and back comes from the
    // control texture alone.
    Texture2D* frontLayer = MakeTexture("Demo Terrain Grass", front, front, extra);
    Texture2D* backLayer = MakeTexture("Demo Terrain Sand", back, back, extra);
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    // Checked once for all four parts, so textures that were made are already in `extra` when this
    // returns false.
    if (control == nullptr || frontLayer == nullptr || backLayer == nullptr || data == nullptr)
        return false;
    data->Reset();
    data->SetName("Demo Terrain");
    extra.push_back(data);
    // A reference, so the size and the heights set through it land in the data asset itself.
    Heightmap& heightmap = data->GetHeightmap();
    // The resolution comes before the heights, because the block written below has kResolution
    // samples a side and has to fit the map.
    if (!heightmap.SetResolution(kResolution))
        return false;
    // The terrain is 2.4 units along x and z, so a cell is 2.4 / 32 = 0.075 units wide. Heights
    // are stored as fractions of the 0.6 in y.
    heightmap.SetSize(Vector3f(2.4f, 0.6f, 2.4f));
    // Rows are z: flat up to the middle row, then rising evenly to half the height (0.3) at the back.
    std::vector<float> heights((size_t)(kResolution * kResolution), 0.0f);
    // The middle row gets 0 from the formula, so the slope meets the flat part without a step. Row
    // 24 gets 0.5 * 8 / 16 = 0.25, which is 0.15 units, and row 32 gets 0.5, which is 0.3 units.
    for (int z = kResolution / 2; z < kResolution; ++z)
        for (int x = 0; x < kResolution; ++x)
            heights[(size_t)(z * kResolution + x)] = 0.5f * (float)(z - kResolution / 2) / (float)(kResolution / 2);
    heightmap.SetHeights(0, 0, kResolution, kResolution, heights.data(), false);
    SplatDatabase& splats = data->GetSplatDatabase();
    // The order of the prototypes is the order of the control texture's channels: the first one
    // pushed is weighed by red and the second by green. Swapping the pushes would put the sand in
    // front and the grass behind.
    SplatPrototype layer;
    // A tile as large as the terrain lays each layer's texture over it exactly once.
    layer.tileSize = Vector2f(2.4f, 2.4f);
    layer.texture = PPtr<Texture2D>(frontLayer);
    splats.GetSplatPrototypes().push_back(layer);
    // push_back took a copy, so the same variable can be changed for the second layer; the tile
    // size carries over.
    layer.texture = PPtr<Texture2D>(backLayer);
    splats.GetSplatPrototypes().push_back(layer);
    // One control texture has four channels and so covers up to four layers; the blue and alpha
    // weights are 0 here, as there are only two.
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(control));

    holder->SetLayer(DemoScene::kSceneLayer);
    Terrain* terrain = static_cast<Terrain*>(AddDemoComponent(*holder, kClassID_Terrain, extra));
    if (terrain == nullptr)
        return false;
    // The built-in diffuse type needs no material of the level's own, so none is made or set here.
    terrain->SetMaterialType(Terrain::kBuiltInLegacyDiffuse);
    terrain->SetTerrainData(PPtr<TerrainData>(data));
    // Its collider: the script's ray lands on it.
    TerrainCollider* collider = static_cast<TerrainCollider*>(AddDemoComponent(*holder, kClassID_TerrainCollider, extra));
    if (collider == nullptr)
        return false;
    collider->SetTerrainData(PPtr<TerrainData>(data));
    // A ball of radius 0.1 set down just above the flat front: it comes to rest at y -0.3.
    GameObject* ball = FindDemoObject(gameObjects, "Demo Terrain Ball");
    // The terrain and its collider are already in `extra` here, but a missing ball still fails the
    // whole callback, since the level is meant to hold both.
    if (ball == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the terrain needs Demo Terrain Ball\n");
        return false;
    }
    ball->SetLayer(DemoScene::kSceneLayer);
    // The rigid body is what makes the ball fall; with a collider alone it would stay where the
    // level puts it.
    if (AddDemoComponent(*ball, Rigidbody::GetClassIDStatic(), extra) == nullptr)
        return false;
    SphereCollider* sphere = static_cast<SphereCollider*>(AddDemoComponent(*ball, SphereCollider::GetClassIDStatic(), extra));
    if (sphere == nullptr)
        return false;
    // A centre at rest at y -0.3 less this radius puts the flat front at y -0.4, so another radius
    // would change the resting height.
    sphere->SetRadius(0.1f);
    // The script goes on the terrain's object, and its success decides the callback's result.
    return AddDemoScriptBehaviour(gameObjects, "Demo Terrain", "DemoTerrain", extra);
}
} // namespace

// The name goes both into the stored shader's name field and into its source text, so the two
// agree. The single program piece holds both stages and answers to GpuProgramIndex 0, the only
// index the source uses.
TestSupport::StoredShader MakeDemoTerrainShader(const char* name)
{
    TestSupport::StoredShader shader;
    shader.name = name;
    shader.script = (std::string(kTerrainShaderSourceHead) + name + kTerrainShaderSourceTail).c_str();
    shader.baked = false;
    // Position from channel 0, the terrain coordinates from channel 3.
    shader.SetPrograms({TestSupport::MakeGlslProgramPiece(kTerrainGlsl, {{0, 0}, {3, 4}})});
    return shader;
}

// `mode` indexes kDemoDetailShaderNames directly, so it has to be 0, 1 or 2; mode 1, for example,
// gives the vertex-lit name. The source is otherwise the same for the three modes, and unlike the
// terrain's it also reads a vertex colour, which carries each instance's tint.
TestSupport::StoredShader MakeDemoDetailShader(int mode)
{
    TestSupport::StoredShader shader;
    shader.name = kDemoDetailShaderNames[mode];
    shader.script = (std::string(kTerrainShaderSourceHead) + kDemoDetailShaderNames[mode] + kDetailShaderSourceTail).c_str();
    shader.baked = false;
    // Position from channel 0, colour from channel 2, the atlas coordinates from channel 3.
    shader.SetPrograms({TestSupport::MakeGlslProgramPiece(kDetailGlsl, {{0, 0}, {2, 1}, {3, 4}})});
    return shader;
}

// A level writer alone is enough, because the textures and the terrain data go into the level's
// `extra`. The ground and the sprite also need a shared asset writer, and with it a pointer to
// hand their asset over.
void AddDemoTerrainWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoTerrain);
}
