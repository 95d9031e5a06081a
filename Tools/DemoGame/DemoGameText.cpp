/*
 * Gives the demo a built-in font for its resources and a text object with its own camera for its
 * level. One half reads a font file from the system, builds the font, texture, material and shader
 * in memory and passes them to a serialized file writer. The other half adds components to two
 * game objects that the level must already hold. They share no objects: the level half leaves the
 * text's material slot empty. Both return false on failure, and both only run once registered by
 * the function at the bottom.
 */
#include "Tools/DemoGame/DemoGameText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SameFileReferences.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoShader.h"

namespace
{
using TextRendering::Font;
using TextRendering::TextMesh;

// The built-in table's local identifiers.
const int64_t kFontMaterialID = 10100;
const int64_t kFontShaderID = 10101;
const int64_t kFontID = 10102;
const int64_t kFontTextureID = 10103;
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Used for the text's object and for its camera's culling mask; the camera sees the text because
// the two agree.
const int kTextLayer = 8;

// Both stages name program 0 for either platform, because the shader is given a single program
// piece that holds them both. Depth writes are off so that the see-through parts of a letter's
// quad don't hide what is drawn later, and with culling off the text shows from behind too.
const char* const kFontShaderSource = "Shader \"GUI/Text Shader\" {\n"
                                      "Properties {\n"
                                      "  _MainTex (\"Font Texture\", 2D) = \"white\" {}\n"
                                      "}\n"
                                      "SubShader {\n"
                                      "  Tags { \"Queue\"=\"Transparent\" }\n"
                                      "  Pass {\n"
                                      "    ZWrite Off\n"
                                      "    Cull Off\n"
                                      "    Blend SrcAlpha OneMinusSrcAlpha\n"
                                      "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" "
                                      "{ GpuProgramIndex 0 } }\n"
                                      "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" "
                                      "{ GpuProgramIndex 0 } }\n"
                                      "  }\n"
                                      "}\n"
                                      "Fallback Off\n"
                                      "}\n";

// Vertex colour, its alpha times the texture's.
const char* const kFontFragmentGlsl = "#ifdef FRAGMENT\n"
                              "uniform sampler2D _MainTex;\n"
                              "varying lowp vec4 xlv_COLOR;\n"
                              "varying highp vec2 xlv_TEXCOORD0;\n"
                              "void main() {\n"
                              "  gl_FragColor = vec4(xlv_COLOR.rgb, xlv_COLOR.a * texture2D(_MainTex, xlv_TEXCOORD0).a);\n"
                              "}\n"
                              "#endif\n";

// The cast is unchecked, so classID has to be the class of T. Reset runs here, before the caller
// sets any values that it could overwrite. A failed Produce comes back as null for the caller to
// test.
template<class T>
T* Produce(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return static_cast<T*>(object);
}

bool WriteBuiltinFont(TestSupport::SerializedFileWriter& writer)
{
    std::ifstream in(kFontFile, std::ios::binary);
    // A file that couldn't be opened yields no characters, so one emptiness test covers both a
    // missing file and an empty one.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        std::fprintf(stderr, "ostra-demo-data: cannot read %s (fonts-dejavu-core)\n", kFontFile);
        return false;
    }
    Shader* shader = Produce<Shader>(kClassID_Shader);
    Material* material = Produce<Material>(kClassID_Material);
    Texture2D* texture = Produce<Texture2D>(kClassID_Texture2D);
    Font* font = Produce<Font>(kClassID_Font);
    // The texture gets its 4 x 4 storage only when all four objects exist. InitTexture can fail as
    // well and then clears made, which skips the writing but not the clean-up.
    bool made = shader != nullptr && material != nullptr && texture != nullptr && font != nullptr;
    if (made)
        made = texture->InitTexture(4, 4, kTexFormatAlpha8, Texture2D::kNoneInitFlags);
    if (made)
    {
        shader->SetName("GUI/Text Shader");
        texture->SetName("Font Texture");
        material->SetName("Font Material");
        material->SetShader(shader);
        material->GetSavedProperties().m_TexEnvs[ZazovoDor::FastPropertyName("_MainTex")].m_Texture =
            PPtr<Texture>(texture);
        font->SetName("Arial");
        font->m_ConvertCase = TextRendering::kDynamicFont;
        font->m_FontSize = 16;
        // The line spacing is the ascent minus the descent: 15.2 - (-3.4) = 18.6. The descent is
        // negative because it lies below the baseline.
        font->m_LineSpacing = 18.6f;
        font->m_Ascent = 15.2f;
        font->m_Descent = -3.4f;
        // Swapping hands over the whole font file without a copy; bytes no longer holds it
        // afterwards.
        font->m_FontData.swap(bytes);
        font->m_FontNames.push_back("Arial");
        font->m_Texture = PPtr<Texture>(texture);
        font->m_DefaultMaterial = PPtr<Material>(material);

        // The file gets the shader from this text form. The Shader object above exists so that the
        // material has something to point at while it is written.
        TestSupport::StoredShader stored;
        stored.name = "GUI/Text Shader";
        stored.script = kFontShaderSource;
        stored.baked = false;
        // Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
        stored.SetPrograms({TestSupport::MakeGlslProgramPiece(std::string(kDemoColourUvVertexGlsl) + kFontFragmentGlsl, {{0, 0}, {2, 1}, {3, 4}})});
        TestSupport::AddStoredShader(writer, kFontShaderID, stored);

        // Pointers inside the written objects are looked up through the global persistent manager.
        // This one answers with local identifiers of the same file: the font's pointer to its
        // texture becomes 10103, the material's pointer to its shader 10101. The entries have to
        // be in place before the first AddObject.
        TestSupport::SameFileReferences references;
        references.pathIDs[shader->GetInstanceID()] = kFontShaderID;
        references.pathIDs[material->GetInstanceID()] = kFontMaterialID;
        references.pathIDs[texture->GetInstanceID()] = kFontTextureID;
        references.pathIDs[font->GetInstanceID()] = kFontID;
        IPersistentManager* previous = GetIPersistentManager();
        SetIPersistentManager(&references);
        writer.AddObject(kFontMaterialID, *material);
        writer.AddObject(kFontID, *font);
        writer.AddObject(kFontTextureID, *texture);
        // references is a local, so the global must not keep pointing at it after this block.
        SetIPersistentManager(previous);
    }
    // Runs after success and failure alike, with null for whatever couldn't be produced. It has to
    // follow the AddObject calls, which read these objects.
    Object* objects[] = {font, texture, material, shader};
    for (Object* object : objects)
        if (object != nullptr)
            DestroySingleObject(object);
    return made;
}

