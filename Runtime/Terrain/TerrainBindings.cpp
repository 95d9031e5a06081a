/*
 * Exposes terrain assets and terrain components to managed scripts as Mono internal calls.
 * Handlers that work on an existing object resolve the script wrapper through DataOf or TerrainOf,
 * then forward to the heightmap, splat, tree or detail data behind it, or to the terrain itself.
 * Region, array and tree checks run before native data is touched; they return a message or
 * nullptr, and the handler raises the message as a script exception, relying on the raise not to
 * return. Two pairs of parallel tables at the end tie managed method names to handlers purely by
 * position, and the two Export functions hand those pairs to the binding registry. Apart from
 * these constant tables and messages, no state is kept here.
 */
#include "Runtime/Terrain/TerrainBindings.h"

#include <algorithm>
#include <vector>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"

namespace TerrainBindings
{
// Used both for a rectangle that leaves the map and for an array whose length does not fit the
// rectangle, so a script sees the same text for either mistake.
const char* const kHeightsOutOfBounds = "Trying to access out-of-bounds terrain height information.";

// Returns nullptr when the rectangle lies inside the map, otherwise the message to raise. The far
// edges are exclusive: on a map 513 wide, x 510 with width 3 ends at 513 and passes, while width 4
// ends at 514 and is refused. Empty rectangles are accepted, even at x 513, so callers have to
// handle zero sizes themselves.
const char* CheckHeightsRegion(const Heightmap& map, int x, int y, int width, int height)
{
    // The sums are widened before adding because both terms come from script. With x at 2147483647
    // and width 1, an int sum would overflow, whereas the 64-bit sum is 2147483648 and fails the
    // comparison below.
    const long long right = (long long)x + width, top = (long long)y + height;
    if (x < 0 || y < 0 || width < 0 || height < 0 || right > map.GetWidth() || top > map.GetHeight())
        return kHeightsOutOfBounds;
    return nullptr;
}

// Adds the array test needed for writing: the script's array must hold exactly columns times rows
// samples. A 3 by 2 region needs length 6; both 5 and 7 are refused.
const char* CheckHeightsArray(const Heightmap& map, int x, int y, int columns, int rows, long long arrayLength)
{
    // The region goes first, so the product below is formed from non-negative sizes. Without that,
    // -2 columns and -3 rows would multiply to a plausible 6.
    if (const char* bad = CheckHeightsRegion(map, x, y, columns, rows))
        return bad;
    // The first factor is widened so that the multiplication is done in 64 bits, matching the type
    // of arrayLength.
    if ((long long)columns * rows != arrayLength)
        return kHeightsOutOfBounds;
    return nullptr;
}

// Forces a requested resolution into the range 0 to kMaximumResolution, ends included, without
// reporting the change. A request of -5 becomes 0, and one above the maximum becomes the maximum.
int ClampResolution(int value)
{
    // The cast makes both arguments int, which std::min needs because it deduces one type from the
    // two.
    return std::max(0, std::min(value, (int)kMaximumResolution));
}

// Raised for failed writes as well as failed reads, since TerrainData_SetAlphamaps goes through
// the same check.
const char* const kAlphamapsInvalid = "Invalid argument for GetAlphaMaps";

// Checks a rectangle against the alphamap and, when an array is supplied, its length too. A
// negative arrayLength means there is no array yet, which is how the reading handler calls it.
// Both axes are held to the same resolution because the alphamap is treated as square.
const char* CheckAlphamapsRegion(const SplatDatabase& splats, int x, int y, int columns, int rows, long long arrayLength)
{
    const long long right = (long long)x + columns, top = (long long)y + rows;
    const int resolution = splats.GetAlphamapResolution();
    if (x < 0 || y < 0 || columns < 0 || rows < 0 || right > resolution || top > resolution)
        return kAlphamapsInvalid;
    // An array carries one weight per cell and per splat prototype: 4 columns by 2 rows with 3
    // prototypes needs 24 floats. With no prototypes the product is 0, so just an empty array
    // passes.
    if (arrayLength >= 0 && (long long)columns * rows * (long long)splats.GetSplatPrototypes().size() != arrayLength)
        return kAlphamapsInvalid;
    return nullptr;
}
// Covers both a bad rectangle and a mismatched array length, as the heights message does.
const char* const kDetailsOutOfBounds = "Trying to access out-of-bounds terrain detail information.";

// The detail counterpart of the alphamap check. It takes the resolution as a plain number, so it
// needs no database, and treats the map as square. A negative arrayLength again turns the length
// test off.
const char* CheckDetailRegion(int resolution, int x, int y, int columns, int rows, long long arrayLength)
{
    const long long right = (long long)x + columns, top = (long long)y + rows;
    if (x < 0 || y < 0 || columns < 0 || rows < 0 || right > resolution || top > resolution)
        return kDetailsOutOfBounds;
    // A detail array holds a single layer, so no layer count enters the product: 8 columns by 4
    // rows needs 32 ints.
    if (arrayLength >= 0 && (long long)columns * rows != arrayLength)
        return kDetailsOutOfBounds;
    return nullptr;
}
// The two refusals are separate texts so that the script learns which part of the instance it may
// not alter.
const char* const kTreePrototypeChange = "Cannot change the tree prototype.";
const char* const kTreePositionChange = "Cannot change the tree position.";

// Decides whether a script may replace a stored tree with the given one. Index and position must
// be unchanged; differences in other fields are not looked at here and therefore pass.
const char* CheckTreeInstanceChange(const TreeInstance& stored, const TreeInstance& given)
{
    // The prototype first: a script that changed both hears about the prototype.
    if (given.index != stored.index)
        return kTreePrototypeChange;
    // The comparison is exact, with no tolerance, so a script should send back the position it
    // read rather than recompute it. A NaN coordinate is unequal even to itself and is refused.
    if (given.position.x != stored.position.x || given.position.y != stored.position.y ||
        given.position.z != stored.position.z)
        return kTreePositionChange;
    return nullptr;
}
} // namespace TerrainBindings

namespace
{
using namespace TerrainBindings;

// Common entry step of the TerrainData handlers: resolves the managed wrapper to the native asset.
// The result is a reference to that asset, not a copy, so setters called through it change the
// asset itself.
TerrainData& DataOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<TerrainData>(self).GetReference();
}

// Does the same for Terrain wrappers. The type named here has to agree with the managed class the
// handler is registered under, because self arrives as an untyped MonoObject.
Terrain& TerrainOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Terrain>(self).GetReference();
}

// Reports the same limit that ClampResolution applies, so a script can find out in advance where
// its request will be cut off.
int TerrainData_MaximumResolution()
{
    return kMaximumResolution;
}

// Builds the native asset behind a managed TerrainData that already exists. Unlike the other
// handlers it cannot use DataOf, since self has no native object until the connect step below.
void TerrainData_Internal_Create(MonoObject* self)
{
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    // Reset comes before the heightmap change, so whatever it sets up cannot overwrite the
    // resolution of 0 chosen next.
    data->Reset();
    data->GetHeightmap().SetResolution(0);
    // The wrapper is linked before AwakeFromLoad, so code that runs during the awake step finds
    // the managed and native halves already joined.
    Scripting::ConnectScriptingWrapperToObject(self, data);
    data->AwakeFromLoad(4);
}

