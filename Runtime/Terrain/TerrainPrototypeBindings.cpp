// Script calls that edit a terrain asset's kinds of trees and details, its placed trees and its
// texture layers, and the "Tree" component's calls. Script records ("TreePrototype", "DetailPrototype") are read and
// written field by field; objects cross as wrappers one way and as references the other.
#include <string.h>
#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"

// Named: the unity build joins this file with the other terrain calls.
namespace TerrainEditCalls
{
// The calls below resolve their script object here first, before any container is built, so an
// exception raised while resolving leaves nothing allocated in the frame.
TerrainData& DataOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<TerrainData>(self).GetReference();
}

Terrain& TerrainOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Terrain>(self).GetReference();
}

// A field of a script record; a field the class lacks leaves `out` as it was.
void GetField(MonoObject* record, const char* name, void* out)
{
    // mono_field_get_value copies the raw field, so `out` must point to storage of the field's own
    // type: the number or struct itself for a value field, a MonoObject* for a reference field.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(record), name))
        mono_field_get_value(record, field, out);
}

// Reads a wrapper out of a record and turns it into the reference the asset stores. T must be the
// engine type the script field holds.
template<class T>
PPtr<T> ReferenceField(MonoObject* record, const char* name)
{
    // Starts null because GetField leaves it untouched when the class has no such field; the
    // lookup then begins from a null wrapper instead of a stray pointer.
    MonoObject* wrapper = nullptr;
    GetField(record, name, &wrapper);
    return PPtr<T>(ReadOnlyScriptingObjectOfType<T>(wrapper).GetPtr());
}

// The opposite way to ReferenceField: a reference field is given the wrapper itself, while the
// value fields elsewhere in this file are given by address. A missing object is written as null,
// so the script reads null there.
void SetReferenceField(MonoObject* record, const char* name, Object* object)
{
    MonoSetObjectField(record, name, object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr);
}

// The elements of a script array of records, all null-checked before anything is allocated: a
// raised exception leaves this frame without running its destructors.
std::vector<MonoObject*> RecordsOf(MonoArray* array)
{
    // A null array counts as empty, so assigning null to a prototype list clears it. The tree
    // instance setter differs and raises for null.
    const size_t count = array != nullptr ? scripting_array_length(array) : 0;
    // This pass only checks. Filling the vector in the same loop would leak its memory when a
    // later element turned out to be null.
    for (size_t i = 0; i < count; ++i)
        if (Scripting::GetScriptingArrayObjectElementNoRefImpl(array, i) == nullptr)
            Scripting::RaiseNullException("Element %d is null", (int)i);
    // From here on nothing in this function raises by itself, so the vector can be allocated.
    std::vector<MonoObject*> records(count);
    for (size_t i = 0; i < count; ++i)
        records[i] = Scripting::GetScriptingArrayObjectElementNoRefImpl(array, i);
    return records;
}

// Trees. The script struct is the stored instance plus a field of its own, so elements are
// copied one by one at the script's stride.
size_t ScriptTreeStride(MonoClass* klass)
{
    // A class that was not found gives stride 0 and fails the test below like a struct that is too
    // small. Copying sizeof(TreeInstance) bytes to or from a smaller element would run into its
    // neighbour. The comparison is made in int so that a negative size fails too.
    const int stride = klass != nullptr ? scripting_class_array_element_size(klass) : 0;
    if (stride < (int)sizeof(TreeInstance))
        Scripting::RaiseNullException("TreeInstance is not defined");
    return (size_t)stride;
}

MonoArray* TerrainData_GetTreeInstances(MonoObject* self)
{
    // A reference to the asset's own list, not a copy; the loop below copies each element out of
    // it.
    const dynamic_array<TreeInstance>& trees = DataOf(self).GetTreeDatabase().GetInstances();
    MonoClass* klass = GetBuiltinScriptingClass("TreeInstance", true);
    const size_t stride = ScriptTreeStride(klass);
    MonoArray* array = scripting_array_new(klass, stride, trees.size());
    // Only the first sizeof(TreeInstance) bytes of each element are written. Whatever the script
    // struct has after them is not touched here.
    for (size_t i = 0; i < trees.size(); ++i)
        memcpy(scripting_array_element_ptr(array, i, stride), &trees[i], sizeof(TreeInstance));
    return array;
}

