#pragma once
// A component that projects a material onto every renderer inside its frustum: per camera, after
// the visible renderers are flattened, an enabled projector adds one render node whose callback draws
// the receivers' geometry again with the projector material's passes, the shader given the matrices
// from world space into the projector's texture space and depth range.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class ChannelAssigns;
class Material;
class PerThreadPageAllocator;
class RenderNodeQueue;
class SharedMaterialData;

struct ProjectorRenderSettings
{
    Matrix4x4f projectorMatrix; // world -> texture coordinates
    Matrix4x4f distanceMatrix;  // world -> x = local z / far
    Matrix4x4f clipMatrix;      // world -> x = (local z - near) / (far - near)
    Matrix4x4f frustumMatrix;   // world -> projector clip space
    Material* material;
    int32_t subShaderIndex;
    int32_t passCount;
};

// The custom data of a projector's render node, in the queue's page memory; the receivers follow it.
struct ProjectorRenderRecord
{
    SharedMaterialData* sharedMaterialData; // one reference held
    ProjectorRenderSettings settings;
    int32_t receiverCount;
    int32_t* receivers; // indices of receiving nodes in the queue
};

class Projector : public Behaviour
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour, kClassID_Projector, false, false)

public:
    Projector(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Projector() override;
    void ThreadedCleanup() {}

    static void InitializeClass();
    static void CleanupClass() {}

    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    // Changing the material leaves the projector listed under the queue it had.
    PPtr<Material> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Material> material) { m_Material = material; }

    Matrix4x4f CalculateProjectionMatrix() const;
    // Projection x scale(1, 1, -1) x the transform's world-to-local matrix without scale.
    Matrix4x4f GetProjectorToPerspectiveMatrix() const;
    void SetupProjectorSettings(Material* material, ProjectorRenderSettings& settings) const;

    // The queue the projector is listed under for a material (2000 and none give 2501).
    static int RenderQueueFor(Material* material);
    // The projector's node for the current camera at nodeIndex of nodes; false when it makes none.
    static bool PrepareRenderNode(int queue, unsigned nodeIndex, Projector* projector, RenderNodeQueue& nodes,
                                  PerThreadPageAllocator& allocator);
    static void Projector_Render(const RenderNodeQueue& nodes, unsigned nodeIndex, const ChannelAssigns& channels,
                                 int subMeshIndex);
    static void Projector_Cleanup(RenderNodeQueue& nodes, unsigned nodeIndex);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    PPtr<Material> m_Material;
    StoredLayerMask m_IgnoreLayers;
};

void RegisterClass_Projector();
