using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // A material whose textures come from a procedural package. The player shows the images baked
    // into the asset and never generates them: isSupported is false and StopRebuilds has nothing to stop.
    public sealed class ProceduralMaterial : Material
    {
        internal ProceduralMaterial() {}

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopRebuilds();

        public static extern bool isSupported
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }

    // One output texture of a procedural material.
    public sealed class ProceduralTexture : Texture
    {
        internal ProceduralTexture() {}
    }

    // The package a procedural material's graph comes from.
    public sealed class SubstanceArchive : Object
    {
        internal SubstanceArchive() {}
    }
}
