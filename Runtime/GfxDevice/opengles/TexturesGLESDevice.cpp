// The texture side of the OpenGL ES device: binding, sampler parameters, uploads, copies,
// deletion, native textures, names, sparse textures and pending mipmap generation.
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Gates SetTextureParams: for a dimension not listed here it returns before a record or GL name is
// created.
bool IsSamplableDimensionGLES(TextureDimension dim)
{
    return dim == kTexDim2D || dim == kTexDim3D || dim == kTexDimCUBE || dim == kTexDim2DArray;
}

// Negative sizes become 0 before the cast. Cast directly, -1 would turn into the largest size_t
// and pass the dataSize check in UploadTexture; as 0 it counts as no data.
size_t UploadSizeGLES(int srcSize) { return srcSize > 0 ? (size_t)srcSize : 0; }

// The two records of a copy, or null after the error is logged.
bool CopyPairGLES(const TranslateGLES& translate, TextureID src, TextureID dst, GLESTexture*& source, GLESTexture*& destination)
{
    // Both out pointers are written before the checks, so after a false return they may be null or
    // lack a GL name. Callers return at once in that case.
    source = gles::QueryNativeTexture(src);
    destination = gles::QueryNativeTexture(dst);
    // A record can exist without a GL texture, since TextureIdMapGLES_QueryOrAlloc registers a
    // default one with name 0. Both cases count as not found.
    if (!source || source->name == 0)
    {
        DebugStringToFile("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not "
                          "created yet?",
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    if (!destination || destination->name == 0)
    {
        DebugStringToFile("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is "
                          "not created yet?",
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    const gl::FormatDesc& s = translate.GetFormatDesc(source->format);
    const gl::FormatDesc& d = translate.GetFormatDesc(destination->format);
    // The two formats may differ as long as their blockSize is equal. Sizes, mip counts and
    // dimensions are not compared here, so fitting the region into the destination is up to the
    // caller.
    if (s.blockSize != d.blockSize)
    {
        DebugStringToFile(Format("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: "
                                 "src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                                 (int)s.internalFormat, (int)s.blockSize, (int)d.internalFormat, (int)d.blockSize),
                          0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    return true;
}

// Size of a mip level, never below 1. For example, 256 at mip 3 gives 32, 5 at mip 1 gives 2, and
// 4 at mip 5 gives 1.
int ShiftedSizeGLES(int size, int mip)
{
    // Shifting a 32-bit int by a negative count or by 32 and more is undefined, so the shift is
    // held to 0..31.
    const int shift = mip < 0 ? 0 : (mip < 31 ? mip : 31);
    return (size >> shift) > 1 ? (size >> shift) : 1;
}
}

void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureParam* textures)
{
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureParam& p = textures[i];
        const GLESTexture* record = gles::QueryNativeTexture(p.texture);
        // The barrier comes before the bind and the draw that samples the texture, so that earlier
        // shader image writes, tracked by the stamp, are visible to the fetch.
        if (record && m_Compute)
            m_Compute->MemoryBarrierBeforeDraw(record->imageWriteStamp, gl::kBarrierTextureFetch);
        // An identifier without a record binds name 0, so the unit does not keep the texture of an
        // earlier draw.
        if (record)
            gles::SetTexture(m_State, record->name, record->dim, (uint32_t)p.textureUnit, 4);
        else
            gles::SetTexture(m_State, 0, kTexDim2D, (uint32_t)p.textureUnit, 4);
    }
}

// Works before the first upload too, because the GL name is generated on demand with the given
// dimension. The colour space argument is ignored.
void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrap,
                                     int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace, ShadowSamplingMode shadow)
{
    if (!IsSamplableDimensionGLES(dim))
        return;
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(m_Api, dim, texture);
    if (!record)
        return;
    // TextureSampler receives the dimension but no texture name, so the texture has to be bound
    // first. This replaces whatever unit 0 held, and m_State records the change.
    gles::SetTexture(m_State, record->name, dim, 0, 4);
    // Trilinear filtering needs mipmaps; without them it is bilinear.
    const TextureFilterMode effective = (filter == 2 && !hasMipMap) ? 1 : filter;
    gles::TextureSampler(m_Api, GetTranslate(), dim, effective, wrap, anisoLevel, mipBias, hasMipMap, shadow, gl::kTextureSrgbDecode);
}

// The order matters here and in the other whole-texture uploads: get a record with a GL name, let
// BeforeTextureUpload settle pending GPU work, then upload. The byte count returned by
// UploadTexture goes to CountUploadGLES, and is 0 when the upload was refused.
void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                                    int height, TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(m_Api, dimension, texture);
    if (!record)
        return;
    BeforeTextureUpload(*record);
    CountUploadGLES(texture, gles::UploadTexture(m_Api, GetTranslate(), m_State, *record, format, srcData, UploadSizeGLES(srcSize), 0,
                                                 width, height, 1, mipCount, colorSpace));
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                           int width, int height, TextureFormat format, TextureColorSpace colorSpace)
{
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(m_Api, kTexDim2D, texture);
    if (!record)
        return;
    BeforeTextureUpload(*record);
    // Takes the GL name instead of the record, so the record's size, format and mip count stay as
    // the whole-texture upload left them. The bytes are not passed to CountUploadGLES.
    gles::UploadTexture2DSubData(m_Api, GetTranslate(), m_State, record->name, format, srcData, UploadSizeGLES(srcSize), mipLevel, x, y,
                                 width, height, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size,
                                      TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(m_Api, kTexDimCUBE, texture);
    // A negative faceDataSize would become a huge stride in the cast below.
    if (!record || faceDataSize < 0)
        return;
    BeforeTextureUpload(*record);
    // Face f is read at srcData + f * faceDataSize. For 256 x 256 RGBA8 without mips a face has
    // 262144 bytes, so face 5 starts at 1310720.
    CountUploadGLES(texture, gles::UploadTexture(m_Api, GetTranslate(), m_State, *record, format, srcData, UploadSizeGLES(srcSize),
                                                 (size_t)faceDataSize, size, size, 1, mipCount, colorSpace));
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                                    TextureFormat format, int mipCount, uint32_t)
{
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(m_Api, kTexDim3D, texture);
    if (!record)
        return;
    BeforeTextureUpload(*record);
    // A volume is one chain of mips, not a set of faces, hence the stride of 0 and the real depth.
    // There is no colour space parameter, so 0 is passed.
    CountUploadGLES(texture, gles::UploadTexture(m_Api, GetTranslate(), m_State, *record, format, srcData, UploadSizeGLES(srcSize), 0,
                                                 width, height, depth, mipCount, 0));
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* srcData, size_t elementSize, int width, int height,
                                         int depth, TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(m_Api, kTexDim2DArray, texture);
    // Rejecting depth below 1 also keeps a negative value from wrapping in the size_t product
    // below.
    if (!record || depth < 1)
        return;
    // The caller hands depth elements of elementSize bytes each.
    BeforeTextureUpload(*record);
    // The total size is the product and the stride is one element: 4 elements of 1000 bytes give
    // 4000 bytes, with element 3 at offset 3000. Casting depth first makes the product size_t
    // wide.
    CountUploadGLES(texture, gles::UploadTexture(m_Api, GetTranslate(), m_State, *record, format, srcData, elementSize * (size_t)depth,
                                                 elementSize, width, height, depth, mipCount, colorSpace));
}

// Copies all elements and mips. Extents and mip count come from the source, so the destination
// needs at least as many of each.
void GfxDeviceGLES::CopyTexture(TextureID src, TextureID dst)
{
    GLESTexture *s, *d;
    if (!CopyPairGLES(GetTranslate(), src, dst, s, d))
        return;
    // The record's depth means slices for a volume and elements otherwise. A cube map (depth 6) is
    // copied as 6 elements of depth 1, a 64-slice volume as 1 element of depth 64.
    const bool volume = d->dim == kTexDim3D;
    const gles::CopyImageRegionGLES from = {s->name, s->dim, 0, 0, 0, 0, 0};
    const gles::CopyImageRegionGLES to = {d->name, d->dim, 0, 0, 0, 0, 0};
    gles::CopyTextureImage(m_Api, GetTranslate(), from, to, volume ? 1 : s->depth, s->mipCount, s->width, s->height,
                           volume ? s->depth : 1);
}

void GfxDeviceGLES::CopyTexture(TextureID src, int srcElement, int srcMip, int, TextureID dst, int dstElement, int dstMip, int)
{
    GLESTexture *s, *d;
    if (!CopyPairGLES(GetTranslate(), src, dst, s, d))
        return;
    const gles::CopyImageRegionGLES from = {s->name, s->dim, srcElement, srcMip, 0, 0, 0};
    const gles::CopyImageRegionGLES to = {d->name, d->dim, dstElement, dstMip, 0, 0, 0};
    // The region is the full source level, whatever the destination level measures: a 256 x 128
    // source at srcMip 2 copies 64 x 32 texels.
    gles::CopyTextureImage(m_Api, GetTranslate(), from, to, 1, 1, ShiftedSizeGLES(s->width, srcMip), ShiftedSizeGLES(s->height, srcMip), 1);
}

// Copies a rectangle of one level of one element. Offsets and size are passed on as given, without
// clamping to either texture.
void GfxDeviceGLES::CopyTexture(TextureID src, int srcElement, int srcMip, int, int srcX, int srcY, int srcWidth, int srcHeight,
                                TextureID dst, int dstElement, int dstMip, int, int dstX, int dstY)
{
    GLESTexture *s, *d;
    if (!CopyPairGLES(GetTranslate(), src, dst, s, d))
        return;
    const gles::CopyImageRegionGLES from = {s->name, s->dim, srcElement, srcMip, srcX, srcY, 0};
    const gles::CopyImageRegionGLES to = {d->name, d->dim, dstElement, dstMip, dstX, dstY, 0};
    gles::CopyTextureImage(m_Api, GetTranslate(), from, to, 1, 1, srcWidth, srcHeight, 1);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    // Runs before the lookup, so the count is dropped even for an identifier without a record.
    UncountTexture(texture);
    GLESTexture* record = gles::QueryNativeTexture(texture);
    if (!record)
        return;
    gles::DeleteSparseTextureGLES(texture);
    // The loop bound is the smaller of the device's unit count and the length of the
    // m_State.textureUnits array, so it cannot run past the array.
    int units = GetGraphicsCaps().maxTextureUnits;
    if (units > DeviceStateGLES::kTextureUnits)
        units = DeviceStateGLES::kTextureUnits;
    // A recycled GL name must be bound again, so units holding it forget it.
    for (int unit = 0; unit < units; ++unit)
        if (m_State.textureUnits[unit].name == record->name)
            m_State.textureUnits[unit] = TextureUnitStateGLES();
    // The name and the external flag are copied out first, because FreeNativeTexture frees the
    // record they live in.
    uint32_t name = record->name;
    const bool external = record->external;
    gles::FreeNativeTexture(texture);
    // A texture taken in from outside goes back to its owner, which deletes it after hearing of the release.
    if (external)
        gles::ForgetTextureBindings(m_Api, name);
    else
        gles::DeleteTexture(m_Api, name);
}

// Sets just the name and dimension. A new record keeps the default 1 x 1 size, format and single
// mip, and external stays false, so DeleteTexture would delete the GL texture, whereas
// UnregisterNativeTexture drops the record and leaves the texture alone.
void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, int nativeTex, TextureDimension dim)
{
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrAlloc(texture);
    if (!record)
        return;
    record->name = (uint32_t)nativeTex;
    record->dim = dim;
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture) { gles::FreeNativeTexture(texture); }

// Returns 0 both for an unknown identifier and for a record whose GL name is not generated yet.
intptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID id)
{
    const GLESTexture* record = gles::QueryNativeTexture(id);
    return record ? (intptr_t)record->name : 0;
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const GLESTexture* record = gles::QueryNativeTexture(texture);
    if (record && name)
        gles::DebugLabel(m_Api, GetTranslate(), gl::kTexture, record->name, -1, name);
}

GfxDevice::SparseTextureInfo GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                                                int mipCount, TextureColorSpace colorSpace)
{
    return gles::CreateSparseTextureGLES(m_Api, GetTranslate(), m_State, texture, width, height, GetTranslate().GetFormat(format, colorSpace),
                                         mipCount);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* srcData, int srcSize, int)
{
    gles::UploadSparseTextureTileGLES(m_Api, GetTranslate(), m_State, texture, tileX, tileY, mip, srcData, UploadSizeGLES(srcSize));
}

