// The script calls of NavMeshObstacle: each resolves the script object to the component first (a
// null or destroyed one raises the null-reference exception); vectors travel by pointer.
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/Navigation/Module/NavigationBindings.h"

namespace
{
// Returns a reference, so the calls below need no null check of their own.
NavMeshObstacle& Obstacle(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<NavMeshObstacle>(self).GetReference();
}

// Scripts see full height and size while the component stores halves, so the getters double and
// the setters halve.
float Obstacle_get_height(MonoObject* self) { return 2.0f * Obstacle(self).GetExtents().y; }
void Obstacle_set_height(MonoObject* self, float v) { Obstacle(self).SetHeight(v); }
// The radius is read from x alone; SetRadius writes x and z together, so they agree for a capsule.
// On a box this is just half the width.
float Obstacle_get_radius(MonoObject* self) { return Obstacle(self).GetExtents().x; }
void Obstacle_set_radius(MonoObject* self, float v) { Obstacle(self).SetRadius(v); }
void Obstacle_get_velocity(MonoObject* self, Vector3f* out) { *out = Obstacle(self).GetVelocity(); }
// The velocity is only stored. It raises no status bit, so it does not count as a change of the
// obstacle.
void Obstacle_set_velocity(MonoObject* self, const Vector3f* v) { Obstacle(self).SetVelocity(*v); }
bool Obstacle_get_carving(MonoObject* self) { return Obstacle(self).GetCarving(); }
// The managed bool arrives as one byte, and any nonzero value counts as true.
void Obstacle_set_carving(MonoObject* self, unsigned char v) { Obstacle(self).SetCarving(v != 0); }
bool Obstacle_get_carveOnlyStationary(MonoObject* self) { return Obstacle(self).GetCarveOnlyStationary(); }
void Obstacle_set_carveOnlyStationary(MonoObject* self, unsigned char v) { Obstacle(self).SetCarveOnlyStationary(v != 0); }
float Obstacle_get_carvingMoveThreshold(MonoObject* self) { return Obstacle(self).GetMoveThreshold(); }
// Stored as given; UpdateState raises a negative or zero threshold to 1e-5 when it uses it.
void Obstacle_set_carvingMoveThreshold(MonoObject* self, float v) { Obstacle(self).SetMoveThreshold(v); }
float Obstacle_get_carvingTimeToStationary(MonoObject* self) { return Obstacle(self).GetTimeToStationary(); }
void Obstacle_set_carvingTimeToStationary(MonoObject* self, float v) { Obstacle(self).SetTimeToStationary(v); }
int Obstacle_get_shape(MonoObject* self) { return Obstacle(self).GetShape(); }
// A different shape also refits centre and size, so a script that wants its own size must set it
// after the shape.
void Obstacle_set_shape(MonoObject* self, int v) { Obstacle(self).SetShape(v); }
void Obstacle_get_center(MonoObject* self, Vector3f* out) { *out = Obstacle(self).GetCenter(); }
void Obstacle_set_center(MonoObject* self, const Vector3f* v) { Obstacle(self).SetCenter(*v); }
void Obstacle_get_size(MonoObject* self, Vector3f* out) { *out = Obstacle(self).GetExtents() * 2.0f; }
// A size of (1, 2, 1) is stored as extents (0.5, 1, 0.5), and get_size doubles it back.
void Obstacle_set_size(MonoObject* self, const Vector3f* v) { Obstacle(self).SetExtents(*v * 0.5f); }
void Obstacle_FitExtents(MonoObject* self) { Obstacle(self).FitExtents(); }

// Adjacent string literals join, so each entry becomes the full class and method name at compile
// time.
#define OBSTACLE_CALL(name) "OstraEngine.NavMeshObstacle::" name
// Each name pairs with the function at the same position in s_ObstacleFunctions, so an entry must
// be added or moved in both tables alike. The INTERNAL_ names are the calls that pass a vector by
// pointer. A null ends the table.
const char* const s_ObstacleNames[] = {
    OBSTACLE_CALL("get_height"), OBSTACLE_CALL("set_height"), OBSTACLE_CALL("get_radius"), OBSTACLE_CALL("set_radius"),
    OBSTACLE_CALL("INTERNAL_get_velocity"), OBSTACLE_CALL("INTERNAL_set_velocity"), OBSTACLE_CALL("get_carving"),
    OBSTACLE_CALL("set_carving"), OBSTACLE_CALL("get_carveOnlyStationary"), OBSTACLE_CALL("set_carveOnlyStationary"),
    OBSTACLE_CALL("get_carvingMoveThreshold"), OBSTACLE_CALL("set_carvingMoveThreshold"),
    OBSTACLE_CALL("get_carvingTimeToStationary"), OBSTACLE_CALL("set_carvingTimeToStationary"),
    OBSTACLE_CALL("get_shape"), OBSTACLE_CALL("set_shape"), OBSTACLE_CALL("INTERNAL_get_center"),
    OBSTACLE_CALL("INTERNAL_set_center"), OBSTACLE_CALL("INTERNAL_get_size"), OBSTACLE_CALL("INTERNAL_set_size"),
    OBSTACLE_CALL("FitExtents"), nullptr,
};
#undef OBSTACLE_CALL
// Casting to an untyped pointer drops the signature, so the compiler cannot check a handler
// against its name or its managed declaration.
const void* const s_ObstacleFunctions[] = {
    (const void*)&Obstacle_get_height, (const void*)&Obstacle_set_height, (const void*)&Obstacle_get_radius,
    (const void*)&Obstacle_set_radius, (const void*)&Obstacle_get_velocity, (const void*)&Obstacle_set_velocity,
    (const void*)&Obstacle_get_carving, (const void*)&Obstacle_set_carving,
    (const void*)&Obstacle_get_carveOnlyStationary, (const void*)&Obstacle_set_carveOnlyStationary,
    (const void*)&Obstacle_get_carvingMoveThreshold, (const void*)&Obstacle_set_carvingMoveThreshold,
    (const void*)&Obstacle_get_carvingTimeToStationary, (const void*)&Obstacle_set_carvingTimeToStationary,
    (const void*)&Obstacle_get_shape, (const void*)&Obstacle_set_shape, (const void*)&Obstacle_get_center,
    (const void*)&Obstacle_set_center, (const void*)&Obstacle_get_size, (const void*)&Obstacle_set_size,
    (const void*)&Obstacle_FitExtents, nullptr,
};
// Entries of both tables are pointers of the same size, so equal sizes mean equal counts. A
// swapped order still passes.
static_assert(sizeof(s_ObstacleNames) == sizeof(s_ObstacleFunctions), "one handler per name");
// 21 calls and the closing null make 22.
static_assert(sizeof(s_ObstacleNames) / sizeof(s_ObstacleNames[0]) == 22, "the obstacle's 21 calls");
} // namespace

void ExportNavMeshObstacleBindings()
{
    RegisterBindingTable(s_ObstacleNames, s_ObstacleFunctions);
}
