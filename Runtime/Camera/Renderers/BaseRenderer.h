#pragma once
// The root of everything culling can find and the render loops can draw: renderer components and the
// one-frame intermediate renderers. It owns the record that render nodes start with (a verbatim copy
// of SharedRendererData) and a lazily refreshed cache of the renderer's matrices and bounds.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class BaseRenderer;
class GameObject;
class Material;
class PerThreadPageAllocator;
class RenderNodeQueue;
class ShaderPropertySheet;
class Transform;
struct RenderNode;

// The value each renderer class passes to its constructor; it also indexes the per-type callback
// tables of culling and extraction. 0 is not used.
enum RendererType
{
    kRendererTypeNone = 0,
    kRendererTypeMesh = 1,
    kRendererTypeSkinnedMesh = 2,
    kRendererTypeSprite = 3,
    kRendererTypeLegacyParticle = 4,
    kRendererTypeTrail = 5,
    kRendererTypeLine = 6,
    kRendererTypeParticleSystem = 7,
    kRendererTypeBillboard = 8,
    kRendererTypeIntermediate = 9,
    kRendererTypeCount = 10,
    // Types 1 to 8 live inside a Renderer component.
    kLastComponentRendererType = kRendererTypeBillboard
};

enum ShadowCastingMode
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnly = 3
};

enum LightProbeUsage
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2
};

enum LightmapType
{
    kLightmapTypeStatic = 0,
    kLightmapTypeDynamic = 1,
    kLightmapTypeCount = 2
};

enum
{
    kLightmapIndexNone = 0xFFFF,
    // Not a lightmap either, but kept as a value of its own (it reads as 65534).
    kLightmapIndexNotBaked = 0xFFFE,
    kMaxLightmapIndex = 65535
};

struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;             // localAABB transformed by worldMatrix
    AABB localAABB;             // supplied by the concrete renderer
    int32_t transformType;      // TransformType flags of the transform that gave worldMatrix
};

// The part of a renderer's record that every render node copies (the node's rendererData).
struct RenderNodeRendererData
{
    TransformInfo transformInfo;
    // Sorting-layer value + 32768 in the high 16 bits, sorting order + 32768 in the low 16 bits.
    uint32_t sortingKey;
    // Per-renderer property block, reference counted; each render node holds one reference.
    ShaderPropertySheet* customProperties;
    uint16_t lightmapIndex[kLightmapTypeCount]; // 0xFFFF none (reads as -1)
    // The flag word: bits 0-16 below, 17-31 carry nothing.
    union
    {
        struct
        {
            uint32_t rendererType : 6;
            uint32_t castShadows : 2;
            uint32_t receiveShadows : 1;
            uint32_t skinnedMotionVectors : 1;
            uint32_t motionVectors : 1;
            uint32_t isVisibleInScene : 1;
            uint32_t useExplicitLightProbe : 1;
            uint32_t reflectionProbeUsage : 2;
            uint32_t lightProbeUsage : 2;
            uint32_t unusedFlagBits : 15;
        };
        uint32_t flagWord;
    };

    // The defaults of a new renderer of that type (matrices and bounds are left unset).
    void Init(RendererType type);
    // Lightmapped for rendering: a static index below 0xFFFE.
    bool IsLightmappedStatic() const { return lightmapIndex[kLightmapTypeStatic] < kLightmapIndexNotBaked; }
};

// Every field the render loops need of a renderer. What few nodes read (the explicit probe, the
// previous matrix only in a frame that draws motion vectors, the lightmap scale and offset only for a
// lightmapped renderer)
// comes after the part every node copies, so a node copy reads one stretch and skips the rest.
struct SharedRendererData : RenderNodeRendererData
{
    // The tetrahedron of the last light-probe lookup; with useExplicitLightProbe the explicit probe.
    int32_t lastLightProbeTetIndex;
    // worldMatrix of the previous frame, for motion vectors.
    Matrix4x4f prevWorldMatrix;
    // Scale (x, y) and offset (z, w).
    Vector4f lightmapST[kLightmapTypeCount];

    // The node part's defaults and the rest's (the previous matrix is left unset).
    void Init(RendererType type);
};
static_assert(sizeof(uint32_t) == sizeof(((SharedRendererData*)nullptr)->flagWord), "the flag word is 32 bits");

