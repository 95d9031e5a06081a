#pragma once
// One camera's culling: the culling parameters turned into the visible lists, the renderers that
// need callbacks gathered, the lights found, and the notifications sent. Written as range jobs over
// the lists with combine steps; the jobs run inline on this platform, in the order given.
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"

class AABB;
class BaseRenderer;
class Camera;
struct CullResults;
struct SceneNode;

enum
{
    kMinNodesPerCullingJob = 256,
    kMinNodesPerCallbackJob = 500
};

// The full pass: frustum pass, callback gathering, lights, then the notifications.
void CullScene(SceneCullingParameters& params, const Camera* camera, CullResults& results);
// The occlusion query of the static list; only when the output uses occlusion.
void CullStaticSceneWithUmbra(JobFence& done, const SceneCullingParameters& params, CullingOutput& output);
// Frustum, layer, LOD and distance tests of all five lists.
void CullDynamicScene(JobFence& done, const JobFence& dependsOn, const SceneCullingParameters& params, CullingOutput& output);
void PrepareSceneNodes(CullResults* results);
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers);
// `handles[i]` is renderer i's scene handle (or -1): a renderer whose node was disabled by an
// earlier receiver (destroyed or switched off) is passed over.
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& renderers, const int32_t* handles);
// Every camera intermediate renderer visible without a test, then the lights when asked.
void CullIntermediateRenderersOnly(const SceneCullingParameters& params, CullResults& results);

// Layer, renderer, pending removal and LOD.
bool IsNodeVisibleFast(const SceneNode& node, const SceneCullingParameters& params);
// The per-layer distance.
bool IsNodeVisibleSlow(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params);
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& params);

// The list filters; each compacts in place and keeps the order.
void ProcessIndexListIsNodeVisibleStep1(const SceneCullingParameters& params, const SceneNode* nodes, int begin, int end,
                                        IndexList& list);
void ProcessIndexListIsNodeVisibleStep2(const SceneCullingParameters& params, const SceneNode* nodes, const AABB* bounds,
                                        IndexList& list);
void ProcessIndexListIsNodeVisibleInOut(const SceneCullingParameters& params, const SceneNode* nodes, const AABB* bounds,
                                        IndexList& list);
void CullObjectsWithoutUmbra(const SceneCullingParameters& params, const AABB* bounds, IndexList& list);
