/*
 * Plants one tree on the demo's terrain and supplies the shaders for drawing it near and far. The
 * level writer builds a box mesh and a material, turns an existing game object into the prototype,
 * then records that prototype and one instance in the terrain data's tree database. It depends on
 * the terrain and the prototype's object being in the level already. The two billboard shaders are
 * only returned in stored form, for the caller to write.
 */
#include "Tools/DemoGame/DemoGameTrees.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"

// The Dependency line of the tree's shader and the first line of the billboard's source spell out
// the same name; all three have to agree for the billboard shader to be found.
const char* const kDemoTreeBillboardShaderName = "Demo/TreeBillboard";

namespace
{
// Joined into both sources below as adjacent string literals. The entries all name program 0, as
// each of these shaders is given one program piece with both stages.
#define OSTRA_DEMO_TREE_PROGRAMS                                                                                 \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

const char* const kTreeSource = "Shader \"Demo/Tree\" {\n"
                                "SubShader {\n"
                                "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
                                "  Pass {\n"
                                "    ZTest LEqual\n"
                                "    ZWrite On\n"
                                "    Cull Off\n" OSTRA_DEMO_TREE_PROGRAMS "  }\n"
                                "}\n"
                                "Dependency \"BillboardShader\" = \"Demo/TreeBillboard\"\n"
                                "Fallback Off\n"
                                "}\n";
const char* const kTreeBillboardSource = "Shader \"Demo/TreeBillboard\" {\n"
                                         "SubShader {\n"
                                         "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
                                         "  Pass {\n"
                                         "    ZTest LEqual\n"
                                         "    ZWrite On\n"
                                         "    Cull Off\n" OSTRA_DEMO_TREE_PROGRAMS "  }\n"
                                         "}\n"
                                         "Fallback Off\n"
                                         "}\n";
#undef OSTRA_DEMO_TREE_PROGRAMS

// The tree renderer places the tree by its matrix and leaves its size to the shader.
const char* const kTreeGlsl = "#ifdef VERTEX\n"
                              "attribute vec4 _glesVertex;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\n"
                              "uniform highp vec4 _TreeInstanceScale;\n"
                              "void main() { gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz * _TreeInstanceScale.xyz, 1.0); }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "void main() { gl_FragColor = vec4(30.0 / 255.0, 100.0 / 255.0, 40.0 / 255.0, 1.0); }\n"
                              "#endif\n";

// Far trees' billboards: each corner spread from the tree's root along the camera's right axis and
// the up axis the renderer blends between the world's and the camera's, the imposter strip's texel
// tinted by the tree's colour.
const char* const kFarTreeBillboardSource = "Shader \"Hidden/TerrainEngine/BillboardTree\" {\n"
                                            "Properties {\n"
                                            "  _MainTex (\"Imposter\", 2D) = \"white\" {}\n"
                                            "}\n"
                                            "SubShader {\n"
                                            "  Tags { \"Queue\" = \"Transparent-100\" }\n"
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
// The vertex stage builds the quad's corner: the second texture coordinate moves it x along the
// camera's right and y along the blended up axis. With w 0 that axis is (0, 1, 0), so root (5, 0,
// 5), right (1, 0, 0) and offset (-1, 2) give (4, 2, 5). The strip's v becomes 1 for any positive
// value, else 0. Texels under half alpha are discarded because depth writes are on, and the quad's
// empty parts would hide what lies behind them.
const char* const kFarTreeBillboardGlsl =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesColor;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "attribute vec4 _glesMultiTexCoord1;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp vec4 _TreeBillboardCameraRight;\n"
    "uniform highp vec4 _TreeBillboardCameraUp;\n"
    "varying lowp vec4 xlv_COLOR;\n"
    "varying highp vec2 xlv_TEXCOORD0;\n"
    "void main() {\n"
    "  highp vec3 up = mix(vec3(0.0, 1.0, 0.0), _TreeBillboardCameraUp.xyz, _TreeBillboardCameraUp.w);\n"
    "  highp vec3 p = _glesVertex.xyz + _TreeBillboardCameraRight.xyz * _glesMultiTexCoord1.x + up * _glesMultiTexCoord1.y;\n"
    "  gl_Position = glstate_matrix_mvp * vec4(p, 1.0);\n"
    "  xlv_COLOR = _glesColor;\n"
    "  xlv_TEXCOORD0 = vec2(_glesMultiTexCoord0.x, _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0);\n"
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

// The tree drawn into the imposter texture: its mesh as it stands, the billboard scales it later.
const char* const kTreeImposterGlsl = "#ifdef VERTEX\n"
                                      "attribute vec4 _glesVertex;\n"
                                      "uniform highp mat4 glstate_matrix_mvp;\n"
                                      "void main() { gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz, 1.0); }\n"
                                      "#endif\n"
                                      "#ifdef FRAGMENT\n"
                                      "void main() { gl_FragColor = vec4(30.0 / 255.0, 100.0 / 255.0, 40.0 / 255.0, 1.0); }\n"
                                      "#endif\n";

// The mesh comes back already listed in extra, so the caller must not add it again; null means
// that nothing was made or listed.
Mesh* MakeTreeBox(std::vector<Object*>& extra)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName("Demo Tree");
    extra.push_back(mesh);
    // w is half the width and h the full height, so the box is 0.3 wide and its foot, not its
    // centre, is at y 0.
    const float w = 0.15f, h = 0.9f;
    std::vector<Vector3f> positions;
    // The bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is binary
    // 101, so x and z are 0.15 and y is 0.
    for (int i = 0; i < 8; ++i)
        positions.push_back(Vector3f((i & 1) ? w : -w, (i & 2) ? h : 0.0f, (i & 4) ? w : -w));
    // Two triangles a face, in the order back (z -0.15), front, bottom, top, left, right. The
    // first face uses corners 0 to 3, the ones with bit 2 clear, so these numbers rest on the bit
    // order above. Their winding doesn't matter, as the tree's shaders don't cull.
    const uint32_t triangles[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetIndices(triangles, 36, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

bool AddDemoTrees(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo Terrain");
    GameObject* prefab = FindDemoObject(gameObjects, "Demo Tree");
    // Null is passed along, so the single test of data covers a missing object, a missing Terrain
    // component and a terrain without its asset.
    Terrain* terrain = holder != nullptr ? holder->QueryComponent<Terrain>() : nullptr;
    TerrainData* data = terrain != nullptr ? terrain->GetTerrainData() : nullptr;
    if (prefab == nullptr || data == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the tree needs Demo Terrain with its asset and Demo Tree\n");
        return false;
    }
    TestSupport::StoredShader stored;
    stored.name = "Demo/Tree";
    stored.script = kTreeSource;
    stored.baked = false;
    // The program reads only channel 0, the position. Its colour 30, 100, 40 is the header's
    // kTreeColour (0x1E, 0x64, 0x28) written out again in GLSL, and once more in the imposter's
    // program, so they have to change together.
    stored.SetPrograms({TestSupport::MakeGlslProgramPiece(kTreeGlsl, {{0, 0}})});
    Shader* standIn = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* mesh = MakeTreeBox(extra);
    if (standIn == nullptr || material == nullptr || mesh == nullptr)
        return false;
    standIn->Reset();
    standIn->SetName("Demo/Tree");
    material->Reset();
    material->SetName("Demo/Tree");
    material->SetShader(standIn);
    // The material points at the Shader object, and this call ties that object to its stored form.
    // The shader goes in this way rather than through extra, which takes the material and the
    // mesh.
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);

    // The prototype stays out of the scene's view and inactive: only the terrain draws it.
    prefab->SetLayer(DemoScene::kSceneLayer);
    MeshFilter* filter = static_cast<MeshFilter*>(AddDemoComponent(*prefab, kClassID_MeshFilter, extra));
    Renderer* renderer = static_cast<Renderer*>(AddDemoComponent(*prefab, kClassID_MeshRenderer, extra));
    if (filter == nullptr || renderer == nullptr)
        return false;
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    // The slot has to exist before a material can go into index 0.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    prefab->SetSelfActive(false);

    // A reference, so the entries pushed below change the terrain's own data and nothing has to be
    // set back.
    TreeDatabase& trees = data->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = PPtr<GameObject>(prefab);
    trees.GetPrototypes().push_back(prototype);
    TreeInstance tree;
    const Heightmap& map = data->GetHeightmap();
    // Tree positions are fractions of the terrain's size. On a side of 2.4, x 0.25 and z 0.8 are
    // 0.6 and 1.92, where the ground rises, so the height is sampled rather than set to 0.
    // Dividing by the terrain's height makes it a fraction too: a surface 0.15 up on a terrain 0.6
    // high gives 0.25. Moving the tree also moves it away from the header's kTreePixel.
    tree.position = Vector3f(0.25f, map.GetInterpolatedHeight(0.25f, 0.8f) / map.GetSize().y, 0.8f);
    // The prototype's place in the list; 0 is the one just added as long as the list was empty
    // before.
    tree.index = 0;
    trees.GetInstances().push_back(tree);
    return true;
}
} // namespace

TestSupport::StoredShader MakeDemoTreeBillboardShader()
{
    TestSupport::StoredShader shader;
    shader.name = kDemoTreeBillboardShaderName;
    shader.script = kTreeBillboardSource;
    shader.baked = false;
    shader.SetPrograms({TestSupport::MakeGlslProgramPiece(kTreeImposterGlsl, {{0, 0}})});
    return shader;
}

// The name set here and the one in the source's first line have to stay the same text, as the tree
// renderer's far billboards go by it.
TestSupport::StoredShader MakeDemoFarTreeBillboardShader()
{
    TestSupport::StoredShader shader;
    shader.name = "Hidden/TerrainEngine/BillboardTree";
    shader.script = kFarTreeBillboardSource;
    shader.baked = false;
    // Position from channel 0, colour from 2, the strip's coordinates from 3, the corner from 4.
    shader.SetPrograms({TestSupport::MakeGlslProgramPiece(kFarTreeBillboardGlsl, {{0, 0}, {2, 1}, {3, 4}, {4, 5}})});
    return shader;
}

void AddDemoTreeWriters()
{
    // Only hands over the function; the lookups by name inside it happen later, when it is called
    // with the level's game objects.
    TestSupport::AddDemoLevelWriter(&AddDemoTrees);
}
