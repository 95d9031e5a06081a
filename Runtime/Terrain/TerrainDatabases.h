#pragma once
// The stored records of a terrain asset's texture layers, detail layers and trees. What the detail
// and tree records do at run time comes with the detail and tree renderers.
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Runtime/Textures/Texture2D.h"

class TerrainData;

enum { kTerrainVectorMetaFlags = 0x200000 };

// One texture layer.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize;
    Vector2f tileOffset;
    Vector4f specularMetallic;
    float smoothness;

    SplatPrototype()
        : tileSize(15.0f, 15.0f), tileOffset(0.0f, 0.0f), specularMetallic(0.0f, 0.0f, 0.0f, 0.0f), smoothness(0.0f)
    {
    }

    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
        transfer.Transfer(specularMetallic, "specularMetallic", kTerrainVectorMetaFlags);
        transfer.Transfer(smoothness, "smoothness");
    }
};

struct DetailPatch
{
    AABB bounds;
    dynamic_array<uint8_t> layerIndices;
    dynamic_array<uint8_t> numberOfObjects;
    bool dirty = false; // counts changed since the renderers last dropped their meshes

    DetailPatch() : layerIndices(kMemTerrain), numberOfObjects(kMemTerrain) {}

    static const char* GetTypeString() { return "DetailPatch"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth, maxWidth, minHeight, maxHeight;
    float noiseSpread;
    float bendFactor;
    ColorRGBAf healthyColor;
    ColorRGBAf dryColor;
    float lightmapFactor;
    int32_t renderMode;
    int32_t usePrototypeMesh;
    // The geometry of one instance, made by DetailDatabase::RefreshPrototypes; empty when the
    // prototype cannot be drawn.
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;

    DetailPrototype()
        : minWidth(1), maxWidth(2), minHeight(1), maxHeight(2), noiseSpread(10), bendFactor(1),
          healthyColor(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1.0f), dryColor(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1.0f),
          lightmapFactor(1), renderMode(2), usePrototypeMesh(0)
    {
    }

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
        // Version 1 had no flag: a prototype that names an object was a mesh.
        if (transfer.IsOldVersion(1))
            usePrototypeMesh = (GameObject*)prototype != nullptr ? 1 : 0;
    }
};

struct TreeInstance
{
    Vector3f position;
    float widthScale;
    float heightScale;
    float rotation;
    ColorRGBA32 color;
    ColorRGBA32 lightmapColor;
    int32_t index;

    TreeInstance()
        : position(0, 0, 0), widthScale(1), heightScale(1), rotation(0), color(255, 255, 255, 255),
          lightmapColor(255, 255, 255, 255), index(0)
    {
    }

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", kTerrainVectorMetaFlags);
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor;

    TreePrototype() : bendFactor(1.0f) {}

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// The placed trees; stored inside the detail database's record.
class LODGroup;
class Material;
class BillboardRenderer;
struct Matrix4x4f;
class Mesh;

class TreeDatabase
{
public:
    // What the tree renderers draw for one prototype: a legacy mesh tree with its own material
    // copies and their billboard (imposter) copies, or a LOD tree with an optional billboard last.
    struct Prototype
    {
        enum Kind { kUnusable = 0, kLegacyMesh = 1, kLODTree = 2 };

        PPtr<GameObject> prefab;
        int32_t kind = kUnusable;
        PPtr<LODGroup> lodGroup;
        PPtr<BillboardRenderer> billboardRenderer;
        PPtr<Mesh> mesh;
        AABB bounds; // in the prefab's space, multiplied by scale
        Vector3f scale = Vector3f(1.0f, 1.0f, 1.0f);
        dynamic_array<float> inverseAlphaCutoff;
        // Copies owned by the record, held by reference: a script may destroy them.
        dynamic_array<PPtr<Material> > materials;
        dynamic_array<ColorRGBAf> originalMaterialColors;
        dynamic_array<PPtr<Material> > imposterMaterials;
        float treeHeight = 1.0f;
        float treeVisibleHeight = 1.0f;
        float treeWidth = 1.0f;
        float treeAspectRatio = 1.0f;
        float bendFactor = 0.0f;

        Prototype();
        // Material pointers are shared by copies: only MainThreadCleanup destroys them.
        Prototype(const Prototype& other);
        Prototype& operator=(const Prototype& other);

