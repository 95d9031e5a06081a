/*
 * Turns a pixel rectangle and its border widths into four columns and four rows, writes them into
 * the device's dynamic vertex buffer and draws the result once per shader pass. The shorter
 * DrawGUITexture forms fill in defaults and lead to the longest one, which picks the material and
 * hands the grid to DrawGUITextureGrid. The grid form that takes a property sheet leaves setting
 * the texture to its caller. Material, shader and vertex format are shared state, made lazily and
 * dropped by CleanupGUITextureMaterial. The draw functions set no matrices, so a pixel projection
 * has to be loaded first.
 */
#include "Runtime/Camera/GUI/GUITextureDraw.h"

#include <math.h>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Persistence/Resources/ResourcePersistence.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Passes/GlobalShaderProperties.h"
#include "Runtime/Textures/Texture.h"

const char* const kGUITextureShaderName = "Hidden/Internal-GUITexture";

namespace
{
// Position (3 floats), colour (4 bytes), first texture coordinate (2 floats).
struct GUIVertex
{
    // GUIVertexFormat spells out the byte offsets of these fields, so their order and types change
    // only together with it.
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of texture coordinates. Padding would break both the
// channel offsets and the stride, which is taken from sizeof(GUIVertex).
static_assert(sizeof(GUIVertex) == 24, "the GUI vertex is 24 bytes");

const int kGUITextureMaterialHideFlags = 61;

// Made on first use and freed with the shared material, so its cache of declarations goes too.
MeshVertexFormat* gGUIVertexFormat = nullptr;

// The reference dies with CleanupGUITextureMaterial, so it is fetched for each draw and not kept.
MeshVertexFormat& GUIVertexFormat()
{
    if (gGUIVertexFormat == nullptr)
    {
        VertexChannelsInfo info;
        // Colour starts at 12, after three 4-byte floats, and the texture coordinates at 16, after
        // the four colour bytes.
        info.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
        info.channels[kShaderChannelColor] = {0, 12, kVertexFormatUNorm8, 4};
        info.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat32, 2};
        gGUIVertexFormat = new MeshVertexFormat(0, info, false);
    }
    return *gGUIVertexFormat;
}

// By instance ID: scripts can find the shared material and destroy it; the next draw makes it again.
PPtr<Material> gGUITextureMaterial;
// Filled only when the material is made, so it is read through GetGUITextureShader and not
// directly.
PPtr<Shader> gGUITextureShader;

Shader* FindGUITextureShader()
{
    return FindGUIShader(kGUITextureShaderName, kBuiltinGUITextureShaderFileID);
}

// Subtracting one flips the lowest set bit and those below it, so a single set bit leaves nothing:
// 64 & 63 is 0, but 100 & 99 is 96. Zero passes too, so an empty size does not count as padded.
bool IsPowerOfTwoOrZero(int value)
{
    return (value & (value - 1)) == 0;
}

void SetVertex(GUIVertex& vertex, float x, float y, float u, float v, ColorRGBA32 color)
{
    vertex.x = x;
    vertex.y = y;
    // Depth 0 lies between the near -1 and far 100 of CalcPixelMatrix, so with identity world and
    // view the quad is not clipped.
    vertex.z = 0.0f;
    vertex.color = color;
    vertex.u = u;
    vertex.v = v;
}
} // namespace

// A missing mapper and an unlisted name both fall through to the built-in resources. The result is
// null when those are not initialized yet, so a caller can get null early and a shader later.
Shader* FindGUIShader(const char* name, int builtinFileID)
{
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        if (Shader* shader = mapper->FindShader(core::string(name)))
            return shader;
    // Games whose script mapper does not list it draw with the built-in resources' copy.
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    const int instanceID = GetResourcePersistence().GetInstanceIDFromPathAndFileID(kResourcePath, builtinFileID);
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    // The class is checked before the static_cast, which would accept an object of another class
    // without complaint.
    return object != nullptr && object->IsDerivedFrom(kClassID_Shader) ? static_cast<Shader*>(object) : nullptr;
}

