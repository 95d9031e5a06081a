#pragma once
// Value types, enums and records that travel through the graphics device interface.
#include <cstddef>
#include <cstdint>
#include "Runtime/Shaders/Base/GfxHandles.h"

typedef int GfxDeviceRenderer;
enum
{
    kGfxRendererOpenGL = 0,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererOpenGLCore = 17,
    kGfxRendererD3D12 = 18,
    kGfxRendererCount = 21
};

enum GfxThreadingMode
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeThreaded = 1,
    kGfxThreadingModeNonThreaded = 2 // a client on the caller's thread
};

typedef unsigned GfxCreateDeviceFlags;
enum
{
    kGfxCreateThreaded = 1,
    kGfxCreateDirect = 4,
    kGfxCreateSecondary = 32
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5
};

enum GfxBufferTarget
{
    kGfxBufferTargetVertex = 0,
    kGfxBufferTargetIndex = 1,
    kGfxBufferTargetCount = 2
};

typedef int GfxBufferMode;  // 0 immutable, 1 dynamic, 2 streaming (range-mapped), 4 circular
typedef int GfxBufferLabel; // 0 internal, 1 dynamic geometry

enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6
};

enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8
};

typedef int VertexComponent; // 0..27, -1 none
enum
{
    kVertexCompNone = -1,
    kVertexCompVertex = 0,
    kVertexCompColor = 1,
    kVertexCompNormal = 2,
    kVertexCompTexCoord0 = 4,
    kVertexCompAttrib0 = 12,
    kVertexCompCount = 28
};

typedef int CullMode; // -1 unknown, 0 off, 1 front, 2 back
typedef int StereoscopicEye;
typedef int SinglePassStereo;
typedef int GfxShaderHardwareTier;
typedef int RenderTextureFormat;
typedef int DepthBufferFormat;
typedef int ShaderGpuProgramType;

// One texture binding as the packed parameter buffer carries it.
struct GfxTextureParam
{
    int32_t textureUnit;
    int32_t samplerIndex;
    TextureID texture;
};
static_assert(sizeof(GfxTextureParam) == 12, "GfxTextureParam is a 12-byte record");

// Render-state descriptions; compared byte by byte as map keys, so padding is explicit.
struct GfxBlendState
{
    uint32_t renderTargetWriteMask; // bit 3 red, 2 green, 1 blue, 0 alpha
    uint8_t srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
    uint8_t blendOp, blendOpAlpha;
    uint8_t alphaToMask;
    uint8_t pad;
};
static_assert(sizeof(GfxBlendState) == 12, "GfxBlendState is 12 bytes");

struct GfxDepthState
{
    uint8_t depthWrite;
    uint8_t depthFunc; // 0 disables the test
};
static_assert(sizeof(GfxDepthState) == 2, "GfxDepthState is 2 bytes");

struct GfxStencilState
{
    uint8_t stencilEnable, readMask, writeMask, pad;
    uint8_t stencilFuncFront, stencilPassOpFront, stencilFailOpFront, stencilZFailOpFront;
    uint8_t stencilFuncBack, stencilPassOpBack, stencilFailOpBack, stencilZFailOpBack;
};
static_assert(sizeof(GfxStencilState) == 12, "GfxStencilState is 12 bytes");

struct GfxRasterState
{
    int32_t cullMode;
    int32_t depthBias;
    float slopeScaledDepthBias;
};
static_assert(sizeof(GfxRasterState) == 12, "GfxRasterState is 12 bytes");

// Device state objects exist once per description and are compared by pointer.
struct DeviceBlendState { GfxBlendState sourceState; };
struct DeviceDepthState { GfxDepthState sourceState; };
struct DeviceStencilState { GfxStencilState sourceState; };
struct DeviceRasterState { GfxRasterState sourceState; };

struct DrawBuffersRange
{
    int32_t topology; // GfxPrimitiveType
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t instanceCount; // 0 counts as 1
    uint32_t reserved;
};
static_assert(sizeof(DrawBuffersRange) == 32, "DrawBuffersRange is 32 bytes");