// The list holds plain pointers that ProcessPendingMipGens dereferences, so a surface must stay
// alive until then or be taken out with CancelPendingMipGen. Adding a surface twice queues it
// twice.
void GfxDeviceGLES::AddPendingMipGen(RenderSurfaceBase* surface)
{
    if (surface)
        m_PendingMipGens.push_back(surface);
}

// Compacts the list in place, keeping the order and removing every occurrence: cancelling A in A,
// B, A, C leaves B, C with kept at 2.
void GfxDeviceGLES::CancelPendingMipGen(RenderSurfaceBase* surface)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_PendingMipGens.size(); ++i)
        if (m_PendingMipGens[i] != surface)
            m_PendingMipGens[kept++] = m_PendingMipGens[i];
    // kept never exceeds the old size, so this only shrinks the list and exposes no uninitialized
    // entries.
    m_PendingMipGens.resize_uninitialized(kept);
}

void GfxDeviceGLES::ProcessPendingMipGens()
{
    // Surfaces whose texture no longer has a record are skipped, and leave the list with the rest.
    for (RenderSurfaceBase* surface : m_PendingMipGens)
        if (const GLESTexture* record = gles::QueryNativeTexture(surface->textureID))
            gles::GenerateMipmap(m_Api, GetTranslate(), record->name, surface->dim);
    m_PendingMipGens.clear();
}

