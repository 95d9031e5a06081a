#include "Tools/DemoGame/DemoGameOverlays.h"

#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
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
const float kScreenHeight = 720.0f;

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
            const bool frame = x < kBorder || y < kBorder || x >= kTexels - kBorder || y >= kTexels - kBorder;
            const unsigned char* c = frame ? DemoOverlays::kFrame : DemoOverlays::kCentre;
            texels[(size_t)(y * kTexels + x)] = ColorRGBA32(c[0], c[1], c[2], 255);
        }
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    return texture;
}

bool AddDemoOverlayObjects(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* cameraHolder = FindDemoObject(gameObjects, "Demo Camera");
    GameObject* textureHolder = FindDemoObject(gameObjects, "Demo GUI Texture");
    GameObject* textHolder = FindDemoObject(gameObjects, "Demo GUIText");
    if (cameraHolder == nullptr || textureHolder == nullptr || textHolder == nullptr)
        return false;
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
    element->m_PixelInset = Rectf((float)DemoOverlays::kTextureLeft,
                                  kScreenHeight - (float)(DemoOverlays::kTextureTop + DemoOverlays::kTextureSize),
                                  (float)DemoOverlays::kTextureSize, (float)DemoOverlays::kTextureSize);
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
