#pragma once
// The terrain classes' script calls ("OstraEngine.TerrainData", "OstraEngine.Terrain"). The checks
// the calls make before touching the grid are here on their own: each gives the message the call
// raises, or null when the arguments are good.
class Heightmap;
class SplatDatabase;
struct TreeInstance;

namespace TerrainBindings
{
enum
{
    kMaximumResolution = 34816,
    kMinimumAlphamapResolution = 16,
    kMaximumAlphamapResolution = 2048,
    kMinimumBaseMapResolution = 16,
    kMaximumBaseMapResolution = 2048
};

extern const char* const kHeightsOutOfBounds;

// A block of heights to read or write: inside the grid, and for a write an array of exactly
// rows × columns values.
const char* CheckHeightsRegion(const Heightmap& map, int x, int y, int width, int height);
const char* CheckHeightsArray(const Heightmap& map, int x, int y, int columns, int rows, long long arrayLength);
int ClampResolution(int value);

extern const char* const kAlphamapsInvalid;
// A block of layer weights: inside the alpha maps, and for a write an array of exactly rows ×
// columns × layers values (arrayLength < 0: a read).
const char* CheckAlphamapsRegion(const SplatDatabase& splats, int x, int y, int columns, int rows, long long arrayLength);

extern const char* const kDetailsOutOfBounds;
// A block of detail counts: inside the detail resolution, and for a write exactly rows × columns values.
const char* CheckDetailRegion(int resolution, int x, int y, int columns, int rows, long long arrayLength);
extern const char* const kTreePrototypeChange;
extern const char* const kTreePositionChange;
// A script's replacement of a placed tree may change its colours and scales only.
const char* CheckTreeInstanceChange(const TreeInstance& stored, const TreeInstance& given);
} // namespace TerrainBindings

// Registers the calls; the terrain module's internal-call step.
void ExportTerrainsBindings();
void ExportTerrainDataBindings();
// The prototype and tree-editing calls of both classes and the "Tree" component's.
void ExportTerrainPrototypeBindings();