        // Builds the record from the prefab; false (kind 0, with a warning) when it cannot be drawn.
        bool Set(const PPtr<GameObject>& source, float bend, bool ignoreScale);
        // Copies the material and its billboard version; false when its shader has no
        // "BillboardShader" dependency. An index out of range does nothing.
        bool SetMaterial(int index, Material* material);
        LODGroup* GetLODGroup() const;
        Mesh* GetLegacyMesh() const;
        void GetTreeInstanceMatrix(Matrix4x4f& out, const Vector3f& position, const TreeInstance& instance,
                                   bool ignoreRotation) const;
        // Both of GetTreeInstanceMatrix's matrices (turned and upright) at once, with the same values,
        // from the turn's sine and cosine alone.
        void GetTreeInstanceMatrices(Matrix4x4f& turned, Matrix4x4f& upright, const Vector3f& position,
                                     const TreeInstance& instance) const;
        void MainThreadCleanup();
    };

    explicit TreeDatabase(TerrainData* owner)
        : m_Owner(owner), m_Instances(kMemTerrain), m_Prototypes(kMemTerrain)
    {
    }

    const std::vector<Prototype>& GetRuntimePrototypes() const { return m_RuntimePrototypes; }
    TerrainData* GetOwner() const { return m_Owner; }
    // Rebuilds every runtime prototype; the users hear kPrototypes.
    void RefreshPrototypes();
    void SetTreePrototypes(const dynamic_array<TreePrototype>& prototypes);
    // ValidateTrees, then the users hear kTreeInstances.
    void UpdateTreeInstances();
    // Refused (false, an error) for a prototype index out of range; set on the surface otherwise, and
    // the users hear of one added tree (TerrainData::NotifyUsersOnTreeAdded), not of a new list.
    bool AddTree(const TreeInstance& instance);
    // Trees within radius of centre (normalised x, z), of one prototype or any (-1); the count removed.
    int RemoveTrees(const Vector2f& centre, float radius, int prototypeIndex);
    // The caller checks the index.
    void SetTree(int index, const TreeInstance& instance);
    void RecalculateTreePositions();
    void RemoveTreePrototype(int index);
    bool NeedUpgradeScaledPrototypes() const;
    void MainThreadCleanup();

