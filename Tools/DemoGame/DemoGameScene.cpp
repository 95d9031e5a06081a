/*
 * Builds the demo level's rendered scene as engine objects for the data writers to store, and
 * lends the same building blocks to other demo writers. AddDemoSceneWriters keeps the camera's
 * clear settings and registers two callbacks: AddSceneMeshes makes the cube, quad and sphere, and
 * AddScene later puts them, with materials and a camera, on the level's named objects. The
 * callbacks take no settings argument, so these values and the mesh pointers pass through
 * file-level variables, and the mesh callback has to run first. Components and materials join the
 * extra list, shaders go through AddDemoLevelShader, and a failure comes back as null or false.
 */
#include "Tools/DemoGame/DemoGameScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"

// Names are compared exactly, case included, and the first match in list order wins, so of two
// objects with one name the later is not found here. An empty list gives null.
GameObject* FindDemoObject(const std::vector<GameObject*>& gameObjects, const char* name)
{
    for (GameObject* go : gameObjects)
        if (std::strcmp(go->GetName(), name) == 0)
            return go;
    return nullptr;
}

// The result has the base type and callers cast it down to the class they asked for, so the class
// ID and the cast must agree. A refusal leaves extra as it was and prints the reason to stderr.
Ostra::Component* AddDemoComponent(GameObject& go, int classID, std::vector<Object*>& extra)
{
    std::string error;
    Ostra::Component* component = AddComponent(go, classID, nullptr, &error);
    if (component == nullptr)
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
    else
        extra.push_back(component);
    return component;
}