// Replaces the whole list of placed trees. Null and the stride are checked before the native array
// is allocated, for the same reason as in RecordsOf.
void TerrainData_SetTreeInstances(MonoObject* self, MonoArray* array)
{
    TreeDatabase& database = DataOf(self).GetTreeDatabase();
    if (array == nullptr)
        Scripting::RaiseNullException("value is null");
    const size_t stride = ScriptTreeStride(GetBuiltinScriptingClass("TreeInstance", true));
    const size_t count = scripting_array_length(array);
    dynamic_array<TreeInstance> trees(kMemTerrain);
    // Left uninitialised because the loop overwrites every element in full.
    trees.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        memcpy(&trees[i], scripting_array_element_ptr(array, i, stride), sizeof(TreeInstance));
    // The new list goes in by swap, without another copy; the old one ends up in `trees` and is
    // freed when the function returns.
    database.GetInstances().swap(trees);
    // Positions clamped and trees of no prototype dropped before any renderer reads them.
    database.UpdateTreeInstances();
}

// Builds the full list first and hands it over in one call, so the database is not changed while
// records are still being read.
void TerrainData_SetTreePrototypes(MonoObject* self, MonoArray* array)
{
    TreeDatabase& database = DataOf(self).GetTreeDatabase();
    const std::vector<MonoObject*> records = RecordsOf(array);
    dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
    for (MonoObject* record : records)
    {
        // A fresh prototype per record: a field the script class lacks keeps the native default
        // instead of the value of the record before.
        TreePrototype prototype;
        prototype.prefab = ReferenceField<GameObject>(record, "m_Prefab");
        GetField(record, "m_BendFactor", &prototype.bendFactor);
        prototypes.push_back(prototype);
    }
    database.SetTreePrototypes(prototypes);
}

void TerrainData_RemoveTreePrototype(MonoObject* self, int index)
{
    DataOf(self).GetTreeDatabase().RemoveTreePrototype(index);
}

// The script passes the struct by reference, so it arrives as a pointer to the native layout and
// is read during the call.
void TerrainData_AddTree(MonoObject* self, const TreeInstance* instance)
{
    DataOf(self).GetTreeDatabase().AddTree(*instance);
}

// The position is two-dimensional and reaches the database unchanged, as do the radius and the
// prototype index; the result is the database's own.
int TerrainData_RemoveTrees(MonoObject* self, const Vector2f* position, float radius, int prototypeIndex)
{
    return DataOf(self).GetTreeDatabase().RemoveTrees(*position, radius, prototypeIndex);
}

// The asset tells its terrains; their tree renderers take the new tree in at once.
void Terrain_AddTreeInstance(MonoObject* self, const TreeInstance* instance)
{
    // A terrain without data ignores the call.
    if (TerrainData* data = TerrainOf(self).GetTerrainData())
        data->GetTreeDatabase().AddTree(*instance);
}

// Same edit as TerrainData_RemoveTrees, reached through the terrain. Without data there is nothing
// to remove and the answer is 0.
int Terrain_RemoveTrees(MonoObject* self, const Vector2f* position, float radius, int prototypeIndex)
{
    TerrainData* data = TerrainOf(self).GetTerrainData();
    return data != nullptr ? data->GetTreeDatabase().RemoveTrees(*position, radius, prototypeIndex) : 0;
}

void TerrainData_RefreshPrototypes(MonoObject* self)
{
    TerrainData& data = DataOf(self);
    data.GetDetailDatabase().RefreshPrototypes();
    data.GetTreeDatabase().RefreshPrototypes();
}

// Details.
MonoArray* TerrainData_GetDetailPrototypes(MonoObject* self)
{
    // The list belongs to the asset. The loop takes each entry by value, so the addresses passed
    // to MonoSetObjectField point into a local copy and not into the asset.
    const std::vector<DetailPrototype>& prototypes = DataOf(self).GetDetailDatabase().GetPrototypes();
    MonoClass* klass = GetBuiltinScriptingClass("DetailPrototype", true);
    std::vector<MonoObject*> records;
    if (klass != nullptr)
        for (DetailPrototype p : prototypes)
        {
            MonoObject* record = scripting_object_new(klass);
            // A record that could not be created is left out, so the script array can be shorter
            // than the list and later entries move down by one.
            if (record == nullptr)
                continue;
            // The casts resolve the stored references to objects; one that resolves to nothing
            // becomes null in the record.
            SetReferenceField(record, "m_Prototype", (GameObject*)p.prototype);
            SetReferenceField(record, "m_PrototypeTexture", (Texture2D*)p.prototypeTexture);
            MonoSetObjectField(record, "m_HealthyColor", &p.healthyColor);
            MonoSetObjectField(record, "m_DryColor", &p.dryColor);
            MonoSetObjectField(record, "m_MinWidth", &p.minWidth);
            MonoSetObjectField(record, "m_MaxWidth", &p.maxWidth);
            MonoSetObjectField(record, "m_MinHeight", &p.minHeight);
            MonoSetObjectField(record, "m_MaxHeight", &p.maxHeight);
            MonoSetObjectField(record, "m_NoiseSpread", &p.noiseSpread);
            MonoSetObjectField(record, "m_BendFactor", &p.bendFactor);
            MonoSetObjectField(record, "m_RenderMode", &p.renderMode);
            MonoSetObjectField(record, "m_UsePrototypeMesh", &p.usePrototypeMesh);
            records.push_back(record);
        }
    return Scripting::CreateScriptingArrayFromScriptingObjects(records.data(), (int)records.size(), klass);
}

