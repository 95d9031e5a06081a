#pragma once
// A list of rendering commands that scripts record once and the engine replays at a camera or light
// event, or at once. Commands go into one compact byte stream: a 32-bit kind, then a fixed payload,
// in recording order. Objects (renderers, meshes, materials, textures) are stored by instance ID and
// resolved only when the buffer is prepared for a run, so a buffer outlives the objects it names;
// preparation writes the resolved pointers into reserved payload words that execution reads.
//
// The stream never leaves the process, so the reserved words are pointer-sized: a payload is its
// 32-bit size plus four bytes for every pointer word on a 64-bit build (the formula is checked for
// every record below).
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/Objects/CommonString.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GfxHandles.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureSettings.h"

class Material;
class Mesh;
class Shader;
class SharedMaterialData;
class ShaderPropertySheet;
class Texture;
namespace Ostra
{
class Component;
}

enum RenderCommandType
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetRenderTargetMulti = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClearRenderTarget = 7,
    kRenderCommandGetTempRT = 8,
    kRenderCommandReleaseTempRT = 9,
    kRenderCommandSetGlobalFloat = 10,
    kRenderCommandSetGlobalVector = 11,
    kRenderCommandSetGlobalMatrix = 12,
    kRenderCommandSetGlobalTexture = 13,
    kRenderCommandSetGlobalFloatArray = 14,
    kRenderCommandSetGlobalVectorArray = 15,
    kRenderCommandSetGlobalMatrixArray = 16,
    kRenderCommandSetShadowSamplingMode = 17,
    kRenderCommandIssuePluginEvent = 18,
    // One past the last kind: a reader treats this and above as invalid.
    kRenderCommandCount = 19
};

// What a render-target reference names when it is resolved for a run: 1 the colour target bound at
// that moment, 2 the camera's target (null is the back buffer), 3 to 15 the camera's built-in
// texture of that type; anything else a temporary by name, or a texture object by instance ID.
enum BuiltinRenderTextureType
{
    kBuiltinRTNone = 0,
    kBuiltinRTCurrentActive = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRTCount = 16
};

// A render-target reference as recorded.
struct RenderTextureParam
{
    int32_t type;       // BuiltinRenderTextureType
    int32_t nameID;     // an interned property name, -1 for none
    int32_t instanceID; // a texture object, 0 for none

    RenderTextureParam() : type(kBuiltinRTNone), nameID(-1), instanceID(0) {}
    RenderTextureParam(int32_t t, int32_t name, int32_t id) : type(t), nameID(name), instanceID(id) {}
    static RenderTextureParam FromBuiltin(int builtinType) { return RenderTextureParam(builtinType, -1, 0); }
    static RenderTextureParam FromName(ZazovoDor::FastPropertyName name)
    {
        return RenderTextureParam(kBuiltinRTNone, name.index, 0);
    }
    static RenderTextureParam FromTexture(const Texture* texture);
};

// A native plug-in's render-event callback.
typedef void (*RenderPluginEventCallback)(int eventID);

// The payload records, laid out on 4-byte boundaries as the stream stores them. Fields marked
// "prepare" are 0 after recording and written by the preparation pass.
#pragma pack(push, 4)
// A texture reference as the payloads store it (instance ID first).
struct RenderCommandTextureRef
{
    int32_t instanceID;
    int32_t type;
    int32_t nameID;
};

struct RenderCommandDrawRenderer
{
    int32_t rendererInstanceID;
    int32_t materialInstanceID;
    int16_t subMeshIndex;
    int16_t shaderPass; // -1: all passes
    Shader* shader;                   // prepare
    SharedMaterialData* materialData; // prepare
    int32_t nodeIndex;                // prepare; -1: nothing to draw
};

struct RenderCommandDrawMesh
{
    Matrix4x4f matrix;
    int32_t meshInstanceID;
    int32_t materialInstanceID;
    int16_t subMeshIndex;
    int16_t shaderPass;
    int32_t propertyBlockSize; // 0: none
    Shader* shader;                   // prepare
    SharedMaterialData* materialData; // prepare
    int32_t nodeIndex;                // prepare
};

struct RenderCommandDrawProcedural
{
    Matrix4x4f matrix;
    int32_t materialInstanceID;
    int32_t shaderPass;
    int32_t primitiveType; // GfxPrimitiveType
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t propertyBlockSize;
    Shader* shader;                   // prepare
    SharedMaterialData* materialData; // prepare
};

