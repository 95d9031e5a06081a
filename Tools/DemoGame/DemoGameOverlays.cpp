/*
 * Registers a level writer that puts a billboard, a bordered GUI texture and a GUI text on objects
 * the level already has, found by name. AddDemoOverlayObjects checks the holders, then adds the
 * components and gives them positions worked out from the pixel boxes in DemoOverlays. The
 * billboard is a world object, so its box goes through the camera's perspective, while the GUI
 * texture takes pixels directly. New assets and components are collected in the extra list, and a
 * failed step makes the writer return false.
 */
#include "Tools/DemoGame/DemoGameOverlays.h"

#include <cmath>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Sprites/GUI/GUILayer.h"
#include "Runtime/Sprites/GUI/GUITexture.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"

namespace
{
const int kTexels = 8;
const int kBorder = 2;
// The pixel boxes are converted for this one screen size. The field of view is vertical, so the
// height alone sets the world size of a pixel, and the width only locates the middle column.
const float kScreenHeight = 720.0f;
const float kScreenWidth = 1280.0f;

// Opaque, the shape placed round the billboard's position: along the camera's billboard tangent by
// its width, up by its height above its bottom, each scaled as the vertex says.
const char* const kBillboardShaderSource =
    "Shader \"Demo/Billboard\" {\n"
    "Properties {\n  _Color (\"Colour\", Color) = (1, 1, 1, 1)\n}\n"
    "SubShader {\n"
    "  Tags { \"Queue\"=\"Geometry\" }\n"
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

// The shape's x is centred on the position but its y starts at the bottom edge. With a width and
// height of 0.8, bottom 0 and scale 1, the corners lie 0.4 to either side and from 0 to 0.8 above
// the position. The placement code relies on this when it lowers the holder by half the size.
const char* const kBillboardGlsl =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "attribute vec4 _glesMultiTexCoord1;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "uniform highp vec4 ostra_BillboardTangent;\n"
    "uniform highp vec4 ostra_BillboardSize;\n"
    "void main() {\n"
    "  highp vec2 shape = _glesMultiTexCoord0.xy;\n"
    "  highp vec4 scale = _glesMultiTexCoord1;\n"
    "  highp vec3 across = ostra_BillboardTangent.xyz * ((shape.x - 0.5) * ostra_BillboardSize.x * scale.x);\n"
    "  highp vec3 up = vec3(0.0, (ostra_BillboardSize.z + shape.y * ostra_BillboardSize.y) * scale.y, 0.0);\n"
    "  gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xyz + across + up, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Color;\n"
    "void main() { gl_FragColor = _Color; }\n"
    "#endif\n";

// The square billboard over its pixel box: the full-screen camera at (0, 1, -6) looks along +z with
// its 60 degree vertical field of view.
bool AddDemoBillboard(GameObject& holder, std::vector<Object*>& extra)
{
    // The three channel pairs feed the three attributes the vertex program declares: the position,
    // the shape corner and the scales. An attribute added to the shader needs a pair here as well.
    Material* material =
        MakeDemoStoredMaterial("Demo/Billboard", kBillboardShaderSource, kBillboardGlsl, {{0, 0}, {3, 4}, {4, 5}}, "Demo Billboard", extra);
    BillboardAsset* asset =
        static_cast<BillboardAsset*>(Object::Produce(kClassID_BillboardAsset, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr || asset == nullptr)
        return false;
    const unsigned char* c = DemoOverlays::kBillboardColour;
    // Bytes become fractions of 255, so 0xDC is stored as 220 / 255, about 0.863.
    material->GetSavedProperties().m_Colors[ShaderPropertySheet::FastPropertyName("_Color")] =
        ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
    asset->Reset();
    asset->SetName("Demo Billboard");
    extra.push_back(asset);
    // Half the height seen at the billboard's depth, from half the field of view: 10 * tan(30
    // degrees) is about 5.774 units. The 720 rows then cover 11.547 units, about 0.01604 a pixel,
    // and the 50 pixel square comes out about 0.802 units wide.
    const float halfHeight = DemoOverlays::kBillboardDepth * std::tan(30.0f * 3.14159265f / 180.0f);
    const float unitsPerPixel = 2.0f * halfHeight / kScreenHeight;
    const float size = DemoOverlays::kBillboardSize * unitsPerPixel;
    asset->SetWidth(size);
    asset->SetHeight(size);
    asset->SetBottom(0.0f);
    dynamic_array<Vector2f> shape;
    // Corners in the 0 to 1 range the shader expects: bottom left, bottom right, top left, top
    // right. The indices below depend on this order.
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)})
        shape.push_back(v);
    dynamic_array<uint16_t> indices;
    // Two triangles sharing the diagonal from corner 1 to corner 2. The shader's Cull Off draws
    // them whichever way they wind.
    for (uint16_t i : {0, 2, 1, 1, 2, 3})
        indices.push_back(i);
    // One image covering the full 0 to 1 range. The demo shader samples no texture, so it does not
    // affect the colour.
    dynamic_array<Vector4f> images;
    images.push_back(Vector4f(0, 0, 1, 1));
    asset->SetVertices(shape);
    asset->SetIndices(indices);
    asset->SetImages(images);
    asset->SetMaterial(PPtr<Material>(material));

    holder.SetLayer(DemoScene::kSceneLayer);
    BillboardRenderer* renderer = static_cast<BillboardRenderer*>(AddDemoComponent(holder, kClassID_BillboardRenderer, extra));
    if (renderer == nullptr)
        return false;
    renderer->SetBillboard(PPtr<BillboardAsset>(asset));
    // The box's centre is pixel (685, 130), which is 45 right of and 230 above the screen's
    // centre, or about (0.722, 3.689) units. Screen rows count down while world y goes up, so y is
    // subtracted the other way round.
    const float centreX = DemoOverlays::kBillboardLeft + DemoOverlays::kBillboardSize * 0.5f;
    const float centreY = DemoOverlays::kBillboardTop + DemoOverlays::kBillboardSize * 0.5f;
    const float x = (centreX - kScreenWidth * 0.5f) * unitsPerPixel;
    const float y = (kScreenHeight * 0.5f - centreY) * unitsPerPixel;
    const float* camera = DemoScene::kCameraPosition;
    // The shape grows up from the holder's position, so the holder sits half a size below the
    // wanted centre: 1 + 3.689 - 0.401 gives y of about 4.288. Adding the depth to z alone is
    // right only while the camera looks straight along +z.
    static_cast<Transform*>(holder.GetTransformPtr())
        ->SetPosition(Vector3f(camera[0] + x, camera[1] + y - size * 0.5f, camera[2] + DemoOverlays::kBillboardDepth));
    return true;
}

