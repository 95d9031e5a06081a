using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // Realtime global illumination controls. The player has no realtime GI: the values read zero and
    // the updates do nothing, except UpdateEnvironment, which recomputes the ambient probe from the sky.
    public sealed class DynamicGI
    {
        public static extern float indirectScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float updateThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static void SetEmissive(Renderer renderer, Color color) { INTERNAL_CALL_SetEmissive(renderer, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetEmissive(Renderer renderer, ref Color color);
        public static void UpdateMaterials(Renderer renderer) { UpdateMaterialsForRenderer(renderer); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void UpdateMaterialsForRenderer(Renderer renderer);
        // Terrains have no script class on the player; the row is kept for assemblies that name it.
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_UpdateMaterialsForTerrain(Object terrain, ref Rect uvBounds);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UpdateEnvironment();
        public static extern bool synchronousMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}

namespace OstraEngineInternal
{
    public enum GITextureType { Charting = 0, Albedo = 1, Emissive = 2, Irradiance = 3, Directionality = 4, Baked = 5, BakedDirectional = 6, InputWorkspace = 7, BakedShadowMask = 8, BakedAlbedo = 9, BakedEmissive = 10, BakedCharting = 11, BakedTexelValidity = 12, BakedUVOverlap = 13 }

    // The editor's GI debug view: nothing to show on the player.
    public sealed class GIDebugVisualisation
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetRuntimeInputTextures();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PlayCycleMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void PauseCycleMode();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopCycleMode();
        public static extern bool cycleMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool pauseCycleMode { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern GITextureType texType { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CycleSkipInstances(int skip);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CycleSkipSystems(int skip);
    }
}