struct RenderCommandDrawProceduralIndirect
{
    Matrix4x4f matrix;
    int32_t materialInstanceID;
    int32_t shaderPass;
    int32_t primitiveType;
    ComputeBufferID argsBuffer;
    int32_t argsOffset;
    int32_t propertyBlockSize;
    Shader* shader;                   // prepare
    SharedMaterialData* materialData; // prepare
};

struct RenderCommandSetRenderTarget
{
    RenderCommandTextureRef target;
    int32_t mipLevel;
    int32_t cubeFace; // CubemapFace
    int32_t depthSlice;
    RenderTexture* texture; // prepare
};

struct RenderCommandSetRenderTargetMulti
{
    enum { kMaxColors = 8 };
    int32_t colorCount; // 1 to 8; slots beyond it hold instance ID 0 and name ID -1
    int32_t colorInstanceIDs[kMaxColors];
    int32_t colorTypes[kMaxColors];
    int32_t colorNameIDs[kMaxColors];
    RenderCommandTextureRef depth;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    RenderTexture* colorTextures[kMaxColors]; // prepare
    RenderTexture* depthTexture;              // prepare
    RenderSurfaceBase* colorSurfaces[kMaxColors]; // written while executing
    RenderSurfaceBase* depthSurface;              // written while executing
};

struct RenderCommandBlit
{
    RenderCommandTextureRef source;
    RenderCommandTextureRef destination;
    int32_t materialInstanceID; // 0: plain copy
    int16_t shaderPass;
    int16_t padding;
    Texture* sourceTexture;            // prepare
    RenderTexture* destinationTexture; // prepare
    Shader* shader;                    // prepare
    SharedMaterialData* materialData;  // prepare
};

struct RenderCommandClearRenderTarget
{
    ColorRGBAf color;
    uint32_t clearFlags; // the device's clear flags
    float depth;
    uint32_t stencil;
};

struct RenderCommandGetTempRT
{
    int32_t nameID;
    int32_t width;
    int32_t height;
    int32_t format;      // RenderTextureFormat
    int32_t depthFormat; // DepthBufferFormat
    int32_t filterMode;  // TextureFilterMode
    int32_t readWrite;   // RenderTextureReadWrite
    int32_t antiAliasing;
    void* reserved; // always 0
};

struct RenderCommandReleaseTempRT
{
    int32_t nameID;
};

struct RenderCommandSetGlobalFloat
{
    int32_t nameID;
    float value;
};

struct RenderCommandSetGlobalVector
{
    int32_t nameID;
    Vector4f value;
};

struct RenderCommandSetGlobalMatrix
{
    int32_t nameID;
    Matrix4x4f value;
};

struct RenderCommandSetGlobalTexture
{
    int32_t nameID;
    RenderCommandTextureRef texture;
    Texture* resolvedTexture; // prepare; any texture kind, not only render textures
};

// Header of the three array kinds; count elements follow it.
struct RenderCommandSetGlobalArray
{
    int32_t nameID;
    int32_t count;
};

struct RenderCommandSetShadowSamplingMode
{
    RenderCommandTextureRef texture;
    int32_t mode; // ShadowSamplingMode
    RenderTexture* resolvedTexture; // prepare
};

struct RenderCommandIssuePluginEvent
{
    RenderPluginEventCallback callback;
    int32_t eventID;
};
#pragma pack(pop)

namespace RenderingCommandBufferDetail
{
// The bytes a pointer word adds over the 32-bit layout.
constexpr size_t kPointerExtra = sizeof(void*) - 4;
} // namespace RenderingCommandBufferDetail

// Payload sizes: the 32-bit size plus the growth of its pointer words.
#define OSTRA_COMMAND_PAYLOAD_SIZE(Record, size32, pointerWords)                                         \
    static_assert(sizeof(Record) == (size32) + (pointerWords)*RenderingCommandBufferDetail::kPointerExtra, \
                  #Record " payload size");                                                                \
    static_assert(alignof(Record) == 4, #Record " lies on 4-byte boundaries")
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandDrawRenderer, 24, 2);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandDrawMesh, 92, 2);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandDrawProcedural, 96, 2);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandDrawProceduralIndirect, 96, 2);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetRenderTarget, 28, 1);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetRenderTargetMulti, 196, 18);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandBlit, 48, 4);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandClearRenderTarget, 28, 0);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandGetTempRT, 36, 1);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandReleaseTempRT, 4, 0);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetGlobalFloat, 8, 0);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetGlobalVector, 20, 0);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetGlobalMatrix, 68, 0);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetGlobalTexture, 20, 1);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetGlobalArray, 8, 0);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandSetShadowSamplingMode, 20, 1);
OSTRA_COMMAND_PAYLOAD_SIZE(RenderCommandIssuePluginEvent, 8, 1);
#undef OSTRA_COMMAND_PAYLOAD_SIZE