// The lightmap factor is no script's to change: a replaced layer keeps the one it had.
void TerrainData_SetDetailPrototypes(MonoObject* self, MonoArray* array)
{
    TerrainData& data = DataOf(self);
    DetailDatabase& details = data.GetDetailDatabase();
    const std::vector<MonoObject*> records = RecordsOf(array);
    std::vector<DetailPrototype> prototypes;
    for (size_t i = 0; i < records.size(); ++i)
    {
        MonoObject* record = records[i];
        DetailPrototype p;
        // Layers are matched by position, not by content. With 3 old layers and 5 new records, 0
        // to 2 take over the old factors and 3 and 4 keep the default; reordered records therefore
        // pick up the factor of the slot they land in. The old list has to stay in place until the
        // loop is done, which is why the new one is built beside it.
        if (i < details.GetPrototypes().size())
            p.lightmapFactor = details.GetPrototypes()[i].lightmapFactor;
        p.prototype = ReferenceField<GameObject>(record, "m_Prototype");
        p.prototypeTexture = ReferenceField<Texture2D>(record, "m_PrototypeTexture");
        GetField(record, "m_HealthyColor", &p.healthyColor);
        GetField(record, "m_DryColor", &p.dryColor);
        GetField(record, "m_MinWidth", &p.minWidth);
        GetField(record, "m_MaxWidth", &p.maxWidth);
        GetField(record, "m_MinHeight", &p.minHeight);
        GetField(record, "m_MaxHeight", &p.maxHeight);
        GetField(record, "m_NoiseSpread", &p.noiseSpread);
        GetField(record, "m_BendFactor", &p.bendFactor);
        // Read straight from the script and so not limited to valid modes; the check below turns
        // -1 or 7 into 2.
        GetField(record, "m_RenderMode", &p.renderMode);
        GetField(record, "m_UsePrototypeMesh", &p.usePrototypeMesh);
        // Only the three modes the meshes know: another would index past their tables.
        if (p.renderMode < 0 || p.renderMode > 2)
            p.renderMode = 2;
        prototypes.push_back(p);
    }
    // The vector is moved into the call, so `prototypes` must not be used after this line.
    details.SetDetailPrototypes(std::move(prototypes));
}

void TerrainData_RemoveDetailPrototype(MonoObject* self, int index)
{
    DataOf(self).GetDetailDatabase().RemoveDetailPrototype(index);
}

// Texture layers. Each alpha map holds four layers' weights; the very first starts all on layer 0.
Texture2D* NewAlphamap(SplatDatabase& splats, const ColorRGBA32& fill, int ownerID)
{
    // Makes a square map of the database's alpha map resolution, every pixel set to `fill`.
    // Returns null on failure and leaves nothing behind; on success the caller has to store the
    // texture. `ownerID` serves only to tie the log message to the asset.
    const int n = splats.GetAlphamapResolution();
    Texture2D* alpha = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    if (alpha == nullptr)
        return nullptr;
    alpha->Reset();
    // The texture object already exists at this point, so a failed initialisation has to destroy
    // it and not just return.
    if (!alpha->InitTexture(n, n, kTexFormatARGB32Bit, Texture2D::kMipmapMask))
    {
        DebugStringToFile("Unable to retrieve image reference", 0, __FILE__, __LINE__, kLogModeError, ownerID);
        DestroySingleObject(alpha);
        return nullptr;
    }
    alpha->SetWrapMode(kTexWrapClamp);
    // The cast makes the product a size_t before it can overflow an int.
    std::vector<ColorRGBA32> pixels((size_t)n * n, fill);
    alpha->SetPixels32(0, pixels.data(), (int)pixels.size());
    alpha->UpdateImageData();
    // The number is the count of maps before the caller appends this one, so the first is
    // "SplatAlpha 0" and the second "SplatAlpha 1". Appending before naming would shift them all.
    alpha->SetName(Format("SplatAlpha %u", (unsigned)splats.GetAlphaTextures().size()).c_str());
    return alpha;
}

