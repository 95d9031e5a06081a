#include "Runtime/IMGUI/GUIStyle.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Foundation/Startup/TextRenderingInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSettings.h"

const char* const kGUIBlendShaderName = "Hidden/Internal-GUITextureClip";
const char* const kGUITextShaderName = "Hidden/Internal-GUITextureClipText";
const char* const kGUIBlitShaderName = "Hidden/Internal-GUITextureBlit";
const char* const kBuiltinGUISkinName = "GameSkin/GameSkin.guiskin";
const char* const kBuiltinGUISkinScriptName = "GUISkin";

namespace
{
Rectf gGUIClipRect(0.0f, 0.0f, 0.0f, 0.0f);
// By reference: the object system owns the material.
PPtr<Material> gGUIBlendMaterial;
PPtr<Material> gGUITextMaterial;
PPtr<Material> gGUIBlitMaterial;
PPtr<TextRendering::Font> gDefaultFont;
PPtr<Texture2D> gGUIClipTexture;
// The built-in skins; only the first is ever filled. A skin the resources lack is asked for once,
// not on every GUI event.
const int kBuiltinSkinCount = 3;
PPtr<DavaVurudirov> gBuiltinSkins[kBuiltinSkinCount];
bool gBuiltinSkinLoadTried = false;
// A missing built-in font is reported once a GUI start, as the skin is.
bool gBuiltinFontMissingReported = false;
const int kGUIMaterialHideFlags = 61;
const int kGUIClipTextureSize = 16;

} // namespace

void GUIStyle::InitializeGUIClipTexture()
{
    if ((Texture2D*)gGUIClipTexture != nullptr)
        return;
    if (!Object::IsClassIDRegistered(Texture2D::GetClassIDStatic()))
        return;
    Texture2D* texture = (Texture2D*)Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    texture->Reset();
    texture->AwakeFromLoad(4);
    texture->SetHideFlags(kGUIMaterialHideFlags);
    texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, Texture2D::kNoneInitFlags, 1, -1, 0);
    texture->SetStoredColorSpaceNoDirtyNoApply(kTexColorSpaceLinear);
    texture->SetName("OstraGUIClip");
    if (uint8_t* texels = texture->GetWritableImageData(0))
        for (int y = 0; y < kGUIClipTextureSize; ++y)
            for (int x = 0; x < kGUIClipTextureSize; ++x)
            {
                const bool border = x == 0 || y == 0 || x == kGUIClipTextureSize - 1 || y == kGUIClipTextureSize - 1;
                texels[y * kGUIClipTextureSize + x] = border ? 0 : 255;
            }
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->UpdateImageDataDontTouchMipmap();
    texture->ApplySettings();
    gGUIClipTexture = PPtr<Texture2D>(texture);
    if (g_SharedPassContext != nullptr)
    {
        static const ZazovoDor::KeptPropertyName kClipTexture("_GUIClipTexture");
        ShaderTextureInfo info;
        GetMaterialTextureInfo(*texture, info);
        g_SharedPassContext->properties.SetTexture(kClipTexture, &info);
    }
}

namespace
{
Material* MakeGUIMaterial(PPtr<Material>& slot, const char* shaderName, int builtinFileID)
{
    if (Material* material = slot)
        return material;
    Shader* shader = FindGUIShader(shaderName, builtinFileID);
    if (shader == nullptr)
        return nullptr;
    if (shader->NeedsParsing())
        shader->ParseAndPostLoad();
    Material* material = Material::CreateMaterial(*shader, kGUIMaterialHideFlags, false);
    slot = PPtr<Material>(material);
    GUIStyle::InitializeGUIClipTexture();
    return material;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The anchor's column and row factors for the free width and height.
void AnchorFactors(int alignment, float& fx, float& fy)
{
    if (alignment < 0 || alignment > 8)
    {
        fx = fy = 0.0f;
        return;
    }
    fx = (float)(alignment % 3) * 0.5f;
    fy = (float)(alignment / 3) * 0.5f;
}

// Only a state whose background resolves to a texture is ever drawn.
bool Qualifies(const GUIStyleState* st)
{
    return st != nullptr && (Texture2D*)st->m_Background != nullptr;
}

float RoundHalfUp(float v)
{
    return std::floor(v + 0.5f);
}

ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    return ColorRGBA32(c);
}
} // namespace

