#pragma once
// What a camera's culling asks of the occlusion module beyond the static query: the visibility that
// receives the query into visible list 0, the static list's filter after the query, and the
// occlusion-buffer test that stands in for the plane test of the other lists.
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Foundation/Threads/JobQueue.h"

class AABB;

// With a tome (and the module), visible list 0 gets room for every occlusion object and the output
// a visibility writing straight into it; otherwise no visibility.
void InitUmbraCullingOutput(CullingOutput& output, const Umbra::Tome* tome);
// Frees the visibility (not list 0, which the output owns).
void ReleaseUmbraCullingOutput(CullingOutput& output);
// False while the output does not use occlusion; else keeps, in order, the entries whose box the
// query's occlusion buffer sees.
bool CullObjectsWithUmbraBuffer(const CullingOutput& output, const AABB* bounds, IndexList& list);
// False while the output does not use occlusion; else each sphere in [begin, end) whose box the
// query's buffer sees sets `bit`, a hidden one clears it when asked.
bool CullSpheresWithUmbraBuffer(const CullingOutput* output, const Vector4f* spheres, uint32_t begin, uint32_t end,
                                uint8_t* flags, uint8_t bit, bool clearWhenHidden);
// With occlusion on, schedules list 0's part of the frustum pass into `done`: one range, whose
// combine keeps the queried entries that pass the node tests (no custom callback). False otherwise.
bool ScheduleUmbraStaticListFilter(JobFence& done, const SceneCullingParameters& params, CullingOutput& output);
