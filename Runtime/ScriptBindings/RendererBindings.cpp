// The renderer rows of the graphics export: OstraEngine.MeshFilter, the CombineInstance struct,
// OstraEngine.SkinnedMeshRenderer, OstraEngine.Renderer, OstraEngine.MeshRenderer and
// OstraEngine.StaticBatchingUtility, registered ahead of the property blocks. The combine
// elements and the reflection-probe blend infos are read and written through the field offsets the
// runtime gives, so the same code serves 32- and 64-bit builds.
#include <cstring>
#include <vector>
#include <limits>
#include <string>

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ScriptBindings/BindingSupport.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"

using BindingsInternal::ToUTF8;
using GraphicsBindingSupport::ArrayLength;
using GraphicsBindingSupport::MeshForInstanceID;
using GraphicsBindingSupport::StructElements;
using GraphicsBindingSupport::StructFieldOffset;

namespace
{
// ObjectArg views an argument as the base Object, for helpers that cast down themselves and for
// code that only needs to know whether the native object still exists.
typedef ReadOnlyScriptingObjectOfType<Object> ObjectArg;
typedef ReadOnlyScriptingObjectOfType<Mesh> RendererMeshArg;
// A property block is not an engine object with an instance ID: its managed object holds the
// native sheet's address in a pointer field, so it needs a different view from the others.
typedef ScriptingObjectWithIntPtrField<ShaderPropertySheet> RendererPropertyBlockArg;

// Resolves self for every OstraEngine.Renderer row, raising the null-reference exception for a
// null or destroyed object. The downcast is not checked at run time. It holds as long as these
// handlers are bound to Renderer methods, whose self is a renderer of some kind.
Renderer& RendererOf(MonoObject* self)
{
    return static_cast<Renderer&>(ObjectArg(self).GetReference());
}
// The view itself is typed here, so no downcast from Object is needed.
SkinnedMeshRenderer& SkinnedOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<SkinnedMeshRenderer>(self).GetReference();
}
MeshRenderer& MeshRendererOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<MeshRenderer>(self).GetReference();
}
// Works like RendererOf: the lookup is made as a base Object and the cast to MeshFilter is
// unchecked, so use it for MeshFilter rows only.
MeshFilter& MeshFilterOf(MonoObject* self)
{
    return static_cast<MeshFilter&>(ObjectArg(self).GetReference());
}
// Takes a plain pointer. Callers that hold a PPtr cast it first, as in (Transform*), and that cast
// is what resolves the reference to a live object.
MonoObject* WrapperOf(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}
// Setters that store a reference use this ID to build a PPtr, without needing the native object
// itself.
int InstanceIDOf(MonoObject* object)
{
    return Scripting::GetInstanceIDFor(object);
}

// An array of the class ID's wrappers, one per reference (null where the object is missing).
template<class T>
MonoArray* ArrayOfObjects(const dynamic_array<PPtr<T> >& objects, int classID)
{
    // The array is made at its final length, and its element class comes from the class ID and not
    // from T. The two must agree: Transform goes with kClassID_Transform, Material with
    // kClassID_Material.
    MonoArray* array = GraphicsBindingSupport::NewObjectArray(classID, objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, WrapperOf((T*)objects[i]));
    return array;
}

// The world box of the renderer's game object; all zero when it has no size (or no game object).
AABB RendererWorldBounds(Renderer& renderer)
{
    // This zero box is also the answer for a renderer without a game object, which returns before
    // the world box is asked for.
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (renderer.GetGameObjectPtr() == nullptr)
        return bounds;
    renderer.GetWorldAABB(bounds);
    // Only an extent of exactly zero on all three axes counts as no size, and then the center is
    // dropped too: a point box at (5, 0, 0) comes back at the origin. A flat box with extent (1,
    // 0, 1) is kept as it is.
    const Vector3f& extent = bounds.GetExtent();
    if (extent.x == 0 && extent.y == 0 && extent.z == 0)
        bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return bounds;
}

// ---- OstraEngine.MeshFilter

MonoObject* MeshFilter_Get_Custom_PropMesh(MonoObject* self)
{
    // The mesh property goes through the filter's instantiated-mesh accessors and sharedMesh
    // through its shared ones. Keep the two pairs apart, since they are different operations on
    // the filter.
    return WrapperOf(MeshFilterOf(self).GetInstantiatedMesh());
}
void MeshFilter_Set_Custom_PropMesh(MonoObject* self, MonoObject* mesh)
{
    // GetPtr lets a null or destroyed mesh through as a null pointer, so assigning null does not
    // raise an exception here.
    MeshFilterOf(self).SetInstantiatedMesh(RendererMeshArg(mesh).GetPtr());
}
MonoObject* MeshFilter_Get_Custom_PropSharedMesh(MonoObject* self)
{
    return WrapperOf((Mesh*)MeshFilterOf(self).GetSharedMesh());
}
void MeshFilter_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* mesh)
{
    // The shared mesh is given as a reference by instance ID, where the instantiated one above is
    // given as a pointer.
    MeshFilterOf(self).SetSharedMesh(PPtr<Mesh>(InstanceIDOf(mesh)));
}

// ---- OstraEngine.CombineInstance (the struct itself is not read)

MonoObject* CombineInstance_CUSTOM_InternalGetMesh(void* /*self*/, int instanceID)
{
    // The struct carries its mesh as an instance ID, which the script passes in. That ID alone
    // decides the result.
    return WrapperOf(MeshForInstanceID(instanceID));
}