const GUIStyleState* GUIStyle::GetGUIStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                                bool hasKeyboardFocus) const
{
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const GUIStyleState* candidate = nullptr;
    if (isHover && Qualifies(&hover))
        candidate = &hover;
    if (hasKeyboardFocus)
    {
        if (Qualifies(&focused))
            candidate = &focused;
        else if (Qualifies(&hover))
            candidate = &hover;
    }
    if (isHover && isActive && Qualifies(&active))
        candidate = &active;
    if (!on)
    {
        if (!state.IsEnabled())
            candidate = &m_Normal;
        return Qualifies(candidate) ? candidate : &m_Normal;
    }
    if (!state.IsEnabled() || !Qualifies(candidate))
        return Qualifies(&m_OnNormal) ? &m_OnNormal : &m_Normal;
    return candidate;
}

Rectf GUIStyle::ClampRect(const Rectf& rect) const
{
    Rectf r = rect;
    if (m_FixedWidth != 0.0f)
        r.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        r.height = m_FixedHeight;
    return r;
}

Rectf GUIStyle::GetDrawRect(const Rectf& rect) const
{
    const Rectf clamped = ClampRect(rect);
    // Edges are rounded, not position and size: (10.4, 10.6, 20.2, 20.2) covers (10, 11, 21, 20).
    const float left = RoundHalfUp(clamped.x);
    const float top = RoundHalfUp(clamped.y);
    const float right = RoundHalfUp(clamped.x + clamped.width);
    const float bottom = RoundHalfUp(clamped.y + clamped.height);
    return Rectf(left, top, right - left, bottom - top);
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    const Rectf r = GetDrawRect(rect);
    const Rectf& visible = state.m_CanvasGUIState.GetVisibleRect();
    if (r.y + r.height < visible.y || r.y > visible.y + visible.height)
        return;
    const GUIStyleState* st =
        GetGUIStyleState(state, isHover && state.m_EternalGUIState->m_HoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, st);
    DrawContent(state, r, content, st);
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, GUIContent& content, int controlID, bool on) const
{
    const InputEvent& event = *state.m_CurrentEvent;
    const int hot = state.m_EternalGUIState->m_HotControl;
    const bool inRect = rect.Contains(event.mousePosition[0], event.mousePosition[1]);
    bool isHover = false;
    bool wantsTooltip = false;
    if (inRect && state.m_CanvasGUIState.GetEnabled())
    {
        state.m_MouseUsed = true;
        isHover = hot == 0 || hot == controlID;
        wantsTooltip = true;
    }
    const bool isActive = state.IsEnabled() && controlID == hot && inRect;
    const bool hasKeyboardFocus = state.IsEnabled() && controlID == state.m_MultiFrameGUIState.m_KeyboardControl &&
                                  state.m_OnGUIState.m_ShowKeyboardFocus != 0;
    Draw(state, rect, content, isHover, isActive, on, hasKeyboardFocus);
    if (content.m_Tooltip.length > 0)
    {
        if (isActive || wantsTooltip || controlID == hot)
            state.m_OnGUIState.SetMouseTooltip(content.m_Tooltip);
        if (hasKeyboardFocus)
            state.m_OnGUIState.SetKeyTooltip(content.m_Tooltip);
    }
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState* st) const
{
    SetGUIClipRect(state.m_CanvasGUIState.GetVisibleRect());
    Texture2D* background = st != nullptr ? (Texture2D*)st->m_Background : nullptr;
    if (background == nullptr)
        return;
    ColorRGBAf color = state.m_OnGUIState.m_Color * state.m_OnGUIState.m_BackgroundColor;
    if (!state.IsEnabled())
        color.a *= 0.5f;
    const Rectf grown(rect.x - m_Overflow.left, rect.y - m_Overflow.top, rect.width + m_Overflow.left + m_Overflow.right,
                      rect.height + m_Overflow.top + m_Overflow.bottom);
    Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return;
    DrawGUITexture(grown, background, m_Border.left, m_Border.right, m_Border.top, m_Border.bottom, ToColor32(color),
                   material);
}