// The native bool is turned into an explicit 1 or 0 because the result crosses to managed code as
// a MonoBoolean.
MonoBoolean TerrainData_HasUser(MonoObject* self, MonoObject* user)
{
    return DataOf(self).HasUser(ReadOnlyScriptingObjectOfType<GameObject>(user).GetPtr()) ? 1 : 0;
}
// Users are identified by their native GameObject, so HasUser, AddUser and RemoveUser all have to
// resolve the wrapper in the same way for their entries to match.
void TerrainData_AddUser(MonoObject* self, MonoObject* user)
{
    DataOf(self).AddUser(ReadOnlyScriptingObjectOfType<GameObject>(user).GetPtr());
}
void TerrainData_RemoveUser(MonoObject* self, MonoObject* user)
{
    DataOf(self).RemoveUser(ReadOnlyScriptingObjectOfType<GameObject>(user).GetPtr());
}

// Serves two script names: the function table lists it for the heightmap width and again for the
// internal heightmap resolution.
int TerrainData_GetHeightmapWidth(MonoObject* self)
{
    return DataOf(self).GetHeightmap().GetWidth();
}
int TerrainData_GetHeightmapHeight(MonoObject* self)
{
    return DataOf(self).GetHeightmap().GetHeight();
}
// Out-of-range requests are clamped rather than rejected, so a script that needs the actual value
// should read the resolution back after setting it.
void TerrainData_SetHeightmapResolution(MonoObject* self, int value)
{
    DataOf(self).GetHeightmap().SetResolution(ClampResolution(value));
}
// Vectors and colors cross the boundary by pointer: a getter writes into storage supplied by the
// caller, and a setter reads through a const pointer. The managed declarations have to pass
// addresses for these parameters.
void TerrainData_GetHeightmapScale(MonoObject* self, Vector3f* out)
{
    *out = DataOf(self).GetHeightmap().GetScale();
}
void TerrainData_GetSize(MonoObject* self, Vector3f* out)
{
    *out = DataOf(self).GetHeightmap().GetSize();
}
void TerrainData_SetSize(MonoObject* self, const Vector3f* value)
{
    DataOf(self).GetHeightmap().SetSize(*value);
}
float TerrainData_GetThickness(MonoObject* self)
{
    return DataOf(self).GetHeightmap().GetThickness();
}
void TerrainData_SetThickness(MonoObject* self, float value)
{
    DataOf(self).GetHeightmap().SetThickness(value);
}
float TerrainData_GetHeight(MonoObject* self, int x, int y)
{
    return DataOf(self).GetHeightmap().GetHeight(x, y);
}
float TerrainData_GetInterpolatedHeight(MonoObject* self, float x, float y)
{
    return DataOf(self).GetHeightmap().GetInterpolatedHeight(x, y);
}
float TerrainData_GetSteepness(MonoObject* self, float x, float y)
{
    return DataOf(self).GetHeightmap().GetSteepness(x, y);
}
void TerrainData_GetInterpolatedNormal(MonoObject* self, float x, float y, Vector3f* out)
{
    *out = DataOf(self).GetHeightmap().GetInterpolatedNormal(x, y);
}
int TerrainData_GetAdjustedSize(MonoObject* self, int size)
{
    return DataOf(self).GetHeightmap().GetAdjustedSize(size);
}

// Returns a new float array indexed by row and then column: the first bound is height and the
// second is width. A region 4 wide and 2 high gives a 2 by 4 array of 8 samples.
MonoArray* TerrainData_GetHeights(MonoObject* self, int x, int y, int width, int height)
{
    const Heightmap& map = DataOf(self).GetHeightmap();
    // The check must precede the allocation. A negative size cast to size_t below would turn into
    // an enormous array bound.
    if (const char* bad = CheckHeightsRegion(map, x, y, width, height))
        Scripting::RaiseArgumentException("%s", bad);
    // Multidimensional Mono arrays store their elements contiguously with the last index running
    // fastest, so the native side can fill the whole block from the address of element 0.
    MonoArray* array = scripting_array_new_2d(mono_get_single_class(), sizeof(float), (size_t)height, (size_t)width);
    // An empty region is valid and still yields an array, but there is no first element whose
    // address could be passed on.
    if (width > 0 && height > 0)
        map.GetHeights(x, y, width, height, static_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float))));
    return array;
}

// The managed side passes the array's two lengths (columns: its second bound, rows: its first).
void SetHeightsFromScript(MonoObject* self, int x, int y, int width, int height, MonoArray* heights, bool delayLOD)
{
    // Null is tested before anything else because mono_array_length below reads the array object
    // itself.
    if (heights == nullptr)
        Scripting::RaiseNullException("heights is null");
    Heightmap& map = DataOf(self).GetHeightmap();
    // For a multidimensional array mono_array_length gives the total number of elements, not the
    // first bound, which is why it can be compared with width times height.
    if (const char* bad = CheckHeightsArray(map, x, y, width, height, (long long)mono_array_length(heights)))
        Scripting::RaiseArgumentException("%s", bad);
    // Comes after the checks, so an empty write outside the map, or one with a non-empty array,
    // still raises. What is left here has nothing to write.
    if (width == 0 || height == 0)
        return;
    // The heightmap reads straight from the managed array's memory, with no intermediate copy. The
    // length test above is what keeps this read inside the array.
    map.SetHeights(x, y, width, height, static_cast<const float*>(scripting_array_element_ptr(heights, 0, sizeof(float))),
                   delayLOD);
}

// Differs from the DelayLOD variant in the final flag alone. Checks belong in the shared helper so
// that both script entry points keep the same rules.
void TerrainData_SetHeights(MonoObject* self, int x, int y, int width, int height, MonoArray* heights)
{
    SetHeightsFromScript(self, x, y, width, height, heights, false);
}
// Passes true for delayLOD; the heights go through the same null, region and length checks as an
// ordinary write.
void TerrainData_SetHeightsDelayLOD(MonoObject* self, int x, int y, int width, int height, MonoArray* heights)
{
    SetHeightsFromScript(self, x, y, width, height, heights, true);
}

// Produces a getter and setter pair by pasting Name into both the handler and the database method.
// WavingGrassSpeed, for example, gives TerrainData_GetWavingGrassSpeed, which calls
// GetWavingGrassSpeed. A text search for such a handler finds its row in the function table but no
// written-out definition. Values are forwarded unchanged.
#define OSTRA_GRASS_FLOAT(Name)                                       \
    float TerrainData_Get##Name(MonoObject* self)                     \
    {                                                                 \
        return DataOf(self).GetDetailDatabase().Get##Name();          \
    }                                                                 \
    void TerrainData_Set##Name(MonoObject* self, float value)         \
    {                                                                 \
        DataOf(self).GetDetailDatabase().Set##Name(value);            \
    }
