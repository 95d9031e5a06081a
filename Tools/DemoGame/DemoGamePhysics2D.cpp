/*
 * Registers two writers that together build a small 2D physics scene. The shared asset writer
 * paints two flat sprites and leaves their pointers in function-local statics; the level writer
 * picks them up, adds colliders, a body, sprite renderers and a script to existing objects. The
 * asset writer must therefore run first, or the level writer finds null sprites and returns false.
 */
#include "Tools/DemoGame/DemoGamePhysics2D.h"

#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
// Ground and body share this layer, so a camera's culling mask shows or hides them together.
const int kPhysics2DLayer = 8;
// Ties texture sizes to world sizes: 48 x 8 texels make a ground of 1.2 x 0.2 units, and 16 x 16
// make a body of 0.4 x 0.4.
const float kPixelsPerUnit = 40.0f;

// The name serves the texture, the sprite and the lookup of the level's object, so changing it
// here means renaming that object too.
struct SpriteLook
{
    const char* name;
    int width;
    int height;
    unsigned char colour[3];
};
const SpriteLook kGroundLook = {"Demo 2D Ground", 48, 8, {0xA0, 0x64, 0x3C}};
const SpriteLook kBodyLook = {"Demo 2D Body", 16, 16, {0x8C, 0x3C, 0xDC}};

// The shared assets' sprites, for the level's renderers to name.
Sprite*& GroundSprite()
{
    static Sprite* sprite = nullptr;
    return sprite;
}

// Returns a reference to the static pointer, so callers can assign through it as well as read it.
Sprite*& BodySprite()
{
    static Sprite* sprite = nullptr;
    return sprite;
}

// Creates an object by class ID and resets it before use, or returns null. The cast is unchecked,
// so classID must be the ID of T or of a class derived from it.
template<class T>
T* Produce(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return static_cast<T*>(object);
}

// A flat-coloured sprite over a whole texture of its own, pivot at the centre.
Sprite* MakeFlatSprite(const SpriteLook& look, std::vector<Object*>& assets)
{
    Texture2D* texture = Produce<Texture2D>(Texture2D::GetClassIDStatic());
    if (texture == nullptr)
        return nullptr;
    // Listed as soon as it exists, so a failure further down still leaves it in the list.
    assets.push_back(texture);
    Sprite* sprite = Produce<Sprite>(Sprite::GetClassIDStatic());
    if (sprite == nullptr)
        return nullptr;
    assets.push_back(sprite);
    texture->SetName(look.name);
    if (!texture->InitTexture(look.width, look.height, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags))
        return nullptr;
    texture->SetFilterMode(0);
    std::vector<ColorRGBA32> texels((size_t)(look.width * look.height),
                                    ColorRGBA32(look.colour[0], look.colour[1], look.colour[2], 255));
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    sprite->SetName(look.name);
    sprite->Initialize(texture, Rectf(0, 0, (float)look.width, (float)look.height), Vector2f(0.5f, 0.5f), kPixelsPerUnit, 0,
                       kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), -1.0f);
    return sprite;
}

bool AddDemoPhysics2DAssets(std::vector<Object*>& assets)
{
    // Both sprites are attempted even if the first fails; the result is checked afterwards.
    GroundSprite() = MakeFlatSprite(kGroundLook, assets);
    BodySprite() = MakeFlatSprite(kBodyLook, assets);
    return GroundSprite() != nullptr && BodySprite() != nullptr;
}

bool AddSpriteRenderer(GameObject& holder, Sprite* sprite, Material* material, std::vector<Object*>& extra)
{
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddDemoComponent(holder, kClassID_SpriteRenderer, extra));
    if (renderer == nullptr)
        return false;
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    return true;
}

bool AddDemoPhysics2DObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    // Copies the pointers before the statics are cleared, so a second run without fresh assets
    // sees null and fails instead of using dangling pointers.
    Sprite* groundSprite = GroundSprite();
    Sprite* bodySprite = BodySprite();
    // The shared assets writer destroys them.
    GroundSprite() = nullptr;
    BodySprite() = nullptr;
    GameObject* ground = FindDemoObject(gameObjects, kGroundLook.name);
    GameObject* body = FindDemoObject(gameObjects, kBodyLook.name);
    GameObject* spriteHolder = FindDemoObject(gameObjects, "Demo Sprite");
    if (groundSprite == nullptr || bodySprite == nullptr || ground == nullptr || body == nullptr || spriteHolder == nullptr)
        return false;
    // The sprites borrow the material already stored on "Demo Sprite", so that object must have
    // its renderer and a first material before this writer runs.
    SpriteRenderer* stored = spriteHolder->QueryComponent<SpriteRenderer>();
    Material* material = stored != nullptr ? (Material*)stored->GetMaterial(0) : nullptr;
    if (material == nullptr)
        return false;

    ground->SetLayer(kPhysics2DLayer);
    body->SetLayer(kPhysics2DLayer);
    BoxCollider2D* groundBox = static_cast<BoxCollider2D*>(AddDemoComponent(*ground, BoxCollider2D::GetClassIDStatic(), extra));
    // Only the body gets a Rigidbody2D; the ground's collider has none and so stays static.
    Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(AddDemoComponent(*body, Rigidbody2D::GetClassIDStatic(), extra));
    BoxCollider2D* bodyBox = static_cast<BoxCollider2D*>(AddDemoComponent(*body, BoxCollider2D::GetClassIDStatic(), extra));
    if (groundBox == nullptr || rigidbody == nullptr || bodyBox == nullptr)
        return false;
    // Both boxes repeat the sprites' world sizes by hand. A change to the texel sizes or
    // kPixelsPerUnit must be carried over here, or the colliders no longer match what is drawn.
    groundBox->SetSize(Vector2f(1.2f, 0.2f));
    bodyBox->SetSize(Vector2f(0.4f, 0.4f));
    return AddSpriteRenderer(*ground, groundSprite, material, extra) && AddSpriteRenderer(*body, bodySprite, material, extra) &&
           AddDemoScriptBehaviour(gameObjects, kBodyLook.name, "Demo2DBody", extra);
}
} // namespace

void AddDemoPhysics2DWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddDemoPhysics2DAssets);
    TestSupport::AddDemoLevelWriter(&AddDemoPhysics2DObjects);
}