namespace
{
// AddScene reads these two when it runs, not when it is registered, so the latest
// AddDemoSceneWriters call decides them.
unsigned gCameraClearFlags = 3;
unsigned char gBackground[3] = {0, 0, 0};
// Filled by AddSceneMeshes and cleared by AddScene once its renderers refer to the meshes. A
// pointer that is still null when AddScene runs makes AddMeshRenderer, and so the whole writer,
// return false.
Mesh* gSceneCube = nullptr;
Mesh* gSceneQuad = nullptr;
Mesh* gSceneSphere = nullptr;

// For passes that use the first stored program: both stages and both GLES variants point at index
// 0, so one GLSL text serves all four. The shadow-caster pass spells its blocks out because it
// needs index 1.
#define OSTRA_DEMO_SCENE_PROGRAMS                                                                                \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

// Opaque: depth-tested and written, back faces culled; in the geometry queue.
const char* const kOpaqueSource = "Shader \"Demo/Opaque\" {\n"
                                  "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 1)\n}\n"
                                  "SubShader {\n"
                                  "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
                                  "  Pass {\n"
                                  "    ZTest LEqual\n"
                                  "    ZWrite On\n"
                                  "    Cull Back\n" OSTRA_DEMO_SCENE_PROGRAMS "  }\n"
                                  "}\n"
                                  "Fallback Off\n"
                                  "}\n";

// Transparent: blended by its alpha over what is drawn, depth-tested but not written.
const char* const kVeilSource = "Shader \"Demo/Veil\" {\n"
                                "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 0.5)\n}\n"
                                "SubShader {\n"
                                "  Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
                                "  Pass {\n"
                                "    ZTest LEqual\n"
                                "    ZWrite Off\n"
                                "    Cull Off\n"
                                "    Blend SrcAlpha OneMinusSrcAlpha\n" OSTRA_DEMO_SCENE_PROGRAMS "  }\n"
                                "}\n"
                                "Fallback Off\n"
                                "}\n";
// Lit: the forward base pass, the main directional light's diffuse term over the flat ambient,
// darkened where the light's screen-space shadow map says so; and the shadow-caster pass, which
// draws the object into the light's shadow map and into the camera's depth texture.
const char* const kLitSource =
    "Shader \"Demo/Lit\" {\n"
    "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 1)\n}\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "    ZTest LEqual\n"
    "    ZWrite On\n"
    "    Cull Back\n" OSTRA_DEMO_SCENE_PROGRAMS "  }\n"
    "  Pass {\n"
    "    Name \"ShadowCaster\"\n"
    "    Tags { \"LightMode\" = \"ShadowCaster\" }\n"
    "    ZTest LEqual\n"
    "    ZWrite On\n"
    "    Cull Back\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 1 } SubProgram \"gles3 \" { GpuProgramIndex 1 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";
#undef OSTRA_DEMO_SCENE_PROGRAMS


// One text holds both stages, told apart by the VERTEX and FRAGMENT symbols. Position is the sole
// vertex input, so the meshes drawn with it need no normals. The output alpha is that of _Color,
// which Demo/Veil blends by and Demo/Opaque, having no Blend line, does not.
const char* const kColourGlsl = "#ifdef VERTEX\n"
                                "attribute vec4 _glesVertex;\n"
                                "uniform highp mat4 glstate_matrix_mvp;\n"
                                "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform lowp vec4 _Color;\n"
                                "void main() { gl_FragColor = _Color; }\n"
                                "#endif\n";

// Per pixel: the interpolated world normal against the light's direction, so a curved surface shades
// smoothly. The light's term is scaled by its shadow attenuation, read from "_ShadowMapTexture" at
// the pixel's place on the screen: the screen-space map the light's cascades were collected into
// (the demo's tier collects them), or the white texture the render settings leave there when the
// light casts no shadow.
const char* const kLitGlsl = "#ifdef VERTEX\n"
                             "attribute vec4 _glesVertex;\n"
                             "attribute vec3 _glesNormal;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\n"
                             "uniform highp mat4 ostra_ObjectToWorld;\n"
                             "varying mediump vec3 worldNormal;\n"
                             "varying highp vec4 screenPosition;\n"
                             "void main() {\n"
                             "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                             "  screenPosition = gl_Position;\n"
                             "  worldNormal = (ostra_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz;\n"
                             "}\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "uniform lowp vec4 _Color;\n"
                             "uniform mediump vec4 _WorldSpaceLightPos0;\n"
                             "uniform mediump vec4 _LightColor0;\n"
                             "uniform mediump vec4 ostra_AmbientSky;\n"
                             "uniform highp sampler2D _ShadowMapTexture;\n"
                             "varying mediump vec3 worldNormal;\n"
                             "varying highp vec4 screenPosition;\n"
                             "void main() {\n"
                             "  mediump float diffuse = max(dot(normalize(worldNormal), _WorldSpaceLightPos0.xyz), 0.0);\n"
                             "  highp vec2 uv = screenPosition.xy / screenPosition.w * 0.5 + 0.5;\n"
                             "  mediump float shadow = texture2D(_ShadowMapTexture, uv).r;\n"
                             "  gl_FragColor = vec4(_Color.rgb * (ostra_AmbientSky.rgb + _LightColor0.rgb * diffuse * shadow), _Color.a);\n"
                             "}\n"
                             "#endif\n";

// The shadow caster: depth alone (the colour is never read).
const char* const kLitCasterGlsl = "#ifdef VERTEX\n"
                                   "attribute vec4 _glesVertex;\n"
                                   "uniform highp mat4 glstate_matrix_mvp;\n"
                                   "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "void main() { gl_FragColor = vec4(1.0); }\n"
                                   "#endif\n";

// The mesh comes back empty and in no list: whoever asks for it must hand it to an asset writer,
// as AddSceneMeshes does.
Mesh* NewMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetName(name);
    return mesh;
}

