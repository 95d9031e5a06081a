/*
 * Draws a text object over a camera's view and reports the screen rectangle it covers. Both jobs
 * get their layout from GetLayout, which asks the TextMeshGenerator cache for a mesh and an
 * offset, and both read position and scale from the object's transform. Pixel-correct text is
 * placed in whole pixels and ignores the transform's scale; other text is sized as a share of the
 * viewport. The two modes are worked out separately in RenderGUIElement and GetScreenRect, so a
 * change to the placement in one has to be made in the other.
 */
#include "Runtime/TextRendering/GUIText.h"

#include <math.h>

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace TextRendering
{
IMPLEMENT_OBJECT_SERIALIZE(GUIText)

namespace
{
// Text units per viewport unit when the text is not placed in whole pixels.
const float kGUITextViewportScale = 0.05f;

// Without a game object or transform, the text falls back to the origin at scale 1. Callers treat
// x and y as fractions of the view, so 0.5 is its middle.
void GUITextPositionAndScale(const GUIText& text, Vector3f& position, Vector3f& scale)
{
    position = Vector3f(0.0f, 0.0f, 0.0f);
    scale = Vector3f(1.0f, 1.0f, 1.0f);
    if (GameObject* go = text.GetGameObjectPtr())
        if (Transform* transform = static_cast<Transform*>(go->GetTransformPtr()))
        {
            position = transform->GetPosition();
            scale = transform->GetWorldScaleLossy();
        }
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
float RoundToScreenPixel(float value)
{
    return floorf(value + 0.5f);
}
} // namespace

GUIText::GUIText(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Anchor(0), m_Alignment(0), m_PixelOffset(0.0f, 0.0f), m_LineSpacing(1.0f), m_TabSize(4.0f),
      m_FontSize(0), m_FontStyle(0), m_Color(255, 255, 255, 255), m_PixelCorrect(true), m_RichText(true)
{
}

GUIText::~GUIText() {}

// Text, font, material, font size, font style, colour and rich text are not touched here.
void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

// Needs no material, so GetScreenRect can measure text that has none.
Font* GUIText::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return GetBuiltinFont();
}

Material* GUIText::GetMaterial() const
{
    return m_Material;
}

// Fills each gap separately: the text's own material wins over its font's default one, and the
// built-in font supplies whatever is still absent. A text with a material but no font therefore
// keeps that material. Both outputs are null when the result is false.
bool GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (material == nullptr && font != nullptr)
        material = font->m_DefaultMaterial;
    if (font != nullptr && material != nullptr)
        return true;
    Font* builtin = GetBuiltinFont();
    if (builtin == nullptr)
    {
        DebugStringToFile("Couldn't load default font!", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        font = nullptr;
        material = nullptr;
        return false;
    }
    Material* builtinMaterial = builtin->m_DefaultMaterial;
    if (builtinMaterial == nullptr)
    {
        DebugStringToFile("Couldn't load default font material!", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        font = nullptr;
        material = nullptr;
        return false;
    }
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = builtinMaterial;
    return true;
}

// The entry belongs to the TextMeshGenerator cache, so callers must not delete it or keep it for
// later. When there is no layout, the offset is zero.
TextMeshGenerator* GUIText::GetLayout(Font* font, Vector2f& offset) const
{
    offset = Vector2f(0.0f, 0.0f);
    if (font == nullptr)
        return nullptr;
    UTF16String text;
    UTF8ToUTF16String(m_Text.c_str(), text);
    TextMeshGenerator* entry = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing,
                                                      m_RichText, m_PixelCorrect, m_Color, 1.0f, m_FontSize,
                                                      m_FontStyle);
    if (entry == nullptr)
        return nullptr;
    const RectT<float>& bounds = entry->GetBounds();
    offset = entry->GetTextOffset(RectT<float>(0.0f, 0.0f, -bounds.width, 2.0f * bounds.height));
    return entry;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    if (!GetFontAndMaterial(font, material))
        return;
    Vector2f offset;
    TextMeshGenerator* entry = GetLayout(font, offset);
    Mesh* mesh = entry != nullptr ? entry->GetMesh() : nullptr;
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    GfxDeviceMatricesScope keep(device);

    // The cache lays lines out from x 0: centred and right-aligned lines start left of it.
    const float w = entry->GetBounds().width;
    // Moves the block right so that its left edge returns to the offset. A centred text 101 wide
    // moves by 50.5, rounded to 51 in pixel-correct mode to keep glyphs on whole pixels.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? RoundToScreenPixel(w * 0.5f) : w * 0.5f;
    else if (m_Alignment == 2)
        offset.x += w;

    Vector3f position, scale;
    GUITextPositionAndScale(*this, position, scale);
    Matrix4x4f world;
    if (!m_PixelCorrect)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        // With a pixel scale of 0.1 and a transform scale of 1, sx is 0.1 * 0.05 = 0.005, so text
        // 40 units wide covers 0.2 of the viewport. sy is negative because the projection's y axis
        // points up while the text runs downwards.
        const float sx = font->m_PixelScale * kGUITextViewportScale * scale.x;
        const float sy = font->m_PixelScale * -kGUITextViewportScale * scale.y;
        world.SetTranslate(Vector3f(position.x + sx * offset.x, position.y - sy * offset.y, 0.0f));
        world.Scale(Vector3f(sx, sy, 1.0f));
    }
    else
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        // The sum is rounded, not its parts: an offset of 10 plus 0.5 of an 801 pixel view is
        // 410.5, which becomes 411.
        const float px = RoundToScreenPixel(m_PixelOffset.x + position.x * cameraRect.width);
        const float py = RoundToScreenPixel(m_PixelOffset.y + position.y * cameraRect.height);
        world.SetTranslate(Vector3f(px, py, 0.0f));
        world.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        world.Translate(Vector3f(offset.x, -offset.y, 0.0f));
    }
    device.SetWorldMatrix(world);

    // A pass may run code that empties the cache: the mesh is looked up again for each.
    const PPtr<Mesh> meshReference(mesh);
    const PPtr<Material> materialReference(material);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // If the material is gone there is nothing left to set up, so the loop ends; a missing
        // mesh or channel set skips only the draw of this pass. The layout entry must not be used
        // from here on, which is why its bounds are read before the loop.
        Material* current = materialReference;
        if (current == nullptr)
            break;
        const ChannelAssigns* channels = current->SetPassSlow(pass, *g_SharedPassContext, 0, false);
        Mesh* live = meshReference;
        if (channels == nullptr || live == nullptr)
            continue;
        DrawUtil::DrawTextMeshRaw(*channels, *live, TextMeshGenerator::GetVertexFormat());
    }
}

