#pragma once
// The modules whose settings the simulation does not read yet: their stored settings, defaults and
// consistency rules, so that a system's record of 18 modules reads in order and keeps every value
// for the code that will use it.
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Modules/PlaneColliderCache.h"

class Mesh;
class MeshRenderer;
class ParticleSystemParticles;
struct ParticleSystemParticle;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
class SkinnedMeshRenderer;
class Transform;
class ParticleSystem;
namespace Ostra
{
class Component;
}

// Some ranges carry this flag in their type tree node.
enum : uint32_t { kParticleModuleRangeMetaFlag = 0x200000u };

// Most modules store three curves in a row.
template<class TransferFunction>
void TransferCurveTriple(TransferFunction& transfer, MinMaxCurve& a, const char* nameA, MinMaxCurve& b, const char* nameB,
                         MinMaxCurve& c, const char* nameC)
{
    transfer.Transfer(a, nameA);
    transfer.Transfer(b, nameB);
    transfer.Transfer(c, nameC);
}

class Renderer;

class ShapeModule : public ParticleSystemModule
{
public:
    enum { kSphere, kSphereShell, kHemisphere, kHemisphereShell, kCone, kBox, kMesh, kConeShell, kConeVolume,
           kConeVolumeShell, kCircle, kCircleEdge, kLine, kMeshRenderer, kSkinnedMeshRenderer, kShapeTypeCount };
    enum { kVertex, kEdge, kTriangle };
    ShapeModule();
    // subMeshCount < 0: no mesh cached, the material index is left as it is.
    void CheckConsistency(int subMeshCount = -1);
    void ResetSeed(uint32_t seed) { m_Random.SetSeed(seed); }
    // Places the particles [fromIndex, count) on the shape and turns their start direction (the
    // unit velocity the initial module gave) by it; the state's emitter scale scales the shape and
    // matrix (without its translation) carries it into the simulation's space.
    void Start(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& matrix,
               size_t fromIndex);
    // Widens the bounds by what the shape (scaled) and particles leaving it over a distance within
    // travel (min, max) reach.
    void CalculateProceduralBounds(MinMaxAABB& bounds, const Vector3f& scale, Vector2f travel) const;

    int32_t type;
    float radius;
    float angle;
    float length;
    float boxX, boxY, boxZ;
    float arc;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    bool randomDirection;
    // The shape's own draws: a fixed seed repeats the shape sequence.
    Rand m_Random;

    // One triangle of the mesh shape's table, sorted by area, largest first.
    struct MeshTriangleData
    {
        ColorRGBA32 color;
        float area;
        uint16_t indices[3];
    };
    // The mesh shape's vertices and triangles, copied from the mesh before a frame's emissions and
    // dropped after them, so that nothing the mesh owns is read while particles are emitted. The
    // acquisitions are counted (the system's own frame, parents playing into it as a sub-emitter):
    // the copy goes with the last release.
    void AcquireMeshData();
    void ReleaseMeshData();
    // The mesh reference changed: a copy held for this frame is taken again from the new mesh.
    void DropMeshData();
    int GetMeshAcquireCount() const { return m_MeshAcquireCount; }
    // The settings back to a new module's; a mesh copy held for this frame is taken again.
    void ResetToDefaults();
    const std::vector<MeshTriangleData>& GetMeshTriangles() const { return m_Triangles; }