// The fixed payload size of a kind; 0 for an invalid kind.
size_t GetRenderCommandPayloadSize(int kind);

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    struct TemporaryRT
    {
        ZazovoDor::FastPropertyName name;
        RenderTexture* texture;
    };

    enum
    {
        kInitialStreamCapacity = 256,
        kStreamGrowthStep = 8192
    };

    explicit RenderingCommandBuffer(MemLabelIdentifier label = kMemRenderer);
    // A new buffer with one reference and a copy of the stream (same capacity and growth step), the
    // draw-node count, the global-property flag, the temporaries and the name; no material data.
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    // Frees the stream and the tables. It releases no temporaries and drops no material data:
    // Cleanup runs after every run, so a buffer holds neither between runs.
    ~RenderingCommandBuffer() override;

    // The buffer is made under its label with OSTRA_NEW; the last release frees it there.
    void AddRef() const { ThreadSharedObject::AddRef(); }
    void Release() const { ThreadSharedObject::Release(m_Label); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // Recording. Every operation appends one command; none validates its arguments (missing
    // objects and bad passes are reported when the buffer runs).
    void AddDrawRenderer(Ostra::Component* renderer, Material* material, int subMeshIndex, int shaderPass);
    void AddDrawMesh(const Matrix4x4f& matrix, Mesh* mesh, Material* material, int subMeshIndex, int shaderPass,
                     const ShaderPropertySheet* properties);
    void AddDrawProcedural(const Matrix4x4f& matrix, Material* material, int shaderPass, GfxPrimitiveType primitive,
                           int vertexCount, int instanceCount, const ShaderPropertySheet* properties);
    void AddDrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int shaderPass,
                                   GfxPrimitiveType primitive, ComputeBufferID argsBuffer, int argsOffset,
                                   const ShaderPropertySheet* properties);
    void AddSetRenderTarget(const RenderTextureParam& target, int mipLevel, CubemapFace face, int depthSlice);
    // Colour slots from `count` on are stored empty; at most 8 colours are taken.
    void AddSetRenderTarget(int count, const RenderTextureParam* colors, const RenderTextureParam& depth, int mipLevel,
                            CubemapFace face, int depthSlice);
    void AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& destination,
                             Material* material, int shaderPass);
    void AddClearRenderTarget(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil);
    void AddGetTempRT(ZazovoDor::FastPropertyName name, int width, int height, RenderTextureFormat format,
                      DepthBufferFormat depthFormat, TextureFilterMode filterMode, RenderTextureReadWrite readWrite,
                      int antiAliasing);
    void AddReleaseTempRT(ZazovoDor::FastPropertyName name);
    void AddSetGlobalFloat(ZazovoDor::FastPropertyName name, float value);
    void AddSetGlobalVector(ZazovoDor::FastPropertyName name, const Vector4f& value);
    void AddSetGlobalMatrix(ZazovoDor::FastPropertyName name, const Matrix4x4f& value);
    void AddSetGlobalTexture(ZazovoDor::FastPropertyName name, const RenderTextureParam& texture);
    // The arrays copy count elements (none for a negative count) and leave the global flag alone.
    void AddSetGlobalFloatArray(ZazovoDor::FastPropertyName name, const float* values, int count);
    void AddSetGlobalVectorArray(ZazovoDor::FastPropertyName name, const Vector4f* values, int count);
    void AddSetGlobalMatrixArray(ZazovoDor::FastPropertyName name, const Matrix4x4f* values, int count);
    void AddSetShadowSamplingMode(const RenderTextureParam& texture, ShadowSamplingMode mode);
    // Recorded even with a null callback (recording checks nothing); execution skips that one.
    void AddIssuePluginEvent(RenderPluginEventCallback callback, int eventID);

    // Stream size 0, no draw nodes, no global properties; storage, name and tables stay.
    void ClearCommands();
    // After every run: the prepared words go back to 0, the temporaries back to the pool in order,
    // then every material-data reference is dropped; both tables end empty without storage.
    void Cleanup();

    // The first temporary of that name (linear search); null or -1 when none.
    RenderTexture* FindTempRT(ZazovoDor::FastPropertyName name) const;
    int FindTempRTIndex(ZazovoDor::FastPropertyName name) const;
    // Taken by preparation; lives until Cleanup.
    void AddTempRT(ZazovoDor::FastPropertyName name, RenderTexture* texture);
    const dynamic_array<TemporaryRT>& GetTempRTs() const { return m_TempRTs; }

    // Null for a null material; otherwise the material's shared data with one more reference, kept
    // until Cleanup.
    SharedMaterialData* AcquireAndRegisterSharedMaterialData(Material* material);
    const dynamic_array<SharedMaterialData*>& GetSharedMaterialData() const { return m_SharedMaterialData; }

    // The rendering camera's built-in textures, refreshed by each preparation.
    RenderTexture* GetBuiltinRT(int type) const
    {
        return type >= 0 && type < kBuiltinRTCount ? m_BuiltinRTs[type] : nullptr;
    }
    void SetBuiltinRT(int type, RenderTexture* texture)
    {
        if (type >= 0 && type < kBuiltinRTCount)
            m_BuiltinRTs[type] = texture;
    }

    // The stream: its size is what scripts see as the buffer's size in bytes. Preparation writes
    // into the reserved words through the mutable data.
    size_t GetBufferSize() const { return m_Commands.GetSize(); }
    const uint8_t* GetCommandData() const { return m_Commands.GetData(); }
    uint8_t* GetCommandData() { return m_Commands.GetData(); }
    size_t GetStreamCapacity() const { return m_Commands.GetCapacity(); }
    int GetDrawNodeCount() const { return m_DrawNodeCount; }
    bool HasGlobalProperties() const { return m_HasGlobalProperties; }

    const char* GetName() const { return m_Name.c_str(); }
    void SetName(const char* name) { m_Name = name ? name : ""; }