Material* GUIStyle::GetGUIBlendMaterial()
{
    return MakeGUIMaterial(gGUIBlendMaterial, kGUIBlendShaderName, kBuiltinGUIBlendShaderFileID);
}

Material* GUIStyle::GetGUIBlitMaterial()
{
    return MakeGUIMaterial(gGUIBlitMaterial, kGUIBlitShaderName, kBuiltinGUIBlitShaderFileID);
}

void GUIStyle::SetDefaultFont(TextRendering::Font* font)
{
    gDefaultFont = PPtr<TextRendering::Font>(font);
}

TextRendering::Font* GUIStyle::GetDefaultFont()
{
    if (TextRendering::Font* font = gDefaultFont)
        return font;
    TextRendering::Font* font = GetBuiltinFont();
    if (font != nullptr)
        gDefaultFont = PPtr<TextRendering::Font>(font);
    return font;
}

TextRendering::Font* GUIStyle::GetBuiltinFont()
{
    TextRendering::Font* font = TextRendering::GetBuiltinFont();
    if (font == nullptr && !gBuiltinFontMissingReported)
    {
        gBuiltinFontMissingReported = true;
        DebugStringToFile("Couldn't load default font or font material!", 0, __FILE__, __LINE__, kLogModeLog, 0);
    }
    return font;
}

Material* GUIStyle::GetGUITextMaterial()
{
    return MakeGUIMaterial(gGUITextMaterial, kGUITextShaderName, kBuiltinGUITextShaderFileID);
}

void GUIStyle::CleanupGUIResources(bool destroyObjects)
{
    if (destroyObjects)
    {
        Object* objects[] = {(Material*)gGUIBlendMaterial, (Material*)gGUITextMaterial, (Material*)gGUIBlitMaterial,
                             (Texture2D*)gGUIClipTexture};
        for (Object* object : objects)
            if (object != nullptr)
                DestroySingleObject(object);
    }
    gGUIBlendMaterial = PPtr<Material>();
    gGUITextMaterial = PPtr<Material>();
    gGUIBlitMaterial = PPtr<Material>();
    gGUIClipTexture = PPtr<Texture2D>();
    gDefaultFont = PPtr<TextRendering::Font>();
    // The skin belongs to the built-in resources, which release it themselves.
    for (PPtr<DavaVurudirov>& skin : gBuiltinSkins)
        skin = PPtr<DavaVurudirov>();
    gBuiltinSkinLoadTried = false;
    gBuiltinFontMissingReported = false;
}

DavaVurudirov* GUIStyle::GetBuiltinSkin(int index)
{
    if (index < 0 || index >= kBuiltinSkinCount)
        return nullptr;
    if (index == 0 && (DavaVurudirov*)gBuiltinSkins[0] == nullptr && !gBuiltinSkinLoadTried &&
        BuiltinResourceManager::AreResourcesInitialized())
    {
        gBuiltinSkinLoadTried = true;
        // The skin's script asset first: reading the skin may not load another object midway.
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        if (resources.GetResource<MonoScript>(kBuiltinGUISkinScriptName) != nullptr)
            gBuiltinSkins[0] = PPtr<DavaVurudirov>(resources.GetResource<DavaVurudirov>(kBuiltinGUISkinName));
    }
    return gBuiltinSkins[index];
}

DavaVurudirov* GUIStyle::GetDefaultSkin(int)
{
    return GetBuiltinSkin(0);
}

Texture2D* GUIStyle::GetClipTexture()
{
    return gGUIClipTexture;
}

