/*
 * Sets up a procedural material with two outputs, one with a baked image and one without, and
 * shows each on its own quad. The shared asset stage makes the quad mesh and keeps it in a static;
 * the level stage needs it there, and returns false otherwise. Both quads draw with one shader and
 * differ in the texture bound to _MainTex. They are placed relative to the camera's position in
 * screen pixels, so the camera's size, the region constants and kPixelsPerUnit have to agree.
 */
#include "Tools/DemoGame/DemoGameProcedural.h"

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
const int kProceduralLayer = 8;
const float kPixelsPerUnit = 100.0f;

// Both platforms name program 0, the one GLSL text below. Cull Off draws the quad whichever way
// its triangles wind.
const char* const kTextureShaderSource =
    "Shader \"Demo/ProceduralOutput\" {\n"
    "Properties {\n"
    "  _MainTex (\"Output\", 2D) = \"white\" {}\n"
    "}\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Cull Off\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// The texel alone.
const char* const kTextureGlsl = "#ifdef VERTEX\n"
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
                                 "uniform sampler2D _MainTex;\n"
                                 "varying highp vec2 xlv_TEXCOORD0;\n"
                                 "void main() { gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0); }\n"
                                 "#endif\n";

// Carries the mesh from the shared asset stage to the level stage; null until AddProceduralQuad
// has succeeded.
Mesh*& OutputQuad()
{
    static Mesh* mesh = nullptr;
    return mesh;
}

// Trusts the caller that classID belongs to T, as the cast isn't checked. Null is passed on when
// the object can't be made.
template<class T>
T* Produce(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return static_cast<T*>(object);
}

// A unit quad facing -z with texture coordinates, (0, 0) at its bottom left.
bool AddProceduralQuad(std::vector<Object*>& assets)
{
    Mesh* mesh = Produce<Mesh>(kClassID_Mesh);
    if (mesh == nullptr)
        return false;
    mesh->SetName("Demo Procedural Quad");
    const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The two triangles share the diagonal from corner 0 to corner 2, so four vertices are enough.
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    OutputQuad() = mesh;
    assets.push_back(mesh);
    return true;
}

// Makes an output with no image. The caller gives it a baked one or leaves it without, and links
// it to its material.
ProceduralTexture* MakeOutput(const char* name, uint32_t uid, std::vector<Object*>& extra)
{
    ProceduralTexture* output = Produce<ProceduralTexture>(ProceduralTexture::GetClassIDStatic());
    if (output == nullptr)
        return nullptr;
    output->SetName(name);
    // The uid goes in the upper 32 bits, so 2 becomes 0x200000000. It is widened before the shift;
    // shifting a 32-bit value by 32 would be undefined.
    output->GetProceduralData().substanceTextureUID = (uint64_t)uid << 32;
    output->GetProceduralData().format = ProceduralTextureData::kFormatRaw;
    // Point sampling keeps the checker's squares apart.
    output->SetFilterMode(0);
    extra.push_back(output);
    return output;
}

// Offsets and sides are in screen pixels and turned into units here. For the checker, -40 gives x
// - 0.4 and a side of 80 gives a scale of 0.8. The region's centre is at pixel 100 + 160 / 2 =
// 180, so this quad's centre falls at 140 and it covers 100 to 180.
bool PlaceQuad(GameObject& holder, Material* material, float pixelsFromCentre, float sidePixels, const Vector3f& cameraAt,
               std::vector<Object*>& extra)
{
    holder.SetLayer(kProceduralLayer);
    Transform* transform = static_cast<Transform*>(holder.GetTransformPtr());
    if (transform == nullptr)
        return false;
    transform->SetLocalPosition(Vector3f(cameraAt.x + pixelsFromCentre / kPixelsPerUnit, cameraAt.y, 0.0f));
    // The mesh is a unit square, so the scale is the side's length in units.
    transform->SetLocalScale(Vector3f(sidePixels / kPixelsPerUnit, sidePixels / kPixelsPerUnit, 1.0f));
    return AddDemoMeshRenderer(holder, OutputQuad(), material, extra);
}