// A cube of 24 vertices (four per face), its triangles wound counter-clockwise seen from outside.
Mesh* MakeCube(const char* name = "DemoSceneCube", float size = 1.0f)
{
    // Vertices carry positions but no normals, so this cube suits the flat shaders; Demo/Lit would
    // have no normal to shade it by.
    Mesh* mesh = NewMesh(name);
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vector3f> positions;
    std::vector<uint16_t> triangles;
    // Faces share no vertices: each normal adds four positions and six indices, 24 and 36 in all.
    for (const Vector3f& n : normals)
    {
        // u may be any axis at right angles to n. The x axis serves for the y and z faces but is
        // parallel to n on the two x faces, where the cross product would be zero, so those take
        // y.
        const Vector3f u = n.x != 0 ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        // With v made this way, u cross v gives n again on each face, so one corner order winds
        // all six alike. For n = (0, 0, 1), u is (1, 0, 0) and v is (0, 1, 0).
        const Vector3f v = Cross(n, u);
        // Taken before the corners are added, so it is the index of this face's first vertex. The
        // third face starts at 8 and its triangles are 8, 9, 10 and 8, 10, 11.
        const uint16_t first = (uint16_t)positions.size();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Before scaling, every coordinate of the sum is 1 or -1, so half the size gives a cube of
        // that edge about the origin. The first corner of the +x face at size 1 is (1, -1, -1) *
        // 0.5 = (0.5, -0.5, -0.5).
        for (const auto& c : corners)
            positions.push_back((n + u * c[0] + v * c[1]) * (0.5f * size));
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            triangles.push_back((uint16_t)(first + i));
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
    // Has to follow SetVertices, as the bounds come from the positions; culling goes by them.
    mesh->RecalculateBounds();
    return mesh;
}

// The winding does not matter for the veil, whose shader has Cull Off. Use MakeDemoQuad for a quad
// drawn with a shader that culls back faces.
Mesh* MakeQuad()
{
    Mesh* mesh = NewMesh("DemoSceneQuad");
    const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

// A sphere of the given radius: rings of latitude by segments of longitude, each vertex's normal its
// direction from the centre.
Mesh* MakeSphere(float radius)
{
    Mesh* mesh = NewMesh("DemoSceneSphere");
    const int rings = 16, segments = 32;
    std::vector<Vector3f> positions, normals;
    std::vector<uint16_t> triangles;
    // Both loops include their end value: 17 rings of 33 vertices, 561 in all, well within 16-bit
    // indices. The last vertex of a ring repeats the place of its first, so the triangle loop can
    // use the next index without wrapping round.
    for (int r = 0; r <= rings; ++r)
    {
        // Theta runs from the top pole (r = 0, y = 1) through the equator (r = 8) to the bottom
        // pole (r = 16).
        const float theta = 3.14159265f * r / rings;
        for (int s = 0; s <= segments; ++s)
        {
            const float phi = 6.28318531f * s / segments;
            // Of unit length by construction, so it serves as the normal as it is and gives the
            // position once multiplied by the radius.
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            positions.push_back(n * radius);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // a is a vertex on ring r and b the one below it on the next ring, 33 further on. For
            // r = 1 and s = 2, a is 35 and b is 68, giving triangles 35, 36, 68 and 36, 69, 68. In
            // the rows at the poles one triangle of each pair has two corners at the same point
            // and covers no area.
            const uint16_t a = (uint16_t)(r * (segments + 1) + s), b = (uint16_t)(a + segments + 1);
            // Counter-clockwise seen from outside.
            for (uint16_t i : {a, (uint16_t)(a + 1), b, (uint16_t)(a + 1), (uint16_t)(b + 1), b})
                triangles.push_back(i);
        }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

// The assets list takes the meshes for storing, while the file-level pointers merely let AddScene
// refer to the same objects.
bool AddSceneMeshes(std::vector<Object*>& assets)
{
    gSceneCube = MakeCube();
    gSceneQuad = MakeQuad();
    gSceneSphere = MakeSphere(DemoScene::kSphereRadius);
    assets.push_back(gSceneCube);
    assets.push_back(gSceneQuad);
    assets.push_back(gSceneSphere);
    return true;
}

GameObject* Find(const std::vector<GameObject*>& gameObjects, const char* name)
{
    return FindDemoObject(gameObjects, name);
}

Ostra::Component* Add(GameObject& go, int classID, std::vector<Object*>& extra)
{
    return AddDemoComponent(go, classID, extra);
}

// Maps bytes to the 0 to 1 range, so 200 becomes about 0.784; alpha is already in that range. The
// parameter is a reference to an array of exactly three, so a plain pointer does not compile.
ColorRGBAf Colour(const unsigned char (&rgb)[3], float alpha)
{
    return ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, alpha);
}

// A material on a shader stored in level0's own test-only form.
Material* MakeMaterial(const char* shaderName, const char* source, const char* materialName, const ColorRGBAf& colour,
                       std::vector<Object*>& extra, bool lit = false)
{
    // The order of the programs must match the GpuProgramIndex numbers in the source: for a lit
    // shader, 0 is the base pass and 1 the shadow caster. The caster needs positions alone, so it
    // is bound to channel 0 only.
    TestSupport::StoredShader stored;
    stored.name = shaderName;
    stored.script = source;
    stored.baked = false;
    // Lit programs read the normals (channel 1) besides the positions.
    if (lit)
        stored.SetPrograms({TestSupport::MakeGlslProgramPiece(kLitGlsl, {{0, 0}, {1, 2}}),
                            TestSupport::MakeGlslProgramPiece(kLitCasterGlsl, {{0, 0}})});
    else
        stored.SetPrograms({TestSupport::MakeGlslProgramPiece(kColourGlsl, {{0, 0}})});
    // Each call makes a new Shader object, even for a shader name used before, so the lit
    // materials of the scene do not share one.
    Shader* standIn = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (standIn == nullptr || material == nullptr)
        return nullptr;
    standIn->Reset();
    standIn->SetName(shaderName);
    material->Reset();
    material->SetName(materialName);
    material->SetShader(standIn);
    // This is the _Color uniform the GLSL reads; the value set here takes the place of the default
    // in the shader's Properties block.
    material->GetSavedProperties().m_Colors[ShaderPropertySheet::FastPropertyName("_Color")] = colour;
    // The Shader object has been given just a name; its script and programs travel in stored,
    // paired with it here. It does not go into extra, where only the material is added.
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);
    return material;
}

// Both components are added before the check, so a null mesh or material returns false with the
// filter and renderer already on the object and in extra.
bool AddMeshRenderer(GameObject& go, Mesh* mesh, Material* material, std::vector<Object*>& extra)
{
    MeshFilter* filter = static_cast<MeshFilter*>(Add(go, kClassID_MeshFilter, extra));
    Renderer* renderer = static_cast<Renderer*>(Add(go, kClassID_MeshRenderer, extra));
    if (filter == nullptr || renderer == nullptr || mesh == nullptr || material == nullptr)
        return false;
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    // The slot has to exist before index 0 can be filled.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    return true;
}

bool AddScene(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* cameraHolder = Find(gameObjects, "Demo Camera");
    GameObject* cube = Find(gameObjects, "Demo Cube");
    GameObject* veil = Find(gameObjects, "Demo Veil");
    GameObject* sphere = Find(gameObjects, "DemoSphere");
    GameObject* root = Find(gameObjects, "Demo Root");
    GameObject* arm = Find(gameObjects, "Right Arm");
    // All six objects are required, even the two whose renderers are optional further down, and
    // the check comes before anything in the level is changed.
    if (cameraHolder == nullptr || cube == nullptr || veil == nullptr || sphere == nullptr || root == nullptr ||
        arm == nullptr)
        return false;
    // Scripts find it as Camera.main.
    cameraHolder->SetTag(DemoScene::kMainCameraTag);
    Camera* camera = static_cast<Camera*>(Add(*cameraHolder, kClassID_Camera, extra));
    if (camera == nullptr)
        return false;
    camera->SetDepth(0.0f);
    camera->SetClearFlags(gCameraClearFlags);
    camera->SetBackgroundColor(Colour(gBackground, 1.0f));
    // The camera sees the scene's own layer only: the moving cube on "Demo Root" and the skinned
    // cylinder on "Right Arm" join it, the level's other objects stay out of its view.
    camera->SetCullingMask(1u << DemoScene::kSceneLayer);
    // Layer 8 makes the camera's mask 1 << 8 = 256, so an object left off this list would not be
    // drawn by it.
    for (GameObject* go : {cube, veil, sphere, root, arm})
        go->SetLayer(DemoScene::kSceneLayer);

    Material* opaque = MakeMaterial("Demo/Opaque", kOpaqueSource, "Demo Cube", Colour(DemoScene::kCubeColour, 1.0f), extra);
    // The alpha of 0.5 mixes veil and background in equal parts. Over the cube's green of 200,
    // blending the values as stored gives 0.5 * 255 + 0.5 * 200 = 227.5 for green and 127.5 for
    // red and blue.
    Material* blended =
        MakeMaterial("Demo/Veil", kVeilSource, "Demo Veil", Colour(DemoScene::kVeilColour, DemoScene::kVeilAlpha), extra);
    // Results are gathered rather than returned at once, so one failure does not skip the
    // remaining objects or the clearing of the mesh pointers. A null material needs no check here,
    // as AddMeshRenderer refuses it.
    const bool cubeMade = AddMeshRenderer(*cube, gSceneCube, opaque, extra);
    const bool veilMade = AddMeshRenderer(*veil, gSceneQuad, blended, extra);
    Material* lit = MakeMaterial("Demo/Lit", kLitSource, "DemoSphere", Colour(DemoScene::kSphereColour, 1.0f), extra, true);
    const bool sphereMade = AddMeshRenderer(*sphere, gSceneSphere, lit, extra);
    gSceneCube = gSceneQuad = gSceneSphere = nullptr; // the shared assets writer destroys them

    // The renderers the mesh writer put on "Demo Root" (a mesh renderer) and "Right Arm" (a skinned
    // one) take lit materials of their own; a game written without that writer has neither.
    bool othersLit = true;
    const struct
    {
        GameObject* holder;
        const char* name;
        const unsigned char* colour;
    } others[] = {{root, "Demo Root", DemoScene::kRootColour}, {arm, "Demo Arm", DemoScene::kArmColour}};
    for (const auto& other : others)
    {
        // Asking for the base class finds a plain and a skinned renderer alike. The writer that
        // adds them must run before this one, or the object is passed over without an error.
        Renderer* renderer = other.holder->QueryComponent<Renderer>();
        if (renderer == nullptr)
            continue;
        // The table holds bare pointers, which have lost their length, so the bytes are copied
        // into the array of three that Colour takes.
        const unsigned char rgb[3] = {other.colour[0], other.colour[1], other.colour[2]};
        Material* material = MakeMaterial("Demo/Lit", kLitSource, other.name, Colour(rgb, 1.0f), extra, true);
        if (material == nullptr)
        {
            // A missing renderer is accepted, but a renderer whose material could not be made
            // fails the writer, after the other holder has had its turn.
            othersLit = false;
            continue;
        }
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(material), 0);
    }
    return cubeMade && veilMade && sphereMade && othersLit;
}
} // namespace

