using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // The terrain asset's heights as a collider; the object's position places it, its rotation and scale do not.
    public sealed class TerrainCollider : Collider
    {
        public extern TerrainData terrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