int RoundfToInt(float x)
{
    // floorf, not truncation after subtracting just under one: near -11 that float rounds to a
    // whole one and -10.5 would give -11.
    return (int)floorf(x + 0.5f);
}

// A failed shader lookup stores nothing, so each later call tries again. Once the material exists,
// the lookup and the parsing are skipped.
Material* GetGUITextureMaterial()
{
    if (Material* material = gGUITextureMaterial)
        return material;
    Shader* shader = FindGUITextureShader();
    if (shader == nullptr)
        return nullptr;
    if (shader->NeedsParsing())
        shader->ParseAndPostLoad();
    Material* material = Material::CreateMaterial(*shader, kGUITextureMaterialHideFlags, false);
    gGUITextureShader = PPtr<Shader>(shader);
    gGUITextureMaterial = PPtr<Material>(material);
    return material;
}

Shader* GetGUITextureShader()
{
    // Asking for the material comes first because that call fills gGUITextureShader; before the
    // first draw the reference is still empty.
    return GetGUITextureMaterial() != nullptr ? (Shader*)gGUITextureShader : nullptr;
}

void CleanupGUITextureMaterial()
{
    // Resetting the pointer after the delete lets GUIVertexFormat build a new format later and
    // makes a second cleanup harmless.
    delete gGUIVertexFormat;
    gGUIVertexFormat = nullptr;
    gGUITextureMaterial = PPtr<Material>();
    gGUITextureShader = PPtr<Shader>();
}

namespace
{
// The scale of a texture whose data sits padded in a larger upload (its data size, as the caller
// last saw it, not a power of two, no non-power-of-two sizes allowed); false, scale (1, 1), for the
// others. The scale itself reads the current data and GPU sizes.
bool GetGUITexturePaddingScale(Texture& texture, int dataWidth, int dataHeight, Vector2f& scale)
{
    // Set before the test, so a caller that ignores the return value still gets a usable scale.
    scale = Vector2f(1.0f, 1.0f);
    // One odd side is enough: 100 x 64 can count as padded, 128 x 64 cannot.
    const bool padded = texture.GetDimension() == kTexDim2D &&
                        (!IsPowerOfTwoOrZero(dataWidth) || !IsPowerOfTwoOrZero(dataHeight)) &&
                        !texture.IsNPOTAllowed() && (int)texture.GetUsageMode() != 6;
    if (!padded)
        return false;
    // Data and GPU sizes are shifted by the same mip limit, so the ratio compares the same level.
    // Without mip maps no level can be skipped and the shift is 0.
    const int limit = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    const int gpuWidth = texture.GetGPUWidth() >> limit, gpuHeight = texture.GetGPUHeight() >> limit;
    // 100 texels of data in a 128-wide upload give 0.78125; with a limit of 1 it is 50 / 64, the
    // same. A GPU size shifted down to 0 gives scale 1 instead of a division by zero.
    scale.x = gpuWidth < 1 ? 1.0f : (float)(texture.GetDataWidth() >> limit) / (float)gpuWidth;
    scale.y = gpuHeight < 1 ? 1.0f : (float)(texture.GetDataHeight() >> limit) / (float)gpuHeight;
    return true;
}

const ZazovoDor::KeptPropertyName& GUIMainTexName()
{
    static const ZazovoDor::KeptPropertyName kMainTex("_MainTex");
    return kMainTex;
}
} // namespace