// ---- OstraEngine.SkinnedMeshRenderer

MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(MonoObject* self)
{
    // A missing bone keeps its place as null, so index i of the result is bone i of the renderer.
    return ArrayOfObjects(SkinnedOf(self).GetBones(), kClassID_Transform);
}
// A null array gives an empty bone list; null or destroyed elements become empty references.
void SkinnedMeshRenderer_Set_Custom_PropBones(MonoObject* self, MonoArray* bones)
{
    // The list uses the temporary allocator and lives only until this function returns.
    dynamic_array<PPtr<Transform> > list(kMemTempAlloc);
    // With a count of zero the loop never runs, so a null array is not dereferenced.
    const size_t count = bones != nullptr ? ArrayLength(bones) : 0;
    // The new elements hold no defined value after this call, so the loop below has to write every
    // one of them, the empty ones included.
    list.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(bones, i);
        // A destroyed transform may still have a managed object, so testing the element for null
        // would not be enough; GetPtr also shows whether the native object is there. An array of a
        // live bone, a destroyed one and a null gives three entries: the live bone's ID, 0 and 0.
        list[i] = PPtr<Transform>(ObjectArg(element).GetPtr() != nullptr ? InstanceIDOf(element) : 0);
    }
    SkinnedOf(self).SetBones(list);
}
MonoObject* SkinnedMeshRenderer_Get_Custom_PropRootBone(MonoObject* self)
{
    return WrapperOf((Transform*)SkinnedOf(self).GetRootBone());
}
void SkinnedMeshRenderer_Set_Custom_PropRootBone(MonoObject* self, MonoObject* rootBone)
{
    // Null clears the root bone by storing instance ID 0, the same empty reference the bone list
    // uses.
    SkinnedOf(self).SetRootBone(PPtr<Transform>(rootBone != nullptr ? InstanceIDOf(rootBone) : 0));
}
int SkinnedMeshRenderer_Get_Custom_PropQuality(MonoObject* self)
{
    return SkinnedOf(self).GetQuality();
}
void SkinnedMeshRenderer_Set_Custom_PropQuality(MonoObject* self, int quality)
{
    // The number is passed on as given; no range check is made here.
    SkinnedOf(self).SetQuality(quality);
}
MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(MonoObject* self)
{
    // A skinned renderer has this one mesh property. There is no row for an instantiated mesh as
    // MeshFilter has.
    return WrapperOf(SkinnedOf(self).GetMesh());
}
void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* mesh)
{
    // Null is accepted and reaches the renderer as a null pointer.
    SkinnedOf(self).SetMesh(RendererMeshArg(mesh).GetPtr());
}
MonoBoolean SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(MonoObject* self)
{
    return SkinnedOf(self).GetUpdateWhenOffscreen() ? 1 : 0;
}
void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(MonoObject* self, MonoBoolean value)
{
    SkinnedOf(self).SetUpdateWhenOffscreen(value != 0);
}
MonoBoolean SkinnedMeshRenderer_Get_Custom_PropSkinnedMotionVectors(MonoObject* self)
{
    return SkinnedOf(self).GetSkinnedMeshMotionVectors() ? 1 : 0;
}
void SkinnedMeshRenderer_Set_Custom_PropSkinnedMotionVectors(MonoObject* self, MonoBoolean value)
{
    SkinnedOf(self).SetSkinnedMeshMotionVectors(value != 0);
}
void SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    // The renderer fills the caller's box directly through the reference, so no temporary is
    // needed.
    SkinnedOf(self).GetSkinnedMeshLocalAABB(*value);
}
void SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB* value)
{
    SkinnedOf(self).SetLocalAABB(*value);
}
void SkinnedMeshRenderer_CUSTOM_BakeMesh(MonoObject* self, MonoObject* mesh)
{
    SkinnedMeshRenderer& renderer = SkinnedOf(self);
    // The target mesh must exist, unlike in the sharedMesh setter: GetReference raises the
    // exception for a null or destroyed one. The renderer is resolved first, so when both are gone
    // it is the renderer that is reported.
    renderer.BakeMesh(RendererMeshArg(mesh).GetReference());
}
// The renderer checks the index against its blend shapes (negative ones included).
float SkinnedMeshRenderer_CUSTOM_GetBlendShapeWeight(MonoObject* self, int index)
{
    return SkinnedOf(self).GetBlendShapeWeight(index);
}
void SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight(MonoObject* self, int index, float value)
{
    SkinnedOf(self).SetBlendShapeWeight(index, value);
}

// ---- OstraEngine.Renderer

