using System.Runtime.CompilerServices;

namespace OstraEngine
{
    public enum LODFadeMode { None = 0, CrossFade = 1, SpeedTree = 2 }

    // One level of a LOD group: drawn while the group's height on screen, as a fraction of the
    // screen's, is above screenRelativeHeight. The engine reads the fields by name.
    public struct LOD
    {
        public float screenRelativeHeight;
        public float fadeTransitionWidth;
        public Renderer[] renderers;

        public LOD(float screenRelativeHeight, Renderer[] renderers)
            : this(screenRelativeHeight, 0.0f, renderers) {}
        public LOD(float screenRelativeHeight, float fadeTransitionWidth, Renderer[] renderers)
        {
            this.screenRelativeHeight = screenRelativeHeight;
            this.fadeTransitionWidth = fadeTransitionWidth;
            this.renderers = renderers;
        }
    }

    // Up to eight levels of detail of one object; the engine picks one per camera while it culls.
    public sealed class LODGroup : Component
    {
        public Vector3 localReferencePoint
        {
            get { Vector3 value; INTERNAL_get_localReferencePoint(out value); return value; }
            set { INTERNAL_set_localReferencePoint(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_localReferencePoint(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_localReferencePoint(ref Vector3 value);

        public extern float size { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int lodCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern LODFadeMode fadeMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool animateCrossFading { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateBounds();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern LOD[] GetLODs();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetLODs(LOD[] lods);
        // -1 goes back to choosing the level by distance.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ForceLOD(int index);

        public static extern float crossFadeAnimationDuration
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
