#include "Runtime/IMGUI/GUIStyle.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Texture2D.h"

const char* const kGUIBlendShaderName = "Hidden/Internal-GUITextureClip";

namespace
{
Rectf gGUIClipRect(0.0f, 0.0f, 0.0f, 0.0f);
// By reference: the object system owns the material.
PPtr<Material> gGUIBlendMaterial;
const int kGUIMaterialHideFlags = 61;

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

void GUIStyle::Draw(GUIState& state, const Rectf& rect, GUIContent&, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    const Rectf clamped = ClampRect(rect);
    // Edges are rounded, not position and size: (10.4, 10.6, 20.2, 20.2) covers (10, 11, 21, 20).
    const float left = RoundHalfUp(clamped.x);
    const float top = RoundHalfUp(clamped.y);
    const float right = RoundHalfUp(clamped.x + clamped.width);
    const float bottom = RoundHalfUp(clamped.y + clamped.height);
    const Rectf r(left, top, right - left, bottom - top);
    const Rectf& visible = state.m_CanvasGUIState.GetVisibleRect();
    if (bottom < visible.y || top > visible.y + visible.height)
        return;
    const GUIStyleState* st =
        GetGUIStyleState(state, isHover && state.m_EternalGUIState->m_HoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, st);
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
    if (Material* material = gGUIBlendMaterial)
        return material;
    Shader* shader = FindGUIShader(kGUIBlendShaderName, kBuiltinGUIBlendShaderFileID);
    if (shader == nullptr)
        return nullptr;
    if (shader->NeedsParsing())
        shader->ParseAndPostLoad();
    Material* material = Material::CreateMaterial(*shader, kGUIMaterialHideFlags, false);
    gGUIBlendMaterial = PPtr<Material>(material);
    return material;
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