MonoObject* Renderer_Get_Custom_PropStaticBatchRootTransform(MonoObject* self)
{
    // The cast resolves the stored reference, so a root that has since been destroyed comes back
    // as null.
    return WrapperOf((Transform*)RendererOf(self).GetStaticBatchRoot());
}
void Renderer_Set_Custom_PropStaticBatchRootTransform(MonoObject* self, MonoObject* transform)
{
    RendererOf(self).SetStaticBatchRoot(PPtr<Transform>(InstanceIDOf(transform)));
}
int Renderer_Get_Custom_PropStaticBatchIndex(MonoObject* self)
{
    // Zero stands for no static batch, as get_isPartOfStaticBatch below relies on.
    return RendererOf(self).GetStaticBatchIndex();
}
// A negative material index would address memory before the renderer's table, and the largest int
// leaves no count that could hold it.
void Renderer_CUSTOM_SetSubsetIndex(MonoObject* self, int index, int subSetIndexForMaterial)
{
    // The renderer is resolved before the index is checked, so a dead renderer is reported ahead
    // of a bad index.
    Renderer& renderer = RendererOf(self);
    // This check has to come first: index + 1 below would overflow for the largest int. The raise
    // does not return, so a bad index never reaches the table.
    if (index < 0 || index == std::numeric_limits<int>::max())
        Scripting::RaiseOutOfRangeException("Material index %d is out of range.", index);
    // The table only grows here and never shrinks. With one material, index 2 raises the count to
    // 3 and then sets entry 2; with five materials the count stays 5.
    if (renderer.GetMaterialCount() <= index)
        renderer.SetMaterialCount(index + 1);
    renderer.SetSubsetIndex(index, subSetIndexForMaterial);
}
MonoBoolean Renderer_Get_Custom_PropIsPartOfStaticBatch(MonoObject* self)
{
    // Tests the batch index, whereas the lightmap scale setter below decides by the subset
    // indices. Any non-zero index counts.
    return RendererOf(self).GetStaticBatchIndex() != 0 ? 1 : 0;
}
void Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = RendererOf(self).GetWorldToLocalMatrix();
}
void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = RendererOf(self).GetLocalToWorldMatrix();
}
MonoBoolean Renderer_Get_Custom_PropEnabled(MonoObject* self)
{
    return RendererOf(self).GetEnabled() ? 1 : 0;
}
void Renderer_Set_Custom_PropEnabled(MonoObject* self, MonoBoolean enabled)
{
    RendererOf(self).SetEnabled(enabled != 0);
}
// Returns the full mode as a number. The castShadows rows below show the same field as a plain yes
// or no.
int Renderer_Get_Custom_PropShadowCastingMode(MonoObject* self)
{
    return (int)RendererOf(self).GetRendererData().castShadows;
}
void Renderer_Set_Custom_PropShadowCastingMode(MonoObject* self, int mode)
{
    // Only the low two bits are kept, so the stored mode lies between 0 and 3: 5 becomes 1 and -1
    // becomes 3. A value out of range therefore wraps and raises no error.
    RendererOf(self).SetCastShadows((ShadowCastingMode)(mode & 3));
}
MonoBoolean Renderer_Get_Custom_PropCastShadows(MonoObject* self)
{
    // Every mode except off reads as true, so the exact mode is lost in this view.
    return RendererOf(self).GetRendererData().castShadows != kShadowCastingOff ? 1 : 0;
}
void Renderer_Set_Custom_PropCastShadows(MonoObject* self, MonoBoolean cast)
{
    // True always writes the plain on mode. Reading true from a renderer in some other casting
    // mode and writing it back therefore replaces that mode; use shadowCastingMode to preserve it.
    RendererOf(self).SetCastShadows(cast != 0 ? kShadowCastingOn : kShadowCastingOff);
}
MonoBoolean Renderer_Get_Custom_PropReceiveShadows(MonoObject* self)
{
    return RendererOf(self).GetRendererData().receiveShadows != 0 ? 1 : 0;
}
void Renderer_Set_Custom_PropReceiveShadows(MonoObject* self, MonoBoolean receive)
{
    RendererOf(self).SetReceiveShadows(receive != 0);
}
MonoObject* Renderer_Get_Custom_PropMaterial(MonoObject* self)
{
    // This read is not passive: it asks the renderer to instantiate the material in slot 0 and
    // assign the instance to the renderer. Use sharedMaterial to look without that effect.
    return WrapperOf(RendererOf(self).GetAndAssignInstantiatedMaterial(0, false));
}
// Both the material and the shared-material setter.
void Renderer_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material)
{
    // Slot 0 must exist before it is written, so a renderer without materials first gets one slot.
    // Slots after the first are left alone.
    Renderer& renderer = RendererOf(self);
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(InstanceIDOf(material)), 0);
}
MonoObject* Renderer_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    Renderer& renderer = RendererOf(self);
    // A renderer with no material slots gives null, and slot 0 is not read at all. The stored
    // material is returned without being instantiated.
    return renderer.GetMaterialCount() > 0 ? WrapperOf((Material*)renderer.GetMaterial(0)) : nullptr;
}
MonoArray* Renderer_Get_Custom_PropMaterials(MonoObject* self)
{
    Renderer& renderer = RendererOf(self);
    // The count is read once and sizes the array, so each slot from 0 to count - 1 gets one entry
    // in the same position.
    const int count = renderer.GetMaterialCount();
    MonoArray* array = GraphicsBindingSupport::NewObjectArray(kClassID_Material, (size_t)count);
    // As with the single material, each slot is instantiated and assigned as it is read, so
    // reading the array affects the whole renderer.
    for (int i = 0; i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (size_t)i,
                                                      WrapperOf(renderer.GetAndAssignInstantiatedMaterial(i, false)));
    return array;
}
MonoArray* Renderer_Get_Custom_PropSharedMaterials(MonoObject* self)
{
    // Copies the stored references into a new array without instantiating anything; an empty slot
    // or a missing material becomes a null entry.
    return ArrayOfObjects(RendererOf(self).GetMaterialArray(), kClassID_Material);
}
// Both the materials and the shared-materials setter.
void Renderer_Set_Custom_PropMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer& renderer = RendererOf(self);
    // A null array is an error, while an empty one is valid and leaves the renderer with no
    // materials. The check comes before any change, so a failed call keeps the old materials.
    if (materials == nullptr)
        Scripting::RaiseNullException("material array is null");
    const size_t count = ArrayLength(materials);
    // The count is set before the loop so that every slot written below exists. It can also shrink
    // the table: an array of two on a renderer with five materials leaves two.
    renderer.SetMaterialCount((int)count);
    for (size_t i = 0; i < count; ++i)
        renderer.SetMaterial(PPtr<Material>(InstanceIDOf(Scripting::GetScriptingArrayObjectElementNoRefImpl(materials, i))), (int)i);
}
// Goes through RendererWorldBounds, so scripts get an all-zero box, not an error, for a renderer
// with no game object.
void Renderer_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = RendererWorldBounds(RendererOf(self));
}
int Renderer_Get_Custom_PropLightmapIndex(MonoObject* self)
{
    // The renderer keeps one index per lightmap type. These rows use the static type and the
    // realtime rows below the dynamic one; mixing up the two constants would write the wrong
    // lightmap.
    return RendererOf(self).GetLightmapIndexInt(kLightmapTypeStatic);
}
void Renderer_Set_Custom_PropLightmapIndex(MonoObject* self, int index)
{
    RendererOf(self).SetLightmapIndexInt(index, kLightmapTypeStatic);
}
int Renderer_Get_Custom_PropRealtimeLightmapIndex(MonoObject* self)
{
    return RendererOf(self).GetLightmapIndexInt(kLightmapTypeDynamic);
}
void Renderer_Set_Custom_PropRealtimeLightmapIndex(MonoObject* self, int index)
{
    RendererOf(self).SetLightmapIndexInt(index, kLightmapTypeDynamic);
}
// Scale and offset share one Vector4 per lightmap type, in an array indexed by the same constants
// as the lightmap index rows.
void Renderer_CUSTOM_INTERNAL_get_lightmapScaleOffset(MonoObject* self, Vector4f* value)
{
    *value = RendererOf(self).GetRendererData().lightmapST[kLightmapTypeStatic];
}
// A statically batched renderer's scale and offset are already in the batch's UVs: the value is
// kept, with a warning that it shows no change.
void Renderer_CUSTOM_INTERNAL_set_lightmapScaleOffset(MonoObject* self, const Vector4f* value)
{
    Renderer& renderer = RendererOf(self);
    // A non-empty list of subset indices is what marks the renderer as batched here. The warning
    // carries the instance ID, so the message is tied to this renderer.
    if (!renderer.GetSubsetIndices().empty())
        DebugStringToFile(Format("The renderer %s is a part of a static batch. Setting the lightmap scale and offset "
                                 "will not affect the rendering. The scale and offset is already burnt into the "
                                 "lightmapping UVs in the static batch.",
                                 renderer.GetName()),
                          0, __FILE__, __LINE__, kLogModeWarning, renderer.GetInstanceID());
    // Runs in both cases, since the warning does not return early; a later read gives back the new
    // value.
    renderer.SetLightmapST(*value, kLightmapTypeStatic);
}
MonoBoolean Renderer_Get_Custom_PropMotionVectors(MonoObject* self)
{
    return RendererOf(self).GetRendererData().motionVectors != 0 ? 1 : 0;
}
void Renderer_Set_Custom_PropMotionVectors(MonoObject* self, MonoBoolean enabled)
{
    RendererOf(self).SetMotionVectors(enabled != 0);
}
void Renderer_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset(MonoObject* self, Vector4f* value)
{
    *value = RendererOf(self).GetRendererData().lightmapST[kLightmapTypeDynamic];
}
void Renderer_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset(MonoObject* self, const Vector4f* value)
{
    // The realtime value is stored without the static batch warning that the static one gives.
    RendererOf(self).SetLightmapST(*value, kLightmapTypeDynamic);
}
MonoBoolean Renderer_Get_Custom_PropIsVisible(MonoObject* self)
{
    return RendererOf(self).IsVisibleInScene() ? 1 : 0;
}
MonoBoolean Renderer_Get_Custom_PropUseLightProbes(MonoObject* self)
{
    // A yes-or-no view of lightProbeUsage: every usage except off reads as true.
    return RendererOf(self).GetRendererData().lightProbeUsage != kLightProbeUsageOff ? 1 : 0;
}
void Renderer_Set_Custom_PropUseLightProbes(MonoObject* self, MonoBoolean use)
{
    // True always selects blended probes, so it replaces any other usage the renderer had. Scripts
    // that need the exact usage go through lightProbeUsage.
    RendererOf(self).SetLightProbeUsage(use != 0 ? kLightProbeUsageBlendProbes : kLightProbeUsageOff);
}
int Renderer_Get_Custom_PropLightProbeUsage(MonoObject* self)
{
    return (int)RendererOf(self).GetRendererData().lightProbeUsage;
}
void Renderer_Set_Custom_PropLightProbeUsage(MonoObject* self, int usage)
{
    // Keeps the low two bits, as for the shadow mode: 6 becomes 2, and 4 becomes 0.
    RendererOf(self).SetLightProbeUsage((LightProbeUsage)(usage & 3));
}
MonoObject* Renderer_Get_Custom_PropLightProbeProxyVolumeOverride(MonoObject* self)
{
    return WrapperOf((GameObject*)RendererOf(self).GetLightProbeVolumeOverride());
}
void Renderer_Set_Custom_PropLightProbeProxyVolumeOverride(MonoObject* self, MonoObject* gameObject)
{
    // The override is a reference to a game object, not to a component on it, so the getter casts
    // to GameObject as well.
    RendererOf(self).SetLightProbeVolumeOverride(PPtr<GameObject>(InstanceIDOf(gameObject)));
}
MonoObject* Renderer_Get_Custom_PropProbeAnchor(MonoObject* self)
{
    // The same anchor is passed to the reflection probe search in
    // GetClosestReflectionProbesInternal, so changing it can change that result too.
    return WrapperOf((Transform*)RendererOf(self).GetProbeAnchor());
}
void Renderer_Set_Custom_PropProbeAnchor(MonoObject* self, MonoObject* anchor)
{
    RendererOf(self).SetProbeAnchor(PPtr<Transform>(InstanceIDOf(anchor)));
}
int Renderer_Get_Custom_PropReflectionProbeUsage(MonoObject* self)
{
    return (int)RendererOf(self).GetRendererData().reflectionProbeUsage;
}
void Renderer_Set_Custom_PropReflectionProbeUsage(MonoObject* self, int usage)
{
    // Masked to the range 0 to 3 like the other usage fields, so 7 becomes 3. The probe search
    // below reads this field back as a ReflectionProbeUsage.
    RendererOf(self).SetReflectionProbeUsage(usage & 3);
}
void Renderer_CUSTOM_SetPropertyBlock(MonoObject* self, MonoObject* properties)
{
    Renderer& renderer = RendererOf(self);
    // A null block is a valid argument and means remove the overrides, so the pointer is tested
    // here and no exception is raised.
    ShaderPropertySheet* sheet = RendererPropertyBlockArg(properties).GetPtr();
    if (sheet == nullptr)
    {
        renderer.ClearCustomProperties();
        return;
    }
    // The hash is computed before the sheet is handed over, so the renderer receives a sheet whose
    // hash matches its current contents.
    sheet->ComputeHash();
    renderer.CopyCustomPropertiesFrom(*sheet);
}
void Renderer_CUSTOM_GetPropertyBlock(MonoObject* self, MonoObject* dest)
{
    Renderer& renderer = RendererOf(self);
    // Here the block is the destination and must exist, so a null one raises an exception where
    // SetPropertyBlock would clear.
    ShaderPropertySheet* sheet = RendererPropertyBlockArg(dest).GetPtr();
    if (sheet == nullptr)
        Scripting::RaiseNullException("dest property block is null");
    // The script's block is overwritten in both cases. A renderer without properties of its own
    // clears it, so values left in a reused block are not mistaken for the renderer's.
    if (const ShaderPropertySheet* own = renderer.GetCustomProperties())
        sheet->CopyFrom(*own);
    else
        sheet->Clear(true);
}
MonoString* Renderer_Get_Custom_PropSortingLayerName(MonoObject* self)
{
    // The name is held in a local so that its characters stay valid while the managed string is
    // built from them. The length is passed along, so the end of the string does not depend on a
    // terminator.
    const OstraStr name = RendererOf(self).GetSortingLayerName();
    return scripting_string_new(name.c_str(), (int)name.size());
}
void Renderer_Set_Custom_PropSortingLayerName(MonoObject* self, MonoString* name)
{
    Renderer& renderer = RendererOf(self);
    // Managed strings are UTF-16, so the name is converted to UTF-8 before the renderer sees it.
    renderer.SetSortingLayerName(OstraStr(ToUTF8(name)));
}
int Renderer_Get_Custom_PropSortingLayerID(MonoObject* self)
{
    return RendererOf(self).GetSortingLayerID();
}
void Renderer_Set_Custom_PropSortingLayerID(MonoObject* self, int id)
{
    // Name and ID are two ways to set the sorting layer; the ID is passed on unchecked.
    RendererOf(self).SetSortingLayerID(id);
}
int Renderer_Get_Custom_PropSortingOrder(MonoObject* self)
{
    return RendererOf(self).GetSortingOrder();
}
void Renderer_Set_Custom_PropSortingOrder(MonoObject* self, int order)
{
    // The order is narrowed to a signed 16-bit number, so only -32768 to 32767 pass unchanged.
    // Larger values wrap: 32768 becomes -32768, which would sort at the opposite end.
    RendererOf(self).SetSortingOrder((int16_t)order);
}