// What the base render-node fill is given for one renderer.
struct DeprecatedSourceData
{
    BaseRenderer* renderer;
    float lodFade;
    int nodeIndex;
    PerThreadPageAllocator* allocator;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);

    // Virtual slots, in this order.
    virtual ~BaseRenderer();
    // Fills the node at source.nodeIndex; the index written, or -1 when no node was written.
    virtual int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source);
    // The per-type culling listeners hear of this renderer alone.
    virtual void RendererCullingCallback();
    virtual void RendererBecameVisible();
    virtual void RendererBecameInvisible();
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchIndex() const { return 0; }
    virtual void UpdatePreviousFrameData();
    // Refreshes worldMatrix, transformType, localAABB and worldAABB as the dirty flags require.
    virtual void UpdateTransformInfo() = 0;

    // Refreshes the cache once after a change (both dirty flags cleared) and returns it.
    TransformInfo& GetTransformInfo();
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);

    RendererType GetRendererType() const { return (RendererType)m_RendererData.rendererType; }
    const SharedRendererData& GetRendererData() const { return m_RendererData; }
    SharedRendererData& GetWritableRendererData() { return m_RendererData; }
    bool IsTransformInfoDirty() const { return m_TransformDirty || m_BoundsDirty; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    void ClearTransformInfoDirty() { m_TransformDirty = m_BoundsDirty = false; }
    // The instance ID of the component holding a renderer of types 1 to 8, else 0.
    int GetRendererInstanceID() const;

    int GetLightmapIndexInt(LightmapType type) const;
    void SetLightmapIndexIntNoDirty(int index, LightmapType type);
    void SetLightmapSTNoDirty(const Vector4f& scaleOffset, LightmapType type) { m_RendererData.lightmapST[type] = scaleOffset; }

    PPtr<GameObject> GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    void SetLightProbeVolumeOverride(PPtr<GameObject> gameObject) { m_LightProbeVolumeOverride = gameObject; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(PPtr<Transform> anchor) { m_ProbeAnchor = anchor; }

    // Render-node fills (the per-type prepare callbacks call the first three directly). A node whose
    // renderer is lightmapped, or that carries the previous matrix, gets a rare record from allocator
    // (see RenderNodeRareRecord). False when the pages ran out: the node holds nothing and is not to
    // be used.
    static bool FlattenCommonData(BaseRenderer& renderer, const TransformInfo& transformInfo, float lodFade, RenderNode& node,
                                  PerThreadPageAllocator& allocator);
    // The same for a caller that already knows the renderer's GetLayer(). Without previousMatrix the
    // node gets no previous world matrix and draws no motion vectors of its own (the frame draws none).
    static bool FlattenCommonData(BaseRenderer& renderer, const TransformInfo& transformInfo, float lodFade, int layer,
                                  RenderNode& node, PerThreadPageAllocator& allocator, bool previousMatrix = true);
    // The same but for the node's reference on the renderer's property sheet, which the caller takes
    // (a job counts a run of nodes sharing one sheet into one step).
    static bool FlattenCommonDataWithoutSheetReference(BaseRenderer& renderer, int layer, float lodFade, RenderNode& node,
                                                       PerThreadPageAllocator& allocator, bool previousMatrix);
    // The stretch of the record that a node copy reads: from its start (the node's part comes first,
    // whether or not the frame draws motion vectors) to the end of the node's part, or of the previous
    // matrix when the frame draws motion vectors. The lightmap scale and offset after it are left.
    const void* GetNodeCopyStart(bool previousMatrix) const
    {
        (void)previousMatrix;
        return &m_RendererData;
    }
    const void* GetNodeCopyEnd(bool previousMatrix) const
    {
        return previousMatrix ? (const void*)(&m_RendererData.prevWorldMatrix + 1)
                              : (const void*)&m_RendererData.prevWorldMatrix;
    }
    // Where the record ends (what follows it is the renderer's own).
    const void* GetRecordEnd() const { return &m_RendererData + 1; }
    // Reflection- and light-probe data of the node (the lighting's lookups through its services table);
    // values other than a node's defaults go to a probe record from allocator. False when the pages ran
    // out: the node is left as ClearProbes leaves it.
    static bool FlattenProbeData(BaseRenderer& renderer, const TransformInfo& transformInfo,
                                 const LightProbeContext& lightProbeContext, RenderNode& node, PerThreadPageAllocator& allocator);
    // Clears the node's probe data: renderers without probe lighting call it instead of a probe fill.
    static void ClearProbes(RenderNode& node);
    // false = main thread (may load, rebuilds shared data), true = job (loaded objects only; on failure
    // releases what it took for this node and answers false).
    template<bool kJob>
    static bool FlattenSharedMaterialData(BaseRenderer& renderer, PerThreadPageAllocator& allocator, RenderNode& node);
    static int FlattenToRenderQueue(RenderNodeQueue& queue, const DeprecatedSourceData& source);
    // Gives back what the common fill took (the property sheet and material data references) for a
    // node its renderer does not write after all.
    static void ReleaseFlattenedReferences(RenderNode& node);

protected:
    SharedRendererData m_RendererData;
    bool m_TransformDirty;
    bool m_BoundsDirty;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    PPtr<Transform> m_ProbeAnchor;

private:
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;
};

// The frame's light-probe context from the lighting (no probes without it).
void InitializeLightProbeContext(LightProbeContext& context);

// The text of the lightmap index refusal, shared with the component's setter.
void LogLightmapIndexOutOfRange(int instanceID);
