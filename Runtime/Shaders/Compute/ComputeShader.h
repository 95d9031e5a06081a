#pragma once
// The compute-shader asset: compiled compute kernels in one variant per renderer and device level.
// On load it picks the variant for the current device, creates one GPU program per kernel and the
// constant buffers, and keeps a CPU copy of every constant buffer. Scripts find kernels by name,
// set values, textures and buffers by property name, and dispatch; before each dispatch the changed
// constant buffers are uploaded and the kernel's resources bound.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/ComputeShaderRecords.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

// Stands for the current device's renderer (and, on GL renderers, its level) in variant lookups.
enum { kComputeCurrentRenderer = 21 };

struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetRenderer, "targetRenderer");
        transfer.Transfer(targetLevel, "targetLevel");
        transfer.Transfer(kernels, "kernels");
        transfer.Transfer(constantBuffers, "constantBuffers");
        transfer.Transfer(resourcesResolved, "resourcesResolved");
        transfer.Align();
    }
};

// One kernel's device program and bindings for the current variant.
struct ComputeShaderKernelRuntime
{
    ComputeProgramHandle program;
    int cbBindPoints[kMaxComputeResources];
    int textureBindPoints[kMaxComputeResources];
    TextureID textureIDs[kMaxComputeResources];
    TextureDimension textureDimensions[kMaxComputeResources];
    uint32_t builtinSamplers[kMaxComputeResources]; // bind point in the low 16 bits, sampler code above
    int inBufferBindPoints[kMaxComputeResources];
    ComputeBufferCounter inBufferCounters[kMaxComputeResources];
    ComputeBufferID inBufferIDs[kMaxComputeResources];
    uint32_t outBindPoints[kMaxComputeResources]; // bit 31: a texture is bound there
    ComputeBufferCounter outCounters[kMaxComputeResources];
    ComputeBufferID outBufferIDs[kMaxComputeResources];
    TextureID outTextureIDs[kMaxComputeResources];
    TextureDimension outTextureDimensions[kMaxComputeResources];
    std::vector<ComputeShaderParam> uniforms; // values the device set as loose program uniforms
};

class ComputeShader : public NamedObject
{
    DECLARE_OBJECT_CLASS(ComputeShader, NamedObject, kClassID_ComputeShader, false, false)

public:
    typedef std::vector<ComputeShaderVariant> Variants;

    ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ComputeShader() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void ThreadedCleanup();

    // Never null: a renderer and level without a variant gains an empty one.
    ComputeShaderVariant* GetCompatibleVariant(GfxDeviceRenderer renderer, int level);
    std::vector<ComputeShaderKernel>& GetKernels(GfxDeviceRenderer renderer, int level);
    std::vector<ComputeShaderCB>& GetConstantBuffers(GfxDeviceRenderer renderer, int level);
    bool HasStaticallyResolvedResources(GfxDeviceRenderer renderer, int level);

    // The index of the first kernel of that name, or -1 with an error.
    int FindKernel(const char* name);
    bool HasKernel(const char* name);
    bool GetKernelThreadGroupSizes(int kernelIndex, unsigned sizes[3]);
    bool SetValueParam(ZazovoDor::FastPropertyName name, unsigned byteCount, const void* data);
    bool SetTextureParam(int kernelIndex, ZazovoDor::FastPropertyName name, TextureID texture, TextureDimension dimension);
    bool SetBufferParam(int kernelIndex, ZazovoDor::FastPropertyName name, ComputeBufferID buffer);
    bool DispatchComputeShader(int kernelIndex, unsigned x, unsigned y, unsigned z);
    bool DispatchComputeShader(int kernelIndex, ComputeBufferID argsBuffer, unsigned argsOffset);

    void CreateRuntimeData();
    void DestroyRuntimeData();
    void DestroyRuntimeDataMainThread();
    void DestroyRuntimeDataWorkerThread();

    Variants& GetVariants() { return m_Variants; }
    int GetKernelCount() const { return m_KernelCount; }
    const ComputeShaderKernelRuntime* GetKernelRuntime(int index) const
    {
        return index >= 0 && index < m_KernelCount ? &m_KernelRuntime[index] : nullptr;
    }
    uint32_t GetDirtyConstantBuffers() const { return m_CBDirty; }
    const uint8_t* GetConstantBufferData() const { return m_CBData; }
    unsigned GetConstantBufferDataSize() const { return m_CBDataSize; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ComputeShaderVariant& CurrentVariant() { return *GetCompatibleVariant(kComputeCurrentRenderer, 0); }
    bool HasRuntimeKernel(int kernelIndex);
    bool BeforeDispatch(int kernelIndex);
    void AfterDispatch(int kernelIndex);

    Variants m_Variants;
    ComputeShaderKernelRuntime* m_KernelRuntime;
    int m_KernelCount;
    uint8_t* m_CBData;
    unsigned m_CBDataSize;
    uint32_t m_CBDirty;
    unsigned m_CBCount;
    unsigned m_CBOffsets[kMaxComputeResources];
    unsigned m_CBSizes[kMaxComputeResources];
    ConstantBufferHandle m_CBHandles[kMaxComputeResources];
};

void RegisterClass_ComputeShader();