// Splits the blend infos into two parallel arrays, the form the list filler takes. Entry i of both
// arrays describes the same probe, and an empty result is passed on with a count of zero.
void FillProbeList(MonoObject* result, const dynamic_array<ReflectionProbeBlendInfo>& probes)
{
    std::vector<Object*> objects(probes.size());
    std::vector<float> weights(probes.size());
    for (size_t i = 0; i < probes.size(); ++i)
    {
        objects[i] = probes[i].probe;
        weights[i] = probes[i].weight;
    }
    Scripting::FillReflectionProbeBlendList(result, objects.data(), weights.data(), probes.size());
}

// Fills a List<ReflectionProbeBlendInfo> with the probes that reach the renderer's bounds.
void Renderer_CUSTOM_GetClosestReflectionProbesInternal(MonoObject* self, MonoObject* result)
{
    Renderer& renderer = RendererOf(self);
    // Uses the same box that scripts read from the bounds property, so a renderer without a game
    // object searches with a zero box at the origin.
    const AABB bounds = RendererWorldBounds(renderer);
    dynamic_array<ReflectionProbeBlendInfo> probes(kMemTempAlloc);
    // Without a probe manager the array stays empty, and the list filler below is still called,
    // with zero probes. The anchor is resolved to a pointer here and may be null.
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->GetClosestProbes(bounds, (Transform*)renderer.GetProbeAnchor(),
                                  (ReflectionProbeUsage)renderer.GetRendererData().reflectionProbeUsage, probes);
    FillProbeList(result, probes);
}