TextRendering::Font* GUIStyle::GetCurrentFont() const
{
    if (TextRendering::Font* font = m_Font)
        return font;
    if (TextRendering::Font* font = gDefaultFont)
        return font;
    return GetBuiltinFont();
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyleState* st) const
{
    ColorRGBAf imageColor = state.m_OnGUIState.m_Color * state.m_OnGUIState.m_ContentColor;
    ColorRGBAf textColor = (st != nullptr ? st->m_TextColor : m_Normal.m_TextColor) * imageColor;
    if (!state.IsEnabled())
    {
        imageColor.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    TextRendering::TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    if (m_ImagePosition != kImageOnly && content.m_Text.length > 0)
        generator = GetGenerator(state, rect, content, ColorRGBA32(textColor));
    if (generator != nullptr)
        textSize = Vector2f(generator->GetBounds().width, generator->GetBounds().height);
    Texture* image = content.m_Image;
    Vector2f imageSize(0.0f, 0.0f);
    if (image != nullptr && m_ImagePosition != kTextOnly)
        imageSize = Vector2f((float)image->GetDataWidth(), (float)image->GetDataHeight());

    const Rectf contentRect = m_Padding.Remove(rect);
    Rectf imageRect, textRect;
    float contentWidth = 0.0f, contentHeight = 0.0f;
    CalcContentRects(contentRect, imageSize, textSize, imageRect, textRect, contentWidth, contentHeight,
                     m_ImagePosition, m_Alignment, m_ContentOffset);

    const Rectf& visible = state.m_CanvasGUIState.GetVisibleRect();
    const bool clipped = m_TextClipping != 0 && (contentWidth > contentRect.width || contentHeight > contentRect.height);
    if (clipped)
    {
        Rectf clip(contentRect.x + m_ContentOffset.x + m_ClipOffset.x, contentRect.y + m_ContentOffset.y + m_ClipOffset.y,
                   contentRect.width, contentRect.height);
        clip.Clamp(visible);
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        SetGUIClipRect(clip);
    }
    else
        SetGUIClipRect(visible);

    if (generator != nullptr && textRect.width != 0.0f)
        RenderText(textRect, *generator, GetCurrentFont());
    if (imageRect.width != 0.0f)
        if (Material* material = GetGUIBlendMaterial())
            DrawGUITexture(imageRect, image, 0, 0, 0, 0, ColorRGBA32(imageColor), material);
    // Whatever draws next through the GUI materials is clipped to the visible rectangle again.
    if (clipped)
        SetGUIClipRect(visible);
}

void GUIStyle::CalcContentRects(const Rectf& r, Vector2f& image, const Vector2f& text, Rectf& imageRect, Rectf& textRect,
                                float& w, float& h, int imagePosition, int alignment, const Vector2f& offset)
{
    imageRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    textRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    // An image never grows: it shrinks to what the rectangle leaves it.
    auto scaleImage = [&image](float s) {
        image = Vector2f(std::round(image.x * s), std::round(image.y * s));
    };
    switch (imagePosition)
    {
    case kImageLeft:
        if (image.x > 0.0f)
            scaleImage(Clamp01(std::min(r.height / image.y, (r.width - text.x) / image.x)));
        w = image.x + text.x;
        h = std::max(image.y, text.y);
        break;
    case kImageAbove:
        if (image.x > 0.0f)
            scaleImage(Clamp01(std::min(r.width / image.x, (r.height - text.y) / image.y)));
        w = std::max(image.x, text.x);
        h = image.y + text.y;
        break;
    case kImageOnly:
        if (image.x > 0.0f)
            scaleImage(std::min(1.0f, std::min(r.width / image.x, r.height / image.y)));
        w = image.x;
        h = image.y;
        break;
    default:
        w = text.x;
        h = text.y;
        break;
    }

    float fx = 0.0f, fy = 0.0f;
    AnchorFactors(alignment, fx, fy);
    const float x = std::round(r.x + (r.width - w) * fx + offset.x);
    const float y = std::round(r.y + (r.height - h) * fy + offset.y);
    switch (imagePosition)
    {
    case kImageLeft:
        if (image.x > 0.0f)
            imageRect = Rectf(x, y + (h - image.y) * 0.5f, image.x, image.y);
        // One pixel between the image and the text.
        if (image.x > 0.0f && text.x > 0.0f)
            textRect = Rectf(x + image.x + 1.0f, y + (h - text.y) * 0.5f, text.x, text.y);
        else if (text.x > 0.0f)
            textRect = Rectf(x, y + (h - text.y) * 0.5f, text.x, text.y);
        break;
    case kImageAbove:
        if (image.x > 0.0f)
            imageRect = Rectf(std::round(x + (w - image.x) * 0.5f), y, image.x, image.y);
        if (text.x > 0.0f)
            textRect = Rectf(std::round(x + (w - text.x) * 0.5f), y + image.y, text.x, text.y);
        break;
    case kImageOnly:
        if (image.x > 0.0f)
            imageRect = Rectf(std::round(x + (w - image.x) * 0.5f), y, image.x, image.y);
        break;
    default:
        if (text.x > 0.0f)
            textRect = Rectf(x, y, text.x, text.y);
        break;
    }
}

TextRendering::TextMeshGenerator* GUIStyle::GetGenerator(const GUIState& state, const Rectf& rect,
                                                         const GUIContent& content) const
{
    ColorRGBAf color = state.m_OnGUIState.m_Color * state.m_OnGUIState.m_ContentColor * m_Normal.m_TextColor;
    if (!state.IsEnabled())
        color.a *= 0.5f;
    return GetGenerator(state, rect, content, ColorRGBA32(color));
}

TextRendering::TextMeshGenerator* GUIStyle::GetGenerator(const GUIState& state, const Rectf& rect,
                                                         const GUIContent& content, ColorRGBA32 color) const
{
    return IMGUI::GetGenerator(m_Padding.Remove(rect), content, GetCurrentFont(), m_Alignment, m_WordWrap, m_RichText,
                               color, state.m_PixelsPerPoint, m_FontSize, m_FontStyle, m_ImagePosition);
}

TextRendering::TextMeshGenerator* IMGUI::GetGenerator(const Rectf& rect, const GUIContent& content,
                                                      TextRendering::Font* font, int alignment, bool wordWrap,
                                                      bool richText, ColorRGBA32 color, float pixelsPerPoint,
                                                      int fontSize, int fontStyle, int imagePosition)
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return nullptr;
    float wrapWidth = 0.0f;
    if (wordWrap)
    {
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = rect.width;
        Texture* image = content.m_Image;
        if (imagePosition == kImageLeft && image != nullptr)
        {
            const float iw = (float)image->GetDataWidth(), ih = (float)image->GetDataHeight();
            if (iw > 0.0f && ih > 0.0f)
                wrapWidth -= std::round(iw * Clamp01(std::min(rect.height / ih, rect.width / iw)));
        }
    }
    return text->TMGenGet(content.m_Text, font, alignment, 3, wrapWidth, 16.0f, 1.0f, richText, true, color,
                          pixelsPerPoint, fontSize, fontStyle);
}

