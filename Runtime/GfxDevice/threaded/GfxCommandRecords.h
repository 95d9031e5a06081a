/*
 * Lays out the fixed-size arguments that a command's writer puts into the stream and its reader
 * takes out as a single item. The records are plain data without methods; small values travel
 * inside them, while buffers, programs, surfaces and result locations travel as raw addresses.
 * Such an address conveys no ownership, so its target must stay valid until the reader has
 * finished with it. Variable-length data is represented by sizes and counts only.
 */
#pragma once
// The argument records of the render commands that travel as one item. Writer and reader share
// these definitions, so both sides read the same item sizes. Records holding pointers are copied out
// of the stream before use (the stream only guarantees 4-byte alignment).
#include <cstdint>
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"

// Forward declarations are enough because the records only hold pointers to these types.
class GfxBuffer;
class GpuProgram;
class GpuProgramParameters;
class VertexDeclaration;
struct ImageReference;

namespace GfxCommandRecords
{
struct Clear
{
    uint32_t flags;
    ColorRGBAf color;
    float depth;
    uint32_t stencil;
};
// 4 bytes of flags, 16 for the four color floats, 4 of depth and 4 of stencil.
static_assert(sizeof(Clear) == 28, "Clear is a 28-byte item");

struct TexturesHeader
{
    int32_t shaderType, count;
};

struct TexturePair
{
    TextureID src, dst;
};

struct TextureParams
{
    TextureID texture;
    int32_t dim, filter, wrap, aniso;
    float mipBias;
    // The named padding puts colorSpace on a 4-byte boundary with no hidden gap. The 32 bytes
    // besides the texture leave 4 for TextureID in the asserted 36.
    uint8_t hasMipMap, pad[3];
    int32_t colorSpace, shadowSampling;
};
static_assert(sizeof(TextureParams) == 36, "SetTextureParams is a 36-byte item");

// Pointers take 8 bytes on 64-bit targets and want that alignment, yet an item may start at stream
// offset 12; hence the copy before use.
struct ShaderPrograms
{
    GpuProgram* programs[kShaderTypeCount];
    const GpuProgramParameters* params[kShaderTypeCount];
};

struct ConstantBufferHeader
{
    int32_t id;
    uint32_t size;
    uint8_t hasData, pad[3];
};

struct UpdateBuffer
{
    GfxBuffer* buffer;
    int32_t mode, label;
    // On 64-bit targets the fields add up to 28 bytes but the record occupies 32, because its size
    // is rounded up to the pointer's alignment. Use sizeof, not a sum of fields, when stepping
    // over it.
    uint32_t size, flags, hasData;
};

struct EndBufferWrite
{
    GfxBuffer* buffer;
    uint32_t offset, size;
};

struct DrawBuffers
{
    GfxBuffer* indexBuffer;
    int32_t streamCount, rangeCount;
    VertexDeclaration* declaration;
    ChannelAssigns channels;
};

struct SkinOnGPU
{
    GfxBuffer* sourceBuffer;
    // With 8-byte pointers this field sits at offset 8 and skinBuffer at 16, leaving a 4-byte gap
    // between them.
    uint32_t sourceStride;
    GfxBuffer* skinBuffer;
    void* poseBuffer; // ThreadedGPUSkinPoseBuffer
    GfxBuffer* destBuffer;
    int32_t vertexCount, bonesPerVertex;
    uint32_t channelMask;
    uint8_t lastThisFrame, pad[3];
};

struct BeginDynamicBatching
{
    ChannelAssigns channels;
    uint32_t channelMask, stride;
    VertexDeclaration* declaration; // the client's declaration
    uint32_t maxVertices, maxIndices;
    int32_t topology;
};

// The vertex data and indices stay in the caller's shared mesh data: only their pointers travel.
struct DynamicBatchMesh
{
    Matrix4x4f matrix;
    VertexBufferData vertices;
    uint32_t firstVertex, vertexCount;
    // The index array must stay alive and unchanged until the reader has consumed this mesh. Being
    // 16-bit, an index cannot exceed 65535.
    const uint16_t* indices;
    uint32_t indexCount, flags;
};
#if defined(__arm__)
// Pointer-bearing records have a different size on 64-bit targets, so these sizes are checked only
// where pointers take 4 bytes. Here the other fields take 24 bytes, leaving 36 for ChannelAssigns.
static_assert(sizeof(BeginDynamicBatching) == 60, "BeginDynamicBatching is a 60-byte item on ARMv7");
static_assert(sizeof(DynamicBatchMesh) == 176, "DynamicBatchMesh is a 176-byte item on ARMv7");
#endif

struct SurfacePair
{
    RenderSurfaceBase* first;
    RenderSurfaceBase* second;
};

struct SurfaceFlags
{
    RenderSurfaceBase* surface;
    uint32_t flags, mask;
};

struct NativeTexture
{
    TextureID texture;
    int32_t nativeTex, dim;
};

struct UploadTexture2D
{
    TextureID texture;
    int32_t dim, dataSize, width, height, format, mipCount;
    uint32_t uploadFlags;
    int32_t usageMode, colorSpace;
};
static_assert(sizeof(UploadTexture2D) == 40, "UploadTexture2D is a 40-byte item");

struct UploadTextureSubData2D
{
    TextureID texture;
    int32_t dataSize, mipLevel, x, y, width, height, format, colorSpace;
};

struct UploadTextureCube
{
    TextureID texture;
    int32_t dataSize, faceDataSize, size, format, mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
};

struct UploadTexture3D
{
    TextureID texture;
    int32_t dataSize, width, height, depth, format, mipCount;
    uint32_t uploadFlags;
};

struct UploadTexture2DArray
{
    TextureID texture;
    uint32_t sliceSize;
    int32_t width, height, sliceCount, format, mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
};

struct CreateSparseTexture
{
    TextureID texture;
    int32_t width, height, format, mipCount, colorSpace;
    // Untyped, so writer and reader must agree on the pointee; the compiler cannot catch a
    // mismatch.
    void* result; // GfxDevice::SparseTextureInfo
};

struct UploadSparseTile
{
    TextureID texture;
    int32_t tileX, tileY, mip, dataSize, rowPitch;
};

struct PresentFrame
{
    // Two flag bytes and two padding bytes put presentNumber at offset 4.
    uint8_t signalWhenPresented, hasChannels, pad[2];
    uint32_t presentNumber;
};
static_assert(sizeof(PresentFrame) == 8, "PresentFrame is an 8-byte item");

struct Vector3
{
    float x, y, z;
};
struct TexCoord
{
    int32_t unit;
    float x, y, z;
};
struct ImmediateBegin
{
    int32_t type;
    uint8_t hasChannels, pad[3];
};

struct CaptureScreenshot
{
    int32_t x, y, width, height;
    uint8_t* rgba;
    // Both pointers refer to memory outside the record, which has to outlive the command's
    // execution.
    bool* result;
};

struct ReadbackImage
{
    ImageReference* image;
    int32_t x, y, width, height, destX, destY;
    bool* result;
};

struct GrabIntoRenderTexture
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    int32_t x, y, width, height;
};

struct VRDeviceEvent
{
    uint32_t event, data;
};

struct NamedObject
{
    void* object;
    // Only the name's length is stored here, not its characters.
    uint32_t length;
};

struct NamedTexture
{
    TextureID texture;
    uint32_t length;
};
} // namespace GfxCommandRecords