// ---- OstraEngine.MeshRenderer

MonoObject* MeshRenderer_Get_Custom_PropAdditionalVertexStreams(MonoObject* self)
{
    return WrapperOf(MeshRendererOf(self).GetAdditionalVertexStreams());
}
void MeshRenderer_Set_Custom_PropAdditionalVertexStreams(MonoObject* self, MonoObject* mesh)
{
    // A null or destroyed mesh is passed on as a null pointer, so scripts can assign null without
    // an exception.
    MeshRendererOf(self).SetAdditionalVertexStreams(RendererMeshArg(mesh).GetPtr());
}

// ---- OstraEngine.StaticBatchingUtility

MonoObject* StaticBatchingUtility_CUSTOM_InternalCombineVertices(MonoArray* meshes, MonoString* meshName)
{
    // Offsets are looked up once per field by its managed name, before the loop, and then used for
    // each element. Renaming a field in the script struct means changing the string here too.
    const StructElements elements(meshes);
    const int meshAt = elements.Offset("meshInstanceID");
    const int streamsAt = elements.Offset("additionalVertexStreamsInstanceID");
    const int transformAt = elements.Offset("transform");
    const int scaleOffsetAt = elements.Offset("lightmapScaleOffset");
    const int realtimeScaleOffsetAt = elements.Offset("realtimeLightmapScaleOffset");
    // One native instance per array element, in the same order, so element i of the script array
    // is instance i of the combine.
    CombineInstances instances(elements.Count());
    for (size_t i = 0; i < elements.Count(); ++i)
    {
        CombineInstance& instance = instances[i];
        // Both meshes arrive as instance IDs, and the type given to Read must match the managed
        // field's size: a 32-bit integer for IDs, four floats for a scale and offset, sixteen for
        // the matrix.
        instance.mesh = MeshForInstanceID(elements.Read<int32_t>(i, meshAt));
        instance.additionalVertexStreams = MeshForInstanceID(elements.Read<int32_t>(i, streamsAt));
        instance.transform = elements.Read<Matrix4x4f>(i, transformAt);
        instance.lightmapScaleOffset = elements.Read<Vector4f>(i, scaleOffsetAt);
        instance.realtimeLightmapScaleOffset = elements.Read<Vector4f>(i, realtimeScaleOffsetAt);
    }
    // The new mesh is reset and awakened before the combine writes into it, so the combine starts
    // from an initialized, empty object. The order of these three calls matters.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(0);
    // The converted name is kept in a local because the combine takes a bare character pointer,
    // which must stay valid for the whole call.
    const std::string name = ToUTF8(meshName);
    CombineMeshVerticesForStaticBatching(instances, name.c_str(), *mesh, true);
    // The wrapper is the script's handle on the new mesh. This step supplies the vertices;
    // InternalCombineIndices is the one that fills in the indices of a combined mesh.
    return WrapperOf(mesh);
}
// The combined mesh must exist: a null or destroyed one raises the null-reference exception.
void StaticBatchingUtility_CUSTOM_InternalCombineIndices(MonoArray* submeshes, MonoObject* combinedMesh)
{
    // Reads a different element layout from the vertex step: a submesh entry names its mesh, a
    // vertex offset and a submesh index, with no lightmap data or extra vertex streams.
    const StructElements elements(submeshes);
    const int meshAt = elements.Offset("meshInstanceID");
    const int vertexOffsetAt = elements.Offset("vertexOffset");
    const int subMeshAt = elements.Offset("subMeshIndex");
    const int transformAt = elements.Offset("transform");
    CombineInstances instances(elements.Count());
    for (size_t i = 0; i < elements.Count(); ++i)
    {
        CombineInstance& instance = instances[i];
        instance.mesh = MeshForInstanceID(elements.Read<int32_t>(i, meshAt));
        // The vertex offset comes from the script and is not compared here with the size of the
        // combined mesh.
        instance.vertexOffset = elements.Read<int32_t>(i, vertexOffsetAt);
        instance.subMeshIndex = elements.Read<int32_t>(i, subMeshAt);
        instance.transform = elements.Read<Matrix4x4f>(i, transformAt);
    }
    // The target is resolved only after the elements have been read, but before anything is
    // written, so a failure here leaves every mesh unchanged.
    Mesh& mesh = RendererMeshArg(combinedMesh).GetReference();
    CombineMeshIndicesForStaticBatching(instances, mesh, false, true);
    // Both flags are set before AwakeFromLoad, which runs last so that it sees the finished
    // indices together with these settings. From then on the mesh is marked as not readable.
    mesh.SetKeepIndices(true);
    mesh.SetIsReadable(false);
    mesh.AwakeFromLoad(0);
}

