#pragma once
// How one kind of control looks: a background image with fixed borders for each interaction state
// and its text colour, the offsets around the control, and its fixed size. Drawing picks the state
// from the hot control, the keyboard control and the mouse, then draws the state's background.
#include <string>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/RectOffset.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class GUIState;
class Material;
class Texture2D;
struct GUIContent;

// The shader GUI backgrounds and images blend with: texel times vertex colour.
extern const char* const kGUIBlendShaderName; // "Hidden/Internal-GUITextureClip"
enum
{
    kBuiltinGUIBlendShaderFileID = 9030 // its local identifier in the built-in resources
};

struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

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
    Rectf ClampRect(const Rectf& rect) const;

    // Made on first use (hide flags 61); null when the shader is found nowhere.
    static Material* GetGUIBlendMaterial();
    static void SetGUIClipRect(const Rectf& rect);
    static const Rectf& GetGUIClipRect();
    // The matrix SetGUIClipRect writes for the clip texture: the rectangle onto its inner 14 texels.
    static void CalcGUIClipTextureMatrix(const Rectf& rect, float out[16]);

    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused;
    GUIStyleState m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
};