void GfxDeviceGLES::TextureMemoryBarrier(TextureID texture, gl::MemoryBarrierType type, bool immediate)
{
    // Without a compute object the record stays null, so the one test below covers both that case
    // and an unknown identifier.
    const GLESTexture* record = m_Compute ? gles::QueryNativeTexture(texture) : nullptr;
    if (!record)
        return;
    if (immediate)
        m_Compute->MemoryBarrierImmediate(record->imageWriteStamp, type);
    else
        m_Compute->MemoryBarrierBeforeDraw(record->imageWriteStamp, type);
}

void GfxDeviceGLES::BeforeTextureUpload(const GLESTexture& record)
{
    // The finish waits for the GPU and is costly, so the flag limits it: of three uploads in a
    // row, the first one finishes and the other two skip it until the flag is reset. A record
    // without a GL name has nothing to wait for.
    if (GetGraphicsCaps().gles.requiresFinishBeforeUpload && record.name && !m_UploadFinishedThisFrame)
    {
        m_Api.Submit(gl::kSubmitFinish);
        m_UploadFinishedThisFrame = true;
    }
    // A shader's image writes must land before the upload replaces the texels.
    if (m_Compute)
        m_Compute->MemoryBarrierImmediate(record.imageWriteStamp, gl::kBarrierTextureUpdate);
}
