using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // Four bone weights and their bone indices, as a mesh keeps them per vertex.
    public struct BoneWeight
    {
        float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
        int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }
    }

    public sealed class Mesh : Object
    {
        internal enum InternalShaderChannel { Vertex = 0, Normal, Color, TexCoord0, TexCoord1, TexCoord2, TexCoord3, Tangent }
        internal enum InternalVertexChannelType { Float = 0, Color = 2 }

        public Mesh() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(Mesh mono);
        public void Clear() { Clear(true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear(bool keepVertexLayout);
        public extern bool isReadable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern bool canAccess { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorCantAccessMesh(InternalShaderChannel channel);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorCantAccessMeshForIndices();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorBadSubmeshIndexTriangles();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void PrintErrorBadSubmeshIndexIndices();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetArrayForChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int dim, Array values, int arraySize);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Array GetAllocArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int dim);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int dim, Array values);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool HasChannel(InternalShaderChannel channel);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ResizeList(object list, int size);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Array ExtractArrayFromList(object list);

        T[] GetAllocArrayFromChannel<T>(InternalShaderChannel channel, InternalVertexChannelType format, int dim)
        {
            if (canAccess)
            {
                if (HasChannel(channel))
                    return (T[])GetAllocArrayFromChannelImpl(channel, format, dim);
            }
            else
                PrintErrorCantAccessMesh(channel);
            return new T[0];
        }
        T[] GetAllocArrayFromChannel<T>(InternalShaderChannel channel)
        {
            return GetAllocArrayFromChannel<T>(channel, InternalVertexChannelType.Float, DefaultDimensionForChannel(channel));
        }
        void SetArrayForChannel<T>(InternalShaderChannel channel, InternalVertexChannelType format, int dim, T[] values)
        {
            if (canAccess)
                SetArrayForChannelImpl(channel, format, dim, values, values != null ? values.Length : 0);
            else
                PrintErrorCantAccessMesh(channel);
        }
        void SetArrayForChannel<T>(InternalShaderChannel channel, T[] values)
        {
            SetArrayForChannel(channel, InternalVertexChannelType.Float, DefaultDimensionForChannel(channel), values);
        }
        void GetListForChannel<T>(List<T> buffer, int capacity, InternalShaderChannel channel, int dim)
        {
            GetListForChannel(buffer, capacity, channel, dim, InternalVertexChannelType.Float);
        }
        void GetListForChannel<T>(List<T> buffer, int capacity, InternalShaderChannel channel, int dim, InternalVertexChannelType type)
        {
            buffer.Clear();
            if (!canAccess)
            {
                PrintErrorCantAccessMesh(channel);
                return;
            }
            if (!HasChannel(channel))
                return;
            if (buffer.Capacity < capacity)
                buffer.Capacity = capacity;
            ResizeList(buffer, capacity);
            GetArrayFromChannelImpl(channel, type, dim, ExtractArrayFromList(buffer));
        }
        void SetListForChannel<T>(InternalShaderChannel channel, InternalVertexChannelType format, int dim, List<T> values)
        {
            if (canAccess)
                SetArrayForChannelImpl(channel, format, dim, ExtractArrayFromList(values), values != null ? values.Count : 0);
            else
                PrintErrorCantAccessMesh(channel);
        }
        static int DefaultDimensionForChannel(InternalShaderChannel channel)
        {
            if (channel == InternalShaderChannel.Vertex || channel == InternalShaderChannel.Normal)
                return 3;
            if (channel >= InternalShaderChannel.TexCoord0 && channel <= InternalShaderChannel.TexCoord3)
                return 2;
            return 4;
        }

        public Vector3[] vertices
        {
            get { return GetAllocArrayFromChannel<Vector3>(InternalShaderChannel.Vertex); }
            set { SetArrayForChannel(InternalShaderChannel.Vertex, value); }
        }
        public Vector3[] normals
        {
            get { return GetAllocArrayFromChannel<Vector3>(InternalShaderChannel.Normal); }
            set { SetArrayForChannel(InternalShaderChannel.Normal, value); }
        }
        public Vector4[] tangents
        {
            get { return GetAllocArrayFromChannel<Vector4>(InternalShaderChannel.Tangent); }
            set { SetArrayForChannel(InternalShaderChannel.Tangent, value); }
        }
        public Vector2[] uv
        {
            get { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel.TexCoord0); }
            set { SetArrayForChannel(InternalShaderChannel.TexCoord0, value); }
        }
        public Vector2[] uv2
        {
            get { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel.TexCoord1); }
            set { SetArrayForChannel(InternalShaderChannel.TexCoord1, value); }
        }
        public Vector2[] uv3
        {
            get { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel.TexCoord2); }
            set { SetArrayForChannel(InternalShaderChannel.TexCoord2, value); }
        }
        public Vector2[] uv4
        {
            get { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel.TexCoord3); }
            set { SetArrayForChannel(InternalShaderChannel.TexCoord3, value); }
        }
        public Color[] colors
        {
            get { return GetAllocArrayFromChannel<Color>(InternalShaderChannel.Color); }
            set { SetArrayForChannel(InternalShaderChannel.Color, value); }
        }
        public Color32[] colors32
        {
            get { return GetAllocArrayFromChannel<Color32>(InternalShaderChannel.Color, InternalVertexChannelType.Color, 1); }
            set { SetArrayForChannel(InternalShaderChannel.Color, InternalVertexChannelType.Color, 1, value); }
        }

        public void GetVertices(List<Vector3> vertices) { GetListForChannel(vertices, vertexCount, InternalShaderChannel.Vertex, 3); }
        public void SetVertices(List<Vector3> inVertices) { SetListForChannel(InternalShaderChannel.Vertex, InternalVertexChannelType.Float, 3, inVertices); }
        public void GetNormals(List<Vector3> normals) { GetListForChannel(normals, vertexCount, InternalShaderChannel.Normal, 3); }
        public void SetNormals(List<Vector3> inNormals) { SetListForChannel(InternalShaderChannel.Normal, InternalVertexChannelType.Float, 3, inNormals); }
        public void GetColors(List<Color> colors) { GetListForChannel(colors, vertexCount, InternalShaderChannel.Color, 4); }
        public void SetColors(List<Color> inColors) { SetListForChannel(InternalShaderChannel.Color, InternalVertexChannelType.Float, 4, inColors); }
        public void GetUVs(int channel, List<Vector2> uvs) { GetListForChannel(uvs, vertexCount, UVChannel(channel), 2); }
        public void GetUVs(int channel, List<Vector3> uvs) { GetListForChannel(uvs, vertexCount, UVChannel(channel), 3); }
        public void GetUVs(int channel, List<Vector4> uvs) { GetListForChannel(uvs, vertexCount, UVChannel(channel), 4); }
        public void SetUVs(int channel, List<Vector2> uvs) { SetListForChannel(UVChannel(channel), InternalVertexChannelType.Float, 2, uvs); }
        public void SetUVs(int channel, List<Vector3> uvs) { SetListForChannel(UVChannel(channel), InternalVertexChannelType.Float, 3, uvs); }
        public void SetUVs(int channel, List<Vector4> uvs) { SetListForChannel(UVChannel(channel), InternalVertexChannelType.Float, 4, uvs); }
        static InternalShaderChannel UVChannel(int set)
        {
            if (set < 0 || set > 3)
                throw new ArgumentException("The uv index is invalid (must be in [0..3]");
            return (InternalShaderChannel)((int)InternalShaderChannel.TexCoord0 + set);
        }

        public int[] triangles
        {
            get
            {
                if (canAccess)
                    return GetTrianglesImpl(-1);
                PrintErrorCantAccessMeshForIndices();
                return new int[0];
            }
            set
            {
                if (canAccess)
                    SetTrianglesImpl(-1, value, value != null ? value.Length : 0, true);
                else
                    PrintErrorCantAccessMeshForIndices();
            }
        }
        public int[] GetTriangles(int submesh)
        {
            if (!canAccess)
            {
                PrintErrorCantAccessMeshForIndices();
                return new int[0];
            }
            if (submesh < 0 || submesh >= subMeshCount)
            {
                PrintErrorBadSubmeshIndexTriangles();
                return new int[0];
            }
            return GetTrianglesImpl(submesh);
        }
        public int[] GetIndices(int submesh)
        {
            if (!canAccess)
            {
                PrintErrorCantAccessMeshForIndices();
                return new int[0];
            }
            if (submesh < 0 || submesh >= subMeshCount)
            {
                PrintErrorBadSubmeshIndexIndices();
                return new int[0];
            }
            return GetIndicesImpl(submesh);
        }
        public void SetTriangles(int[] triangles, int submesh) { SetTriangles(triangles, submesh, true); }
        public void SetTriangles(int[] triangles, int submesh, bool calculateBounds)
        {
            if (canAccess)
                SetTrianglesImpl(submesh, triangles, triangles != null ? triangles.Length : 0, calculateBounds);
            else
                PrintErrorCantAccessMeshForIndices();
        }
        public void SetIndices(int[] indices, MeshTopology topology, int submesh) { SetIndices(indices, topology, submesh, true); }
        public void SetIndices(int[] indices, MeshTopology topology, int submesh, bool calculateBounds)
        {
            if (canAccess)
                SetIndicesImpl(submesh, topology, indices, indices != null ? indices.Length : 0, calculateBounds);
            else
                PrintErrorCantAccessMeshForIndices();
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern int[] GetTrianglesImpl(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int[] GetIndicesImpl(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTrianglesImpl(int submesh, Array triangles, int arraySize, bool calculateBounds);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetIndicesImpl(int submesh, MeshTopology topology, Array indices, int arraySize, bool calculateBounds);

        public extern int blendShapeCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void ClearBlendShapes();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetBlendShapeName(int shapeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetBlendShapeFrameCount(int shapeIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetBlendShapeFrameWeight(int shapeIndex, int frameIndex);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetBlendShapeFrameVertices(int shapeIndex, int frameIndex, Vector3[] deltaVertices, Vector3[] deltaNormals,
                                                      Vector3[] deltaTangents);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddBlendShapeFrame(string shapeName, float frameWeight, Vector3[] deltaVertices, Vector3[] deltaNormals,
                                              Vector3[] deltaTangents);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetBlendShapeIndex(string blendShapeName);

        public Bounds bounds
        {
            get
            {
                Bounds value;
                INTERNAL_get_bounds(out value);
                return value;
            }
            set { INTERNAL_set_bounds(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_bounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_bounds(ref Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateBounds();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void RecalculateNormals();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Optimize();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern MeshTopology GetTopology(int submesh);
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int subMeshCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public void CombineMeshes(CombineInstance[] combine) { CombineMeshes(combine, true, true); }
        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes) { CombineMeshes(combine, mergeSubMeshes, true); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices);
        public extern BoneWeight[] boneWeights
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Matrix4x4[] bindposes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void MarkDynamic();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void UploadMeshData(bool markNoLongerReadable);
    }
}
