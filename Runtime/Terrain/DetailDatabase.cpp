// The detail layers' counts: patches of S × S cells, each patch holding a block of counts per layer
// it uses, edited and read through rectangles of detail-resolution space.
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace
{
int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Gives 0 for a database without an owner, so the error paths below can log before an owner is
// set.
int OwnerIDOf(const TerrainData* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}
} // namespace

// Sets the grid to patchCount × patchCount patches and empties it: counts held before the call are
// gone. It tells no users, which is why DetailRenderer::Render compares the patch count and
// samples itself.
void DetailDatabase::SetDetailResolution(int patchCount, int patchSamples)
{
    m_PatchSamples = ClampInt(patchSamples, kMinimumPatchSamples, kMaximumPatchSamples);
    // At most kMaximumPatches patches in all: each holds its own arrays.
    int count = patchCount < 0 ? 0 : patchCount;
    // The side is lowered until its square fits, with the product in 64 bits so that a large count
    // cannot wrap. With a limit of 100, a request for 12 goes 144, 121, 100 and ends at 10.
    while ((long long)count * count > kMaximumPatches)
        --count;
    m_PatchCount = count;
    // resize alone would keep the old patches, whose blocks were sized for the former
    // m_PatchSamples.
    m_Patches.clear();
    m_Patches.resize((size_t)count * count);
}