void GUIStyle::RenderText(const Rectf& rect, TextRendering::TextMeshGenerator& generator, TextRendering::Font* font)
{
    Material* material = GetGUITextMaterial();
    Mesh* mesh = generator.GetMesh();
    if (material == nullptr || mesh == nullptr || !IsGfxDevice())
        return;
    static const ZazovoDor::KeptPropertyName kColor("_Color");
    static const ZazovoDor::KeptPropertyName kMainTex("_MainTex");
    material->SetColor(kColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    if (font != nullptr)
        material->SetTexture(kMainTex, font->GetTexture());

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const int anchor = generator.GetAnchor();
    const float textHeight = generator.GetBounds().height;
    float x = 0.0f, y = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3, row = anchor / 3;
        x = column == 0 ? rect.x : (column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width);
        y = row == 0 ? rect.y
                     : (row == 1 ? (rect.y + rect.height + rect.y - textHeight) * 0.5f : rect.y + rect.height - textHeight);
        x = std::round(x);
        y = std::round(y);
    }
    Matrix4x4f world(Matrix4x4f::identity);
    world.Get(0, 3) = x;
    world.Get(1, 3) = y;
    device.SetWorldMatrix(world);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext, 0, false);
        if (channels != nullptr)
            DrawUtil::DrawTextMeshRaw(*channels, *mesh, TextRendering::TextMeshGenerator::GetVertexFormat());
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
}