void HandleGUITextureProps(Material& material, Texture* texture)
{
    const ZazovoDor::KeptPropertyName& kMainTex = GUIMainTexName();
    // A null texture is set as well, replacing the previous one; its scale then stays as it was.
    material.SetTexture(kMainTex, texture);
    if (texture == nullptr || material.GetWritableProperties().FindTextureOffset(kMainTex) < 0)
        return;
    Vector2f scale;
    // The return value is not needed: an unpadded texture yields (1, 1), and writing that replaces
    // the scale an earlier padded texture left on the material.
    GetGUITexturePaddingScale(*texture, texture->GetDataWidth(), texture->GetDataHeight(), scale);
    material.SetTextureScaleAndOffset(kMainTex, scale, Vector2f(0.0f, 0.0f));
}

void HandleGUITextureProps(ShaderPropertySheet& sheet, Texture* texture, int dataWidth, int dataHeight)
{
    const ZazovoDor::KeptPropertyName& kMainTex = GUIMainTexName();
    ShaderTextureInfo info;
    if (texture != nullptr)
        GetMaterialTextureInfo(*texture, info);
    // The info is filled only for a real texture, so a null one is passed on as a null pointer and
    // not as a blank record.
    sheet.SetTexture(kMainTex, texture != nullptr ? &info : nullptr);
    if (texture == nullptr || sheet.FindTextureOffset(kMainTex) < 0)
        return;
    Vector2f scale;
    // Here the return value picks the call: a padded texture is set again together with its scale,
    // while for the others only the scale goes back to (1, 1).
    if (GetGUITexturePaddingScale(*texture, dataWidth, dataHeight, scale))
        sheet.SetTextureUnscaled(kMainTex, &info, scale, Vector2f(0.0f, 0.0f));
    else
        sheet.SetTextureScaleAndOffset(kMainTex, scale, Vector2f(0.0f, 0.0f));
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, float borderScale, ColorRGBA32 color, Material* material)
{
    // Resolved before the checks, so the first call makes the shared material even when the caller
    // brings its own.
    Material* shared = GetGUITextureMaterial();
    // A null texture is reported as an error, while a missing material just below returns
    // silently.
    if (texture == nullptr)
    {
        DebugStringToFile("DrawGUITexture: texture is null", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    Material* drawWith = material != nullptr ? material : shared;
    if (drawWith == nullptr)
        return;

    // The edges are rounded, not the size, so rectangles that share an edge meet without gap or
    // overlap. x 10.4 with width 5.2 runs from 10 to 16.
    const float left = (float)RoundfToInt(screenRect.x);
    const float right = (float)RoundfToInt(screenRect.x + screenRect.width);
    const float top = (float)RoundfToInt(screenRect.y);
    const float bottom = (float)RoundfToInt(screenRect.y + screenRect.height);
    const float uMin = sourceRect.x, uMax = sourceRect.x + sourceRect.width;
    const float vMin = sourceRect.y, vMax = sourceRect.y + sourceRect.height;
    // One non-zero border is enough for the full grid; sides left at 0 then give slices without
    // area.
    const bool bordered = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    // Data size, not GPU size: coordinates run over the real image, and the "_MainTex" scale
    // accounts for padding.
    const float width = (float)texture->GetDataWidth(), height = (float)texture->GetDataHeight();
    const float s = borderScale;
    // Borders keep their pixel size on screen, whatever borderScale is: edges 10 and 110 with
    // borders of 8 give 10, 18, 102, 110.
    const float xs[4] = {left, left + (float)leftBorder, right - (float)rightBorder, right};
    // borderScale is texels per border pixel: a border of 8 at scale 2 covers 16 texels, a quarter
    // of a 64-texel texture, so the columns are 0, 0.25, 0.75, 1.
    const float us[4] = {uMin, uMin + (float)leftBorder * s / width, uMax - (float)rightBorder * s / width, uMax};
    // Rows start at the bottom edge because v grows upward and vMin belongs there. Top 20 and
    // bottom 60 with borders of 5 give 60, 55, 25, 20.
    const float ys[4] = {bottom, bottom - (float)bottomBorder, top + (float)topBorder, top};
    const float vs[4] = {vMin, vMin + (float)bottomBorder * s / height, vMax - (float)topBorder * s / height, vMax};
    DrawGUITextureGrid(xs, ys, us, vs, bordered, color, texture, *drawWith);
}

namespace
{
// Writes the grid into a chunk of the dynamic vertex buffer; false when none can be had.
bool WriteGUITextureGrid(const float xs[4], const float ys[4], const float us[4], const float vs[4], bool sliced,
                         ColorRGBA32 color, DynamicVBOChunkHandle& chunk)
{
    // Sliced, 4 x 4 vertices and 9 cells of two triangles, 9 * 6 = 54 indices.
    const uint32_t vertexCount = sliced ? 16 : 4;
    const uint32_t indexCount = sliced ? 54 : 6;

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    if (!vbo.GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk) ||
        chunk.vbPtr == nullptr || chunk.ibPtr == nullptr)
    {
        // A chunk that came back with only one of its buffers is still handed back, with zero
        // counts, so it does not stay open.
        if (chunk.vbPtr != nullptr || chunk.ibPtr != nullptr)
            vbo.ReleaseChunk(chunk, 0, 0);
        return false;
    }
    GUIVertex* vertices = static_cast<GUIVertex*>(chunk.vbPtr);
    uint16_t* indices = static_cast<uint16_t*>(chunk.ibPtr);
    if (!sliced)
    {
        // Only entries 0 and 3 of each array are read here, so the inner columns and rows do not
        // matter when unsliced.
        SetVertex(vertices[0], xs[0], ys[0], us[0], vs[0], color);
        SetVertex(vertices[1], xs[3], ys[0], us[3], vs[0], color);
        SetVertex(vertices[2], xs[0], ys[3], us[0], vs[3], color);
        SetVertex(vertices[3], xs[3], ys[3], us[3], vs[3], color);
        // The two triangles share the diagonal from vertex 1 to 2 and wind the same way, so
        // culling treats them alike.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[i] = quad[i];
    }
    else
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                SetVertex(vertices[4 * row + column], xs[column], ys[row], us[column], vs[row], color);
        int at = 0;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                // a is the cell's corner at the lower row and column, a + 4 the same column one
                // row on. The middle cell has a = 5 and gives 5, 9, 6 and 6, 9, 10, wound like the
                // single quad.
                const uint16_t a = (uint16_t)(4 * row + column);
                const uint16_t cell[6] = {a, (uint16_t)(a + 4), (uint16_t)(a + 1), (uint16_t)(a + 1), (uint16_t)(a + 4),
                                          (uint16_t)(a + 5)};
                for (int i = 0; i < 6; ++i)
                    indices[at++] = cell[i];
            }
    }
    // Ends the writing, so it must come before the chunk is drawn; the vertex and index pointers
    // are not used after it.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    return true;
}