// A device buffer as the base device sees it: list links, target, mode, label and size.
class GfxBuffer
{
public:
    GfxBuffer(GfxBufferTarget target) : m_Prev(this), m_Next(this), m_Target(target), m_Mode(0), m_Label(0), m_Size(0) {}
    virtual ~GfxBuffer() {}
    virtual bool IsLost() const { return false; }
    virtual void Reset() {}

    GfxBufferTarget GetTarget() const { return m_Target; }
    GfxBufferMode GetMode() const { return m_Mode; }
    GfxBufferLabel GetLabel() const { return m_Label; }
    size_t GetBufferSize() const { return m_Size; }
    void SetStorage(GfxBufferMode mode, GfxBufferLabel label, size_t size) { m_Mode = mode; m_Label = label; m_Size = size; }

    bool IsInList() const { return m_Next != this; }
    void Unlink()
    {
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = this;
    }
    void InsertAfter(GfxBuffer* head)
    {
        m_Prev = head;
        m_Next = head->m_Next;
        head->m_Next->m_Prev = this;
        head->m_Next = this;
    }
    GfxBuffer* GetNext() const { return m_Next; }

private:
    GfxBuffer* m_Prev;
    GfxBuffer* m_Next;
    GfxBufferTarget m_Target;
    GfxBufferMode m_Mode;
    GfxBufferLabel m_Label;
    size_t m_Size;
};

struct VertexStreamSource
{
    GfxBuffer* buffer;
    uint32_t stride;
};

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() {}
};

// The bone matrices of one skinned mesh as a device keeps them for GPU skinning.
struct GPUSkinPoseBuffer
{
    virtual ~GPUSkinPoseBuffer() {}
    int GetBoneCount() const { return m_BoneCount; }

protected:
    int m_BoneCount = 0;
};
class SharedMeshData;
class SharedTextureData;

// Colour or depth render surface; a platform extends it with its own fields.
// Where a bound buffer's counter goes: the atomic-counter binding and the byte offset in it.
struct ComputeBufferCounter
{
    int32_t bindIndex = -1;
    int32_t offset = -1;
};
static_assert(sizeof(ComputeBufferCounter) == 8, "ComputeBufferCounter travels whole as 8 bytes");

struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags; // 0x02 mip maps, 0x40 platform surface failed (dummy), 0x80 auto mips
    TextureDimension dim;
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t colorSurface;
    uint8_t backBuffer;
};

enum
{
    kSurfaceCreateMipmap = 0x02,
    kSurfaceCreatePlatformFailed = 0x40, // the platform surface could not be made: a dummy without GL storage
    kSurfaceCreateAutoGenMips = 0x80
};

// A one-pointer wrapper that is empty when the pointer is null.
template<typename Tag, typename T>
struct ObjectHandle
{
    T object;
    ObjectHandle() : object(nullptr) {}
    explicit ObjectHandle(T o) : object(o) {}
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
};
struct RenderSurface_Tag;
struct ComputeProgram_Tag;
struct ConstantBuffer_Tag;
typedef ObjectHandle<RenderSurface_Tag, RenderSurfaceBase*> RenderSurfaceHandle;
typedef ObjectHandle<ComputeProgram_Tag, void*> ComputeProgramHandle;
typedef ObjectHandle<ConstantBuffer_Tag, void*> ConstantBufferHandle;

struct GfxRenderTargetSetup
{
    RenderSurfaceBase* color[8];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace; // -1 none
    int32_t depthSlice;
    uint32_t flags;
    uint8_t colorLoadAction[8];
    uint8_t colorStoreAction[8];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
    uint8_t pad[2];
};
#if defined(__arm__) || defined(__i386__)
// 32-bit builds keep the record at the size the command stream was laid out for.
static_assert(sizeof(GfxRenderTargetSetup) == 76, "GfxRenderTargetSetup is 76 bytes on 32-bit targets");
#endif
