// The gizmo export: OstraEngine.Gizmos. The player draws no gizmos, so every drawing row and both
// setters do nothing; the colour reads white and the matrix the identity whatever was set.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"

namespace
{
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere(const Vector3f*, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f*, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawMesh(MonoObject*, int, const Vector3f*, const Quaternionf*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireMesh(MonoObject*, int, const Vector3f*, const Quaternionf*, const Vector3f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon(const Vector3f*, MonoString*, MonoBoolean) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture(const Rectf*, MonoObject*, int, int, int, int, MonoObject*) {}
void Gizmos_CUSTOM_INTERNAL_get_color(ColorRGBAf* value)
{
    *value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf*) {}
void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f* value)
{
    value->SetIdentity();
}
void Gizmos_CUSTOM_INTERNAL_set_matrix(const Matrix4x4f*) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum(const Vector3f*, float, float, float, float) {}

const char* const s_GizmoNames[] = {
    "OstraEngine.Gizmos::INTERNAL_CALL_DrawLine",       "OstraEngine.Gizmos::INTERNAL_CALL_DrawWireSphere",
    "OstraEngine.Gizmos::INTERNAL_CALL_DrawSphere",     "OstraEngine.Gizmos::INTERNAL_CALL_DrawWireCube",
    "OstraEngine.Gizmos::INTERNAL_CALL_DrawCube",       "OstraEngine.Gizmos::INTERNAL_CALL_DrawMesh",
    "OstraEngine.Gizmos::INTERNAL_CALL_DrawWireMesh",   "OstraEngine.Gizmos::INTERNAL_CALL_DrawIcon",
    "OstraEngine.Gizmos::INTERNAL_CALL_DrawGUITexture", "OstraEngine.Gizmos::INTERNAL_get_color",
    "OstraEngine.Gizmos::INTERNAL_set_color",           "OstraEngine.Gizmos::INTERNAL_get_matrix",
    "OstraEngine.Gizmos::INTERNAL_set_matrix",          "OstraEngine.Gizmos::INTERNAL_CALL_DrawFrustum",
    nullptr};
const void* const s_GizmoFunctions[] = {
    (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawLine,       (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere,
    (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere,     (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube,
    (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawCube,       (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawMesh,
    (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawWireMesh,   (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon,
    (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture, (const void*)&Gizmos_CUSTOM_INTERNAL_get_color,
    (const void*)&Gizmos_CUSTOM_INTERNAL_set_color,           (const void*)&Gizmos_CUSTOM_INTERNAL_get_matrix,
    (const void*)&Gizmos_CUSTOM_INTERNAL_set_matrix,          (const void*)&Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum,
    nullptr};
static_assert(sizeof(s_GizmoNames) == sizeof(s_GizmoFunctions), "one handler per name");
} // namespace

void RegisterGizmoInternalCalls()
{
    RegisterBindingTable(s_GizmoNames, s_GizmoFunctions);
}