void GUIStyle::CalcGUIClipTextureMatrix(const Rectf& rect, float out[16])
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float xScale = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    const float yScale = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    Matrix4x4f m(Matrix4x4f::identity);
    m.Get(0, 0) = xScale;
    m.Get(1, 1) = yScale;
    m.Get(2, 2) = 0.0f;
    m.Get(0, 3) = 0.0625f - rect.x * xScale;
    m.Get(1, 3) = 0.0625f - rect.y * yScale;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    for (int i = 0; i < 16; ++i)
        out[i] = m[i];
}

void GUIStyle::SetGUIClipRect(const Rectf& rect)
{
    gGUIClipRect = rect;
    if (!IsGfxDevice())
        return;
    Matrix4x4f m;
    CalcGUIClipTextureMatrix(rect, m.GetPtr());
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClip, m);
}

const Rectf& GUIStyle::GetGUIClipRect()
{
    return gGUIClipRect;
}

// ---- Measuring and text editing ----

namespace
{
float TextWidthOf(const TextRendering::TextMeshGenerator* generator)
{
    return generator != nullptr ? generator->GetBounds().width : 0.0f;
}
float TextHeightOf(const TextRendering::TextMeshGenerator* generator)
{
    return generator != nullptr ? generator->GetBounds().height : 0.0f;
}

// Scales the image to a width (or height) less what is reserved, keeping its proportions.
void BoundWidth(const Vector2f& constraints, Vector2f& image, float reserved)
{
    const float width = constraints.x - reserved;
    if (image.x > 0.0f)
        image.y *= width / image.x;
    image.x = width;
}
void BoundHeight(const Vector2f& constraints, Vector2f& image, float reserved)
{
    const float height = constraints.y - reserved;
    if (image.y > 0.0f)
        image.x *= height / image.y;
    image.y = height;
}

void DrawWhite(GUIState& state, const Rectf& rect, const ColorRGBAf& color)
{
    Texture2D* white = builtintex::GetWhiteTexture();
    Material* material = GUIStyle::GetGUIBlendMaterial();
    if (white == nullptr || material == nullptr)
        return;
    DrawGUITexture(rect, white, 0, 0, 0, 0, ColorRGBA32(color * state.m_OnGUIState.m_Color), material);
}
} // namespace

float GUIStyle::GetLineHeight() const
{
    TextRendering::Font* font = GetCurrentFont();
    if (font == nullptr)
        return 0.0f;
    return font->GetLineSpacing(m_FontSize != 0 ? std::min(m_FontSize, 500) : 0);
}

Vector2f GUIStyle::CalcSize(const GUIState& state, const GUIContent& content) const
{
    return CalcSizeWithConstraints(state, content, Vector2f(0.0f, 0.0f));
}

Vector2f GUIStyle::CalcSizeWithConstraints(const GUIState& state, const GUIContent& content,
                                           const Vector2f& constraints) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0.0f, 0.0f), image(0.0f, 0.0f);
    if (content.m_Text.length > 0 && m_ImagePosition != kImageOnly)
    {
        const TextRendering::TextMeshGenerator* generator = GetGenerator(state, Rectf(0, 0, 0, 0), content);
        text = Vector2f(TextWidthOf(generator), TextHeightOf(generator));
    }
    Texture* texture = content.m_Image;
    if (texture != nullptr && m_ImagePosition != kTextOnly)
        image = Vector2f((float)texture->GetDataWidth(), (float)texture->GetDataHeight());

    Vector2f size(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
    case kImageLeft:
        if (image.x > 0.0f)
        {
            const bool tooWide = constraints.x > 0.0f && image.x + text.x > constraints.x;
            if (constraints.y > 0.0f && image.y > constraints.y)
            {
                if (tooWide && !(constraints.y / image.y < constraints.x / image.x))
                    BoundWidth(constraints, image, text.x);
                else
                    BoundHeight(constraints, image, 0.0f);
            }
            else if (tooWide)
                BoundWidth(constraints, image, text.x);
        }
        size = Vector2f(text.x + image.x, std::max(text.y, image.y));
        break;
    case kImageAbove:
        if (image.y > 0.0f)
        {
            if (constraints.y > 0.0f && image.y + text.y > constraints.y)
            {
                if (constraints.x > 0.0f && image.x > constraints.x && !(constraints.y / image.y < constraints.x / image.x))
                    BoundWidth(constraints, image, 0.0f);
                else
                    BoundHeight(constraints, image, text.y);
            }
            else if (constraints.x > 0.0f && text.x > constraints.x)
                BoundWidth(constraints, image, 0.0f);
        }
        size = Vector2f(std::max(text.x, image.x), text.y + image.y);
        break;
    case kImageOnly:
        size = image;
        break;
    case kTextOnly:
        size = text;
        break;
    default:
        break;
    }
    // An empty content is one line high.
    if (image.x <= 0.0f && content.m_Text.length == 0 && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : size.x + (float)m_Padding.left + (float)m_Padding.right,
                    m_FixedHeight != 0.0f ? m_FixedHeight : size.y + (float)m_Padding.top + (float)m_Padding.bottom);
}