// The argument is not read; the view size comes from GetCameraScreenRect. No alignment shift is
// needed, as RenderGUIElement's shift only brings the lines back into this box.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = GetFont();
    if (m_Text.empty() || font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f offset;
    TextMeshGenerator* entry = GetLayout(font, offset);
    if (entry == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    const float w = entry->GetBounds().width;
    const float h = entry->GetBounds().height;
    const Rectf screen = GetCameraScreenRect();
    Vector3f position, scale;
    GUITextPositionAndScale(*this, position, scale);
    Rectf rect;
    if (!m_PixelCorrect)
    {
        const float sx = font->m_PixelScale * kGUITextViewportScale * scale.x;
        const float sy = font->m_PixelScale * -kGUITextViewportScale * scale.y;
        // The viewport fractions used for drawing, multiplied up to pixels: text 40 wide at sx
        // 0.005 on an 800 pixel screen is 160 pixels wide.
        rect.x = (position.x + offset.x * sx) * screen.width;
        rect.width = w * sx * screen.width;
        rect.y = (position.y - offset.y * sy) * screen.height;
        rect.height = h * sy * screen.height;
    }
    else
    {
        rect.x = offset.x + RoundToScreenPixel(m_PixelOffset.x + position.x * screen.width);
        rect.y = offset.y + RoundToScreenPixel(m_PixelOffset.y + position.y * screen.height);
        rect.width = w;
        rect.height = -h;
    }
    // Turns a rectangle measured downwards into one with a positive height: y 100 with height -20
    // becomes y 80 with height 20.
    if (rect.height < 0.0f)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}
} // namespace TextRendering

void RegisterClass_GUIText()
{
    using TextRendering::GUIText;
    RegisterInitializeClassCallback(GUIText::GetClassIDStatic(), &GUIText::RegisterClass, nullptr, nullptr, nullptr);
}
