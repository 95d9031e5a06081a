#pragma once
// How one kind of control looks: a background image with fixed borders for each interaction state
// and its text colour, the offsets around the control, and its fixed size. Drawing picks the state
// from the hot control, the keyboard control and the mouse, then draws the state's background.
#include <string>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/RectOffset.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class DavaVurudirov;
class GUIState;
class Material;
class Texture;
class Texture2D;
struct GUIContent;
namespace TextRendering
{
class Font;
class TextMeshGenerator;
} // namespace TextRendering

// The shader GUI backgrounds and images blend with: texel times vertex colour.
extern const char* const kGUIBlendShaderName; // "Hidden/Internal-GUITextureClip"
enum
{
    kBuiltinGUIBlendShaderFileID = 9030 // its local identifier in the built-in resources
};
extern const char* const kGUIBlitShaderName; // "Hidden/Internal-GUITextureBlit"
enum
{
    kBuiltinGUIBlitShaderFileID = 9032
};
// The shader laid-out text draws with: vertex colour times the font texture's alpha.
extern const char* const kGUITextShaderName; // "Hidden/Internal-GUITextureClipText"
extern const char* const kBuiltinGUISkinName; // "GameSkin/GameSkin.guiskin"
extern const char* const kBuiltinGUISkinScriptName; // "GUISkin", the skin's script asset
enum
{
    kBuiltinGUITextShaderFileID = 9031
};

// Where an image goes relative to the text.
enum ImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3
};

struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    static bool AllowTransferTypeMismatch() { return true; }
    // Instantiated where the texture class is known (GUIStyleFieldCommands.cpp).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

namespace GUIStyleTransferDetail
{
// The colours and the offsets of a stored style are read member by member whatever their stored
// type names, as the vector is.
template<class T>
struct MemberwiseField
{
    T& value;
    static const char* GetTypeString() { return T::GetTypeString(); }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        value.Transfer(transfer);
    }
};
// The stored form of a two-float vector ("Vector2f": "x", "y").
struct Vector2Field
{
    Vector2f& v;
    static const char* GetTypeString() { return "Vector2f"; }
    static bool AllowTransferTypeMismatch() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
    }
};
} // namespace GUIStyleTransferDetail

class GUIStyle
{
public:
    // Explicit state flags.
    void Draw(GUIState& state, const Rectf& rect, GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    // The flags of control controlID, derived from the hot control, keyboard control and mouse;
    // records the content's tooltip.
    void Draw(GUIState& state, const Rectf& rect, GUIContent& content, int controlID, bool on) const;
    const GUIStyleState* GetGUIStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                          bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState* st) const;
    // Text, then image, inside the padding, aligned and offset as the style says.
    void DrawContent(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyleState* st) const;
    Rectf ClampRect(const Rectf& rect) const;
    // What Draw covers of rect: the fixed size, then each edge rounded to the nearest pixel.
    Rectf GetDrawRect(const Rectf& rect) const;

    // Places an image of imageSize (shrunk to fit, written back) and a text of textSize inside
    // contentRect; w and h are the content's size. A width of 0 in a result rectangle means none.
    static void CalcContentRects(const Rectf& contentRect, Vector2f& imageSize, const Vector2f& textSize, Rectf& imageRect,
                                 Rectf& textRect, float& contentWidth, float& contentHeight, int imagePosition,
                                 int alignment, const Vector2f& offset);
    // The content's laid-out text inside the padding; null without a text module or without text.
    TextRendering::TextMeshGenerator* GetGenerator(const GUIState& state, const Rectf& rect,
                                                   const GUIContent& content) const;
    TextRendering::TextMeshGenerator* GetGenerator(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                                   ColorRGBA32 color) const;
    static void RenderText(const Rectf& rect, TextRendering::TextMeshGenerator& generator, TextRendering::Font* font);
    // The style's font, else the default one.
    TextRendering::Font* GetCurrentFont() const;

