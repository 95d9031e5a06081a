using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // A flat, camera-facing cut-out standing in for a distant object: its shape, size and atlas images.
    public sealed class BillboardAsset : Object
    {
        public extern float width { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float bottom { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int imageCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int indexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The shape for the billboard shaders, the floats where a drawn billboard has its scale and rotation.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void MakeRenderMesh(Mesh mesh, float widthScale, float heightScale, float rotation);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void MakeMaterialProperties(MaterialPropertyBlock properties, Camera camera);
        // A flat, two-sided mesh of the shape at z = 0.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void MakePreviewMesh(Mesh mesh);
    }

    // Places one billboard asset in the scene.
    public sealed class BillboardRenderer : Renderer
    {
        public extern BillboardAsset billboard { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
