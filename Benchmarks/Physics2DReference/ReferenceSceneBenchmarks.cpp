// The reference engine (Debian's box2d) on the shared scenes, in an executable of its own: its classes
// carry the same names as ours.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

inline void SceneSegment(b2EdgeShape& edge, const b2Vec2& v1, const b2Vec2& v2)
{
    edge.SetTwoSided(v1, v2);
}

#include "Benchmarks/Physics2DEngine/Physics2DScenes.h"

OSTRA_PHYSICS2D_SCENE_BENCHMARKS(BM_Reference)

BENCHMARK_MAIN();