    // Measuring: sizes include the padding; a fixed width or height replaces the measured one.
    float GetLineHeight() const;
    Vector2f CalcSize(const GUIState& state, const GUIContent& content) const;
    // A constraint of 0 or less leaves that axis free; an image shrinks to fit the others.
    Vector2f CalcSizeWithConstraints(const GUIState& state, const GUIContent& content, const Vector2f& constraints) const;
    float CalcHeight(const GUIState& state, const GUIContent& content, float width) const;
    // Unchanged without a text module. Word wrap lets the text shrink to 32 pixels.
    void CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float* minWidth, float* maxWidth) const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;
    // Where the text cursor before character index lies, and the index nearest a point.
    Vector2f GetCursorPixelPosition(const GUIState& state, const Rectf& rect, const GUIContent& content, int index) const;
    int GetCursorStringIndex(const GUIState& state, const Rectf& rect, const GUIContent& content,
                             const Vector2f& point) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index, const ColorRGBAf& color) const;
    void DrawTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int first, int last,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawTextUnderline(GUIState& state, const Rectf& rect, const GUIContent& content, int first, int last,
                           const GUIStyleState* st) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, GUIContent& content, bool isHover, bool isActive,
                               bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition, int first, int last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;

    // Made on first use (hide flags 61); null when the shader is found nowhere.
    static Material* GetGUIBlendMaterial();
    static Material* GetGUITextMaterial();
    // "Hidden/Internal-GUITextureBlit": texel times vertex colour, unclipped.
    static Material* GetGUIBlitMaterial();
    // The font styles without one of their own use (the script side sets it from the skin).
    static void SetDefaultFont(TextRendering::Font* font);
    // Loads the built-in font into the default font's reference when it does not resolve.
    static TextRendering::Font* GetDefaultFont();
    // The built-in "Arial.ttf"; without it null, and "Couldn't load default font or font material!" is
    // logged once until CleanupGUIResources.
    static TextRendering::Font* GetBuiltinFont();
    // "OstraGUIClip": 16 x 16 alpha, 0 on the one-pixel border and 255 inside; made with the first
    // material, null before.
    static Texture2D* GetClipTexture();
    // Once; also sets it as the shared "_GUIClipTexture".
    static void InitializeGUIClipTexture();
    // Forgets the materials and the clip texture (the object system owns them), destroying them
    // first when asked, so a new object system starts without stale references.
    static void CleanupGUIResources(bool destroyObjects);
    // The skin of index 0 is the built-in resource "GameSkin/GameSkin.guiskin" (a script object of
    // the managed skin class), loaded on first request; 1 and 2 are never filled. Null when the
    // resources hold no skin.
    static DavaVurudirov* GetBuiltinSkin(int index);
    static DavaVurudirov* GetDefaultSkin(int skinMode);
    static void SetGUIClipRect(const Rectf& rect);
    static const Rectf& GetGUIClipRect();
    // The matrix SetGUIClipRect writes for the clip texture: the rectangle onto its inner 14 texels.
    static void CalcGUIClipTextureMatrix(const Rectf& rect, float out[16]);

    static const char* GetTypeString() { return "GUIStyle"; }
    static bool AllowTransferTypeMismatch() { return true; }
    // The stored form, in this order whatever the members' order; the clip offset is not stored.
    // Instantiated where the texture and font classes are known (GUIStyleFieldCommands.cpp).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused;
    GUIStyleState m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
    PPtr<TextRendering::Font> m_Font;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    int m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int m_TextClipping = 0;
    int m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    // Set by scripts; shifts clipped text (text fields scroll with it).
    Vector2f m_ClipOffset = Vector2f(0.0f, 0.0f);
};

template<class TransferFunction>
void GUIStyleState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Background, "m_Background");
    GUIStyleTransferDetail::MemberwiseField<ColorRGBAf> color = {m_TextColor};
    transfer.Transfer(color, "m_TextColor");
}

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    // Stored as the engine's own strings are (a char array, aligned); the text may hold NULs.
    core::string name(m_Name.data(), m_Name.size());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        m_Name.assign(name.data(), name.size());
    transfer.Align();
    transfer.Transfer(m_Normal, "m_Normal");
    transfer.Transfer(m_Hover, "m_Hover");
    transfer.Transfer(m_Active, "m_Active");
    transfer.Transfer(m_Focused, "m_Focused");
    transfer.Transfer(m_OnNormal, "m_OnNormal");
    transfer.Transfer(m_OnHover, "m_OnHover");
    transfer.Transfer(m_OnActive, "m_OnActive");
    transfer.Transfer(m_OnFocused, "m_OnFocused");
    GUIStyleTransferDetail::MemberwiseField<RectOffset> border = {m_Border}, margin = {m_Margin},
                                                        padding = {m_Padding}, overflow = {m_Overflow};
    transfer.Transfer(border, "m_Border");
    transfer.Transfer(margin, "m_Margin");
    transfer.Transfer(padding, "m_Padding");
    transfer.Transfer(overflow, "m_Overflow");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    GUIStyleTransferDetail::Vector2Field contentOffset = {m_ContentOffset};
    transfer.Transfer(contentOffset, "m_ContentOffset");
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}

namespace IMGUI
{
// The laid-out text of a content inside rect (padding already removed): no wrapping without word
// wrap, else the width left beside an image on the left; null when nothing is to be laid out.
TextRendering::TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content, TextRendering::Font* font,
                                               int alignment, bool wordWrap, bool richText, ColorRGBA32 color,
                                               float pixelsPerPoint, int fontSize, int fontStyle, int imagePosition);
} // namespace IMGUI