    dynamic_array<TreeInstance>& GetInstances() { return m_Instances; }
    dynamic_array<TreePrototype>& GetPrototypes() { return m_Prototypes; }
    bool GetIgnorePrototypeScale() const { return m_IgnorePrototypeScale; }
    void SetIgnorePrototypeScale(bool value) { m_IgnorePrototypeScale = value; }
    // Positions clamped into the terrain (0..1); trees naming no prototype dropped, so the renderers
    // never index past the prototype list ("Tree removed: invalid prototype %d" once per index).
    void ValidateTrees();

private:
    friend class DetailDatabase;
    TerrainData* m_Owner;
    dynamic_array<TreeInstance> m_Instances;
    dynamic_array<TreePrototype> m_Prototypes;
    bool m_IgnorePrototypeScale = false;
    // Elements own arrays: a container that runs their destructors.
    std::vector<Prototype> m_RuntimePrototypes;
};

class Mesh;

enum DetailRenderMode
{
    kDetailBillboard = 0, // grass quads facing the camera
    kDetailMeshLit = 1,   // vertex-lit meshes
    kDetailMeshGrass = 2  // meshes lit as grass
};

class DetailDatabase
{
public:
    DetailDatabase(TerrainData* owner, TreeDatabase& trees)
        : m_Owner(owner), m_Trees(trees), m_PatchCount(0),
          m_PatchSamples(8), m_RandomRotations(kMemTerrain), m_WavingGrassTint(0.7f, 0.6f, 0.5f, 0.0f),
          m_WavingGrassStrength(0.5f), m_WavingGrassAmount(0.5f), m_WavingGrassSpeed(0.5f), m_PreloadTextureAtlasData(kMemTerrain)
    {
    }

    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    std::vector<DetailPrototype>& GetPrototypes() { return m_Prototypes; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    const ColorRGBAf& GetWavingGrassTint() const { return m_WavingGrassTint; }
    void SetWavingGrassTint(const ColorRGBAf& c) { m_WavingGrassTint = c; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    void SetWavingGrassStrength(float v) { m_WavingGrassStrength = v; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    void SetWavingGrassAmount(float v) { m_WavingGrassAmount = v; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    void SetWavingGrassSpeed(float v) { m_WavingGrassSpeed = v; }
    // After a load: a patch grid that disagrees with its list is filled with empty patches, a patch
    // whose counts are not (layers × S × S) is emptied (one error naming the asset), and layers naming
    // no prototype are removed with their counts ("Detail removed: invalid detail layer %d" once each).
    void ValidateDetails();

    // Detail layers are edited in cells of detail-resolution space (patch count × patch samples a side).
    enum { kMinimumPatchSamples = 8, kMaximumPatchSamples = 1000, kMaximumPatches = 10000 };
    // Every patch emptied; both values brought into range (at most kMaximumPatches patches in all).
    void SetDetailResolution(int patchCount, int patchSamples);
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    // The prototype indices used by patches overlapping the rectangle, ascending (out may be null:
    // only the count).
    int GetSupportedLayers(int xBase, int yBase, int width, int height, int* out) const;
    // Counts of one layer in the rectangle, row-major with rows of `width`; cells of patches without
    // the layer are left as they are.
    void GetLayer(int xBase, int yBase, int width, int height, int layer, int* out) const;
    // Counts clamped to 0..255; a layer whose block becomes all zero leaves the patch.
    void SetLayer(int xBase, int yBase, int width, int height, int layer, const int* in);
    bool IsPatchEmpty(int x, int y) const;
    bool IsPatchDirty(int x, int y) const;
    // Clears every patch's changed mark (the renderers have dropped those patches' meshes).
    void ResetDirtyDetails();
    void SetPatchSamplesRaw(int samples) { m_PatchSamples = samples; }
    void SetPatchCountRaw(int count) { m_PatchCount = count; }

    // Prototype geometry: the built-in quad for a texture, the prefab's mesh otherwise; a prototype
    // that cannot be drawn is left empty and adds nothing to patch meshes.
    void SetDetailPrototypesDirty() { m_PrototypesDirty = true; }
    // Replaces the list, refreshes it and has the users' terrains flush their renderers.
    void SetDetailPrototypes(std::vector<DetailPrototype> prototypes);
    // Layers are removed only while editing: the player logs and keeps them.
    void RemoveDetailPrototype(int index);
    void UpdateDetailPrototypesIfDirty()
    {
        if (m_PrototypesDirty)
            RefreshPrototypes();
    }
    // Rebuilds the prototypes' geometry and packs their textures into one atlas, the uvs moved into
    // each prototype's place; an atlas packed on the loading thread is only uploaded here.
    void RefreshPrototypes();
    // Null until the prototypes are refreshed, and when no atlas could be packed.
    Texture2D* GetTextureAtlas() const { return m_Atlas; }
    // True when an atlas exists whose object a script destroyed: the next refresh makes it again.
    bool IsTextureAtlasLost() const { return !m_Atlas.IsNull() && (Texture2D*)m_Atlas == nullptr; }
    // Loading thread: prototypes marked dirty, the atlas packed (not uploaded) from the stored list of
    // one texture per prototype when all of them are loaded.
    void AwakeFromLoadThreaded();
    bool DidThreadedLoadCreateTextureAtlas() const { return m_ThreadedAtlas != nullptr; }
    dynamic_array<PPtr<Texture2D> >& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    // Destroys the atlas.
    void MainThreadCleanup();

    // Patch meshes. One mesh holds every instance of a patch's layers drawn in `mode`, at most
    // kMaxDetailVertices vertices; the same patch and density always give the same mesh.
    enum { kMaxDetailVertices = 65000, kMaxDetailIndices = 1 << 24 };
    void ComputeVertexAndTriangleCount(const DetailPatch& patch, DetailRenderMode mode, float density, int* vertexCount,
                                       int* indexCount) const;
    // A new hidden engine mesh the caller destroys, or null when the patch has nothing in `mode`.
    Mesh* BuildMesh(int patchX, int patchY, const Vector3f& terrainSize, DetailRenderMode mode, float density);
    void GenerateMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& terrainSize, DetailRenderMode mode,
                      float density, int vertexCount, int indexCount);
    // The ordered-dither threshold of a patch cell, in (0, 1).
    static float DitherThreshold(int x, int y);

    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_Prototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        transfer.Transfer(m_Trees.m_Instances, "m_TreeInstances");
        transfer.Transfer(m_Trees.m_Prototypes, "m_TreePrototypes");
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
        if (transfer.IsVersionSmallerOrEqual(1))
            m_Trees.m_IgnorePrototypeScale = true;
    }

private:
    TerrainData* m_Owner;
    TreeDatabase& m_Trees;
    // Standard vectors: patches and prototypes own arrays, which a byte-moving array would neither
    // copy nor free.
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_Prototypes;
    int32_t m_PatchCount;
    int32_t m_PatchSamples;
    dynamic_array<Vector3f> m_RandomRotations;
    ColorRGBAf m_WavingGrassTint;
    float m_WavingGrassStrength;
    float m_WavingGrassAmount;
    float m_WavingGrassSpeed;
    dynamic_array<PPtr<Texture2D> > m_PreloadTextureAtlasData;
    bool m_PrototypesDirty = true;
    PPtr<Texture2D> m_Atlas; // owned, made here
    // Packed on the loading thread (not registered yet), one rectangle per entry of the preload
    // list, waiting for the main thread's refresh.
    Texture2D* m_ThreadedAtlas = nullptr;
    std::vector<Rectf> m_PendingAtlasRects;
    std::vector<Texture2D*> m_PendingAtlasSources;

    // The geometry of every prototype; textures[i] is what prototype i shows (null: nothing).
    void RefreshPrototypesStep1(Texture2D** textures);
    bool CreateTextureAtlas(Texture2D* atlas, Texture2D** textures, Rectf* rects, unsigned count, bool upload);
    void RelocateProtoUVFromRects(const Rectf* rects);
    void GenerateTextureAtlasThreaded();
    // The loading thread's atlas registered and made the asset's atlas (null when there is none).
    Texture2D* AdoptThreadedAtlas();
    void DiscardThreadedAtlas();
    Rand m_Random;

    // The patches a rectangle overlaps and, for each, the local cell range (ends exclusive).
    template<class Visit>
    void ForEachPatchIn(int xBase, int yBase, int width, int height, Visit visit) const;
    int AddLayerIndex(int layer, DetailPatch& patch) const;
    void RemoveLocalLayerIndex(int local, DetailPatch& patch) const;
};

// Texture layers and their alpha maps, with the stored resolutions.
class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner)
        : m_Owner(owner), m_Splats(kMemTerrain), m_AlphaTextures(kMemTerrain), m_AlphamapResolution(512),
          m_BaseMapResolution(1024), m_ColorSpace(-1), m_MaterialRequiresMetallic(false), m_MaterialRequiresSmoothness(false),
          m_BaseMapDirty(true)
    {
    }

