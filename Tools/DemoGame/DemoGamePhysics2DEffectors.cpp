/*
 * Builds the 2D water scene in two stages. The shared asset stage makes two one-colour sprites and
 * keeps them in function-local statics. The level stage takes them out, finds its game objects by
 * name and adds the colliders, bodies, effector, hinge, renderers and script. The asset stage must
 * run first, or the level stage finds null sprites and returns false. The level must also already
 * hold a "Demo Sprite" renderer with a material in its first slot, since both new renderers borrow
 * it.
 */
#include "Tools/DemoGame/DemoGamePhysics2DEffectors.h"

#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/JointTypes2D.h"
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
const int kWaterLayer = 8;
// At this scale the 64x32 texture measures 1.6 x 0.8 units and the 16x16 one 0.4 x 0.4, the sizes
// given to the two box colliders below. Changing it, or a texture's size, parts the picture from
// its physics shape.
const float kWaterPixelsPerUnit = 40.0f;

// The name serves twice: it names the texture and sprite, and it finds the game object in the
// level. The colour is 8-bit RGB; alpha is fixed at 255 when the texels are filled.
struct FlatLook
{
    const char* name;
    int width;
    int height;
    unsigned char colour[3];
};
const FlatLook kWaterLook = {"Demo 2D Water", 64, 32, {0x1E, 0x6E, 0xBE}};
const FlatLook kFloatLook = {"Demo 2D Float", 16, 16, {0x3C, 0xC8, 0x78}};

// Returns a reference to the pointer itself, so the asset stage can store through it and the level
// stage can clear it.
Sprite*& WaterSprite()
{
    static Sprite* sprite = nullptr;
    return sprite;
}

Sprite*& FloatSprite()
{
    static Sprite* sprite = nullptr;
    return sprite;
}

// The cast is unchecked, so classID must be that of T. A failed Produce comes back as null, which
// callers have to test for.
template<class T>
T* ProduceReset(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return static_cast<T*>(object);
}

// Each object joins assets as soon as it exists, before it is filled, so a null return can still
// leave entries in the list.
Sprite* MakeFlatWaterSprite(const FlatLook& look, std::vector<Object*>& assets)
{
    Texture2D* texture = ProduceReset<Texture2D>(Texture2D::GetClassIDStatic());
    if (texture == nullptr)
        return nullptr;
    assets.push_back(texture);
    Sprite* sprite = ProduceReset<Sprite>(Sprite::GetClassIDStatic());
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
    // The rect spans the whole texture and the pivot is its middle, so the picture is centred on
    // the object's transform, as its box collider is.
    sprite->Initialize(texture, Rectf(0, 0, (float)look.width, (float)look.height), Vector2f(0.5f, 0.5f),
                       kWaterPixelsPerUnit, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), -1.0f);
    return sprite;
}

bool AddWaterAssets(std::vector<Object*>& assets)
{
    WaterSprite() = MakeFlatWaterSprite(kWaterLook, assets);
    FloatSprite() = MakeFlatWaterSprite(kFloatLook, assets);
    return WaterSprite() != nullptr && FloatSprite() != nullptr;
}

SpriteRenderer* AddFlatRenderer(GameObject& holder, Sprite* sprite, Material* material, std::vector<Object*>& extra)
{
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddDemoComponent(holder, kClassID_SpriteRenderer, extra));
    if (renderer == nullptr)
        return nullptr;
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    renderer->SetSprite(PPtr<Sprite>(sprite));
    return renderer;
}

bool AddWaterObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    // Both pointers are copied and cleared ahead of the checks, so an early return can't leave the
    // statics pointing at destroyed sprites.
    Sprite* waterSprite = WaterSprite();
    Sprite* floatSprite = FloatSprite();
    // The shared assets writer destroys them.
    WaterSprite() = nullptr;
    FloatSprite() = nullptr;
    GameObject* water = FindDemoObject(gameObjects, kWaterLook.name);
    GameObject* floating = FindDemoObject(gameObjects, kFloatLook.name);
    GameObject* hinged = FindDemoObject(gameObjects, "Demo 2D Hinged");
    GameObject* spriteHolder = FindDemoObject(gameObjects, "Demo Sprite");
    if (waterSprite == nullptr || floatSprite == nullptr || water == nullptr || floating == nullptr || hinged == nullptr ||
        spriteHolder == nullptr)
        return false;
    SpriteRenderer* stored = spriteHolder->QueryComponent<SpriteRenderer>();
    Material* material = stored != nullptr ? (Material*)stored->GetMaterial(0) : nullptr;
    if (material == nullptr)
        return false;

    water->SetLayer(kWaterLayer);
    floating->SetLayer(kWaterLayer);
    hinged->SetLayer(kWaterLayer);
    BoxCollider2D* pool = static_cast<BoxCollider2D*>(AddDemoComponent(*water, BoxCollider2D::GetClassIDStatic(), extra));
    BuoyancyEffector2D* buoyancy =
        static_cast<BuoyancyEffector2D*>(AddDemoComponent(*water, BuoyancyEffector2D::GetClassIDStatic(), extra));
    Rigidbody2D* body = static_cast<Rigidbody2D*>(AddDemoComponent(*floating, Rigidbody2D::GetClassIDStatic(), extra));
    BoxCollider2D* box = static_cast<BoxCollider2D*>(AddDemoComponent(*floating, BoxCollider2D::GetClassIDStatic(), extra));
    Rigidbody2D* hangingBody = static_cast<Rigidbody2D*>(AddDemoComponent(*hinged, Rigidbody2D::GetClassIDStatic(), extra));
    HingeJoint2D* hinge = static_cast<HingeJoint2D*>(AddDemoComponent(*hinged, HingeJoint2D::GetClassIDStatic(), extra));
    if (pool == nullptr || buoyancy == nullptr || body == nullptr || box == nullptr || hangingBody == nullptr ||
        hinge == nullptr)
        return false;
    // The surface level below has to stay half of this height to lie at the pool's top edge: 0.8 /
    // 2 = 0.4.
    pool->SetSize(Vector2f(1.6f, 0.8f));
    pool->SetIsTrigger(true);
    pool->SetUsedByEffector(true);
    buoyancy->SetSurfaceLevel(0.4f);
    // With auto mass the body's mass follows from its collider: an area of 0.4 x 0.4 times density
    // 1 gives 0.16.
    body->SetUseAutoMass(true);
    box->SetSize(Vector2f(0.4f, 0.4f));
    box->SetDensity(1.0f);
    hinge->SetBreakForce(1.0f);
    SpriteRenderer* floatRenderer = AddFlatRenderer(*floating, floatSprite, material, extra);
    if (floatRenderer == nullptr || AddFlatRenderer(*water, waterSprite, material, extra) == nullptr)
        return false;
    // The floating box starts with its lower half, y 1.6 to 1.8, inside the water's picture, so
    // the higher order keeps that half drawn on top.
    floatRenderer->SetSortingOrder(1);
    return AddDemoScriptBehaviour(gameObjects, "Demo 2D Hinged", "Demo2DHinge", extra);
}
} // namespace

void AddDemoPhysics2DEffectorWriters()
{
    TestSupport::AddDemoSharedAssetWriter(&AddWaterAssets);
    TestSupport::AddDemoLevelWriter(&AddWaterObjects);
}