// Runs after a pass is applied, because the vertex declaration depends on the channels that pass
// reads.
void DrawGUITextureChunk(const DynamicVBOChunkHandle& chunk, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    MeshVertexFormat& format = GUIVertexFormat();
    device.GetDynamicVBO().DrawChunk(chunk, channels, format.GetAvailableChannels(),
                                     format.GetVertexDeclaration(device, channels.GetSourceMap()));
}
} // namespace

void DrawGUITextureGrid(const float xs[4], const float ys[4], const float us[4], const float vs[4], bool sliced,
                        ColorRGBA32 color, Texture* texture, Material& material)
{
    DynamicVBOChunkHandle chunk;
    // Without a chunk the material is left untouched. The geometry is written once and drawn again
    // for each pass.
    if (!WriteGUITextureGrid(xs, ys, us, vs, sliced, color, chunk))
        return;
    HandleGUITextureProps(material, texture);
    const int passCount = material.GetPassCount();
    // A pass that returns no channels is skipped, and the later ones still draw.
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = material.SetPassSlow(pass, *g_SharedPassContext, 0, false))
            DrawGUITextureChunk(chunk, *channels);
}

void DrawGUITextureGrid(const float xs[4], const float ys[4], const float us[4], const float vs[4], bool sliced,
                        ColorRGBA32 color, const ShaderPropertySheet& sheet, Shader& shader)
{
    // Checked before a chunk is taken, so a shader without sub-shaders costs no buffer space.
    ZazovoDor::IntShader* parsed = shader.GetShader();
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return;
    DynamicVBOChunkHandle chunk;
    if (!WriteGUITextureGrid(xs, ys, us, vs, sliced, color, chunk))
        return;
    ZazovoDor::SubShader& subShader = parsed->GetActiveSubShader();
    for (int pass = 0; pass < subShader.GetValidPassCount(); ++pass)
    {
        ZazovoDor::Pass* p = subShader.GetPass(pass);
        if (p == nullptr)
            continue;
        if (const ChannelAssigns* channels =
                p->ApplyPass(0, &sheet, *g_SharedPassContext, &shader, parsed->GetActiveSubShaderIndex(), nullptr, nullptr))
            DrawGUITextureChunk(chunk, *channels);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, float borderScale, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, borderScale,
                   color, material);
}