    // The layers blended into one picture of the whole terrain (drawn past the base-map distance),
    // computed again when marked dirty. Null when it cannot be made.
    Texture2D* GetBasemap();
    // On the loading thread only the layers and alpha maps already loaded are read, and nothing is
    // computed unless all of them are; the textures, filled there, wait for AwakeFromLoad, which
    // registers and uploads them.
    void RecalculateBasemap(bool onLoadingThread = false);
    // Every alpha map (every layer texture and alpha map) resolves to a loaded texture; on the
    // loading thread, only objects already loaded count.
    bool CheckAlphamaps(bool mainThread) const;
    bool CheckResourcesAvailable(bool mainThread) const;
    // A load's two steps: the base map blended on the loading thread, then handed to its textures
    // on the main thread (or, when the loading thread could not make it, made there).
    void AwakeFromLoadThreaded();
    void AwakeFromLoad();
    bool DidCreateOnLoadingThread() const { return m_ThreadedMaps != nullptr && m_ThreadedMaps->side > 0; }
    void SetBasemapDirty() { m_BaseMapDirty = true; }
    void SetBasemapDirtyFlag(bool dirty) { m_BaseMapDirty = dirty; }
    // After a load: resolutions outside 16..2048 are brought inside (a stored 10^9 would otherwise
    // be the side of the next base map made).
    void ClampResolutions()
    {
        m_AlphamapResolution = m_AlphamapResolution < 16 ? 16 : (m_AlphamapResolution > 2048 ? 2048 : m_AlphamapResolution);
        m_BaseMapResolution = m_BaseMapResolution < 16 ? 16 : (m_BaseMapResolution > 2048 ? 2048 : m_BaseMapResolution);
    }
    bool IsBasemapDirty() const { return m_BaseMapDirty; }
    // Destroys the base map and the specular/metallic map.
    void DestroyBasemap();
    // The layers' specular colours (or metallic values) blended like the base map, a quarter of
    // its side (no more than the alpha maps'); made with it. Null when it cannot be made.
    Texture2D* GetSpecularMetallicMap() const { return m_SpecularMetallicMap; }
    // Told by the splat materials after each update: whether their shaders read per-layer metallic
    // values and smoothness. A change makes the base map again.
    void SetMaterialRequiresMetallic(bool value)
    {
        m_BaseMapDirty = m_BaseMapDirty || value != m_MaterialRequiresMetallic;
        m_MaterialRequiresMetallic = value;
    }
    void SetMaterialRequiresSmoothness(bool value)
    {
        m_BaseMapDirty = m_BaseMapDirty || value != m_MaterialRequiresSmoothness;
        m_MaterialRequiresSmoothness = value;
    }
    bool GetMaterialRequiresMetallic() const { return m_MaterialRequiresMetallic; }
    bool GetMaterialRequiresSmoothness() const { return m_MaterialRequiresSmoothness; }
    // Packed layer weights of the whole terrain, one byte per layer per alpha-map pixel.
    void GetAlphamaps(dynamic_array<uint8_t>& out, bool mainThread = true);
    // A block of weights as floats, ((row × width) + column) × layers + layer; the caller checks
    // the block lies inside the alpha maps.
    void GetAlphamaps(int x, int z, int width, int height, float* out) const;
    void SetAlphamaps(int x, int z, int width, int height, const float* in);
    // Null for an index outside the list.
    Texture2D* GetAlphaTexture(int index) const
    {
        return index >= 0 && (size_t)index < m_AlphaTextures.size() ? (Texture2D*)m_AlphaTextures[(size_t)index] : nullptr;
    }

