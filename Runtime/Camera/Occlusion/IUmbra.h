#pragma once
// The occlusion module's interface. The core reaches it only through GetIUmbra(), which is null
// while the module is absent. The module loads and frees tomes (the baked occlusion data of a
// scene's settings), runs the portal query of a camera into a visibility record, tests boxes and
// spheres against the query's occlusion buffer, builds and queries shadow cullers, refines local
// lights, and keeps the open/closed state of portals. Slot order matters: keep it.
#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"

class AABB;
struct BlockRange;
struct Vector3f;
struct Vector4f;
namespace Umbra
{
class OcclusionBuffer;
class ShadowCuller;
class Tome;
class Visibility;
} // namespace Umbra

// The local-light culling job's record as the module reads it; its fields keep the positions of
// the lighting library's job record, which leads with them.
struct LocalLightCullJobData
{
    const SceneCullingParameters* cullingParameters;
    const Vector4f* spheres;   // per candidate light: centre and radius
    int32_t lightCount;
    const int* preciseFlags;   // per light: non-zero asks for the precise occlusion query
    const void* const* lights; // not read here
    const void* shadowCullData; // not read here
    IndexList* visibleList;    // candidates, indices into spheres; each block range is a slice of it
};

// One shadowed light's shadow-caster range job as the module reads it.
struct ShadowCullingJobData
{
    const SceneCullingParameters* cullParameters; // the light's culling parameters
    const Umbra::ShadowCuller* shadowCuller;      // built from the camera's visibility
    int32_t listIndex;                            // renderer list; 0 is the static list
    IndexList* output;                            // the light's visible list for that renderer list
};

class IUmbra
{
public:
    // 0: null for empty input or a tome the kit refuses (logged as a warning).
    virtual const Umbra::Tome* LoadUmbraTome(const uint8_t* data, uint32_t size) = 0;
    // 1: null is ignored.
    virtual void CleanupUmbraTomeData(const Umbra::Tome* tome) = 0;
    // 2
    virtual int GetTomeSize(const Umbra::Tome* tome) = 0;
    // 3: the static node count of the renderer scene.
    virtual int GetUmbraObjectCount(const Umbra::Tome* tome) = 0;
    // 4: an index into the scene settings' objects array.
    virtual int GetObjectUserID(const Umbra::Tome* tome, int object) = 0;
    // 5, 6
    virtual Umbra::ShadowCuller* CreateShadowCuller() = 0;
    virtual void DeleteShadowCuller(Umbra::ShadowCuller* culler) = 0;
    // 7
    virtual Umbra::OcclusionBuffer* GetUmbraVisibilityOutputBuffer(const Umbra::Visibility* visibility) = 0;
    // 8: without storage the module allocates the object indices (temporary job memory).
    virtual Umbra::Visibility* AllocateVisibility(const Umbra::Tome* tome, int* objectIndexStorage,
                                                  MemLabelIdentifier label) = 0;
    // 9: null is ignored; the object indices are freed only when asked.
    virtual void FreeVisibility(Umbra::Visibility* visibility, bool freeObjectIndices, MemLabelIdentifier label) = 0;
    // 10: "Invalid portal index" for an index not below the gate count.
    virtual void SetOcclusionPortalEnabled(const Umbra::Tome* tome, void* gateState, uint32_t portal, bool open) = 0;
    // 11: the current scene's gate state with its portals bound; null without gates or portals.
    virtual void* SetupPortals() = 0;
    // 12: refines one block of candidate local lights; the range's size becomes the kept count.
    virtual void OcclusionCullLocalLights(LocalLightCullJobData& job, BlockRange& range) = 0;
    // 13: fills one range of a shadowed light's list; returns the number written.
    virtual int CullShadowCastersWithUmbraThreaded(ShadowCullingJobData& job, BlockRange& range, int jobIndex) = 0;
    // 14: merges the query jobs' results into the first visibility and visible list 0.
    virtual void RemoveDuplicatesFromMultipleIndexLists(CullingOutput& output, const Umbra::Tome* tome,
                                                        Umbra::Visibility** visibilities, int count) = 0;
    // 15: true when the query ended with status 5 (occlusion must be off for the camera).
    virtual bool QueryPortalVisibility(Umbra::Visibility* visibility, const SceneCullingParameters* params, uint32_t flags,
                                       int jobIndex, int jobCount) = 0;
    // 16
    virtual void BuildMaskShadowCuller(Umbra::ShadowCuller& culler, const Umbra::Visibility* visibility,
                                       const SceneCullingParameters* params, const Vector3f* lightDirection,
                                       const Vector3f* corners, int boxCount) = 0;
    // 17: keeps, in order, the entries whose box the buffer sees.
    virtual void CullDynamicObjectsUmbra(const AABB* bounds, const Umbra::OcclusionBuffer* buffer, IndexList& list) = 0;
    // 18: per sphere in [begin, end): visible sets `bit`; hidden clears it only when asked.
    virtual void CullBoundingSpheresUmbra(const Vector4f* spheres, const Umbra::OcclusionBuffer* buffer, uint32_t begin,
                                          uint32_t end, uint8_t* flags, uint8_t bit, bool clearWhenHidden) = 0;

protected:
    ~IUmbra() {}
};