// One alpha map per four layers: missing ones are made, surplus ones destroyed with their weights.
void SetSplatLayers(TerrainData& data, const dynamic_array<SplatPrototype>& layers)
{
    SplatDatabase& splats = data.GetSplatDatabase();
    dynamic_array<PPtr<Texture2D> >& alphas = splats.GetAlphaTextures();
    // Rounds up: 0 layers need 0 maps, 1 to 4 need one, 5 need two.
    const size_t needed = (layers.size() + 3) / 4;
    while (alphas.size() < needed)
    {
        // Tested on each turn, so only a map made for an empty list gets full weight in its first
        // channel. Going from no layers to 5 makes one map of (255, 0, 0, 0) and one of zeros, and
        // the weights still add up to one full layer per pixel.
        const ColorRGBA32 fill = alphas.empty() ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0);
        Texture2D* alpha = NewAlphamap(splats, fill, data.GetInstanceID());
        // Stops instead of trying again, which would loop forever; the layers are cut to fit the
        // maps further down.
        if (alpha == nullptr)
            break;
        alphas.push_back(PPtr<Texture2D>(alpha));
    }
    while (alphas.size() > needed)
    {
        // A reference whose texture no longer exists resolves to null and is just dropped from the
        // list.
        if (Texture2D* surplus = alphas.back())
            DestroySingleObject(surplus);
        alphas.pop_back();
    }
    // Without every alpha map the weights of the last layers would have nowhere to go.
    const size_t kept = std::min(layers.size(), alphas.size() * 4);
    // If 6 layers are asked for but only one map could be made, the first 4 are kept; with no map
    // at all the list becomes empty.
    splats.GetSplatPrototypes().assign(layers.begin(), layers.begin() + kept);
    // Comes last because the maps and the layer list have to agree again by then.
    splats.RecalculateBasemap();
}

MonoArray* TerrainData_GetSplatPrototypes(MonoObject* self)
{
    // As with the details, the asset's list is only read and each layer is copied before its
    // fields are handed out.
    const dynamic_array<SplatPrototype>& layers = DataOf(self).GetSplatDatabase().GetSplatPrototypes();
    MonoClass* klass = GetBuiltinScriptingClass("SplatPrototype", true);
    std::vector<MonoObject*> records;
    if (klass != nullptr)
        for (SplatPrototype layer : layers)
        {
            MonoObject* record = scripting_object_new(klass);
            if (record == nullptr)
                continue;
            SetReferenceField(record, "m_Texture", (Texture2D*)layer.texture);
            SetReferenceField(record, "m_NormalMap", (Texture2D*)layer.normalMap);
            MonoSetObjectField(record, "m_TileSize", &layer.tileSize);
            MonoSetObjectField(record, "m_TileOffset", &layer.tileOffset);
            MonoSetObjectField(record, "m_SpecularMetallic", &layer.specularMetallic);
            MonoSetObjectField(record, "m_Smoothness", &layer.smoothness);
            records.push_back(record);
        }
    return Scripting::CreateScriptingArrayFromScriptingObjects(records.data(), (int)records.size(), klass);
}

// The order of the script array matters: layer i has its weights in alpha map i / 4. Existing maps
// are not rearranged, so a reordered list puts other textures under the same painted weights.
void TerrainData_SetSplatPrototypes(MonoObject* self, MonoArray* array)
{
    TerrainData& data = DataOf(self);
    const std::vector<MonoObject*> records = RecordsOf(array);
    dynamic_array<SplatPrototype> layers(kMemTempAlloc);
    for (MonoObject* record : records)
    {
        SplatPrototype layer;
        layer.texture = ReferenceField<Texture2D>(record, "m_Texture");
        layer.normalMap = ReferenceField<Texture2D>(record, "m_NormalMap");
        GetField(record, "m_TileSize", &layer.tileSize);
        GetField(record, "m_TileOffset", &layer.tileOffset);
        GetField(record, "m_SpecularMetallic", &layer.specularMetallic);
        GetField(record, "m_Smoothness", &layer.smoothness);
        layers.push_back(layer);
    }
    // Maps and layer list change together in there; assigning the list directly would leave layers
    // without weights.
    SetSplatLayers(data, layers);
}