bool AddProceduralObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* procedural = FindDemoObject(gameObjects, "Demo Procedural");
    GameObject* placeholder = FindDemoObject(gameObjects, "Demo Placeholder");
    GameObject* cameraHolder = FindDemoObject(gameObjects, "Demo Procedural Camera");
    if (procedural == nullptr || placeholder == nullptr || cameraHolder == nullptr || OutputQuad() == nullptr)
        return false;

    SubstanceArchive* package = Produce<SubstanceArchive>(SubstanceArchive::GetClassIDStatic());
    ProceduralMaterial* material = Produce<ProceduralMaterial>(ProceduralMaterial::GetClassIDStatic());
    ProceduralTexture* checker = MakeOutput("Demo Checker", 1, extra);
    ProceduralTexture* waiting = MakeOutput("Demo Waiting", 2, extra);
    if (package == nullptr || material == nullptr || checker == nullptr || waiting == nullptr)
        return false;
    package->SetName("Demo Package");
    const uint8_t bytes[5] = {'d', 'e', 'm', 'o', 0};
    package->GetPackageData().assign(bytes, bytes + 5);
    extra.push_back(package);

    // Rows from the bottom: the top row is light, dark.
    const unsigned char* texels[4] = {DemoProcedural::kDark, DemoProcedural::kLight, DemoProcedural::kLight,
                                      DemoProcedural::kDark};
    // Four texels of four bytes make 16 bytes, which is what a 2x2 RGBA32 image with a single mip
    // level holds. The size passed below must match that.
    std::vector<uint8_t> baked;
    for (const unsigned char* texel : texels)
        baked.insert(baked.end(), {texel[0], texel[1], texel[2], 255});
    checker->SetBakedImage(ProceduralTexture::TextureParameters(2, 2, 1, kTexFormatRGBA32Bit), baked.data(), baked.size());

    // One channel pair is given for each of the two vertex attributes in the GLSL. This material
    // comes first because the procedural one takes its shader from it.
    Material* output = MakeDemoStoredMaterial("Demo/ProceduralOutput", kTextureShaderSource, kTextureGlsl, {{0, 0}, {3, 4}},
                                              "Demo Placeholder", extra);
    if (output == nullptr)
        return false;
    material->SetName("Demo Procedural");
    material->SetShader(output->GetShader());
    material->SetSubstancePackage(package);
    // The link runs both ways: the material lists its outputs here, and each output is pointed
    // back at the material below. A new output needs both, and its own uid.
    material->GetTextures() = {PPtr<ProceduralTexture>(checker), PPtr<ProceduralTexture>(waiting)};
    material->SetSize(2, 2);
    extra.push_back(material);
    checker->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material));
    waiting->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material));
    // The checker goes on the procedural material and the waiting output on the plain one, so the
    // two quads show the baked and the unbaked case side by side.
    material->GetSavedProperties().m_TexEnvs[ZazovoDor::FastPropertyName("_MainTex")].m_Texture = PPtr<Texture>(checker);
    output->GetSavedProperties().m_TexEnvs[ZazovoDor::FastPropertyName("_MainTex")].m_Texture = PPtr<Texture>(waiting);

    Transform* cameraTransform = static_cast<Transform*>(cameraHolder->GetTransformPtr());
    if (cameraTransform == nullptr)
        return false;
    // The camera's local position is used for the quads' local positions, so all three objects
    // have to share one parent space for the pixel offsets to hold.
    const Vector3f cameraAt = cameraTransform->GetLocalPosition();
    // From the region's centre (x 180): the checker's is 40 pixels left of it, the placeholder's 50 right.
    if (!PlaceQuad(*procedural, material, -40.0f, 80.0f, cameraAt, extra) ||
        !PlaceQuad(*placeholder, output, 50.0f, 60.0f, cameraAt, extra))
        return false;
    if (!AddDemoScriptBehaviour(gameObjects, "Demo Procedural", "DemoGraphicsApi", extra))
        return false;
    Camera* camera = AddDemoRegionCamera(*cameraHolder, DemoProcedural::kRegionHeight * 0.5f / kPixelsPerUnit, kProceduralLayer,
                                         5.0f, ColorRGBAf(0, 0, 0, 1), DemoProcedural::kRegionLeft, DemoProcedural::kRegionTop,
                                         DemoProcedural::kRegionWidth, DemoProcedural::kRegionHeight, extra);
    if (camera == nullptr)
        return false;
    // Only the two quads change the frame: the rest of the region keeps what the scene drew.
    camera->SetClearFlags(Camera::kClearDepthOnly);
    return true;
}
} // namespace

void AddDemoProceduralWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddProceduralQuad);
    TestSupport::AddDemoLevelWriter(&AddProceduralObjects);
}
