/*
 * Puts a halo, a lens flare and a projector with its receiving quad at fixed screen pixels, by
 * turning pixel positions into world points at one depth ahead of the full-screen camera. The
 * asset callback makes the quad's mesh and leaves it in a file-level pointer for the level
 * callback, so it has to run first. The level callback looks up the objects it needs before it
 * changes any, then adds the effects one after another and stops at the first that fails.
 */
#include "Tools/DemoGame/DemoGameEffects.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Lighting/Flares/Flare.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoShader.h"

namespace
{
// The screen size the pixel positions are reckoned for. At another height the effects would cover
// other pixels, because UnitsPerPixel divides by this one.
const float kScreenWidth = 1280.0f;
const float kScreenHeight = 720.0f;
const int kDiscTexels = 32;
// Set by AddEffectsQuadMesh, and cleared by AddProjector once the quad's renderer has the mesh.
Mesh* gEffectsQuad = nullptr;

// The program blocks both shaders share. Vertex and fragment stages name the same program index 0
// for gles and gles3, because one GLSL source holds both stages and splits them with VERTEX and
// FRAGMENT. The text sits inside a Pass, whose closing brace the surrounding string supplies.
#define OSTRA_DEMO_EFFECTS_PROGRAMS                                                                              \
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n" \
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"

// The receiving quad: its colour, unlit.
const char* const kUnlitSource = "Shader \"Demo/Unlit\" {\n"
                                 "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 1)\n}\n"
                                 "SubShader {\n"
                                 "  Tags { \"Queue\" = \"Geometry\" }\n"
                                 "  Pass {\n"
                                 "    ZTest LEqual\n"
                                 "    ZWrite On\n"
                                 "    Cull Off\n" OSTRA_DEMO_EFFECTS_PROGRAMS "  }\n"
                                 "}\n"
                                 "Fallback Off\n"
                                 "}\n";
const char* const kUnlitGlsl = "#ifdef VERTEX\n"
                               "attribute vec4 _glesVertex;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "uniform lowp vec4 _Color;\n"
                               "void main() { gl_FragColor = _Color; }\n"
                               "#endif\n";

// The projector's material: the receiver's points mapped into the projector's texture space, tinted
// inside [0, 1] x [0, 1], discarded outside.
const char* const kProjectorTintSource = "Shader \"Demo/ProjectorTint\" {\n"
                                         "SubShader {\n"
                                         "  Pass {\n"
                                         "    ZTest LEqual\n"
                                         "    ZWrite Off\n"
                                         "    Cull Off\n" OSTRA_DEMO_EFFECTS_PROGRAMS "  }\n"
                                         "}\n"
                                         "Fallback Off\n"
                                         "}\n";
// The position is computed exactly as in the unlit shader, so the quad drawn again gets equal
// depths and passes ZTest LEqual. The division by w is done per fragment, which also holds for a
// perspective projection, where w varies over the surface. Blue 0.627 is 160 / 255, the A0 of
// kProjectorColour, so the two must be changed together.
const char* const kProjectorTintGlsl = "#ifdef VERTEX\n"
                                       "attribute vec4 _glesVertex;\n"
                                       "uniform highp mat4 glstate_matrix_mvp;\n"
                                       "uniform highp mat4 ostra_Projector;\n"
                                       "varying highp vec4 xlv_TEXCOORD0;\n"
                                       "void main() {\n"
                                       "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                       "  xlv_TEXCOORD0 = ostra_Projector * _glesVertex;\n"
                                       "}\n"
                                       "#endif\n"
                                       "#ifdef FRAGMENT\n"
                                       "varying highp vec4 xlv_TEXCOORD0;\n"
                                       "void main() {\n"
                                       "  highp vec2 uv = xlv_TEXCOORD0.xy / xlv_TEXCOORD0.w;\n"
                                       "  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) discard;\n"
                                       "  gl_FragColor = vec4(1.0, 0.0, 0.627, 1.0);\n"
                                       "}\n"
                                       "#endif\n";
#undef OSTRA_DEMO_EFFECTS_PROGRAMS

// World units a pixel covers at the effects' depth in the full-screen camera (60 degrees vertically).
float UnitsPerPixel()
{
    // The view's height at depth 10 is 2 x 10 x tan 30 degrees, about 11.55 units. Over 720 pixels
    // that makes about 0.016 units a pixel.
    return 2.0f * DemoEffects::kEffectsDepth * std::tan(30.0f * 3.14159265f / 180.0f) / kScreenHeight;
}

// The world point the full-screen camera shows at a pixel (from the top left), at the effects' depth.
Vector3f AtPixel(float x, float y, float depthOffset = 0.0f)
{
    // This holds for a camera looking straight along +z, as its rotation is not taken into
    // account. Pixel y counts downwards and world y upwards, hence the swapped subtraction. Pixel
    // (700, 45) is 60 pixels right of the centre and 315 above it, about 0.96 and 5.05 units.
    // depthOffset moves the point along z alone and not along the camera's ray, so x and y still
    // belong to the pixel at kEffectsDepth.
    const float* camera = DemoScene::kCameraPosition;
    const float u = UnitsPerPixel();
    return Vector3f(camera[0] + (x - kScreenWidth * 0.5f) * u, camera[1] + (kScreenHeight * 0.5f - y) * u,
                    camera[2] + DemoEffects::kEffectsDepth + depthOffset);
}

void Place(GameObject& go, const Vector3f& position)
{
    go.SetLayer(DemoScene::kSceneLayer);
    static_cast<Transform*>(go.GetTransformPtr())->SetPosition(position);
}

bool AddEffectsQuadMesh(std::vector<Object*>& assets)
{
    gEffectsQuad = MakeDemoQuadMesh();
    assets.push_back(gEffectsQuad);
    return gEffectsQuad != nullptr;
}

bool AddHaloLight(GameObject& holder, std::vector<Object*>& extra)
{
    Place(holder, AtPixel((float)DemoEffects::kHaloCentre[0], (float)DemoEffects::kHaloCentre[1]));
    Light* light = static_cast<Light*>(AddDemoComponent(holder, kClassID_Light, extra));
    if (light == nullptr)
        return false;
    light->SetType(kLightPoint);
    light->SetColor(ColorRGBAf(1.0f, 0xE6 / 255.0f, 0x80 / 255.0f, 1.0f));
    light->SetIntensity(1.0f);
    SharedLightData& data = light->GetWritableLightData();
    data.m_Range = 0.8f;
    // With an empty mask the light reaches no layer, so the halo can be drawn without changing how
    // the scene is lit.
    data.m_CullingMask = 0;
    data.m_DrawHalo = true;
    return true;
}

// A white-on-black disc filling the texture, tinted by the element's colour.
Texture2D* MakeDiscTexture(std::vector<Object*>& extra)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("Demo Flare Disc");
    // Listed before the pixels are set up, so the texture is still in the caller's list when
    // InitTexture fails.
    extra.push_back(texture);
    if (!texture->InitTexture(kDiscTexels, kDiscTexels, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
        return nullptr;
    std::vector<ColorRGBA32> texels((size_t)(kDiscTexels * kDiscTexels));
    const float r = kDiscTexels * 0.5f;
    for (int y = 0; y < kDiscTexels; ++y)
        for (int x = 0; x < kDiscTexels; ++x)
        {
            // Distances run from the texel's centre to the texture's centre, so the disc is
            // symmetric: x = 0 gives -15.5 and x = 31 gives 15.5.
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            // The radius is 15, one texel less than half the texture, which keeps the outermost
            // texels black. In row 15, x = 0 gives 240.5 against 225 and stays black, while x = 1
            // gives 210.5 and is white.
            const uint8_t v = dx * dx + dy * dy < (r - 1.0f) * (r - 1.0f) ? 255 : 0;
            texels[(size_t)(y * kDiscTexels + x)] = ColorRGBA32(v, v, v, 255);
        }
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    return texture;
}

bool AddFlare(GameObject& holder, GameObject& cameraHolder, std::vector<Object*>& extra)
{
    Place(holder, AtPixel((float)DemoEffects::kFlareCentre[0], (float)DemoEffects::kFlareCentre[1]));
    Texture2D* disc = MakeDiscTexture(extra);
    Flare* flare = static_cast<Flare*>(Object::Produce(kClassID_Flare, 0, kMemBaseObject, kCreateObjectDefault));
    if (disc == nullptr || flare == nullptr)
        return false;
    flare->Reset();
    flare->SetName("Demo Flare");
    extra.push_back(flare);
    flare->SetTexture(PPtr<Texture>(disc->GetInstanceID()));
    flare->SetTextureLayout(2); // the whole texture
    flare->SetUseFog(false);
    // The element changed here is the first of those the flare has after Reset.
    Flare::FlareElement& element = flare->GetElements()[0];
    element.m_Position = 0.0f;
    // The half-size is m_Size x 0.01 of the depth at brightness 1: the radius in pixels.
    element.m_Size = DemoEffects::kFlareRadius / (0.01f * kScreenHeight / (2.0f * std::tan(30.0f * 3.14159265f / 180.0f)));
    const unsigned char* c = DemoEffects::kFlareColour;
    element.m_Color = ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
    LensFlare* lensFlare = static_cast<LensFlare*>(AddDemoComponent(holder, kClassID_LensFlare, extra));
    if (lensFlare == nullptr)
        return false;
    lensFlare->SetFlare(flare);
    lensFlare->SetFadeSpeed(10.0f);
    // A camera draws lens flares only if it has a flare layer, so the component goes on the camera
    // and not on the flare's holder.
    return AddDemoComponent(cameraHolder, kClassID_FlareLayer, extra) != nullptr;
}

bool AddProjector(GameObject& holder, GameObject& quadHolder, const std::vector<GameObject*>& gameObjects,
                  std::vector<Object*>& extra)
{
    const unsigned char* q = DemoEffects::kQuadColour;
    Material* unlit = MakeDemoStoredMaterial("Demo/Unlit", kUnlitSource, kUnlitGlsl, {{0, 0}}, "Demo Projector Quad", extra);
    Material* tint = MakeDemoStoredMaterial("Demo/ProjectorTint", kProjectorTintSource, kProjectorTintGlsl, {{0, 0}},
                                            "Demo Projector Tint", extra);
    if (unlit == nullptr || tint == nullptr || gEffectsQuad == nullptr)
        return false;
    // Set in the saved properties, so the quad's grey is stored with the material and takes the
    // place of the shader's white default.
    unlit->GetSavedProperties().m_Colors[ShaderPropertySheet::FastPropertyName("_Color")] =
        ColorRGBAf(q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, 1.0f);
    // The same scale turns the quad's size and the projector's size into world units, so both stay
    // true to their pixel counts at this depth.
    const float u = UnitsPerPixel();
    // The middle of the edges is pixel (930, 45), which is also the projector's centre. The 140 x
    // 60 pixels become a scale of about 2.25 x 0.96.
    Place(quadHolder, AtPixel((DemoEffects::kQuadLeft + DemoEffects::kQuadRight) * 0.5f,
                              (DemoEffects::kQuadTop + DemoEffects::kQuadBottom) * 0.5f));
    static_cast<Transform*>(quadHolder.GetTransformPtr())
        ->SetLocalScale(Vector3f((DemoEffects::kQuadRight - DemoEffects::kQuadLeft) * u,
                                 (DemoEffects::kQuadBottom - DemoEffects::kQuadTop) * u, 1.0f));
    if (!AddDemoMeshRenderer(quadHolder, gEffectsQuad, unlit, extra))
        return false;
    gEffectsQuad = nullptr; // the shared assets writer destroys it

    // A unit ahead of the quad, looking along +z at it.
    Place(holder, AtPixel((float)DemoEffects::kProjectorCentre[0], (float)DemoEffects::kProjectorCentre[1], -1.0f));
    Projector* projector = static_cast<Projector*>(AddDemoComponent(holder, kClassID_Projector, extra));
    if (projector == nullptr)
        return false;
    // Reset comes before the setters, since it would put defaults back over their values.
    projector->Reset();
    projector->SetOrthographic(true);
    // The orthographic size is half the height: 20 pixels, about 0.32 units, give a square of 40
    // pixels.
    projector->SetOrthographicSize(DemoEffects::kProjectorHalfSize * u);
    // The quad lies one unit ahead of the projector, so it falls between the near plane at 0.1 and
    // the far plane at 5.
    projector->SetNearClipPlane(0.1f);
    projector->SetFarClipPlane(5.0f);
    projector->SetMaterial(PPtr<Material>(tint->GetInstanceID()));
    return AddDemoScriptBehaviour(gameObjects, "Demo Projector", "DemoEffects", extra);
}

bool AddDemoEffects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* haloHolder = FindDemoObject(gameObjects, "Demo Halo Light");
    GameObject* flareHolder = FindDemoObject(gameObjects, "Demo Flare");
    GameObject* projectorHolder = FindDemoObject(gameObjects, "Demo Projector");
    GameObject* quadHolder = FindDemoObject(gameObjects, "Demo Projector Quad");
    GameObject* cameraHolder = FindDemoObject(gameObjects, "Demo Camera");
    // A missing holder ends the callback before any object has been moved or given a component.
    if (haloHolder == nullptr || flareHolder == nullptr || projectorHolder == nullptr || quadHolder == nullptr ||
        cameraHolder == nullptr)
        return false;
    // The order matters only on failure: a false result skips the later effects, while what the
    // earlier ones put in `extra` stays there.
    return AddHaloLight(*haloHolder, extra) && AddFlare(*flareHolder, *cameraHolder, extra) &&
           AddProjector(*projectorHolder, *quadHolder, gameObjects, extra);
}
} // namespace

void AddDemoEffectsWriters()
{
    // The mesh belongs to the shared assets and its users to the level, hence one writer for each.
    TestSupport::AddDemoSharedAssetWriter(&AddEffectsQuadMesh);
    TestSupport::AddDemoLevelWriter(&AddDemoEffects);
}
