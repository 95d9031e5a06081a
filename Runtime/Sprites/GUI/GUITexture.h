#pragma once
// A textured screen rectangle: its transform's position and scale in viewport units plus a pixel
// inset give the box, and four pixel borders cut the texture into nine slices whose corners keep
// their pixel size.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Sprites/GUI/GUIElement.h"

class ShaderPropertySheet;
class Texture;

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, kClassID_GUITexture, false, false)

public:
    GUITexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUITexture() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override { return CalculateDrawBox(cameraRect); }

    // In pixels relative to the camera's pixel rectangle, y upward.
    Rectf CalculateDrawBox(const Rectf& cameraRect) const;
    // Draws the nine slices over the box with the current pixel matrices.
    void DrawGUITexture(const Rectf& drawBox);

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }

    // The element's own property sheet over the shared GUI-texture shader ("_MainTex" with the
    // padding scale of its texture), made again when the texture's data size or mip limit
    // changes; without a texture the previous sheet stays. Null until first built.
    void BuildSheet();
    const ShaderPropertySheet* GetPropertySheet() const { return m_Sheet; }

    // Read and written directly by the script rows.
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    int m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder;

    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Texture> m_Texture;
    ShaderPropertySheet* m_Sheet;
    // The texture's data size and effective mip limit when the sheet was last built.
    int m_CachedDataWidth, m_CachedDataHeight, m_CachedMipLimit;
};

void RegisterClass_GUITexture();