private:
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // Aligns the stream to 4, writes the kind and reserves the payload; returns where it goes.
    uint8_t* BeginCommand(RenderCommandType kind, size_t payloadSize);
    // Reserves size bytes (rounded up to 4) at the next 4-byte boundary.
    uint8_t* Reserve(size_t size);
    template<class Record>
    void Append(RenderCommandType kind, const Record& record);
    // Appends the block of a draw command; 0 bytes for none.
    void AppendPropertyBlock(const ShaderPropertySheet* properties, uint32_t size);
    void AppendArray(RenderCommandType kind, ZazovoDor::FastPropertyName name, const void* values, int count,
                     size_t elementSize);
    // Every prepared word back to 0, as recording writes it.
    void ResetPreparedWords();
    // A global float, vector or matrix; sets the global-property flag.
    template<class Record, class Value>
    void AppendGlobalValue(RenderCommandType kind, ZazovoDor::FastPropertyName name, const Value& value);

    MemLabelIdentifier m_Label;
    GrowableBuffer m_Commands;
    int32_t m_DrawNodeCount;
    bool m_HasGlobalProperties;
    dynamic_array<TemporaryRT> m_TempRTs;
    dynamic_array<SharedMaterialData*> m_SharedMaterialData;
    RenderTexture* m_BuiltinRTs[kBuiltinRTCount];
    core::string m_Name;
};

// One command of a stream as a reader sees it.
struct RenderCommandView
{
    RenderCommandType kind;
    size_t offset;            // of the kind word
    uint8_t* payload;         // the fixed payload
    uint8_t* extra;           // the property block (kinds 1-3) or the elements (14-16); null when none
    uint32_t extraSize;       // bytes of extra
};

// Walks a stream from its start: align to 4, read the kind, its payload, then the property block
// or the array elements. A kind of kRenderCommandCount or more, or a command that does not fit in
// the stream, ends the walk; the reader then reports it as invalid.
class RenderCommandReader
{
public:
    explicit RenderCommandReader(RenderingCommandBuffer& buffer)
        : m_Data(buffer.GetCommandData()), m_Size(buffer.GetBufferSize())
    {
    }
    RenderCommandReader(uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // False at the end of the stream or at an invalid command.
    bool Next(RenderCommandView& view);
    bool HitInvalidCommand() const { return m_Invalid; }
    // The kind met at the invalid command, and the kind before it (kRenderCommandCount at the start).
    int GetInvalidKind() const { return m_InvalidKind; }
    int GetPreviousKind() const { return m_PreviousKind; }

    template<class Record>
    static Record& Payload(const RenderCommandView& view)
    {
        return *reinterpret_cast<Record*>(view.payload);
    }

private:
    uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
    bool m_Invalid = false;
    int m_InvalidKind = -1;
    int m_PreviousKind = kRenderCommandCount;
};