// Stores a single program, so the passes in source can refer to GpuProgramIndex 0 only. Unlike
// MakeMaterial it sets no properties: the caller sets on the returned material whatever should
// differ from the shader's defaults.
Material* MakeDemoStoredMaterial(const char* shaderName, const char* source, const std::string& glsl,
                                 const std::vector<std::pair<int, int> >& bindings, const char* materialName,
                                 std::vector<Object*>& extra)
{
    TestSupport::StoredShader stored;
    stored.name = shaderName;
    stored.script = source;
    stored.baked = false;
    stored.SetPrograms({TestSupport::MakeGlslProgramPiece(glsl, bindings)});
    Shader* standIn = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (standIn == nullptr || material == nullptr)
        return nullptr;
    standIn->Reset();
    material->Reset();
    standIn->SetName(shaderName);
    material->SetName(materialName);
    material->SetShader(standIn);
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);
    return material;
}

// Cameras draw in rising depth, so a region meant to lie over the full-screen camera needs a depth
// above that camera's 0. The orthographic size is half the height of the view in world units; the
// width follows from the region's shape.
Camera* AddDemoRegionCamera(GameObject& holder, float orthographicSize, int layer, float depth, const ColorRGBAf& background,
                            int left, int top, int width, int height, std::vector<Object*>& extra)
{
    Camera* camera = static_cast<Camera*>(AddDemoComponent(holder, kClassID_Camera, extra));
    if (camera == nullptr)
        return nullptr;
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(orthographicSize);
    camera->SetCullingMask(1u << layer);
    camera->SetDepth(depth);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(background);
    // Pixels are counted from the top, but the viewport's origin is at the bottom left, so y is
    // what remains below the region. Left 960, top 0, width 320 and height 180 give x = 0.75, y =
    // (720 - 0 - 180) / 720 = 0.75 and 0.25 for both sizes. The screen sizes are floats to keep
    // the divisions from being whole-number ones.
    const float screenWidth = 1280.0f, screenHeight = 720.0f;
    camera->SetNormalizedViewportRect(Rectf(left / screenWidth, (screenHeight - top - height) / screenHeight, width / screenWidth,
                                            height / screenHeight));
    return camera;
}