    // The mesh changed: the triangle table is made again at the next acquisition.
    void DidModifyMeshData();
    // The mesh is going: the table goes with it and the module leaves the mesh's users.
    void DidDeleteMesh();
    // The object the mesh tells of its changes (the owning system); none for a module of its own.
    void SetMeshUser(Object* owner);
    // How often the triangle table was made.
    int GetTriangleTableBuilds() const { return m_TableBuilds; }
    ~ShapeModule();
    ShapeModule(const ShapeModule&) = default;
    ShapeModule& operator=(const ShapeModule&) = default;

private:
    struct TableKey
    {
        int mesh, renderer, type;
        bool useMaterialIndex;
        int materialIndex;
        bool useColors;
        bool operator==(const TableKey& o) const
        {
            return mesh == o.mesh && renderer == o.renderer && type == o.type && useMaterialIndex == o.useMaterialIndex &&
                   materialIndex == o.materialIndex && useColors == o.useColors;
        }
    };
    // The link into the mesh's user list belongs to this module's object: copies leave it alone.
    struct MeshLink
    {
        MeshUserNode node;
        Mesh* mesh = nullptr;
        MeshLink() = default;
        MeshLink(const MeshLink&) {}
        MeshLink& operator=(const MeshLink&) { return *this; }
    };
    void BuildMeshData();
    void BuildTriangleTable(Mesh& mesh, const Renderer* renderer, const TableKey& key);
    void ClearMeshData();
    void UnlinkMesh();
    int m_MeshAcquireCount = 0;
    MeshLink m_MeshLink;
    bool m_TableValid = false;
    TableKey m_TableKey = {0, 0, 0, false, 0, false};
    size_t m_TableVertexCount = 0;
    int m_TableBuilds = 0;
    void PlaceOnMesh(const ParticleSystemState& state, ParticleSystemParticles& particles, const Matrix4x4f& matrix,
                     size_t fromIndex);
    std::vector<Vector3f> m_MeshPositions;
    std::vector<Vector3f> m_MeshNormals;
    std::vector<ColorRGBA32> m_MeshColors; // empty: white
    std::vector<MeshTriangleData> m_Triangles;
    float m_TotalArea = 0.0f;

public:

    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
        transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
        transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
        transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
        transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
        transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
        // The first form's cone always started in random directions.
        if (transfer.IsOldVersion(1) && type == kCone)
            randomDirection = true;
    }
};

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule();
    // Multiplies the render-time sizes (one array per axis; y and z only when threeD) of every
    // particle of the storage by the curve at its age.
    void Update(const ParticleSystemParticles& particles, float* const sizes[3], bool threeD) const;
    void UpdateSingle(const ParticleSystemParticle& particle, bool threeD, Vector3f& size) const;
    MinMaxCurve curve, y, z;
    bool separateAxes;

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferCurveTriple(transfer, curve, "curve", y, "y", z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule();
    void CheckConsistency();
    void Update(const ParticleSystemParticles& particles, float* const sizes[3], bool threeD) const;
    void UpdateSingle(const ParticleSystemParticle& particle, bool threeD, Vector3f& size) const;
    MinMaxCurve curve, y, z;
    Vector2f range;
    bool separateAxes;

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferCurveTriple(transfer, curve, "curve", y, "y", z, "z");
        transfer.Transfer(range, "range", (TransferMetaFlags)kParticleModuleRangeMetaFlag);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule();
    // Adds the angular speed of [from, to) at their ages, times each particle's rotation sign: about z, and
    // about x and y too with separate axes when the particles keep 3D rotations.
    void Update(ParticleSystemParticles& particles, float randomizeRotationDirection, size_t from, size_t to) const;
    // The closed form: every particle of the storage turns by its speed integrated over its age.
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& particles, float randomizeRotationDirection) const;
    MinMaxCurve x, y, curve;
    bool separateAxes;

    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferCurveTriple(transfer, x, "x", y, "y", curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule();
    void CheckConsistency();
    void Update(ParticleSystemParticles& particles, float randomizeRotationDirection, size_t from, size_t to) const;
    MinMaxCurve x, y, curve;
    bool separateAxes;
    Vector2f range;

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferCurveTriple(transfer, x, "x", y, "y", curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range", (TransferMetaFlags)kParticleModuleRangeMetaFlag);
    }
};

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule();
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colours) const;
    void UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& colour) const;
    MinMaxGradient gradient;

    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule();
    void CheckConsistency();
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colours) const;
    void UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& colour) const;
    MinMaxGradient gradient;
    Vector2f range;

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", (TransferMetaFlags)kParticleModuleRangeMetaFlag);
    }
};

// The texture sheet animation.
class UVModule : public ParticleSystemModule
{
public:
    UVModule();
    void CheckConsistency();
    // One sheet position in [0, 1) per particle of the storage.
    void Update(const ParticleSystemParticles& particles, float* frames) const;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    int32_t tilesX, tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    int32_t uvChannelMask;
    bool randomRow;

    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
};

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule();
    // Adds the velocity of the particles [from, to) at their ages to their animated velocity.
    void Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to) const;
    // The closed form: every particle moves by the velocity integrated over its age and carries
    // the velocity of its age.
    void UpdateProcedural(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                          ParticleSystemParticles& particles) const;
    // The box the velocity carries a particle through within time (through the matrix, without its
    // translation, when the velocity is in world space).
    MinMaxAABB CalculateProceduralBounds(const Matrix4x4f& matrix, float time) const;
    MinMaxCurve x, y, z;
    bool inWorldSpace;

    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferCurveTriple(transfer, x, "x", y, "y", z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
};

// The inherit velocity module keeps its curve: the oldest stored form of the initial module
// turns into it.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    InheritVelocityModule();
    void CheckConsistency();
    // Per step: the emitter's velocity (current, or at birth) scaled by the curve, into the
    // animated velocity. Nothing in local space.
    void Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to) const;
    // At birth of [from, to), emitted at system time t.
    void Start(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& particles,
               size_t from, size_t to, float t) const;
    MinMaxCurve& GetCurve() { return m_Curve; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Curve, "m_Curve");
    }

private:
    int32_t m_Mode;
    MinMaxCurve m_Curve;
};

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule();
    void Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt);
    // The closed form: every particle moves by the force integrated twice over its age and gains
    // it integrated once.
    void UpdateProcedural(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                          ParticleSystemParticles& particles) const;
    // The box the force carries a particle through over a life of maxLifetime.
    MinMaxAABB CalculateProceduralBounds(const Matrix4x4f& matrix, float maxLifetime) const;
    MinMaxCurve x, y, z;
    bool inWorldSpace;
    bool randomizePerFrame;
    // Draws of the per-step random forces: one sequence for the module's life.
    Rand m_Random;

    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferCurveTriple(transfer, x, "x", y, "y", z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}
    // Blows the particles [from, to) with the wind zones cached in the state before the step.
    void Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;
    float multiplier;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
};

