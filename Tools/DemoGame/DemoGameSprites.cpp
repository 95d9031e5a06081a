/*
 * Makes a two-coloured sprite as a shared asset and sets up the level objects that show it: a
 * renderer with a blending shader, a script and a camera for a small region of the screen. The
 * asset callback leaves the sprite in a static pointer, which the level callback takes and clears,
 * so the assets have to be made first. The camera's position and size are worked out from the
 * sprite's size in units.
 */
#include "Tools/DemoGame/DemoGameSprites.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"
#include "Tools/DemoGame/DemoShader.h"

namespace
{
// Shared by the sprite's object and its camera, which have to agree for the sprite to show in the
// region.
const int kSpriteLayer = 8;
const int kTextureWidth = 64;
const int kTextureHeight = 32;

// With no depth test or write, sprites cover each other by drawing order alone. Program index 0
// serves both stages because the one piece holds the vertex and the fragment code.
const char* const kSpriteShaderSource =
    "Shader \"Sprites/Default\" {\n"
    "Properties {\n"
    "  _MainTex (\"Sprite Texture\", 2D) = \"white\" {}\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" }\n"
    "  Pass {\n"
    "    ZTest Always\n"
    "    ZWrite Off\n"
    "    Cull Off\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// Vertex colour times the texture.
const char* const kSpriteFragmentGlsl = "#ifdef FRAGMENT\n"
                                "uniform sampler2D _MainTex;\n"
                                "varying lowp vec4 xlv_COLOR;\n"
                                "varying highp vec2 xlv_TEXCOORD0;\n"
                                "void main() { gl_FragColor = xlv_COLOR * texture2D(_MainTex, xlv_TEXCOORD0); }\n"
                                "#endif\n";

// The sprite the shared assets hold, for the level's renderer to name.
Sprite*& DemoSprite()
{
    // Returned by reference so that both callbacks read and set the same pointer.
    static Sprite* sprite = nullptr;
    return sprite;
}

// The cast is unchecked, so T has to be the class that classID names. Returns null when nothing
// was made; otherwise the object has been reset and can be filled in.
template<class T>
T* Produce(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return static_cast<T*>(object);
}

bool AddDemoSpriteAssets(std::vector<Object*>& assets)
{
    Texture2D* texture = Produce<Texture2D>(Texture2D::GetClassIDStatic());
    Sprite* sprite = Produce<Sprite>(Sprite::GetClassIDStatic());
    if (texture == nullptr || sprite == nullptr)
        return false;
    texture->SetName("Demo Sprite");
    if (!texture->InitTexture(kTextureWidth, kTextureHeight, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
        return false;
    // Point sampling keeps the two halves apart.
    texture->SetFilterMode(0);
    std::vector<ColorRGBA32> texels((size_t)(kTextureWidth * kTextureHeight));
    // Columns 0 to 31 are red and 32 to 63 yellow in each row, so a flip in x shows as swapped
    // colours.
    for (int y = 0; y < kTextureHeight; ++y)
        for (int x = 0; x < kTextureWidth; ++x)
            texels[(size_t)(y * kTextureWidth + x)] =
                x < kTextureWidth / 2 ? ColorRGBA32(0xDC, 0x28, 0x28, 255) : ColorRGBA32(0xF0, 0xC8, 0x00, 255);
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    sprite->SetName("Demo Sprite");
    // The rectangle takes in the whole texture, and the pivot of 0.5, 0.5 centres the sprite on
    // its object, which the camera's shift counts on.
    sprite->Initialize(texture, Rectf(0, 0, (float)kTextureWidth, (float)kTextureHeight), Vector2f(0.5f, 0.5f), 100.0f, 0,
                       kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), -1.0f);
    // Set after the steps that can fail, so the level callback never finds a half-made sprite.
    DemoSprite() = sprite;
    assets.push_back(texture);
    assets.push_back(sprite);
    return true;
}

bool AddDemoSpriteObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    Sprite* sprite = DemoSprite();
    DemoSprite() = nullptr; // the shared assets writer destroys it
    GameObject* holder = FindDemoObject(gameObjects, "Demo Sprite");
    GameObject* cameraHolder = FindDemoObject(gameObjects, "Demo Sprite Camera");
    // A null sprite means the asset callback failed or did not run. The static pointer is cleared
    // by now, so another call needs the assets made again.
    if (sprite == nullptr || holder == nullptr || cameraHolder == nullptr)
        return false;

    TestSupport::StoredShader stored;
    stored.name = "Sprites/Default";
    stored.script = kSpriteShaderSource;
    stored.baked = false;
    // Position from channel 0, colour from channel 2, the first texture coordinate from channel 3.
    stored.SetPrograms({TestSupport::MakeGlslProgramPiece(std::string(kDemoColourUvVertexGlsl) + kSpriteFragmentGlsl, {{0, 0}, {2, 1}, {3, 4}})});
    Shader* standIn = Produce<Shader>(kClassID_Shader);
    Material* material = Produce<Material>(kClassID_Material);
    if (standIn == nullptr || material == nullptr)
        return false;
    standIn->SetName("Sprites/Default");
    material->SetName("Sprites-Default");
    material->SetShader(standIn);
    TestSupport::AddDemoLevelShader(standIn, stored);
    extra.push_back(material);

    holder->SetLayer(kSpriteLayer);
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddDemoComponent(*holder, kClassID_SpriteRenderer, extra));
    if (renderer == nullptr)
        return false;
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    // The flip brings the yellow half to the left: yellow over x 430-480 of the screen, red over
    // 480-530.
    renderer->SetFlipX(true);

    // DemoSprites adds the sprites it makes beside the stored one.
    if (!AddDemoScriptBehaviour(gameObjects, "Demo Sprite", "DemoSprites", extra))
        return false;

    // 240 x 50 pixels showing 1.536 x 0.32 units (156.25 pixels a unit), cleared to the main camera's
    // background: the stored sprite fills the first 100 pixels, so the camera looks 70 pixels right of it.
    Transform* cameraTransform = static_cast<Transform*>(cameraHolder->GetTransformPtr());
    if (cameraTransform == nullptr)
        return false;
    // The sprite's centre belongs at pixel 50 of the region and the camera's at pixel 120; the 70
    // pixels between them are 0.448 units. The shift is added to the camera's stored position, so
    // that position has to line up with the sprite in x.
    const Vector3f at = cameraTransform->GetLocalPosition();
    cameraTransform->SetLocalPosition(Vector3f(at.x + 70.0f / 156.25f, at.y, at.z));
    // 0.16 is half the height shown: 0.32 units over 50 pixels gives the 156.25 pixels a unit used
    // for the shift.
    return AddDemoRegionCamera(*cameraHolder, 0.16f, kSpriteLayer, 5.0f, ColorRGBAf(0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1.0f),
                               430, 20, 240, 50, extra) != nullptr;
}
} // namespace

void AddDemoSpriteWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddDemoSpriteAssets);
    TestSupport::AddDemoLevelWriter(&AddDemoSpriteObjects);
}