bool AddDemoTextObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo TextMesh");
    GameObject* cameraHolder = FindDemoObject(gameObjects, "Demo TextMesh Camera");
    if (holder == nullptr || cameraHolder == nullptr)
        return false;
    holder->SetLayer(kTextLayer);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddDemoComponent(*holder, kClassID_MeshRenderer, extra));
    TextMesh* text = static_cast<TextMesh*>(AddDemoComponent(*holder, kClassID_TextMesh, extra));
    if (renderer == nullptr || text == nullptr)
        return false;
    // An empty slot: the text mesh gives it the font's material when it wakes. Flat text takes no
    // part in the scene's shadows.
    renderer->SetMaterialCount(1);
    renderer->SetCastShadows(kShadowCastingOff);
    renderer->SetReceiveShadows(false);
    text->SetText("Hello");
    text->SetFontSize(40);
    text->SetCharacterSize(0.15f);
    text->SetAnchor(TextRendering::kMiddleCenter);
    text->SetAlignment(1);
    if (!AddDemoScriptBehaviour(gameObjects, "Demo TextMesh", "DemoText", extra))
        return false;
    // The demo's canvas (made by its script) lays its text out with this object's font.
    if (!AddDemoScriptBehaviour(gameObjects, "Demo TextMesh", "DemoCanvas", extra))
        return false;

    Camera* camera = static_cast<Camera*>(AddDemoComponent(*cameraHolder, kClassID_Camera, extra));
    if (camera == nullptr)
        return false;
    // 96 pixels showing 0.96 units: one layout pixel of the text is 1.5 screen pixels. The region
    // keeps clear of what the played games' screenshot checks sample.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(0.48f);
    camera->SetCullingMask(1u << kTextLayer);
    // Between the full-screen camera and the inset one: the inset camera's depth texture stays the
    // last one the pool made in a frame, which the demo's report reads.
    camera->SetDepth(0.5f);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(DemoText::kBackground[0] / 255.0f, DemoText::kBackground[1] / 255.0f,
                                          DemoText::kBackground[2] / 255.0f, 1.0f));
    const float screenWidth = 1280.0f, screenHeight = 720.0f;
    // The region is counted from the top of the screen but the viewport from the bottom, so its
    // lower edge is 720 - 608 - 96 = 16 pixels up. That gives x 1000/1280 = 0.78125, y 16/720 =
    // 0.022, width 0.1875 and height 0.133. As these are fractions, the pixel region holds only
    // for a 1280 x 720 screen.
    camera->SetNormalizedViewportRect(Rectf(DemoText::kRegionLeft / screenWidth,
                                            (screenHeight - DemoText::kRegionTop - DemoText::kRegionHeight) / screenHeight,
                                            DemoText::kRegionWidth / screenWidth, DemoText::kRegionHeight / screenHeight));
    return true;
}
} // namespace

void AddDemoTextWriters()
{
    // Nothing is written yet: the two functions are handed over to be called later, with the file
    // or the level they add to.
    TestSupport::AddBuiltinResourceWriter(&WriteBuiltinFont);
    TestSupport::AddDemoLevelWriter(&AddDemoTextObjects);
}