// Calls visit once for each patch the rectangle overlaps, with the patch's coordinates and the
// overlap in the patch's own cells, as a half-open range (lx1 and ly1 are excluded). Cells outside
// the grid are dropped, so callers may pass rectangles that hang over its edge.
template<class Visit>
void DetailDatabase::ForEachPatchIn(int xBase, int yBase, int width, int height, Visit visit) const
{
    const int s = m_PatchSamples, p = m_PatchCount;
    if (p < 1 || s < 1 || (size_t)p * p != m_Patches.size())
    {
        DebugStringToFile("Terrain has zero detail resolution", 0, __FILE__, __LINE__, kLogModeError, OwnerIDOf(m_Owner));
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    // The far edges are exclusive and 64-bit, as xBase + width may exceed an int.
    const long long x0 = xBase, y0 = yBase, x1 = (long long)xBase + width, y1 = (long long)yBase + height;
    // Dividing the last cell inside, x1 - 1, keeps out a patch the rectangle merely borders on.
    // With s = 16, xBase = 10 and width = 30, cells 10 to 39 give patches 0 to 2 with local ranges
    // 10..16, 0..16 and 0..8.
    for (int py = ClampInt((int)(y0 / s), 0, p - 1); py <= ClampInt((int)((y1 - 1) / s), 0, p - 1); ++py)
        for (int px = ClampInt((int)(x0 / s), 0, p - 1); px <= ClampInt((int)((x1 - 1) / s), 0, p - 1); ++px)
        {
            // The rectangle intersected with the patch; a patch it misses is skipped.
            const long long ox = (long long)px * s, oy = (long long)py * s;
            const long long lx0 = x0 - ox < 0 ? 0 : x0 - ox, ly0 = y0 - oy < 0 ? 0 : y0 - oy;
            const long long lx1 = x1 - ox > s ? s : x1 - ox, ly1 = y1 - oy > s ? s : y1 - oy;
            // A rectangle wholly outside the grid is clamped to an edge patch by the loops; its
            // overlap is then empty and ends here.
            if (lx0 >= lx1 || ly0 >= ly1)
                continue;
            visit(px, py, (int)lx0, (int)ly0, (int)lx1, (int)ly1);
        }
}

// Returns the layer's position k in the patch, adding the layer with a zeroed block if it is
// absent. Entry k of layerIndices owns block k of numberOfObjects, so both arrays must grow and
// shrink together. The layer is stored in a byte, so it must be at most 255.
int DetailDatabase::AddLayerIndex(int layer, DetailPatch& patch) const
{
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
        if (patch.layerIndices[k] == layer)
            return (int)k;
    patch.layerIndices.push_back((uint8_t)layer);
    patch.numberOfObjects.resize_initialized(patch.numberOfObjects.size() + (size_t)m_PatchSamples * m_PatchSamples, 0);
    return (int)patch.layerIndices.size() - 1;
}

// Closes the gap in both arrays, so later layers move down by one: local indices and pointers into
// numberOfObjects taken before the call no longer hold.
void DetailDatabase::RemoveLocalLayerIndex(int local, DetailPatch& patch) const
{
    const size_t block = (size_t)m_PatchSamples * m_PatchSamples;
    patch.numberOfObjects.erase(patch.numberOfObjects.begin() + (size_t)local * block,
                                patch.numberOfObjects.begin() + ((size_t)local + 1) * block);
    patch.layerIndices.erase(patch.layerIndices.begin() + local);
}

// Writes the layers in ascending order and returns their number; a null out just counts, so a
// caller can size its array first. The answer is per patch: a layer is listed if a touched patch
// holds it, even where the rectangle's own cells are zero.
int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const
{
    std::vector<bool> used(m_Prototypes.size(), false);
    ForEachPatchIn(xBase, yBase, width, height, [&](int px, int py, int, int, int, int) {
        for (uint8_t layer : m_Patches[(size_t)py * m_PatchCount + px].layerIndices)
            if (layer < used.size())
                used[layer] = true;
    });
    int count = 0;
    for (size_t l = 0; l < used.size(); ++l)
        if (used[l])
        {
            if (out != nullptr)
                out[count] = (int)l;
            ++count;
        }
    return count;
}

// Writes to out, row by row and width entries wide, just for patches that hold the layer. Other
// entries keep what the caller put there, so out has to be filled beforehand.
void DetailDatabase::GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const
{
    const int s = m_PatchSamples;
    ForEachPatchIn(xBase, yBase, width, height, [&](int px, int py, int lx0, int ly0, int lx1, int ly1) {
        const DetailPatch& patch = m_Patches[(size_t)py * m_PatchCount + px];
        for (size_t k = 0; k < patch.layerIndices.size(); ++k)
        {
            if (patch.layerIndices[k] != layer)
                continue;
            const uint8_t* counts = patch.numberOfObjects.data() + k * (size_t)s * s;
            // The cell's position in the grid less the rectangle's origin gives its place in out:
            // with s = 16 and xBase = 10, the first cell of patch 1 lands in column 16 - 10 = 6.
            for (int ly = ly0; ly < ly1; ++ly)
                for (int lx = lx0; lx < lx1; ++lx)
                    out[(size_t)(py * s + ly - yBase) * width + (size_t)(px * s + lx - xBase)] = counts[ly * s + lx];
        }
    });
}

// Stores the rectangle's counts, clamped to 0..255, from in, which is laid out as in GetLayer. A
// patch whose counts for the layer all end up zero loses the layer's block.
void DetailDatabase::SetLayer(int xBase, int yBase, int width, int height, int layer, const int* in)
{
    if (layer < 0 || layer >= (int)m_Prototypes.size() || layer > 255)
    {
        DebugStringToFile("Detail index out of bounds in DetailDatabase.SetLayers", 0, __FILE__, __LINE__, kLogModeError,
                          OwnerIDOf(m_Owner));
        return;
    }
    const int s = m_PatchSamples;
    ForEachPatchIn(xBase, yBase, width, height, [&](int px, int py, int lx0, int ly0, int lx1, int ly1) {
        DetailPatch& patch = m_Patches[(size_t)py * m_PatchCount + px];
        const int k = AddLayerIndex(layer, patch);
        // Taken after AddLayerIndex, which may resize the array and move its storage.
        uint8_t* counts = patch.numberOfObjects.data() + (size_t)k * s * s;
        for (int ly = ly0; ly < ly1; ++ly)
            for (int lx = lx0; lx < lx1; ++lx)
            {
                const uint8_t value =
                    (uint8_t)ClampInt(in[(size_t)(py * s + ly - yBase) * width + (size_t)(px * s + lx - xBase)], 0, 255);
                // Writing an equal value leaves the patch unmarked, so its mesh need not be
                // rebuilt.
                if (counts[ly * s + lx] != value)
                {
                    counts[ly * s + lx] = value;
                    patch.dirty = true;
                }
            }
        // The whole block is summed, not just the rectangle, since cells outside it may still hold
        // counts.
        int sum = 0;
        for (int i = 0; i < s * s; ++i)
            sum += counts[i];
        if (sum == 0)
            RemoveLocalLayerIndex(k, patch);
    });
    // The users' renderers drop the changed patches' meshes while told, then the marks go.
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(TerrainData::kDetailLayers);
    ResetDirtyDetails();
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

// The swap leaves the old list in the parameter, which frees it on return. Prototypes are
// refreshed before the users are told, so that they find the new state.
void DetailDatabase::SetDetailPrototypes(std::vector<DetailPrototype> prototypes)
{
    m_Prototypes.swap(prototypes);
    RefreshPrototypes();
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(TerrainData::kPrototypes);
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    DebugStringToFile("only implemented in editor", 0, __FILE__, __LINE__, kLogModeError, OwnerIDOf(m_Owner));
}

bool DetailDatabase::IsPatchDirty(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount || (size_t)m_PatchCount * m_PatchCount != m_Patches.size())
        return false;
    return m_Patches[(size_t)y * m_PatchCount + x].dirty;
}

// Outside the grid, or when the patches do not match it, the answer is empty;
// DetailRenderer::Render then skips the patch.
bool DetailDatabase::IsPatchEmpty(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_PatchCount || y >= m_PatchCount || (size_t)m_PatchCount * m_PatchCount != m_Patches.size())
        return true;
    return m_Patches[(size_t)y * m_PatchCount + x].numberOfObjects.empty();
}

