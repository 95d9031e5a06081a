#pragma once
// GPU skinning through transform feedback (OpenGL ES 3): a generated vertex shader blends each
// source vertex by its bone matrices and transform feedback captures the skinned position, normal
// and tangent into a destination vertex buffer (all three are the device's own vertex buffers), with rasterisation off. Requests are queued and run
// together, grouped by program, when the caller asks for a flush.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct Matrix4x4f;
class DataBufferGLES;

// How the bone matrices reach the shader: 12 floats a bone (rows 0-2 of its matrix).
class TFMethod
{
public:
    enum Kind { kUniforms = 0, kUniformBuffer = 1, kTexture = 2 };
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() {}
    virtual float* MapBoneBuffer(unsigned floatCount) = 0;
    virtual void UnmapBoneBuffer() = 0;
    virtual void BindForRendering(unsigned location) = 0;
    virtual void DoneRendering() = 0;
    virtual bool IsBoneCountSupported(int boneCount) = 0;
    int GetKind() const { return m_Kind; }

protected:
    int m_Kind;
};

class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kUniforms) {}
    float* MapBoneBuffer(unsigned floatCount) override;
    void UnmapBoneBuffer() override {}
    void BindForRendering(unsigned location) override;
    void DoneRendering() override {}
    bool IsBoneCountSupported(int boneCount) override;
    // The largest bone count below which uniforms carry the bones.
    static int BoneLimit();

private:
    std::vector<float> m_Floats;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kUniformBuffer) {}
    ~UniformBufferTFMethod() override;
    float* MapBoneBuffer(unsigned floatCount) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(unsigned location) override;
    void DoneRendering() override;
    bool IsBoneCountSupported(int boneCount) override { return IsSupported((unsigned)boneCount); }
    static bool IsSupported(unsigned boneCount);

private:
    std::vector<float> m_Floats;
    DataBufferGLES* m_Buffer = nullptr; // the pool's, null until the first update
};

class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod();
    ~TextureTFMethod() override;
    float* MapBoneBuffer(unsigned floatCount) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(unsigned location) override;
    void DoneRendering() override;
    bool IsBoneCountSupported(int boneCount) override;

private:
    std::vector<float> m_Floats;
    uint32_t m_Textures[3] = {};
    int m_Current = 0;
    int m_MappedBoneCount = 0;
    int m_AllocatedBones[3] = {};
};

struct TransformFeedbackSkinPoseBuffer : GPUSkinPoseBuffer
{
    ~TransformFeedbackSkinPoseBuffer() override;
    // Bone counts are rounded up to multiples of 8, so shaders and buffers are reused as counts vary.
    void Update(const Matrix4x4f* matrices, int count);
    TFMethod* GetMethod() const { return m_Method; }

private:
    TFMethod* m_Method = nullptr;
};

namespace TransformFeedbackSkinning
{
enum ChannelFlags { kCapturePosition = 0x01, kHasNormals = 0x02, kHasTangents = 0x80 };

// Queues one request (and runs every queued one when flush is set). A request whose program could
// not be built is not queued: its destination is left as it is. Answers whether it was queued.
bool SkinMesh(const VertexStreamSource& source, GfxBuffer* boneInfluences, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
              int vertexCount, int bonesPerVertex, unsigned channelFlags, bool flush);
void CleanupTransformFeedbackShaders();
size_t GetQueuedRequestCount();
size_t GetShaderCount();
uint64_t ShaderKey(unsigned channelFlags, int bonesPerVertex, int methodKind, int boneCount);
} // namespace TransformFeedbackSkinning