    dynamic_array<SplatPrototype>& GetSplatPrototypes() { return m_Splats; }
    const dynamic_array<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    dynamic_array<PPtr<Texture2D> >& GetAlphaTextures() { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    void SetAlphamapResolutionRaw(int value) { m_AlphamapResolution = value; }
    void SetBaseMapResolutionRaw(int value) { m_BaseMapResolution = value; }
    int GetColorSpace() const { return m_ColorSpace; }

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
        transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
        transfer.Align();
    }

    // The pixels of both computed maps, blended before they have textures. The loading thread also
    // makes their textures, filled but neither registered nor uploaded (the main thread does both,
    // or destroys them); the pixels are then let go.
    struct ComputedMaps
    {
        int side = 0, specularSide = 0;
        bool sRGB = false;
        int colorSpace = 0;
        std::vector<ColorRGBA32> base, specular;
        Texture2D* baseTexture = nullptr;
        Texture2D* specularTexture = nullptr;
    };
    // What the loading thread made and the main thread has not taken yet (null when nothing).
    const ComputedMaps* GetLoadingThreadMaps() const { return m_ThreadedMaps.get(); }

    // The alpha maps as the blends read them: a plane of side x side RGBA words a group of four
    // layers (layer l in byte l % 4 of plane l / 4), read in place from RGBA32 textures (their
    // blocks held meanwhile), copied out of others, zero for maps missing or invalid.
    struct AlphaPlanes
    {
        size_t side = 0;
        std::vector<const uint8_t*> planes;
        std::vector<std::vector<ColorRGBA32>> copies;
        std::vector<const SharedTextureData*> held;
        AlphaPlanes() = default;
        AlphaPlanes(const AlphaPlanes&) = delete;
        AlphaPlanes& operator=(const AlphaPlanes&) = delete;
        ~AlphaPlanes();
        uint8_t Weight(size_t pixel, size_t layer) const { return planes[layer / 4][pixel * 4 + layer % 4]; }
    };

private:
    void GetAlphaPlanes(AlphaPlanes& out, bool mainThread);
    void ComputeMaps(ComputedMaps& maps, bool mainThread);
    void ComputeSpecularMetallic(ComputedMaps& maps, const AlphaPlanes& weights) const;
    void StoreMaps(const ComputedMaps& maps);
    // Textures of the maps made off the main thread and not taken: registered, then destroyed.
    static void DiscardThreadedTextures(ComputedMaps& maps);

    TerrainData* m_Owner;
    dynamic_array<SplatPrototype> m_Splats;
    dynamic_array<PPtr<Texture2D> > m_AlphaTextures;
    int32_t m_AlphamapResolution;
    int32_t m_BaseMapResolution;
    int32_t m_ColorSpace;
    bool m_MaterialRequiresMetallic;
    bool m_MaterialRequiresSmoothness;
    PPtr<Texture2D> m_BaseMap; // owned, made here
    PPtr<Texture2D> m_SpecularMetallicMap; // owned, made with the base map
    bool m_BaseMapDirty;
    // Blended on the loading thread, waiting for the main thread's textures.
    std::shared_ptr<ComputedMaps> m_ThreadedMaps;
};
