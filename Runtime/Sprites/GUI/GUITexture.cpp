/*
 * Draws a texture as a stretched, bordered rectangle under a camera. A render compares the
 * texture's data size and mip limit with the cached values, rebuilds the property sheet if they
 * differ, sets pixel matrices, turns transform and inset into a box, and passes grid lines and
 * texture coordinates to the drawing helper. Hit tests use the same box through GetScreenRect, so
 * a change to its arithmetic moves both. The object holds one reference to its sheet and gives it
 * up when the sheet is replaced or the object destroyed.
 */
#include "Runtime/Sprites/GUI/GUITexture.h"

#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

namespace
{
// The stored form of the pixel inset.
struct GUIInsetTransfer
{
    // A reference, so a reading transfer writes straight into the element's m_PixelInset.
    Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};
} // namespace

GUITexture::GUITexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Color(0.5f, 0.5f, 0.5f, 0.5f), m_PixelInset(0, 0, 0, 0), m_LeftBorder(0), m_RightBorder(0),
      m_TopBorder(0), m_BottomBorder(0), m_Sheet(nullptr), m_CachedDataWidth(0), m_CachedDataHeight(0),
      m_CachedMipLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    // The count is atomic: batch delete may run this on its own thread.
    if (m_Sheet != nullptr)
        m_Sheet->Release(GetMemoryLabel());
}

namespace
{
int EffectiveMipLimit(const Texture& texture)
{
    // A texture without mip maps reports 0 whatever the master limit is, so changing that limit
    // from 0 to 1 rebuilds the sheets of mipmapped textures only.
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}
} // namespace

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BuildSheet();
}

void GUITexture::BuildSheet()
{
    Shader* shader = GetGUITextureShader();
    Texture* texture = GetTexture();
    if (shader == nullptr || texture == nullptr)
        return;
    ShaderPropertySheet* sheet = shader->CreatePropertySheet(GetMemoryLabel());
    if (sheet == nullptr)
        return;
    // The old sheet is released only once its replacement exists, so each early return above
    // leaves the element with the sheet it had.
    if (m_Sheet != nullptr)
        m_Sheet->Release(GetMemoryLabel());
    m_Sheet = sheet;
    HandleGUITextureProps(*m_Sheet, texture, m_CachedDataWidth, m_CachedDataHeight);
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildSheet();
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The sheet and the cached values are not stored; AwakeFromLoad builds the sheet after the
    // fields have been read.
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    GUIInsetTransfer inset{m_PixelInset};
    transfer.Transfer(inset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0, 0, 0, 0);
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    if (texture != nullptr)
    {
        m_CachedDataWidth = texture->GetDataWidth();
        m_CachedDataHeight = texture->GetDataHeight();
    }
    // The cached values are set before BuildSheet because it passes the data size on to the
    // sheet's properties.
    m_CachedMipLimit = texture != nullptr ? EffectiveMipLimit(*texture) : Texture::GetMasterTextureLimit();
    BuildSheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

Rectf GUITexture::CalculateDrawBox(const Rectf& cameraRect) const
{
    // Without a game object or transform the box is that of position 0 and scale 1, centred on the
    // camera rectangle's origin.
    Vector3f p(0, 0, 0), s(1, 1, 1);
    if (GameObject* go = GetGameObjectPtr())
        if (Transform* transform = static_cast<Transform*>(go->GetTransformPtr()))
        {
            p = transform->GetPosition();
            s = transform->GetWorldScaleLossy();
        }
    const float w = cameraRect.width, h = cameraRect.height;
    const Rectf& inset = m_PixelInset;
    Rectf box;
    // The inset's x shifts both edges and its width moves only the right one. For a camera 800
    // wide, position 0.5, scale 0.25 and an inset of x 10, width 20, the left edge is 10 + 800 *
    // 0.375 = 310, the right edge 30 + 800 * 0.625 = 530, and the width 220. At scale 0 the width
    // is simply the inset's.
    box.x = inset.x + w * (p.x - s.x * 0.5f);
    box.width = inset.x + inset.width + w * (p.x + s.x * 0.5f) - box.x;
    box.y = inset.y + h * (p.y - s.y * 0.5f);
    box.height = inset.y + inset.height + h * (p.y + s.y * 0.5f) - box.y;
    return box;
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int mipLimit = EffectiveMipLimit(*texture);
    if (m_Sheet == nullptr || texture->GetDataWidth() != m_CachedDataWidth ||
        texture->GetDataHeight() != m_CachedDataHeight || mipLimit != m_CachedMipLimit)
    {
        m_CachedDataWidth = texture->GetDataWidth();
        m_CachedDataHeight = texture->GetDataHeight();
        m_CachedMipLimit = mipLimit;
        BuildSheet();
    }
    GfxDevice& device = GetGfxDevice();
    GfxDeviceMatricesScope keep(device);
    Matrix4x4f projection;
    // The rectangle starts at 0, 0 instead of the camera's own offset, because CalculateDrawBox
    // gives coordinates relative to the camera's rectangle.
    CalcPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    DrawGUITexture(CalculateDrawBox(cameraRect));
}

void GUITexture::DrawGUITexture(const Rectf& box)
{
    Texture* texture = GetTexture();
    Shader* shader = GetGUITextureShader();
    if (texture == nullptr || shader == nullptr || m_Sheet == nullptr)
        return;
    // Both edges are rounded, not the size, so boxes that share an edge meet on the same pixel.
    // From x 10.4 and width 5.3 the edges become 10 and 16.
    const float x0 = (float)RoundfToInt(box.x), x1 = (float)RoundfToInt(box.x + box.width);
    const float y0 = (float)RoundfToInt(box.y), y1 = (float)RoundfToInt(box.y + box.height);
    const float w = (float)texture->GetDataWidth(), h = (float)texture->GetDataHeight();
    const float left = (float)m_LeftBorder, right = (float)m_RightBorder;
    const float top = (float)m_TopBorder, bottom = (float)m_BottomBorder;
    // Borders are pixels on screen and texels in the texture. With left and right borders of 16, a
    // texture 64 wide and a box from 100 to 300, the positions are 100, 116, 284, 300 and the
    // coordinates 0, 0.25, 0.75, 1.
    const float xs[4] = {x0, x0 + left, x1 - right, x1};
    const float us[4] = {0.0f, left / w, 1.0f - right / w, 1.0f};
    // The rows run upward from the bottom edge, so the bottom border pairs with the low texture
    // coordinates.
    const float ys[4] = {y0, y0 + bottom, y1 - top, y1};
    const float vs[4] = {0.0f, bottom / h, 1.0f - top / h, 1.0f};
    DrawGUITextureGrid(xs, ys, us, vs, true, ColorRGBA32(m_Color), *m_Sheet, *shader);
}

void GUITexture::CleanupClass()
{
    // Runs as the class's cleanup callback, not when a single element is destroyed.
    CleanupGUITextureMaterial();
}

void RegisterClass_GUITexture()
{
    RegisterInitializeClassCallback(GUITexture::GetClassIDStatic(), &GUITexture::RegisterClass, nullptr, nullptr,
                                    &GUITexture::CleanupClass);
}