// The pasted names have to match the Get and Set methods of the detail database exactly. A further
// line here also needs two rows in each TerrainData table, or scripts cannot reach it.
OSTRA_GRASS_FLOAT(WavingGrassStrength)
OSTRA_GRASS_FLOAT(WavingGrassAmount)
OSTRA_GRASS_FLOAT(WavingGrassSpeed)
#undef OSTRA_GRASS_FLOAT
void TerrainData_GetWavingGrassTint(MonoObject* self, ColorRGBAf* out)
{
    *out = DataOf(self).GetDetailDatabase().GetWavingGrassTint();
}
void TerrainData_SetWavingGrassTint(MonoObject* self, const ColorRGBAf* value)
{
    DataOf(self).GetDetailDatabase().SetWavingGrassTint(*value);
}
// There is no separate layer counter: the number of layers is the number of splat prototypes. The
// same count forms the third bound of the array from GetAlphamaps and enters the length required
// by SetAlphamaps.
int TerrainData_GetAlphamapLayers(MonoObject* self)
{
    return (int)DataOf(self).GetSplatDatabase().GetSplatPrototypes().size();
}
int TerrainData_GetAlphamapResolution(MonoObject* self)
{
    return DataOf(self).GetSplatDatabase().GetAlphamapResolution();
}
// The request is cut to the maximum and then raised to the minimum, without an exception. Unlike
// the heightmap resolution, the lower end is a named constant and not 0.
void TerrainData_SetAlphamapResolution(MonoObject* self, int value)
{
    DataOf(self).GetSplatDatabase().SetAlphamapResolutionRaw(
        std::max((int)kMinimumAlphamapResolution, std::min(value, (int)kMaximumAlphamapResolution)));
}
int TerrainData_GetBaseMapResolution(MonoObject* self)
{
    return DataOf(self).GetSplatDatabase().GetBaseMapResolution();
}
// Uses its own pair of limits, separate from the alphamap ones; the handlers further down report
// the same constants to scripts.
void TerrainData_SetBaseMapResolution(MonoObject* self, int value)
{
    DataOf(self).GetSplatDatabase().SetBaseMapResolutionRaw(
        std::max((int)kMinimumBaseMapResolution, std::min(value, (int)kMaximumBaseMapResolution)));
}

// Terrain.
MonoObject* Terrain_GetTerrainData(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(TerrainOf(self).GetTerrainData());
}
// The setter wants a PPtr, so the wrapper is first resolved to a native pointer and then wrapped
// again.
void Terrain_SetTerrainData(MonoObject* self, MonoObject* data)
{
    TerrainOf(self).SetTerrainData(PPtr<TerrainData>(ReadOnlyScriptingObjectOfType<TerrainData>(data).GetPtr()));
}
float Terrain_SampleHeight(MonoObject* self, const Vector3f* position)
{
    return TerrainOf(self).SampleHeight(*position);
}
void Terrain_GetPosition(MonoObject* self, Vector3f* out)
{
    *out = TerrainOf(self).GetPosition();
}
void Terrain_ApplyDelayedHeightmapModification(MonoObject* self)
{
    TerrainOf(self).ApplyDelayedHeightmapModification();
}
// The order is left, top, right, bottom. All four have the same type, so the compiler would not
// notice two of them being swapped; the order must agree with the managed declaration.
void Terrain_SetNeighbors(MonoObject* self, MonoObject* left, MonoObject* top, MonoObject* right, MonoObject* bottom)
{
    TerrainOf(self).SetNeighbors(ReadOnlyScriptingObjectOfType<Terrain>(left).GetPtr(),
                                 ReadOnlyScriptingObjectOfType<Terrain>(top).GetPtr(),
                                 ReadOnlyScriptingObjectOfType<Terrain>(right).GetPtr(),
                                 ReadOnlyScriptingObjectOfType<Terrain>(bottom).GetPtr());
}
// The manager is reached through an interface that may be absent. In that case the script receives
// null rather than an error.
MonoObject* Terrain_GetActiveTerrain()
{
    ITerrainManager* manager = GetITerrainManager();
    return manager != nullptr ? Scripting::ScriptingWrapperFor((Object*)manager->GetActiveTerrain()) : nullptr;
}
// Returns weights indexed by row, column and layer, with the layers of one cell lying next to each
// other. A region 4 wide and 2 high with 3 prototypes gives a 2 by 4 by 3 array of 24 floats.
MonoArray* TerrainData_GetAlphamaps(MonoObject* self, int x, int y, int width, int height)
{
    SplatDatabase& splats = DataOf(self).GetSplatDatabase();
    // The -1 switches off the length test, since the result array has not been created yet.
    if (const char* bad = CheckAlphamapsRegion(splats, x, y, width, height, -1))
        Scripting::RaiseArgumentException("%s", bad);
    const size_t layers = splats.GetSplatPrototypes().size();
    MonoArray* array = scripting_array_new_3d(mono_get_single_class(), sizeof(float), (size_t)height, (size_t)width, layers);
    // With no prototypes the third bound is 0 and the array is empty, so the fill is skipped just
    // as it is for an empty rectangle.
    if (width > 0 && height > 0 && layers > 0)
        splats.GetAlphamaps(x, y, width, height, static_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float))));
    return array;
}

// The managed side passes the array's lengths (columns: its second bound, rows: its first).
void TerrainData_SetAlphamaps(MonoObject* self, int x, int y, int width, int height, MonoArray* weights)
{
    if (weights == nullptr)
        Scripting::RaiseNullException("map is null");
    SplatDatabase& splats = DataOf(self).GetSplatDatabase();
    // The expected length depends on the current number of prototypes. An array read earlier stops
    // fitting once a prototype has been added or removed.
    if (const char* bad = CheckAlphamapsRegion(splats, x, y, width, height, (long long)mono_array_length(weights)))
        Scripting::RaiseArgumentException("%s", bad);
    // If there are no prototypes, the check above has accepted an array of length 0 alone, so any
    // of these three conditions means there is nothing to store.
    if (width == 0 || height == 0 || splats.GetSplatPrototypes().empty())
        return;
    splats.SetAlphamaps(x, y, width, height, static_cast<const float*>(scripting_array_element_ptr(weights, 0, sizeof(float))));
}

MonoObject* TerrainData_GetAlphamapTexture(MonoObject* self, int index)
{
    return Scripting::ScriptingWrapperFor((Object*)DataOf(self).GetSplatDatabase().GetAlphaTexture(index));
}

// Counts the textures that store the weights, which is a different list from the prototypes
// counted by TerrainData_GetAlphamapLayers.
int TerrainData_GetAlphamapTextureCount(MonoObject* self)
{
    return (int)DataOf(self).GetSplatDatabase().GetAlphaTextures().size();
}