// The limit velocity over lifetime.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule();
    void CheckConsistency();
    void Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;
    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace;
    bool separateAxis;
    float dampen;

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferCurveTriple(transfer, x, "x", y, "y", z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
};

// A layer mask stored as "BitField".
struct ParticleCollisionLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

enum { kParticleCollisionPlanes = 6 };

class CollisionModule : public ParticleSystemModule
{
public:
    CollisionModule();
    void CheckConsistency();
    int32_t type; // 0 planes, 1 world
    int32_t collisionMode; // 0 3D, 1 2D
    PPtr<Transform> planes[kParticleCollisionPlanes];
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float maxKillSpeed;
    float radiusScale;
    ParticleCollisionLayerMask collidesWith;
    int32_t maxCollisionShapes;
    int32_t quality;
    float voxelSize;
    bool collisionMessages;
    bool collidesWithDynamic;
    bool interiorCollisions;
    // The response's draws (bounce, energy loss, dampen).
    Rand m_Random;
    // World collisions' planes by cell and direction; it lives as long as the module.
    PlaneColliderCache m_PlaneCache;
    void ResetSeed(uint32_t seed) { m_Random.SetSeed(seed); }

    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.SetVersion(3);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        static const char* const kPlane[kParticleCollisionPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        for (int i = 0; i < kParticleCollisionPlanes; ++i)
            transfer.Transfer(planes[i], kPlane[i]);
        if (transfer.IsOldVersion(1))
        {
            // The first form kept the three factors as plain floats.
            float dampen = m_Dampen.GetScalar(), bounce = m_Bounce.GetScalar(), loss = m_EnergyLossOnCollision.GetScalar();
            transfer.Transfer(dampen, "dampen");
            transfer.Transfer(bounce, "bounce");
            transfer.Transfer(loss, "energyLossOnCollision");
            m_Dampen.SetScalar(dampen);
            m_Bounce.SetScalar(bounce);
            m_EnergyLossOnCollision.SetScalar(loss);
        }
        else
        {
            TransferCurveTriple(transfer, m_Dampen, "m_Dampen", m_Bounce, "m_Bounce", m_EnergyLossOnCollision,
                                "m_EnergyLossOnCollision");
        }
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(maxKillSpeed, "maxKillSpeed");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
        transfer.Transfer(interiorCollisions, "interiorCollisions");
        transfer.Align();
        // Older world collisions in 3D measured the radius in other units.
        if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
            if (type == 1 && collisionMode == 0)
                radiusScale = 0.01f;
    }
};

enum { kParticleTriggerShapes = 6 };

class TriggerModule : public ParticleSystemModule
{
public:
    enum { kIgnore = 0, kKill = 1, kCallback = 2 };
    TriggerModule();
    void CheckConsistency();
    PPtr<Ostra::Component> collisionShapes[kParticleTriggerShapes];
    int32_t inside, outside, enter, exit;
    float radiusScale;

    static const char* GetTypeString() { return "TriggerModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        static const char* const kShape[kParticleTriggerShapes] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                                   "collisionShape3", "collisionShape4", "collisionShape5"};
        for (int i = 0; i < kParticleTriggerShapes; ++i)
            transfer.Transfer(collisionShapes[i], kShape[i]);
        transfer.Transfer(inside, "inside");
        transfer.Transfer(outside, "outside");
        transfer.Transfer(enter, "enter");
        transfer.Transfer(exit, "exit");
        transfer.Transfer(radiusScale, "radiusScale");
    }
};

// The sub-emitters started at a particle's birth, collision and death.
class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}
    // The references of one kind that resolve (at most two, compacted in field order), never
    // self; the count.
    int GetSubEmitterPtrsBirth(ParticleSystem* out[2], const ParticleSystem* self) const;
    int GetSubEmitterPtrsCollision(ParticleSystem* out[2], const ParticleSystem* self) const;
    int GetSubEmitterPtrsDeath(ParticleSystem* out[2], const ParticleSystem* self) const;
    // All six, resolving ones compacted in field order (birth, collision, death), the rest null.
    int GetSubEmitterPtrs(ParticleSystem* out[6], const ParticleSystem* self) const;
    // Nulls every entry whose system stands again at a later index.
    static void RemoveDuplicatePtrs(ParticleSystem* systems[6]);
    PPtr<ParticleSystem> subEmitterBirth, subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision, subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath, subEmitterDeath1;

    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(subEmitterBirth, "subEmitterBirth");
        transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
        transfer.Transfer(subEmitterCollision, "subEmitterCollision");
        transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
        transfer.Transfer(subEmitterDeath, "subEmitterDeath");
        transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
    }
};
