#pragma once
// The legacy emitter's renderer: the particles of the emitter on its game object as camera-facing,
// flat, upright or stretched quads, with an optional texture sheet. A render node carries a snapshot
// of the particles and the camera, and its draw callback writes four 36-byte vertices a particle into
// the device's dynamic vertex buffer.
#include <cstdint>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

class RenderNodeQueue;
class ChannelAssigns;

enum LegacyParticleRenderMode
{
    kLegacyRenderBillboard = 0,
    kLegacyRenderStretchedAhead = 1,
    kLegacyRenderSortedBillboard = 2,
    kLegacyRenderStretchedBehind = 3,
    kLegacyRenderHorizontal = 4,
    kLegacyRenderVertical = 5
};

struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

// What a camera contributes to a node: its frame and the size limit min(A + depth * B, size).
struct LegacyParticleCameraView
{
    Matrix4x4f worldToCamera;
    Vector3f velocity;
    Quaternionf rotation;
    bool orthographic;
    float farPlaneLength;
    float farClip;
    bool limitSize; // false: no camera to limit by, sizes are drawn as they are
};

struct ParticleRendererNodeData
{
    Matrix4x4f localToWorld; // without scale
    Matrix4x4f worldToCamera;
    Vector3f cameraVelocity;
    Quaternionf cameraRotation;
    float maxSizeDepthFactor; // B
    float maxSizeConstant;    // A
    float cameraVelocityScale;
    float velocityScale;
    float lengthScale;
    int renderMode;
    int totalFrames;
    bool useWorldSpace;
    int particleCount;
    LegacyParticle* particles; // freed by the node's clean-up
    int frameCount;
    Rectf* frames; // page memory
};

enum { kLegacyParticleVertexStride = 36 };
// The most sheet frames the tile counts make (a 256 x 256 sheet); more give none.
enum { kMaxLegacyUVFrames = 65536 };

// Writes 4 * data.particleCount vertices of 36 bytes.
void GenerateLegacyParticleQuads(const ParticleRendererNodeData& data, uint8_t* vertices);

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, kClassID_ParticleRenderer, false, false)

public:
    ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    // The node with a given camera's values (AddAsRenderNode takes the render manager's current camera).
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source, const LegacyParticleCameraView& view);

    // The emitter's per-frame call: this frame's renderer update includes the renderer.
    void UpdateParticleRenderer() { UpdateManagerState(true); }

    bool AllocateUVFrames(int count);
    void SetUVFrames(const Rectf* frames, int count);
    void GenerateUVFrames();
    int GetNumUVFrames() const { return m_NumUVFrames; }
    const Rectf* GetUVFrames() const { return m_UVFrames; }
    void SetUVAnimationXTile(int value);
    void SetUVAnimationYTile(int value);
    void SetUVAnimationCycles(float value);
    const UVAnimation& GetUVAnimation() const { return m_UVAnimation; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;

private:
    ParticleEmitter* EmitterOf() const;
    void AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& bounds) const;
    void FreeUVFrames();

    UVAnimation m_UVAnimation;
    int m_NumUVFrames;
    Rectf* m_UVFrames;
};

void RegisterClass_ParticleRenderer();