// Marks of changed patches, otherwise cleared once the terrains were told of a written layer.
void TerrainData_ResetDirtyDetails(MonoObject* self)
{
    DataOf(self).GetDetailDatabase().ResetDirtyDetails();
}

// Tree. A tree component keeps no data object of its own: scripts read none and a write is ignored.
MonoObject* Tree_GetData(MonoObject* self)
{
    // The wrapper is still resolved although the result is not used, so a bad one is treated as in
    // the other Tree calls.
    ReadOnlyScriptingObjectOfType<Tree>(self).GetReference();
    return nullptr;
}

void Tree_SetData(MonoObject* self, MonoObject*)
{
    ReadOnlyScriptingObjectOfType<Tree>(self).GetReference();
}

MonoBoolean Tree_GetHasSpeedTreeWind(MonoObject* self)
{
    Tree& tree = ReadOnlyScriptingObjectOfType<Tree>(self).GetReference();
    // The cast resolves the reference, so one that points to no loaded asset counts as having no
    // wind.
    return (SpeedTreeWindAsset*)tree.GetSpeedTreeWindAsset() != nullptr ? 1 : 0;
}

// Each name is bound to the function at the same position in s_PrototypeFunctions. Add, remove or
// move entries in both tables together and keep the closing null in each.
const char* const s_PrototypeNames[] = {
    "OstraEngine.TerrainData::get_treeInstances",
    "OstraEngine.TerrainData::set_treeInstances",
    "OstraEngine.TerrainData::set_treePrototypes",
    "OstraEngine.TerrainData::RemoveTreePrototype",
    "OstraEngine.TerrainData::AddTree",
    "OstraEngine.TerrainData::INTERNAL_CALL_RemoveTrees",
    "OstraEngine.TerrainData::RefreshPrototypes",
    "OstraEngine.TerrainData::get_detailPrototypes",
    "OstraEngine.TerrainData::set_detailPrototypes",
    "OstraEngine.TerrainData::RemoveDetailPrototype",
    "OstraEngine.Terrain::INTERNAL_CALL_AddTreeInstance",
    "OstraEngine.Terrain::INTERNAL_CALL_RemoveTrees",
    "OstraEngine.Tree::get_hasSpeedTreeWind",
    "OstraEngine.TerrainData::get_splatPrototypes",
    "OstraEngine.TerrainData::set_splatPrototypes",
    "OstraEngine.TerrainData::ResetDirtyDetails",
    "OstraEngine.Tree::get_data",
    "OstraEngine.Tree::set_data",
    nullptr};
// The casts drop the signatures, so the compiler can't compare a handler with its script
// declaration. Parameters and result must match by hand: objects come as MonoObject*, structs as
// pointers.
const void* const s_PrototypeFunctions[] = {
    (const void*)&TerrainData_GetTreeInstances,
    (const void*)&TerrainData_SetTreeInstances,
    (const void*)&TerrainData_SetTreePrototypes,
    (const void*)&TerrainData_RemoveTreePrototype,
    (const void*)&TerrainData_AddTree,
    (const void*)&TerrainData_RemoveTrees,
    (const void*)&TerrainData_RefreshPrototypes,
    (const void*)&TerrainData_GetDetailPrototypes,
    (const void*)&TerrainData_SetDetailPrototypes,
    (const void*)&TerrainData_RemoveDetailPrototype,
    (const void*)&Terrain_AddTreeInstance,
    (const void*)&Terrain_RemoveTrees,
    (const void*)&Tree_GetHasSpeedTreeWind,
    (const void*)&TerrainData_GetSplatPrototypes,
    (const void*)&TerrainData_SetSplatPrototypes,
    (const void*)&TerrainData_ResetDirtyDetails,
    (const void*)&Tree_GetData,
    (const void*)&Tree_SetData,
    nullptr};
// Both tables hold pointers of one size, so this compares their lengths. It does not notice two
// entries in the wrong order.
static_assert(sizeof(s_PrototypeNames) == sizeof(s_PrototypeFunctions), "one handler per name");
} // namespace TerrainEditCalls

// These calls exist for scripts only after this has run.
void ExportTerrainPrototypeBindings()
{
    RegisterBindingTable(TerrainEditCalls::s_PrototypeNames, TerrainEditCalls::s_PrototypeFunctions);
}
