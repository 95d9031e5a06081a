#pragma once
// A string turned into a mesh in its game object's local space (local y up), drawn by the game
// object's mesh renderer. The laid-out text comes from the text-mesh cache and is copied into a
// private mesh with the component's scale, anchor offset and z offset. Every property change lays
// the text out again; so does loading or awakening while active, and a rebuilt font texture.
#include <stdint.h>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Mesh;

namespace TextRendering
{
class Font;

class TextMesh : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Ostra::Component, 102, false, false)

public:
    TextMesh(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TextMesh() override;

    static void InitializeClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The private mesh, made on first use (hidden, never saved).
    Mesh* GetMesh();
    // m_Font, or the built-in "Arial.ttf" when none is set.
    Font* GetFont() const;
    void ApplyToMesh();
    void SetupMeshRenderer();
    void DidAddComponent();
    // How many times the text was laid out into the private mesh.
    int GetApplyCount() const { return m_ApplyCount; }

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text);
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment);
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText);
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color);

private:
    core::string m_Text;
    float m_OffsetZ;
    float m_CharacterSize;
    float m_LineSpacing;
    int16_t m_Anchor;
    int16_t m_Alignment;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    bool m_RichText;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color;
    // By reference: a clean-up of every object may have destroyed the mesh before this component.
    PPtr<Mesh> m_Mesh;
    int m_ApplyCount;
};

// Lays every loaded text mesh out again (after the text-mesh cache was emptied).
void ApplyToAllTextMeshes();
} // namespace TextRendering

void RegisterClass_TextMesh();
