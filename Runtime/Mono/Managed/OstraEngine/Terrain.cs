using System;
using System.Runtime.CompilerServices;
using OstraEngine.Rendering;

namespace OstraEngine
{
    // The terrain asset: its height grid, texture layers and grass settings.
    public sealed class TerrainData : Object
    {
        static readonly int k_MaximumResolution = Internal_GetMaximumResolution();
        static readonly int k_MinimumDetailResolutionPerPatch = Internal_GetMinimumDetailResolutionPerPatch();
        static readonly int k_MaximumDetailResolutionPerPatch = Internal_GetMaximumDetailResolutionPerPatch();
        static readonly int k_MaximumDetailPatchCount = Internal_GetMaximumDetailPatchCount();
        static readonly int k_MinimumAlphamapResolution = Internal_GetMinimumAlphamapResolution();
        static readonly int k_MaximumAlphamapResolution = Internal_GetMaximumAlphamapResolution();
        static readonly int k_MinimumBaseMapResolution = Internal_GetMinimumBaseMapResolution();
        static readonly int k_MaximumBaseMapResolution = Internal_GetMaximumBaseMapResolution();

        public TerrainData() { Internal_Create(this); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMaximumResolution();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMinimumDetailResolutionPerPatch();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMaximumDetailResolutionPerPatch();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMaximumDetailPatchCount();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMinimumAlphamapResolution();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMaximumAlphamapResolution();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMinimumBaseMapResolution();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetMaximumBaseMapResolution();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(TerrainData self);

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern bool HasUser(GameObject user);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void AddUser(GameObject user);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void RemoveUser(GameObject user);

        public extern int heightmapWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int heightmapHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public int heightmapResolution
        {
            get { return Internal_heightmapResolution; }
            set
            {
                int clamped = value;
                if (value < 0 || value > k_MaximumResolution)
                {
                    Debug.LogWarning("heightmapResolution is clamped to the range of [0, " + k_MaximumResolution + "].");
                    clamped = Math.Min(k_MaximumResolution, Math.Max(value, 0));
                }
                Internal_heightmapResolution = clamped;
            }
        }
        extern int Internal_heightmapResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector3 heightmapScale { get { Vector3 v; INTERNAL_get_heightmapScale(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_heightmapScale(out Vector3 value);

        public Vector3 size
        {
            get { Vector3 v; INTERNAL_get_size(out v); return v; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector3 value);

        public extern float thickness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetHeight(int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetInterpolatedHeight(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float[,] GetHeights(int xBase, int yBase, int width, int height);

        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetHeights(int xBase, int yBase, int width, int height, float[,] heights);

        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetHeightsDelayLOD(int xBase, int yBase, int width, int height, float[,] heights);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetSteepness(float x, float y);
        public Vector3 GetInterpolatedNormal(float x, float y) { Vector3 v; INTERNAL_CALL_GetInterpolatedNormal(this, x, y, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetInterpolatedNormal(TerrainData self, float x, float y, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int GetAdjustedSize(int size);

        public extern float wavingGrassStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float wavingGrassAmount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float wavingGrassSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color wavingGrassTint
        {
            get { Color c; INTERNAL_get_wavingGrassTint(out c); return c; }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_wavingGrassTint(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_wavingGrassTint(ref Color value);

        public extern int alphamapLayers { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public int alphamapResolution
        {
            get { return Internal_alphamapResolution; }
            set { Internal_alphamapResolution = Clamped("alphamapResolution", value, k_MinimumAlphamapResolution, k_MaximumAlphamapResolution); }
        }
        extern int Internal_alphamapResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public int baseMapResolution
        {
            get { return Internal_baseMapResolution; }
            set { Internal_baseMapResolution = Clamped("baseMapResolution", value, k_MinimumBaseMapResolution, k_MaximumBaseMapResolution); }
        }
        extern int Internal_baseMapResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern float[,,] GetAlphamaps(int x, int y, int width, int height);
        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map == null)
                throw new NullReferenceException();
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetAlphamaps(int x, int y, int width, int height, float[,,] map);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture2D GetAlphamapTexture(int index);
        public extern int alphamapTextureCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int detailWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int detailHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int detailResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int detailResolutionPerPatch { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public void SetDetailResolution(int detailResolution, int resolutionPerPatch)
        {
            int perPatch = Clamped("resolutionPerPatch", resolutionPerPatch, k_MinimumDetailResolutionPerPatch, k_MaximumDetailResolutionPerPatch);
            int patchCount = Math.Max(detailResolution, 0) / perPatch;
            if (patchCount > k_MaximumDetailPatchCount)
            {
                Debug.LogWarning("Patch count (detailResolution / resolutionPerPatch) is clamped to the range of [0, " + k_MaximumDetailPatchCount + "].");
                patchCount = k_MaximumDetailPatchCount;
            }
            Internal_SetDetailResolution(patchCount, perPatch);
        }

        static int Clamped(string name, int value, int min, int max)
        {
            if (value >= min && value <= max)
                return value;
            Debug.LogWarning(name + " is clamped to the range of [" + min + ", " + max + "].");
            return Math.Min(max, Math.Max(value, min));
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateBasemapIfDirty();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void SetBasemapDirty(bool dirty);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetDetailResolution(int patchCount, int resolutionPerPatch);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[] GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[,] GetDetailLayer(int xBase, int yBase, int width, int height, int layer);
        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            if (details == null)
                throw new NullReferenceException();
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetDetailLayer(int xBase, int yBase, int width, int height, int layer, int[,] details);

        public extern int treeInstanceCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern TreePrototype[] treePrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public TreeInstance GetTreeInstance(int index) { TreeInstance tree; INTERNAL_CALL_GetTreeInstance(this, index, out tree); return tree; }
        public void SetTreeInstance(int index, TreeInstance instance) { INTERNAL_CALL_SetTreeInstance(this, index, ref instance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTreeInstance(TerrainData self, int index, out TreeInstance value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTreeInstance(TerrainData self, int index, ref TreeInstance instance);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateTreePositions();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern bool NeedUpgradeScaledTreePrototypes();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void UpgradeScaledTreePrototype();

        public extern TreeInstance[] treeInstances { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void RemoveTreePrototype(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void AddTree(ref TreeInstance tree);
        public int RemoveTrees(Vector2 position, float radius, int prototypeIndex) { return INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_RemoveTrees(TerrainData self, ref Vector2 position, float radius, int prototypeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RefreshPrototypes();
        public extern DetailPrototype[] detailPrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void RemoveDetailPrototype(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ResetDirtyDetails();
        public extern SplatPrototype[] splatPrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // One texture layer of a terrain: its texture and normal map, tiling, specular colour, metallic and smoothness.
    public sealed class SplatPrototype
    {
        internal Texture2D m_Texture;
        internal Texture2D m_NormalMap;
        internal Vector2 m_TileSize = new Vector2(15, 15);
        internal Vector2 m_TileOffset = new Vector2(0, 0);
        internal Vector4 m_SpecularMetallic;
        internal float m_Smoothness;

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Texture2D normalMap { get { return m_NormalMap; } set { m_NormalMap = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
        public Vector2 tileOffset { get { return m_TileOffset; } set { m_TileOffset = value; } }
        public Color specular
        {
            get { return new Color(m_SpecularMetallic.x, m_SpecularMetallic.y, m_SpecularMetallic.z, 1); }
            set { m_SpecularMetallic.x = value.r; m_SpecularMetallic.y = value.g; m_SpecularMetallic.z = value.b; }
        }
        public float metallic { get { return m_SpecularMetallic.w; } set { m_SpecularMetallic.w = value; } }
        public float smoothness { get { return m_Smoothness; } set { m_Smoothness = value; } }
    }

    public enum TerrainMaterialType { BuiltInStandard = 0, BuiltInLegacyDiffuse = 1, BuiltInLegacySpecular = 2, Custom = 3 }

    [Flags]
    public enum TerrainRenderFlags { heightmap = 1, trees = 2, details = 4, all = heightmap | trees | details }

    // The component that shows a terrain asset at its game object's position.
    public sealed class Terrain : Behaviour
    {
        public extern TerrainData terrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public float SampleHeight(Vector3 worldPosition) { return INTERNAL_CALL_SampleHeight(this, ref worldPosition); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_SampleHeight(Terrain self, ref Vector3 worldPosition);

        public Vector3 GetPosition() { Vector3 v; INTERNAL_CALL_GetPosition(this, out v); return v; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetPosition(Terrain self, out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ApplyDelayedHeightmapModification();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom);

        public static extern Terrain activeTerrain { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Terrain[] activeTerrains { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int lightmapIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float heightmapPixelError { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int heightmapMaximumLOD { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float basemapDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float detailObjectDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float detailObjectDensity { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float treeDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool castShadows { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool drawHeightmap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TerrainMaterialType materialType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material materialTemplate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float treeBillboardDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float treeCrossFadeLength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int treeMaximumFullLODCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ReflectionProbeUsage reflectionProbeUsage { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TerrainRenderFlags editorRenderFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool drawTreesAndFoliage { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool collectDetailPatches { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int realtimeLightmapIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector4 lightmapScaleOffset
        {
            get { Vector4 v; INTERNAL_get_lightmapScaleOffset(out v); return v; }
            set { INTERNAL_set_lightmapScaleOffset(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_lightmapScaleOffset(out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_lightmapScaleOffset(ref Vector4 value);
        public Vector4 realtimeLightmapScaleOffset
        {
            get { Vector4 v; INTERNAL_get_realtimeLightmapScaleOffset(out v); return v; }
            set { INTERNAL_set_realtimeLightmapScaleOffset(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_realtimeLightmapScaleOffset(out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_realtimeLightmapScaleOffset(ref Vector4 value);
        public Color legacySpecular
        {
            get { Color c; INTERNAL_get_legacySpecular(out c); return c; }
            set { INTERNAL_set_legacySpecular(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_legacySpecular(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_legacySpecular(ref Color value);
        public extern float legacyShininess { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public void GetClosestReflectionProbes(System.Collections.Generic.List<ReflectionProbeBlendInfo> result) { GetClosestReflectionProbesInternal(result); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetClosestReflectionProbesInternal(object result);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Flush();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern GameObject CreateTerrainGameObject(TerrainData assignTerrain);

        public void AddTreeInstance(TreeInstance instance) { INTERNAL_CALL_AddTreeInstance(this, ref instance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddTreeInstance(Terrain self, ref TreeInstance instance);
        public int RemoveTrees(Vector2 position, float radius, int prototypeIndex) { return INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_RemoveTrees(Terrain self, ref Vector2 position, float radius, int prototypeIndex);
    }
}