// Each call makes a new mesh, apart from the scene's own cube, and it has no normals, so it goes
// with a flat material.
Mesh* MakeDemoCubeMesh(const char* name, float size)
{
    return MakeCube(name, size);
}

Mesh* MakeDemoQuadMesh()
{
    return MakeQuad();
}

// Gives other demo writers the file-local helper; the mesh must be one that a shared-asset writer
// stores, since only the components join extra.
bool AddDemoMeshRenderer(GameObject& go, Mesh* mesh, Material* material, std::vector<Object*>& extra)
{
    return AddMeshRenderer(go, mesh, material, extra);
}

Mesh* MakeDemoQuad(const char* name, float size)
{
    Mesh* mesh = NewMesh(name);
    // Half the side, so a size of 2 puts the corners at -1 and 1 on both axes.
    const float h = size * 0.5f;
    const Vector3f positions[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
    // Clockwise as the camera on -z sees them: the front faces an opaque shader keeps.
    const uint16_t triangles[6] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(positions, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

// Demo/Opaque does not blend, so an alpha below 1 does not let anything show through.
Material* MakeDemoFlatMaterial(const char* materialName, const ColorRGBAf& colour, std::vector<Object*>& extra)
{
    return MakeMaterial("Demo/Opaque", kOpaqueSource, materialName, colour, extra);
}

// The mesh drawn with this needs normals: the shader takes its diffuse term from them, and the
// cube and quad makers here supply none.
Material* MakeDemoLitMaterial(const char* materialName, const ColorRGBAf& colour, std::vector<Object*>& extra)
{
    return MakeMaterial("Demo/Lit", kLitSource, materialName, colour, extra, true);
}

// Call this before the demo data is written. Each call registers both writers again, and the clear
// settings are shared, so a second call changes them for the first one's writer too.
void AddDemoSceneWriters(unsigned cameraClearFlags, const unsigned char (&background)[3])
{
    gCameraClearFlags = cameraClearFlags;
    for (int i = 0; i < 3; ++i)
        gBackground[i] = background[i];
    TestSupport::AddDemoSharedAssetWriter(&AddSceneMeshes);
    TestSupport::AddDemoLevelWriter(&AddScene);
}