// Returns null on failure. The texture joins the extra list before its pixels are allocated, so it
// stays listed even when InitTexture fails.
Texture2D* MakeFramedTexture(std::vector<Object*>& extra)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("Demo GUI Texture");
    extra.push_back(texture);
    if (!texture->InitTexture(kTexels, kTexels, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
        return nullptr;
    // Point sampling keeps the frame's edge sharp.
    texture->SetFilterMode(0);
    std::vector<ColorRGBA32> texels((size_t)(kTexels * kTexels));
    for (int y = 0; y < kTexels; ++y)
        for (int x = 0; x < kTexels; ++x)
        {
            // Columns and rows 0, 1, 6 and 7 are frame, leaving a 4x4 centre at 2 to 5. The
            // pattern is symmetric, so it looks the same whether rows run up or down.
            const bool frame = x < kBorder || y < kBorder || x >= kTexels - kBorder || y >= kTexels - kBorder;
            const unsigned char* c = frame ? DemoOverlays::kFrame : DemoOverlays::kCentre;
            texels[(size_t)(y * kTexels + x)] = ColorRGBA32(c[0], c[1], c[2], 255);
        }
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    return texture;
}

// Looks up the four holders before changing anything, so a missing one fails with nothing added. A
// later failure returns false with the earlier additions still in place.
bool AddDemoOverlayObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* cameraHolder = FindDemoObject(gameObjects, "Demo Camera");
    GameObject* textureHolder = FindDemoObject(gameObjects, "Demo GUI Texture");
    GameObject* textHolder = FindDemoObject(gameObjects, "Demo GUIText");
    GameObject* billboardHolder = FindDemoObject(gameObjects, "Demo Billboard");
    if (cameraHolder == nullptr || textureHolder == nullptr || textHolder == nullptr || billboardHolder == nullptr)
        return false;
    if (!AddDemoBillboard(*billboardHolder, extra))
        return false;
    // Without this component on the camera's object the GUI texture and the text would not be
    // drawn.
    if (AddDemoComponent(*cameraHolder, kClassID_GUILayer, extra) == nullptr)
        return false;
    // The layer draws what the camera's culling mask lets through: the scene's layer alone.
    textureHolder->SetLayer(DemoScene::kSceneLayer);
    textHolder->SetLayer(DemoScene::kSceneLayer);

    Texture2D* texture = MakeFramedTexture(extra);
    GUITexture* element = static_cast<GUITexture*>(AddDemoComponent(*textureHolder, kClassID_GUITexture, extra));
    if (texture == nullptr || element == nullptr)
        return false;
    // Scale 0 at the origin: the box is the pixel inset alone, y up from the bottom.
    static_cast<Transform*>(textureHolder->GetTransformPtr())->SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
    element->SetTexture(texture);
    // The inset is measured from the bottom while kTextureTop counts from the top: 720 - (100 +
    // 64) puts the lower edge at y 556.
    element->m_PixelInset = Rectf((float)DemoOverlays::kTextureLeft,
                                  kScreenHeight - (float)(DemoOverlays::kTextureTop + DemoOverlays::kTextureSize),
                                  (float)DemoOverlays::kTextureSize, (float)DemoOverlays::kTextureSize);
    // These must match the painted frame's width in texels. The 4 centre texels then stretch over
    // the remaining 60 pixels; with borders of 0 the whole texture would scale by 8 and the frame
    // would be 16 pixels wide.
    element->m_LeftBorder = element->m_RightBorder = element->m_TopBorder = element->m_BottomBorder = kBorder;

    // The built-in font (no font of its own), its upper left on the holder's viewport position.
    TextRendering::GUIText* text =
        static_cast<TextRendering::GUIText*>(AddDemoComponent(*textHolder, kClassID_GUIText, extra));
    if (text == nullptr)
        return false;
    text->m_Text = "Demo GUIText";
    text->m_FontSize = DemoOverlays::kTextSize;
    text->m_Anchor = 0;
    text->m_PixelCorrect = true;
    text->m_Color = ColorRGBA32(DemoOverlays::kTextColour[0], DemoOverlays::kTextColour[1], DemoOverlays::kTextColour[2], 255);
    return true;
}
} // namespace

void AddDemoOverlayWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoOverlayObjects);
}