float GUIStyle::CalcHeight(const GUIState& state, const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    Texture* image = content.m_Image;
    const float imageHeight = image != nullptr ? (float)image->GetDataHeight() : 0.0f;
    const float textHeight = TextHeightOf(GetGenerator(state, Rectf(0, 0, width, 1000), content));
    float height = 0.0f;
    switch (m_ImagePosition)
    {
    case kImageLeft: height = std::max(imageHeight, textHeight); break;
    case kImageAbove: height = imageHeight + textHeight; break;
    case kImageOnly: height = imageHeight; break;
    case kTextOnly: height = textHeight; break;
    default: break;
    }
    return height + (float)m_Padding.top + (float)m_Padding.bottom;
}

void GUIStyle::CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return;
    const TextRendering::TextMeshGenerator* generator =
        text->TMGenGet(content.m_Text, GetCurrentFont(), m_Alignment, 3, 0.0f, 16.0f, 1.0f, m_RichText, true,
                       ColorRGBA32(255, 255, 255, 255), state.m_PixelsPerPoint, m_FontSize, m_FontStyle);
    float maxW = TextWidthOf(generator);
    float minW = m_WordWrap ? std::min(maxW, 32.0f) : maxW;
    if (Texture* image = content.m_Image)
    {
        const float w = (float)image->GetDataWidth();
        switch (m_ImagePosition)
        {
        case kImageAbove: minW = std::max(minW, w); maxW = std::max(maxW, w); break;
        case kImageOnly: minW = maxW = w; break;
        case kImageLeft: minW += w; maxW += w; break;
        default: break;
        }
    }
    const float padding = (float)m_Padding.left + (float)m_Padding.right;
    *minWidth = minW + padding;
    *maxWidth = maxW + padding;
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    TextRendering::ITextRendering* textRendering = TextRendering::GetITextRendering();
    TextRendering::Font* font = GetCurrentFont();
    if (textRendering == nullptr || font == nullptr)
        return 0;
    const std::vector<uint16_t> characters(text.text, text.text + (text.text != nullptr ? text.length : 0));
    return textRendering->FontGetNumCharactersThatFitWithinWidth(
        *font, characters, width - (float)m_Padding.left - (float)m_Padding.right, m_FontSize, (unsigned)m_FontStyle);
}

