#pragma once
// The component that draws a mesh deformed by bones and blend-shape weights. It keeps the mesh, the
// bone transforms, the root bone and the weights, owns the device buffers the skinned vertices go to,
// and writes one render node a visible frame that draws those buffers. The per-frame pass that fills
// them (GPU through the device, else geometry jobs on the CPU kernels) and baking sit in
// SkinnedMeshSkinning.cpp.
#include <cstdint>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Foundation/Utilities/UniqueIDGenerator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"

class GfxDevice;
class GPUSkinPoseBuffer;
class SharedGfxBuffer;
struct GeometryJobInstruction;
struct SkinMeshInfo;
struct CalculateSkinMatricesTask;
class JobBatchDispatcher;

// What the player's settings decide for skinning; the player installs it. Without it GPU skinning is
// off and renderers that follow the quality settings use four bones.
struct SkinnedMeshSettingsFunctions
{
    bool (*gpuSkinningEnabled)();
    int (*qualityBlendWeights)(); // 1, 2 or 4
};
void SetSkinnedMeshSettingsFunctions(const SkinnedMeshSettingsFunctions* functions);
const SkinnedMeshSettingsFunctions* GetSkinnedMeshSettingsFunctions();

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, kClassID_SkinnedMeshRenderer, false, false)

public:
    // Bits of a preparation.
    enum PrepareFlags
    {
        kPrepareKeepSkinBuffer = 1,     // the caller writes the vertices elsewhere
        kPrepareToSkinnedVertices = 2,  // into the CPU copy
        kPrepareAllowGPU = 8
    };
    enum UpdateType
    {
        kUpdateCloth = 0,
        kUpdateRender = 1
    };

    SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void UpdatePreviousFrameData() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;

    virtual void BecameVisible();
    virtual void BecameInvisible();

    // Mesh and bones.
    Mesh* GetMesh() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void SetMesh(Mesh* mesh);
    void Setup(Mesh* mesh, const dynamic_array<PPtr<Transform> >& bones);
    const dynamic_array<PPtr<Transform> >& GetBones() const { return m_Bones; }
    void SetBones(const dynamic_array<PPtr<Transform> >& bones);
    int GetBindposeCount() const;
    bool IsOptimized() const;
    int GetBonesPerVertexCount() const;
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root) { m_RootBone = root; }
    Transform& GetActualRootBone();
    Transform& GetActualRootBoneFromAnyThread();
    void UpdateCachedMesh();
    // The optimised hierarchy's skeleton indices (built on demand; empty when they cannot be).
    const dynamic_array<uint16_t>& GetOptBones();
    void CreateCachedAnimatorBinding();
    void ClearCachedAnimatorBinding();
    Object* GetCachedAnimator() const { return m_CachedAnimator; }
    // Registered on the bound animator: its clear-bindings event clears the renderer's binding.
    static void AnimatorModifiedCallback(void* userData, void* sender, int event);
    // The bound animator of an optimised hierarchy (the binding built on demand), or null.
    Object* GetAnimator();
    uint16_t GetOptRootBoneIndex() const { return m_OptRootBoneIndex; }
    // The job writing the skin matrices of an optimised hierarchy.
    const JobFence& GetSkinMatricesFence() const { return m_SkinMatricesFence; }
    // A task for the animator's skin-matrix hook writing `count` matrices to `out`; null without
    // skeleton indices or without the hook.
    CalculateSkinMatricesTask* CreateSkinMatricesTask(Matrix4x4f* out, int count, bool withBindPoses, bool posesOnly);

    // Poses and bounds.
    bool CalculateAnimatedPoses(Matrix4x4f* out, int count);
    bool CalculateAnimatedPosesWithRoot(const Matrix4x4f& root, Matrix4x4f* out, int count);
    bool CalculateSkinningMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count);
    bool CalculateBoneBasedBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out);
    bool CalculateRootLocalSpaceBounds(MinMaxAABB& out);
    void GetSkinnedMeshLocalAABB(AABB& out);
    void SetLocalAABB(const AABB& aabb);
    const AABB& GetStoredLocalAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }

    // Settings.
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    bool GetSkinnedMeshMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMeshMotionVectors(bool value);

    // Blend shapes.
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float value);
    int GetValidBlendShapeWeightCount() const;
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

    // Device resources.
    bool DoesQualifyForGPUSkinning() const;
    void ReloadToGfxDevice();
    void UnloadFromGfxDevice();
    void EndCurrentSkinningInstance();
    SharedGfxBuffer* GetSkinBuffer() const { return m_SkinBuffer; }
    SharedGfxBuffer* GetPreviousSkinBuffer() const { return m_PreviousSkinBuffer; }
    GPUSkinPoseBuffer* GetSkinPoseBuffer() const { return m_SkinPoseBuffer; }
    bool IsInSkinningList() const { return m_VisibleNode.IsInList(); }

    // The per-frame pass over the visible renderers (update type 1: render, without cloth); outRenderers
    // receives the renderers prepared, in order, when given.
    static void UpdateAllSkinnedMeshes(UpdateType updateType, dynamic_array<SkinnedMeshRenderer*>* outRenderers);
    SkinMeshInfo* PrepareSkin(int flags, JobBatchDispatcher* dispatcher);
    SkinMeshInfo* PrepareSkinCommon(int flags, JobBatchDispatcher* dispatcher);
    // Skin matrices and influences only, for callers that read them themselves; null when they cannot be made.
    SkinMeshInfo* PrepareSkinCustom(const Matrix4x4f& rootMatrix);
    void SkinMesh(SkinMeshInfo* info, bool lastGpuSkinThisFrame, GfxDevice& device, GeometryJobInstruction* instructions,
                  unsigned& jobCount);
    bool SkinMeshImmediate();
    // Writes the current skinned, blend-shaped pose into mesh (in the renderer's own space).
    void BakeMesh(Mesh& mesh);
    const dynamic_array<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    // The cloth simulating this renderer's mesh (it skins into its CPU copy for the cloth, which
    // writes the simulated vertices back), or null.
    Object* GetCloth() const { return m_Cloth; }
    void SetCloth(Object* cloth) { m_Cloth = cloth; }
    // Each cloth renderer's CPU copy into its skin buffer, once the cloths wrote it.
    static void UploadCloths(const dynamic_array<SkinnedMeshRenderer*>& renderers);

    // Mesh notifications.
    void DidDeleteMesh(const Mesh* deleted);
    void DidModifyMesh() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void UpdateVisibleSkinnedMeshQueue(bool active);
    void ReleaseSkinBuffers();

    JobFence m_SkinMatricesFence;
    UniqueSmallID m_SkinningJobID;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    dynamic_array<PPtr<Transform> > m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_OptBones;
    uint16_t m_OptRootBoneIndex;
    Object* m_CachedAnimator;
    int m_CachedBlendShapeCount;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB;
    int m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_SkinnedMotionVectors;
    bool m_DirtyAABB;
    bool m_SkinVisible;
    SharedGfxBuffer* m_SkinBuffer;
    SharedGfxBuffer* m_PreviousSkinBuffer;
    dynamic_array<uint8_t> m_SkinnedVertices;
    uint32_t m_SourceChannels;
    bool m_NeedsSkinningOnRender;
    Object* m_Cloth;
    GPUSkinPoseBuffer* m_SkinPoseBuffer;
    MeshUserNode m_MeshUsersNode;
    ListNode<SkinnedMeshRenderer> m_VisibleNode;
};

// Every skinned renderer gives up its device resources, then takes them again (after the device
// recreated its own).
void RecreateSkinnedMeshResources();

void RegisterClass_SkinnedMeshRenderer();