int TerrainData_GetTreeInstanceCount(MonoObject* self)
{
    return (int)DataOf(self).GetTreeDatabase().GetInstances().size();
}
// Copies the tree into the caller's struct, so changes made by the script take effect only when it
// passes the struct to TerrainData_SetTreeInstance.
void TerrainData_GetTreeInstance(MonoObject* self, int index, TreeInstance* out)
{
    const dynamic_array<TreeInstance>& trees = DataOf(self).GetTreeDatabase().GetInstances();
    // Valid indices run from 0 to size minus 1, so an empty list refuses every index. The copy
    // below has no guard of its own and depends on the raise leaving the handler.
    if (index < 0 || (size_t)index >= trees.size())
        Scripting::RaiseOutOfRangeException("index");
    *out = trees[(size_t)index];
}
// Replaces one tree in place after two tests: the index must exist, and the new value must keep
// the stored prototype and position.
void TerrainData_SetTreeInstance(MonoObject* self, int index, const TreeInstance* instance)
{
    TreeDatabase& database = DataOf(self).GetTreeDatabase();
    // This is a reference to the live list, so the comparison below sees the tree as it is now. It
    // has to happen before SetTree overwrites that entry.
    const dynamic_array<TreeInstance>& trees = database.GetInstances();
    if (index < 0 || (size_t)index >= trees.size())
        Scripting::RaiseOutOfRangeException("index");
    if (const char* bad = TerrainBindings::CheckTreeInstanceChange(trees[(size_t)index], *instance))
        Scripting::RaiseArgumentException("%s", bad);
    database.SetTree(index, *instance);
}
// New script records of the prototypes: the prefab's wrapper (null when it is gone) and the bend factor.
MonoArray* TerrainData_GetTreePrototypes(MonoObject* self)
{
    // The list is held by reference and converted afresh on each call. Editing the returned
    // records leaves the native prototypes untouched.
    const dynamic_array<TreePrototype>& prototypes = DataOf(self).GetTreeDatabase().GetPrototypes();
    // The managed class is looked up once, before the loop, and serves both as the type of each
    // record and as the element type of the result.
    MonoClass* klass = GetBuiltinScriptingClass("TreePrototype", true);
    std::vector<MonoObject*> records;
    if (klass != nullptr)
        for (const TreePrototype& p : prototypes)
        {
            MonoObject* record = scripting_object_new(klass);
            // A record that could not be created is left out and the loop goes on, so the result
            // can be shorter than the prototype list.
            if (record == nullptr)
                continue;
            GameObject* prefab = p.prefab;
            // Reference fields take the object itself, value fields their address.
            MonoSetObjectField(record, "m_Prefab", prefab != nullptr ? Scripting::ScriptingWrapperFor((Object*)prefab) : nullptr);
            // The field setter is given the address of a float for a value field, so the factor is
            // first placed in a local of exactly that type.
            float bend = p.bendFactor;
            MonoSetObjectField(record, "m_BendFactor", &bend);
            records.push_back(record);
        }
    // The element class is passed explicitly, because an empty list has no record from which it
    // could be taken.
    return Scripting::CreateScriptingArrayFromScriptingObjects(records.data(), (int)records.size(), klass);
}
void TerrainData_RecalculateTreePositions(MonoObject* self)
{
    DataOf(self).GetTreeDatabase().RecalculateTreePositions();
}
bool TerrainData_NeedUpgradeScaledTreePrototypes(MonoObject* self)
{
    return DataOf(self).GetTreeDatabase().NeedUpgradeScaledPrototypes();
}
// The upgrade consists of turning off the database's setting to ignore prototype scale; no tree or
// prototype is modified in this handler.
void TerrainData_UpgradeScaledTreePrototype(MonoObject* self)
{
    DataOf(self).GetTreeDatabase().SetIgnorePrototypeScale(false);
}

// Listed three times in the function table, for the detail width, height and resolution, because
// the detail map has one size for both axes.
int TerrainData_GetDetailResolution(MonoObject* self)
{
    return DataOf(self).GetDetailDatabase().GetResolution();
}
int TerrainData_GetDetailResolutionPerPatch(MonoObject* self)
{
    return DataOf(self).GetDetailDatabase().GetPatchSamples();
}
// Takes the number of patches and the samples per patch, in that order, not a total resolution.
// Both are ints, so a swapped call would compile without complaint.
void TerrainData_SetDetailResolution(MonoObject* self, int patchCount, int patchSamples)
{
    DataOf(self).GetDetailDatabase().SetDetailResolution(patchCount, patchSamples);
}
// Works in two passes: the first call, given no buffer, returns how many layers there are, and the
// second writes their numbers into an array of that size.
MonoArray* TerrainData_GetSupportedLayers(MonoObject* self, int x, int y, int width, int height)
{
    const DetailDatabase& details = DataOf(self).GetDetailDatabase();
    const int count = details.GetSupportedLayers(x, y, width, height, nullptr);
    MonoArray* array = scripting_array_new(mono_get_int32_class(), sizeof(int), (size_t)count);
    // The second call must use the same rectangle as the first, since the array was sized from
    // that count. When the count is 0, the empty array is returned as it is.
    if (count > 0)
        details.GetSupportedLayers(x, y, width, height, static_cast<int*>(scripting_array_element_ptr(array, 0, sizeof(int))));
    return array;
}
// Reads a single layer as a row by column array of ints. The rectangle is checked against the
// detail resolution before its sizes become array bounds.
MonoArray* TerrainData_GetDetailLayer(MonoObject* self, int x, int y, int width, int height, int layer)
{
    const DetailDatabase& details = DataOf(self).GetDetailDatabase();
    if (const char* bad = CheckDetailRegion(details.GetResolution(), x, y, width, height, -1))
        Scripting::RaiseArgumentException("%s", bad);
    MonoArray* array = scripting_array_new_2d(mono_get_int32_class(), sizeof(int), (size_t)height, (size_t)width);
    // The layer number goes to the database along with the rectangle; just the rectangle decides
    // the shape of the array.
    if (width > 0 && height > 0)
        details.GetLayer(x, y, width, height, layer, static_cast<int*>(scripting_array_element_ptr(array, 0, sizeof(int))));
    return array;
}
// The managed side passes the array's lengths (columns: its second bound, rows: its first).
void TerrainData_SetDetailLayer(MonoObject* self, int x, int y, int width, int height, int layer, MonoArray* counts)
{
    if (counts == nullptr)
        Scripting::RaiseNullException("details is null");
    DetailDatabase& details = DataOf(self).GetDetailDatabase();
    // Here the real length is supplied, so the rectangle and the array are tested in one call: 8
    // wide and 4 high must come with 32 ints.
    if (const char* bad = CheckDetailRegion(details.GetResolution(), x, y, width, height, (long long)mono_array_length(counts)))
        Scripting::RaiseArgumentException("%s", bad);
    // Zero-sized writes end here, after validation, because an empty array has no first element to
    // point at.
    if (width == 0 || height == 0)
        return;
    details.SetLayer(x, y, width, height, layer, static_cast<const int*>(scripting_array_element_ptr(counts, 0, sizeof(int))));
}