Vector2f GUIStyle::GetCursorPixelPosition(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                          int index) const
{
    TextRendering::TextMeshGenerator* generator = GetGenerator(state, rect, content);
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (generator == nullptr || text == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector2f at = text->TMGenGetCursorPosition(*generator, m_Padding.Remove(rect), index);
    return Vector2f(at.x + m_ContentOffset.x + m_ClipOffset.x, at.y + m_ContentOffset.y + m_ClipOffset.y);
}

int GUIStyle::GetCursorStringIndex(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                   const Vector2f& point) const
{
    TextRendering::TextMeshGenerator* generator = GetGenerator(state, rect, content);
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (generator == nullptr || text == nullptr)
        return 0;
    const Vector2f local(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y);
    return text->TMGenGetCursorIndexAtPosition(*generator, m_Padding.Remove(rect), local);
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                          const ColorRGBAf& color) const
{
    if (!state.IsEnabled())
        return;
    const Vector2f p = GetCursorPixelPosition(state, rect, content, index);
    DrawWhite(state, Rectf(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y, 1.0f, GetLineHeight()), color);
}

namespace
{
// The text area the selection and the underline keep to; true when it became the clip rectangle.
bool ClipToTextArea(GUIState& state, const GUIStyle& style, const Rectf& rect, Rectf& area)
{
    const Rectf& visible = state.m_CanvasGUIState.GetVisibleRect();
    GUIStyle::SetGUIClipRect(visible);
    area = style.m_Padding.Remove(rect);
    if (style.m_TextClipping == 0)
        return false;
    Rectf clipped = area;
    clipped.Clamp(visible);
    clipped.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
    clipped.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
    GUIStyle::SetGUIClipRect(clipped);
    return true;
}
} // namespace

void GUIStyle::DrawTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int first, int last,
                                 const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!state.IsEnabled())
        return;
    Rectf area;
    const bool clipped = ClipToTextArea(state, *this, rect, area);
    const float line = GetLineHeight();
    auto position = [&](int index) {
        const Vector2f p = GetCursorPixelPosition(state, rect, content, index);
        return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
    };
    if (first == last)
    {
        Vector2f p = position(first);
        if (first == (int)content.m_Text.length && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawWhite(state, Rectf(p.x, p.y, 1.0f, line), cursorColor);
    }
    else
    {
        const Vector2f a = position(std::min(first, last));
        const Vector2f b = position(std::max(first, last));
        if (a.y == b.y)
            DrawWhite(state, Rectf(a.x, a.y, b.x - a.x + 1.0f, line), selectionColor);
        else
        {
            DrawWhite(state, Rectf(a.x, a.y, area.x + area.width - a.x, line), selectionColor);
            DrawWhite(state, Rectf(area.x, a.y + line, area.width, b.y - a.y - line), selectionColor);
            if (b.x != area.x)
                DrawWhite(state, Rectf(area.x, b.y, b.x - area.x + 1.0f, line), selectionColor);
        }
    }
    if (clipped)
        SetGUIClipRect(state.m_CanvasGUIState.GetVisibleRect());
}

void GUIStyle::DrawTextUnderline(GUIState& state, const Rectf& rect, const GUIContent& content, int first, int last,
                                 const GUIStyleState* st) const
{
    if (!state.IsEnabled())
        return;
    Rectf area;
    const bool clipped = ClipToTextArea(state, *this, rect, area);
    const ColorRGBAf color =
        (st != nullptr ? st->m_TextColor : m_Normal.m_TextColor) * state.m_OnGUIState.m_ContentColor;
    auto position = [&](int index) {
        const Vector2f p = GetCursorPixelPosition(state, rect, content, index);
        return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
    };
    Vector2f a = position(std::min(first, last));
    const Vector2f b = position(std::max(first, last));
    const float line = GetLineHeight();
    const float thickness = std::max(line * 0.03f, 1.0f);
    // Bounded: a line height of 0 would never reach the last line.
    for (int lines = 0; a.y < b.y - 0.01f && line > 0.0f && lines < 10000; ++lines)
    {
        DrawWhite(state, Rectf(a.x, a.y + line * 0.95f - thickness, area.x + area.width - a.x + 1.0f, thickness), color);
        a = Vector2f(area.x, a.y + std::ceil(line));
    }
    DrawWhite(state, Rectf(a.x, a.y + line * 0.95f - thickness, b.x - a.x + 1.0f, thickness), color);
    if (clipped)
        SetGUIClipRect(state.m_CanvasGUIState.GetVisibleRect());
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int first, int last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    const Rectf clamped = ClampRect(rect);
    const Rectf r(RoundHalfUp(clamped.x), RoundHalfUp(clamped.y), RoundHalfUp(clamped.width), RoundHalfUp(clamped.height));
    const GUIStyleState* st = GetGUIStyleState(state, isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, st);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawTextUnderline(state, r, content, first, last, st);
            first = last;
        }
        DrawTextSelection(state, r, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(state, r, content, st);
}