// Brings the data back to the rules the other methods rely on. The order matters: samples and
// patch count come first, because the block size and the number of patches are derived from them.
void DetailDatabase::ValidateDetails()
{
    bool repaired = false;
    if (m_PatchSamples < 1 || m_PatchSamples > kMaximumPatchSamples)
    {
        m_PatchSamples = ClampInt(m_PatchSamples, kMinimumPatchSamples, kMaximumPatchSamples);
        repaired = true;
    }
    if (m_PatchCount < 0 || (long long)m_PatchCount * m_PatchCount > kMaximumPatches)
    {
        m_PatchCount = 0;
        repaired = true;
    }
    const size_t patches = (size_t)m_PatchCount * m_PatchCount;
    if (m_Patches.size() != patches)
    {
        // Missing patches are filled with empty ones, surplus ones dropped.
        m_Patches.resize(patches);
        repaired = true;
    }
    const size_t block = (size_t)m_PatchSamples * m_PatchSamples;
    std::vector<bool> invalid;
    for (DetailPatch& patch : m_Patches)
    {
        // Blocks of another size cannot be assigned to layers, so the whole patch is emptied.
        if (patch.numberOfObjects.size() != patch.layerIndices.size() * block)
        {
            patch.layerIndices.clear();
            patch.numberOfObjects.clear();
            repaired = true;
            continue;
        }
        // k advances just when the layer stays: a removal moves the next layer into position k.
        for (size_t k = 0; k < patch.layerIndices.size();)
        {
            const uint8_t layer = patch.layerIndices[k];
            if (layer < m_Prototypes.size())
            {
                ++k;
                continue;
            }
            // Layers are collected here and logged after the loop, so one that is invalid in many
            // patches gives a single message.
            if (invalid.size() <= layer)
                invalid.resize((size_t)layer + 1, false);
            invalid[layer] = true;
            RemoveLocalLayerIndex((int)k, patch);
        }
    }
    for (size_t layer = 0; layer < invalid.size(); ++layer)
        if (invalid[layer])
            DebugStringToFile(Format("Detail removed: invalid detail layer %d", (int)layer), 0, __FILE__, __LINE__,
                              kLogModeError, OwnerIDOf(m_Owner));
    if (repaired)
        DebugStringToFile(Format("Terrain asset '%s' had detail patches that did not match its detail resolution; they "
                                 "were emptied.",
                                 m_Owner != nullptr ? m_Owner->GetName() : ""),
                          0, __FILE__, __LINE__, kLogModeError, OwnerIDOf(m_Owner));
}