// A border scale of 1 makes one border pixel on screen cover one texel.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, 1.0f, color,
                   material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, 1.0f, color,
                   material);
}

// With no borders this takes the four-vertex path.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, 1.0f, color, material);
}

void CalcPixelMatrix(const Rectf& r, Matrix4x4f& out)
{
    // A negative height turns the axis round: y 600 with height -600 gives bottom 600 and top 0,
    // so y grows downward.
    out.SetOrtho(r.x, r.x + r.width, r.y, r.y + r.height, -1.0f, 100.0f);
}

void GetHalfTexelOffsets(float& x, float& y, bool flipped)
{
    if (GetGraphicsCaps().needsHalfTexelOffset)
    {
        x = 0.5f;
        y = flipped ? -0.5f : 0.5f;
    }
    else
        x = y = 0.0f;
}

void ApplyTexelOffsetsToPixelMatrix(bool invertY, Matrix4x4f& m, bool renderingToBackBuffer)
{
    float x, y;
    // The back buffer counts as the flipped target. There y is -0.5, and invertY turns it back to
    // 0.5.
    GetHalfTexelOffsets(x, y, renderingToBackBuffer);
    if (invertY)
        y = -y;
    // Elements 12 and 13 hold the translation, 0 and 5 the scale, so the pixel shift is converted
    // to clip space. At 800 pixels wide the scale is 2 / 800 = 0.0025, and half a texel moves x by
    // 0.00125.
    m.m_Data[12] -= x * m.m_Data[0];
    m.m_Data[13] -= y * m.m_Data[5];
}

void LoadPixelMatrix(const Rectf& r, GfxDevice& device, bool setIdentityView, bool invertY)
{
    Matrix4x4f m;
    CalcPixelMatrix(r, m);
    // Reads the current render target, so the target must be bound before this call.
    ApplyTexelOffsetsToPixelMatrix(invertY, m, device.IsRenderingToBackBuffer());
    device.SetProjectionMatrix(m);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

// The world matrix is left alone. GfxDeviceMatricesScope can undo the matrix changes, but not the
// viewport.
void SetupPixelCorrectCoordinates(GfxDevice& device, int width, int height)
{
    device.SetViewport(RectT<int>(0, 0, width, height));
    LoadPixelMatrix(Rectf(0.0f, 0.0f, (float)width, (float)height), device, true, false);
}

// The members are copies, so later changes on the device do not reach them. The device itself is
// held by reference and must outlive the scope.
GfxDeviceMatricesScope::GfxDeviceMatricesScope(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

GfxDeviceMatricesScope::~GfxDeviceMatricesScope()
{
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    m_Device.SetProjectionMatrix(m_Projection);
}