// Returns an array of wrappers for the active terrains. Without a manager the list stays empty and
// the script gets a zero-length array, unlike Terrain_GetActiveTerrain, which returns null.
MonoArray* Terrain_GetActiveTerrains()
{
    ITerrainManager* manager = GetITerrainManager();
    std::vector<MonoObject*> wrappers;
    if (manager != nullptr)
        for (Terrain* terrain : manager->GetActiveTerrains())
            wrappers.push_back(Scripting::ScriptingWrapperFor((Object*)terrain));
    // Asking for the wrapper class by class ID gives the array its Terrain element type even when
    // no terrain is active.
    return Scripting::CreateScriptingArrayFromScriptingObjects(wrappers.data(), (int)wrappers.size(),
                                                              Scripting::ScriptingWrapperClassForClassID(kClassID_Terrain));
}
// Static and realtime lightmaps share the same native accessors and are told apart by the lightmap
// kind passed here. The realtime handlers further down pass kDynamicLightmap.
int Terrain_GetLightmapIndex(MonoObject* self)
{
    return TerrainOf(self).GetLightmapIndex(kStaticLightmap);
}
void Terrain_SetLightmapIndex(MonoObject* self, int value)
{
    TerrainOf(self).SetLightmapIndex(value, kStaticLightmap);
}

// Produces a getter and setter pair for a terrain property that scripts see as a plain float or
// int. The cast in the getter converts whatever the native method returns to Type, which must be
// the type the managed declaration uses. The setter applies no limits of its own.
#define OSTRA_TERRAIN_VALUE(Type, Name)                         \
    Type Terrain_Get##Name(MonoObject* self)                    \
    {                                                           \
        return (Type)TerrainOf(self).Get##Name();               \
    }                                                           \
    void Terrain_Set##Name(MonoObject* self, Type value)        \
    {                                                           \
        TerrainOf(self).Set##Name(value);                       \
    }
// The script name need not follow the pasted name: SplatMapDistance is registered as
// basemapDistance. When adding a property, put its getter and setter into both Terrain tables at
// matching positions.
OSTRA_TERRAIN_VALUE(float, HeightmapPixelError)
OSTRA_TERRAIN_VALUE(int, HeightmapMaximumLOD)
OSTRA_TERRAIN_VALUE(float, SplatMapDistance)
OSTRA_TERRAIN_VALUE(float, DetailObjectDistance)
OSTRA_TERRAIN_VALUE(float, DetailObjectDensity)
OSTRA_TERRAIN_VALUE(float, TreeDistance)
OSTRA_TERRAIN_VALUE(float, TreeBillboardDistance)
OSTRA_TERRAIN_VALUE(float, TreeCrossFadeLength)
OSTRA_TERRAIN_VALUE(int, TreeMaximumFullLODCount)
OSTRA_TERRAIN_VALUE(int, ReflectionProbeUsage)
OSTRA_TERRAIN_VALUE(int, EditorRenderFlags)
OSTRA_TERRAIN_VALUE(float, LegacyShininess)
#undef OSTRA_TERRAIN_VALUE
MonoBoolean Terrain_GetCastShadows(MonoObject* self)
{
    // Booleans cross the boundary as MonoBoolean, a byte-sized integer. Getters give exactly 1 or
    // 0, and setters treat any non-zero value as true.
    return TerrainOf(self).GetCastShadows() ? 1 : 0;
}
void Terrain_SetCastShadows(MonoObject* self, MonoBoolean value)
{
    TerrainOf(self).SetCastShadows(value != 0);
}
MonoBoolean Terrain_GetDrawHeightmap(MonoObject* self)
{
    return TerrainOf(self).GetDrawHeightmap() ? 1 : 0;
}
void Terrain_SetDrawHeightmap(MonoObject* self, MonoBoolean value)
{
    TerrainOf(self).SetDrawHeightmap(value != 0);
}
int Terrain_GetMaterialType(MonoObject* self)
{
    return (int)TerrainOf(self).GetMaterialType();
}
// A number outside the range from kBuiltInStandard to kCustom is ignored: the terrain keeps its
// current type and no exception is raised. Testing the two ends is enough only while the
// enumerators between them have no gaps.
void Terrain_SetMaterialType(MonoObject* self, int value)
{
    if (value >= Terrain::kBuiltInStandard && value <= Terrain::kCustom)
        TerrainOf(self).SetMaterialType((Terrain::MaterialType)value);
}

// The realtime twin of Terrain_GetLightmapIndex; changing the lightmap kind here would make both
// script properties report the same index.
int Terrain_GetRealtimeLightmapIndex(MonoObject* self)
{
    return TerrainOf(self).GetLightmapIndex(kDynamicLightmap);
}
void Terrain_SetRealtimeLightmapIndex(MonoObject* self, int value)
{
    TerrainOf(self).SetLightmapIndex(value, kDynamicLightmap);
}
// The scale and offset travel together in one Vector4f, which the native side calls the lightmap
// ST.
void Terrain_GetLightmapScaleOffset(MonoObject* self, Vector4f* out)
{
    *out = TerrainOf(self).GetLightmapST(kStaticLightmap);
}
void Terrain_SetLightmapScaleOffset(MonoObject* self, const Vector4f* value)
{
    TerrainOf(self).SetLightmapST(*value, kStaticLightmap);
}
void Terrain_GetRealtimeLightmapScaleOffset(MonoObject* self, Vector4f* out)
{
    *out = TerrainOf(self).GetLightmapST(kDynamicLightmap);
}
void Terrain_SetRealtimeLightmapScaleOffset(MonoObject* self, const Vector4f* value)
{
    TerrainOf(self).SetLightmapST(*value, kDynamicLightmap);
}

// Like the value macro above, but for on and off settings: it converts between the native bool and
// MonoBoolean in both directions, so the byte never reaches the terrain unconverted.
#define OSTRA_TERRAIN_FLAG(Name)                                  \
    MonoBoolean Terrain_Get##Name(MonoObject* self)               \
    {                                                             \
        return TerrainOf(self).Get##Name() ? 1 : 0;               \
    }                                                             \
    void Terrain_Set##Name(MonoObject* self, MonoBoolean value)   \
    {                                                             \
        TerrainOf(self).Set##Name(value != 0);                    \
    }
OSTRA_TERRAIN_FLAG(DrawTreesAndFoliage)
OSTRA_TERRAIN_FLAG(CollectDetailPatches)
#undef OSTRA_TERRAIN_FLAG

