#pragma once
// A string drawn in screen space by the cameras' GUI layers: its transform's position is a
// viewport position, and the laid-out text comes from the text-mesh cache on every draw, so the
// setters only store their value.
#include <stdint.h>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Sprites/GUI/GUIElement.h"

class Material;

namespace TextRendering
{
class Font;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132, false, false)

public:
    GUIText(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUIText() override;

    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraRect) override;
    // In screen pixels (y up), from the block's left edge; the argument is not used.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // m_Font, or the built-in "Arial.ttf" when none is set.
    Font* GetFont() const;
    // The font and the material to draw with: the built-in font and its material stand in for
    // whichever is missing; false (and both null) when that is missing too.
    bool GetFontAndMaterial(Font*& font, Material*& material);
    Material* GetMaterial() const;
    PPtr<Font> GetFontReference() const { return m_Font; }
    PPtr<Material> GetMaterialReference() const { return m_Material; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    void SetMaterial(PPtr<Material> material) { m_Material = material; }

    // Read and written directly by the script rows.
    core::string m_Text;
    int16_t m_Anchor;
    int16_t m_Alignment;
    Vector2f m_PixelOffset;
    float m_LineSpacing;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    bool m_PixelCorrect;
    bool m_RichText;

private:
    // The cached layout of the current values, and its anchor offset; null when there is no font.
    TextMeshGenerator* GetLayout(Font* font, Vector2f& offset) const;

    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};
} // namespace TextRendering

void RegisterClass_GUIText();
