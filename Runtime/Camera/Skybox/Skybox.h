#pragma once
// The component that gives one camera its own skybox material in place of the scene's, and the
// drawing of a skybox material around a camera: a huge box (six-sided shaders) or sphere (cube-map
// and procedural skies) centred on the camera, with the far plane moved to infinity and the sun as
// the main light.
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Camera;
struct ReflectionProbesContext;
struct ReflectionSample;
struct RenderNode;
class GfxDevice;
class Material;

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour, kClassID_Skybox, false, false)

public:
    Skybox(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Skybox() override;

    // The camera asks on demand; nothing to register.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    // Draws material around the camera with the device's matrices restored afterwards; null draws
    // nothing.
    static void RenderSkybox(Material* material, const Camera& camera);
    // "_WorldSpaceLightPos0" and "_LightColor0" from the render settings' sun (black while
    // m_DisableSun), no vertex lights, zero ambient.
    static void SetupSun(const Camera& camera, GfxDevice& device);
    static void RenderSingleFace(Material* material, int face);
    static void RenderAllFaces(Material* material);

    // Set while the ambient is computed from the skybox: the sun adds no colour then.
    static bool m_DisableSun;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Material> m_CustomSkybox;
};

// The immediate-mode drawing's sky: with the camera's view and skybox projection, the depth and
// stencil cleared when asked, the camera's skybox material drawn. Nothing without a camera or a
// material.
void ClearWithSkybox(bool clearDepth, const Camera* camera);

// The reflection sample a render node is drawn with: the probes chosen for the node's probe box (or
// the one its anchor gives) while its usage is not off; otherwise, and while the lighting library
// installs no sampling, `fallback`.
void GetReflectionSample(const ReflectionProbesContext& context, const RenderNode& node, const ReflectionSample& fallback,
                         ReflectionSample& out);
// Whether GetReflectionSample gives the node the fallback.
bool ReflectionSampleIsFallback(const RenderNode& node);
// The same for a node whose probe usage is known: `usageOff` says it is kReflectionProbesOff.
bool ReflectionSampleIsFallback(bool usageOff);

void RegisterClass_Skybox();