MonoObject* Terrain_GetMaterialTemplate(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor((Material*)TerrainOf(self).GetMaterialTemplate());
}
void Terrain_SetMaterialTemplate(MonoObject* self, MonoObject* material)
{
    TerrainOf(self).SetMaterialTemplate(PPtr<Material>(ReadOnlyScriptingObjectOfType<Material>(material).GetPtr()));
}
// The terrain stores this color with 8 bits per channel, while scripts use floats from 0 to 1.
// Dividing by 255.0f keeps the division in floating point: a stored 51 becomes 0.2 and 255 becomes
// 1.
void Terrain_GetLegacySpecular(MonoObject* self, ColorRGBAf* out)
{
    const ColorRGBA32& c = TerrainOf(self).GetLegacySpecular();
    *out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
// Each channel is reduced to a byte, so a script that reads the color back gets a multiple of
// 1/255, which may differ slightly from what it set.
void Terrain_SetLegacySpecular(MonoObject* self, const ColorRGBAf* value)
{
    TerrainOf(self).SetLegacySpecular(ColorRGBA32(NormalizedToByte(value->r), NormalizedToByte(value->g),
                                                  NormalizedToByte(value->b), NormalizedToByte(value->a)));
}
// Fills a List<ReflectionProbeBlendInfo> with the probes that reach the terrain's bounds.
void Terrain_GetClosestReflectionProbesInternal(MonoObject* self, MonoObject* result)
{
    Terrain& terrain = TerrainOf(self);
    // The probe list is short-lived scratch data, which is why it uses the temporary allocator;
    // its contents are copied out before the handler ends.
    dynamic_array<ReflectionProbeBlendInfo> probes(kMemTempAlloc);
    // If there is no probe manager, the query is skipped and the list stays empty. The terrain's
    // own probe usage setting is passed along with its world bounds.
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->GetClosestProbes(terrain.GetWorldAABB(), nullptr, (ReflectionProbeUsage)terrain.GetReflectionProbeUsage(), probes);
    // The blend entries are split into two parallel arrays of equal length, the form the fill call
    // takes. Position i in both describes the same probe.
    std::vector<Object*> objects(probes.size());
    std::vector<float> weights(probes.size());
    for (size_t i = 0; i < probes.size(); ++i)
    {
        objects[i] = probes[i].probe;
        weights[i] = probes[i].weight;
    }
    // Runs even when no probe was found, with a count of 0, so the managed list is handled in the
    // same way in both cases.
    Scripting::FillReflectionProbeBlendList(result, objects.data(), weights.data(), probes.size());
}
void Terrain_Flush(MonoObject* self)
{
    TerrainOf(self).Flush();
}
// Creation is left to the terrain manager. Without one nothing is created and the script receives
// null, so the caller has to allow for that.
MonoObject* Terrain_CreateTerrainGameObject(MonoObject* data)
{
    ITerrainManager* manager = GetITerrainManager();
    if (manager == nullptr)
        return nullptr;
    return Scripting::ScriptingWrapperFor(manager->CreateTerrainGameObject(ReadOnlyScriptingObjectOfType<TerrainData>(data).GetPtr()));
}

// The resolutions scripts may ask for, as the asset clamps them.
int TerrainData_MinimumDetailResolutionPerPatch()
{
    return DetailDatabase::kMinimumPatchSamples;
}
int TerrainData_MaximumDetailResolutionPerPatch()
{
    return DetailDatabase::kMaximumPatchSamples;
}
// A limit on the number of patches, not on samples; it relates to the first argument of
// TerrainData_SetDetailResolution, and the per-patch limits above relate to the second.
int TerrainData_MaximumDetailPatchCount()
{
    return DetailDatabase::kMaximumPatches;
}
// This and the maximum below are the constants that TerrainData_SetAlphamapResolution clamps with,
// so the limits a script reads and the limits applied cannot drift apart.
int TerrainData_MinimumAlphamapResolution()
{
    return kMinimumAlphamapResolution;
}
int TerrainData_MaximumAlphamapResolution()
{
    return kMaximumAlphamapResolution;
}
// The base map limits are likewise the ones used for clamping in TerrainData_SetBaseMapResolution.
int TerrainData_MinimumBaseMapResolution()
{
    return kMinimumBaseMapResolution;
}
int TerrainData_MaximumBaseMapResolution()
{
    return kMaximumBaseMapResolution;
}
// The dirty test makes repeated calls cheap: while the base map is up to date, nothing is
// recalculated.
void TerrainData_RecalculateBasemapIfDirty(MonoObject* self)
{
    SplatDatabase& splats = DataOf(self).GetSplatDatabase();
    if (splats.IsBasemapDirty())
        splats.RecalculateBasemap();
}
// Records the flag and starts no rebuild. A script that sets it still has to call
// RecalculateBasemapIfDirty to get a new base map.
void TerrainData_SetBasemapDirty(MonoObject* self, MonoBoolean dirty)
{
    DataOf(self).GetSplatDatabase().SetBasemapDirtyFlag(dirty != 0);
}

// Full managed names of the TerrainData internal calls. The entry at each position belongs to the
// handler at the same position in s_TerrainDataFunctions, so rows must be added, removed or moved
// in both tables together. The nullptr marks the end.
const char* const s_TerrainDataNames[] = {
    "OstraEngine.TerrainData::Internal_GetMaximumResolution",
    "OstraEngine.TerrainData::Internal_Create",
    "OstraEngine.TerrainData::HasUser",
    "OstraEngine.TerrainData::AddUser",
    "OstraEngine.TerrainData::RemoveUser",
    "OstraEngine.TerrainData::get_heightmapWidth",
    "OstraEngine.TerrainData::get_heightmapHeight",
    "OstraEngine.TerrainData::get_Internal_heightmapResolution",
    "OstraEngine.TerrainData::set_Internal_heightmapResolution",
    "OstraEngine.TerrainData::INTERNAL_get_heightmapScale",
    "OstraEngine.TerrainData::INTERNAL_get_size",
    "OstraEngine.TerrainData::INTERNAL_set_size",
    "OstraEngine.TerrainData::get_thickness",
    "OstraEngine.TerrainData::set_thickness",
    "OstraEngine.TerrainData::GetHeight",
    "OstraEngine.TerrainData::GetInterpolatedHeight",
    "OstraEngine.TerrainData::GetHeights",
    "OstraEngine.TerrainData::Internal_SetHeights",
    "OstraEngine.TerrainData::Internal_SetHeightsDelayLOD",
    "OstraEngine.TerrainData::GetSteepness",
    "OstraEngine.TerrainData::INTERNAL_CALL_GetInterpolatedNormal",
    "OstraEngine.TerrainData::GetAdjustedSize",
    "OstraEngine.TerrainData::get_wavingGrassStrength",
    "OstraEngine.TerrainData::set_wavingGrassStrength",
    "OstraEngine.TerrainData::get_wavingGrassAmount",
    "OstraEngine.TerrainData::set_wavingGrassAmount",
    "OstraEngine.TerrainData::get_wavingGrassSpeed",
    "OstraEngine.TerrainData::set_wavingGrassSpeed",
    "OstraEngine.TerrainData::INTERNAL_get_wavingGrassTint",
    "OstraEngine.TerrainData::INTERNAL_set_wavingGrassTint",
    "OstraEngine.TerrainData::get_alphamapLayers",
    "OstraEngine.TerrainData::get_Internal_alphamapResolution",
    "OstraEngine.TerrainData::set_Internal_alphamapResolution",
    "OstraEngine.TerrainData::get_Internal_baseMapResolution",
    "OstraEngine.TerrainData::set_Internal_baseMapResolution",
    "OstraEngine.TerrainData::GetAlphamaps",
    "OstraEngine.TerrainData::Internal_SetAlphamaps",
    "OstraEngine.TerrainData::GetAlphamapTexture",
    "OstraEngine.TerrainData::get_alphamapTextureCount",
    "OstraEngine.TerrainData::get_detailWidth",
    "OstraEngine.TerrainData::get_detailHeight",
    "OstraEngine.TerrainData::get_detailResolution",
    "OstraEngine.TerrainData::get_detailResolutionPerPatch",
    "OstraEngine.TerrainData::Internal_SetDetailResolution",
    "OstraEngine.TerrainData::GetSupportedLayers",
    "OstraEngine.TerrainData::GetDetailLayer",
    "OstraEngine.TerrainData::Internal_SetDetailLayer",
    "OstraEngine.TerrainData::get_treeInstanceCount",
    "OstraEngine.TerrainData::INTERNAL_CALL_GetTreeInstance",
    "OstraEngine.TerrainData::INTERNAL_CALL_SetTreeInstance",
    "OstraEngine.TerrainData::RecalculateTreePositions",
    "OstraEngine.TerrainData::NeedUpgradeScaledTreePrototypes",
    "OstraEngine.TerrainData::UpgradeScaledTreePrototype",
    "OstraEngine.TerrainData::get_treePrototypes",
    "OstraEngine.TerrainData::Internal_GetMinimumDetailResolutionPerPatch",
    "OstraEngine.TerrainData::Internal_GetMaximumDetailResolutionPerPatch",
    "OstraEngine.TerrainData::Internal_GetMaximumDetailPatchCount",
    "OstraEngine.TerrainData::Internal_GetMinimumAlphamapResolution",
    "OstraEngine.TerrainData::Internal_GetMaximumAlphamapResolution",
    "OstraEngine.TerrainData::Internal_GetMinimumBaseMapResolution",
    "OstraEngine.TerrainData::Internal_GetMaximumBaseMapResolution",
    "OstraEngine.TerrainData::RecalculateBasemapIfDirty",
    "OstraEngine.TerrainData::SetBasemapDirty",
    nullptr};
// The casts to const void* discard the signatures, so the compiler cannot compare a handler with
// its managed declaration; parameter types and order have to be kept in step by hand. Some
// handlers appear more than once because several script properties read the same value.
const void* const s_TerrainDataFunctions[] = {
    (const void*)&TerrainData_MaximumResolution,
    (const void*)&TerrainData_Internal_Create,
    (const void*)&TerrainData_HasUser,
    (const void*)&TerrainData_AddUser,
    (const void*)&TerrainData_RemoveUser,
    (const void*)&TerrainData_GetHeightmapWidth,
    (const void*)&TerrainData_GetHeightmapHeight,
    (const void*)&TerrainData_GetHeightmapWidth,
    (const void*)&TerrainData_SetHeightmapResolution,
    (const void*)&TerrainData_GetHeightmapScale,
    (const void*)&TerrainData_GetSize,
    (const void*)&TerrainData_SetSize,
    (const void*)&TerrainData_GetThickness,
    (const void*)&TerrainData_SetThickness,
    (const void*)&TerrainData_GetHeight,
    (const void*)&TerrainData_GetInterpolatedHeight,
    (const void*)&TerrainData_GetHeights,
    (const void*)&TerrainData_SetHeights,
    (const void*)&TerrainData_SetHeightsDelayLOD,
    (const void*)&TerrainData_GetSteepness,
    (const void*)&TerrainData_GetInterpolatedNormal,
    (const void*)&TerrainData_GetAdjustedSize,
    (const void*)&TerrainData_GetWavingGrassStrength,
    (const void*)&TerrainData_SetWavingGrassStrength,
    (const void*)&TerrainData_GetWavingGrassAmount,
    (const void*)&TerrainData_SetWavingGrassAmount,
    (const void*)&TerrainData_GetWavingGrassSpeed,
    (const void*)&TerrainData_SetWavingGrassSpeed,
    (const void*)&TerrainData_GetWavingGrassTint,
    (const void*)&TerrainData_SetWavingGrassTint,
    (const void*)&TerrainData_GetAlphamapLayers,
    (const void*)&TerrainData_GetAlphamapResolution,
    (const void*)&TerrainData_SetAlphamapResolution,
    (const void*)&TerrainData_GetBaseMapResolution,
    (const void*)&TerrainData_SetBaseMapResolution,
    (const void*)&TerrainData_GetAlphamaps,
    (const void*)&TerrainData_SetAlphamaps,
    (const void*)&TerrainData_GetAlphamapTexture,
    (const void*)&TerrainData_GetAlphamapTextureCount,
    (const void*)&TerrainData_GetDetailResolution,
    (const void*)&TerrainData_GetDetailResolution,
    (const void*)&TerrainData_GetDetailResolution,
    (const void*)&TerrainData_GetDetailResolutionPerPatch,
    (const void*)&TerrainData_SetDetailResolution,
    (const void*)&TerrainData_GetSupportedLayers,
    (const void*)&TerrainData_GetDetailLayer,
    (const void*)&TerrainData_SetDetailLayer,
    (const void*)&TerrainData_GetTreeInstanceCount,
    (const void*)&TerrainData_GetTreeInstance,
    (const void*)&TerrainData_SetTreeInstance,
    (const void*)&TerrainData_RecalculateTreePositions,
    (const void*)&TerrainData_NeedUpgradeScaledTreePrototypes,
    (const void*)&TerrainData_UpgradeScaledTreePrototype,
    (const void*)&TerrainData_GetTreePrototypes,
    (const void*)&TerrainData_MinimumDetailResolutionPerPatch,
    (const void*)&TerrainData_MaximumDetailResolutionPerPatch,
    (const void*)&TerrainData_MaximumDetailPatchCount,
    (const void*)&TerrainData_MinimumAlphamapResolution,
    (const void*)&TerrainData_MaximumAlphamapResolution,
    (const void*)&TerrainData_MinimumBaseMapResolution,
    (const void*)&TerrainData_MaximumBaseMapResolution,
    (const void*)&TerrainData_RecalculateBasemapIfDirty,
    (const void*)&TerrainData_SetBasemapDirty,
    nullptr};
// Both tables hold pointers, so equal sizes mean equal row counts. This catches a forgotten row,
// and also a missing comma between two names, which would join them into one string. It cannot
// notice two rows in the wrong order.
static_assert(sizeof(s_TerrainDataNames) == sizeof(s_TerrainDataFunctions), "one handler per name");

// Names of the Terrain internal calls, paired by position with s_TerrainFunctions under the same
// rules as the TerrainData tables.
const char* const s_TerrainNames[] = {
    "OstraEngine.Terrain::get_terrainData",
    "OstraEngine.Terrain::set_terrainData",
    "OstraEngine.Terrain::INTERNAL_CALL_SampleHeight",
    "OstraEngine.Terrain::INTERNAL_CALL_GetPosition",
    "OstraEngine.Terrain::ApplyDelayedHeightmapModification",
    "OstraEngine.Terrain::SetNeighbors",
    "OstraEngine.Terrain::get_activeTerrain",
    "OstraEngine.Terrain::get_activeTerrains",
    "OstraEngine.Terrain::get_lightmapIndex",
    "OstraEngine.Terrain::set_lightmapIndex",
    "OstraEngine.Terrain::get_heightmapPixelError",
    "OstraEngine.Terrain::set_heightmapPixelError",
    "OstraEngine.Terrain::get_heightmapMaximumLOD",
    "OstraEngine.Terrain::set_heightmapMaximumLOD",
    "OstraEngine.Terrain::get_basemapDistance",
    "OstraEngine.Terrain::set_basemapDistance",
    "OstraEngine.Terrain::get_detailObjectDistance",
    "OstraEngine.Terrain::set_detailObjectDistance",
    "OstraEngine.Terrain::get_detailObjectDensity",
    "OstraEngine.Terrain::set_detailObjectDensity",
    "OstraEngine.Terrain::get_treeDistance",
    "OstraEngine.Terrain::set_treeDistance",
    "OstraEngine.Terrain::get_castShadows",
    "OstraEngine.Terrain::set_castShadows",
    "OstraEngine.Terrain::get_drawHeightmap",
    "OstraEngine.Terrain::set_drawHeightmap",
    "OstraEngine.Terrain::get_materialType",
    "OstraEngine.Terrain::set_materialType",
    "OstraEngine.Terrain::get_treeBillboardDistance",
    "OstraEngine.Terrain::set_treeBillboardDistance",
    "OstraEngine.Terrain::get_treeCrossFadeLength",
    "OstraEngine.Terrain::set_treeCrossFadeLength",
    "OstraEngine.Terrain::get_treeMaximumFullLODCount",
    "OstraEngine.Terrain::set_treeMaximumFullLODCount",
    "OstraEngine.Terrain::get_reflectionProbeUsage",
    "OstraEngine.Terrain::set_reflectionProbeUsage",
    "OstraEngine.Terrain::get_editorRenderFlags",
    "OstraEngine.Terrain::set_editorRenderFlags",
    "OstraEngine.Terrain::get_drawTreesAndFoliage",
    "OstraEngine.Terrain::set_drawTreesAndFoliage",
    "OstraEngine.Terrain::get_collectDetailPatches",
    "OstraEngine.Terrain::set_collectDetailPatches",
    "OstraEngine.Terrain::get_realtimeLightmapIndex",
    "OstraEngine.Terrain::set_realtimeLightmapIndex",
    "OstraEngine.Terrain::INTERNAL_get_lightmapScaleOffset",
    "OstraEngine.Terrain::INTERNAL_set_lightmapScaleOffset",
    "OstraEngine.Terrain::INTERNAL_get_realtimeLightmapScaleOffset",
    "OstraEngine.Terrain::INTERNAL_set_realtimeLightmapScaleOffset",
    "OstraEngine.Terrain::get_materialTemplate",
    "OstraEngine.Terrain::set_materialTemplate",
    "OstraEngine.Terrain::INTERNAL_get_legacySpecular",
    "OstraEngine.Terrain::INTERNAL_set_legacySpecular",
    "OstraEngine.Terrain::get_legacyShininess",
    "OstraEngine.Terrain::set_legacyShininess",
    "OstraEngine.Terrain::GetClosestReflectionProbesInternal",
    "OstraEngine.Terrain::Flush",
    "OstraEngine.Terrain::CreateTerrainGameObject",
    nullptr};
// Several handlers here come from the two property macros, so their definitions exist only after
// expansion. A row whose macro line has been removed fails to compile.
const void* const s_TerrainFunctions[] = {
    (const void*)&Terrain_GetTerrainData,
    (const void*)&Terrain_SetTerrainData,
    (const void*)&Terrain_SampleHeight,
    (const void*)&Terrain_GetPosition,
    (const void*)&Terrain_ApplyDelayedHeightmapModification,
    (const void*)&Terrain_SetNeighbors,
    (const void*)&Terrain_GetActiveTerrain,
    (const void*)&Terrain_GetActiveTerrains,
    (const void*)&Terrain_GetLightmapIndex,
    (const void*)&Terrain_SetLightmapIndex,
    (const void*)&Terrain_GetHeightmapPixelError,
    (const void*)&Terrain_SetHeightmapPixelError,
    (const void*)&Terrain_GetHeightmapMaximumLOD,
    (const void*)&Terrain_SetHeightmapMaximumLOD,
    (const void*)&Terrain_GetSplatMapDistance,
    (const void*)&Terrain_SetSplatMapDistance,
    (const void*)&Terrain_GetDetailObjectDistance,
    (const void*)&Terrain_SetDetailObjectDistance,
    (const void*)&Terrain_GetDetailObjectDensity,
    (const void*)&Terrain_SetDetailObjectDensity,
    (const void*)&Terrain_GetTreeDistance,
    (const void*)&Terrain_SetTreeDistance,
    (const void*)&Terrain_GetCastShadows,
    (const void*)&Terrain_SetCastShadows,
    (const void*)&Terrain_GetDrawHeightmap,
    (const void*)&Terrain_SetDrawHeightmap,
    (const void*)&Terrain_GetMaterialType,
    (const void*)&Terrain_SetMaterialType,
    (const void*)&Terrain_GetTreeBillboardDistance,
    (const void*)&Terrain_SetTreeBillboardDistance,
    (const void*)&Terrain_GetTreeCrossFadeLength,
    (const void*)&Terrain_SetTreeCrossFadeLength,
    (const void*)&Terrain_GetTreeMaximumFullLODCount,
    (const void*)&Terrain_SetTreeMaximumFullLODCount,
    (const void*)&Terrain_GetReflectionProbeUsage,
    (const void*)&Terrain_SetReflectionProbeUsage,
    (const void*)&Terrain_GetEditorRenderFlags,
    (const void*)&Terrain_SetEditorRenderFlags,
    (const void*)&Terrain_GetDrawTreesAndFoliage,
    (const void*)&Terrain_SetDrawTreesAndFoliage,
    (const void*)&Terrain_GetCollectDetailPatches,
    (const void*)&Terrain_SetCollectDetailPatches,
    (const void*)&Terrain_GetRealtimeLightmapIndex,
    (const void*)&Terrain_SetRealtimeLightmapIndex,
    (const void*)&Terrain_GetLightmapScaleOffset,
    (const void*)&Terrain_SetLightmapScaleOffset,
    (const void*)&Terrain_GetRealtimeLightmapScaleOffset,
    (const void*)&Terrain_SetRealtimeLightmapScaleOffset,
    (const void*)&Terrain_GetMaterialTemplate,
    (const void*)&Terrain_SetMaterialTemplate,
    (const void*)&Terrain_GetLegacySpecular,
    (const void*)&Terrain_SetLegacySpecular,
    (const void*)&Terrain_GetLegacyShininess,
    (const void*)&Terrain_SetLegacyShininess,
    (const void*)&Terrain_GetClosestReflectionProbesInternal,
    (const void*)&Terrain_Flush,
    (const void*)&Terrain_CreateTerrainGameObject,
    nullptr};
// Guards the Terrain pair against a row missing on one side; matching order remains the editor's
// responsibility.
static_assert(sizeof(s_TerrainNames) == sizeof(s_TerrainFunctions), "one handler per name");
} // namespace

// Registers the Terrain calls. It stands outside the unnamed namespace so that other translation
// units can call it, while the handlers and tables stay private to this one.
void ExportTerrainsBindings()
{
    RegisterBindingTable(s_TerrainNames, s_TerrainFunctions);
}

// Registers the TerrainData calls, independently of the Terrain ones. Names and functions must
// come from the same pair of tables, since the rows are matched by position.
void ExportTerrainDataBindings()
{
    RegisterBindingTable(s_TerrainDataNames, s_TerrainDataFunctions);
}