// Paired by position with s_RendererBindingFunctions and closed by a nullptr. Keep each class's
// rows in the same order in both tables.
const char* const s_RendererBindingNames[] = {
    "OstraEngine.MeshFilter::get_mesh",
    "OstraEngine.MeshFilter::set_mesh",
    "OstraEngine.MeshFilter::get_sharedMesh",
    "OstraEngine.MeshFilter::set_sharedMesh",
    "OstraEngine.CombineInstance::InternalGetMesh",
    "OstraEngine.SkinnedMeshRenderer::get_bones",
    "OstraEngine.SkinnedMeshRenderer::set_bones",
    "OstraEngine.SkinnedMeshRenderer::get_rootBone",
    "OstraEngine.SkinnedMeshRenderer::set_rootBone",
    "OstraEngine.SkinnedMeshRenderer::get_quality",
    "OstraEngine.SkinnedMeshRenderer::set_quality",
    "OstraEngine.SkinnedMeshRenderer::get_sharedMesh",
    "OstraEngine.SkinnedMeshRenderer::set_sharedMesh",
    "OstraEngine.SkinnedMeshRenderer::get_updateWhenOffscreen",
    "OstraEngine.SkinnedMeshRenderer::set_updateWhenOffscreen",
    "OstraEngine.SkinnedMeshRenderer::get_skinnedMotionVectors",
    "OstraEngine.SkinnedMeshRenderer::set_skinnedMotionVectors",
    "OstraEngine.SkinnedMeshRenderer::INTERNAL_get_localBounds",
    "OstraEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds",
    "OstraEngine.SkinnedMeshRenderer::BakeMesh",
    "OstraEngine.SkinnedMeshRenderer::GetBlendShapeWeight",
    "OstraEngine.SkinnedMeshRenderer::SetBlendShapeWeight",
    "OstraEngine.Renderer::get_staticBatchRootTransform",
    "OstraEngine.Renderer::set_staticBatchRootTransform",
    "OstraEngine.Renderer::get_staticBatchIndex",
    "OstraEngine.Renderer::SetSubsetIndex",
    "OstraEngine.Renderer::get_isPartOfStaticBatch",
    "OstraEngine.Renderer::INTERNAL_get_worldToLocalMatrix",
    "OstraEngine.Renderer::INTERNAL_get_localToWorldMatrix",
    "OstraEngine.Renderer::get_enabled",
    "OstraEngine.Renderer::set_enabled",
    "OstraEngine.Renderer::get_shadowCastingMode",
    "OstraEngine.Renderer::set_shadowCastingMode",
    "OstraEngine.Renderer::get_castShadows",
    "OstraEngine.Renderer::set_castShadows",
    "OstraEngine.Renderer::get_receiveShadows",
    "OstraEngine.Renderer::set_receiveShadows",
    "OstraEngine.Renderer::get_material",
    "OstraEngine.Renderer::set_material",
    "OstraEngine.Renderer::get_sharedMaterial",
    "OstraEngine.Renderer::set_sharedMaterial",
    "OstraEngine.Renderer::get_materials",
    "OstraEngine.Renderer::set_materials",
    "OstraEngine.Renderer::get_sharedMaterials",
    "OstraEngine.Renderer::set_sharedMaterials",
    "OstraEngine.Renderer::INTERNAL_get_bounds",
    "OstraEngine.Renderer::get_lightmapIndex",
    "OstraEngine.Renderer::set_lightmapIndex",
    "OstraEngine.Renderer::get_realtimeLightmapIndex",
    "OstraEngine.Renderer::set_realtimeLightmapIndex",
    "OstraEngine.Renderer::INTERNAL_get_lightmapScaleOffset",
    "OstraEngine.Renderer::INTERNAL_set_lightmapScaleOffset",
    "OstraEngine.Renderer::get_motionVectors",
    "OstraEngine.Renderer::set_motionVectors",
    "OstraEngine.Renderer::INTERNAL_get_realtimeLightmapScaleOffset",
    "OstraEngine.Renderer::INTERNAL_set_realtimeLightmapScaleOffset",
    "OstraEngine.Renderer::get_isVisible",
    "OstraEngine.Renderer::get_useLightProbes",
    "OstraEngine.Renderer::set_useLightProbes",
    "OstraEngine.Renderer::get_lightProbeUsage",
    "OstraEngine.Renderer::set_lightProbeUsage",
    "OstraEngine.Renderer::get_lightProbeProxyVolumeOverride",
    "OstraEngine.Renderer::set_lightProbeProxyVolumeOverride",
    "OstraEngine.Renderer::get_probeAnchor",
    "OstraEngine.Renderer::set_probeAnchor",
    "OstraEngine.Renderer::get_reflectionProbeUsage",
    "OstraEngine.Renderer::set_reflectionProbeUsage",
    "OstraEngine.Renderer::SetPropertyBlock",
    "OstraEngine.Renderer::GetPropertyBlock",
    "OstraEngine.Renderer::get_sortingLayerName",
    "OstraEngine.Renderer::set_sortingLayerName",
    "OstraEngine.Renderer::get_sortingLayerID",
    "OstraEngine.Renderer::set_sortingLayerID",
    "OstraEngine.Renderer::get_sortingOrder",
    "OstraEngine.Renderer::set_sortingOrder",
    "OstraEngine.Renderer::GetClosestReflectionProbesInternal",
    "OstraEngine.MeshRenderer::get_additionalVertexStreams",
    "OstraEngine.MeshRenderer::set_additionalVertexStreams",
    "OstraEngine.StaticBatchingUtility::InternalCombineVertices",
    "OstraEngine.StaticBatchingUtility::InternalCombineIndices",
    nullptr,
};
// Two handlers appear twice on purpose of the pairing: set_material and set_sharedMaterial share
// one, and so do set_materials and set_sharedMaterials. Dropping a repeated entry would shift
// every later row onto the wrong name, and the pointer casts hide such a mismatch from the
// compiler.
const void* const s_RendererBindingFunctions[] = {
    (const void*)&MeshFilter_Get_Custom_PropMesh,
    (const void*)&MeshFilter_Set_Custom_PropMesh,
    (const void*)&MeshFilter_Get_Custom_PropSharedMesh,
    (const void*)&MeshFilter_Set_Custom_PropSharedMesh,
    (const void*)&CombineInstance_CUSTOM_InternalGetMesh,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropBones,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropBones,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropRootBone,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropRootBone,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropQuality,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropQuality,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropSharedMesh,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropSharedMesh,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen,
    (const void*)&SkinnedMeshRenderer_Get_Custom_PropSkinnedMotionVectors,
    (const void*)&SkinnedMeshRenderer_Set_Custom_PropSkinnedMotionVectors,
    (const void*)&SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds,
    (const void*)&SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds,
    (const void*)&SkinnedMeshRenderer_CUSTOM_BakeMesh,
    (const void*)&SkinnedMeshRenderer_CUSTOM_GetBlendShapeWeight,
    (const void*)&SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight,
    (const void*)&Renderer_Get_Custom_PropStaticBatchRootTransform,
    (const void*)&Renderer_Set_Custom_PropStaticBatchRootTransform,
    (const void*)&Renderer_Get_Custom_PropStaticBatchIndex,
    (const void*)&Renderer_CUSTOM_SetSubsetIndex,
    (const void*)&Renderer_Get_Custom_PropIsPartOfStaticBatch,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix,
    (const void*)&Renderer_Get_Custom_PropEnabled,
    (const void*)&Renderer_Set_Custom_PropEnabled,
    (const void*)&Renderer_Get_Custom_PropShadowCastingMode,
    (const void*)&Renderer_Set_Custom_PropShadowCastingMode,
    (const void*)&Renderer_Get_Custom_PropCastShadows,
    (const void*)&Renderer_Set_Custom_PropCastShadows,
    (const void*)&Renderer_Get_Custom_PropReceiveShadows,
    (const void*)&Renderer_Set_Custom_PropReceiveShadows,
    (const void*)&Renderer_Get_Custom_PropMaterial,
    (const void*)&Renderer_Set_Custom_PropMaterial,
    (const void*)&Renderer_Get_Custom_PropSharedMaterial,
    (const void*)&Renderer_Set_Custom_PropMaterial,
    (const void*)&Renderer_Get_Custom_PropMaterials,
    (const void*)&Renderer_Set_Custom_PropMaterials,
    (const void*)&Renderer_Get_Custom_PropSharedMaterials,
    (const void*)&Renderer_Set_Custom_PropMaterials,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_bounds,
    (const void*)&Renderer_Get_Custom_PropLightmapIndex,
    (const void*)&Renderer_Set_Custom_PropLightmapIndex,
    (const void*)&Renderer_Get_Custom_PropRealtimeLightmapIndex,
    (const void*)&Renderer_Set_Custom_PropRealtimeLightmapIndex,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_lightmapScaleOffset,
    (const void*)&Renderer_CUSTOM_INTERNAL_set_lightmapScaleOffset,
    (const void*)&Renderer_Get_Custom_PropMotionVectors,
    (const void*)&Renderer_Set_Custom_PropMotionVectors,
    (const void*)&Renderer_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset,
    (const void*)&Renderer_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset,
    (const void*)&Renderer_Get_Custom_PropIsVisible,
    (const void*)&Renderer_Get_Custom_PropUseLightProbes,
    (const void*)&Renderer_Set_Custom_PropUseLightProbes,
    (const void*)&Renderer_Get_Custom_PropLightProbeUsage,
    (const void*)&Renderer_Set_Custom_PropLightProbeUsage,
    (const void*)&Renderer_Get_Custom_PropLightProbeProxyVolumeOverride,
    (const void*)&Renderer_Set_Custom_PropLightProbeProxyVolumeOverride,
    (const void*)&Renderer_Get_Custom_PropProbeAnchor,
    (const void*)&Renderer_Set_Custom_PropProbeAnchor,
    (const void*)&Renderer_Get_Custom_PropReflectionProbeUsage,
    (const void*)&Renderer_Set_Custom_PropReflectionProbeUsage,
    (const void*)&Renderer_CUSTOM_SetPropertyBlock,
    (const void*)&Renderer_CUSTOM_GetPropertyBlock,
    (const void*)&Renderer_Get_Custom_PropSortingLayerName,
    (const void*)&Renderer_Set_Custom_PropSortingLayerName,
    (const void*)&Renderer_Get_Custom_PropSortingLayerID,
    (const void*)&Renderer_Set_Custom_PropSortingLayerID,
    (const void*)&Renderer_Get_Custom_PropSortingOrder,
    (const void*)&Renderer_Set_Custom_PropSortingOrder,
    (const void*)&Renderer_CUSTOM_GetClosestReflectionProbesInternal,
    (const void*)&MeshRenderer_Get_Custom_PropAdditionalVertexStreams,
    (const void*)&MeshRenderer_Set_Custom_PropAdditionalVertexStreams,
    (const void*)&StaticBatchingUtility_CUSTOM_InternalCombineVertices,
    (const void*)&StaticBatchingUtility_CUSTOM_InternalCombineIndices,
    nullptr,
};
// Compares lengths only. Unlike the probe table there is no fixed row count, so a row removed from
// both tables still compiles, and a swapped pair is not noticed.
static_assert(sizeof(s_RendererBindingNames) == sizeof(s_RendererBindingFunctions), "one handler per name");
} // namespace

void RegisterRendererInternalCalls()
{
    // Only the two table addresses are passed, so the closing nullptr entries must stay last.
    RegisterBindingTable(s_RendererBindingNames, s_RendererBindingFunctions);
}
