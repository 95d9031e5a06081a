using System;
using System.Collections.Generic;
using OstraEngine;

namespace GraphicsChecks
{
    public static class MeshChecks
    {
        static Mesh Quad(string name)
        {
            Mesh mesh = new Mesh();
            mesh.name = name;
            mesh.vertices = new Vector3[] {new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0), new Vector3(0, 1, 0)};
            mesh.triangles = new int[] {0, 1, 2, 0, 2, 3};
            return mesh;
        }
        static object Channel(int value) { return Internals.Enum(typeof(Mesh), "InternalShaderChannel", value); }
        static object ChannelType(int value) { return Internals.Enum(typeof(Mesh), "InternalVertexChannelType", value); }
        static string Vectors(Vector3[] values)
        {
            string text = "";
            foreach (Vector3 v in values)
                text += "(" + v.x + " " + v.y + " " + v.z + ")";
            return text;
        }

        // Channels as arrays and lists, in the element kinds scripts ask for.
        public static string ChannelRows()
        {
            Report report = new Report();
            Mesh mesh = Quad("Rock");
            report.Add("vertexCount", mesh.vertexCount);
            report.Add("triangles", string.Join(" ", Array.ConvertAll(mesh.triangles, i => i.ToString())));
            mesh.uv = new Vector2[] {new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1)};
            List<Vector3> uvs = new List<Vector3>();
            mesh.GetUVs(0, uvs);
            report.Add("uv as Vector3", uvs.Count + " " + uvs[2].x + " " + uvs[2].y + " " + uvs[2].z);
            Vector4[] positions = (Vector4[])Internals.Call(typeof(Mesh), mesh, "GetAllocArrayFromChannelImpl", Channel(0), ChannelType(0), 4);
            report.Add("position as Vector4", positions[2].x + " " + positions[2].y + " " + positions[2].z + " " + positions[2].w);
            report.Add("colors32 of a mesh without colours", mesh.colors32.Length);
            mesh.colors32 = new Color32[] {new Color32(255, 0, 0, 255), new Color32(0, 255, 0, 255), new Color32(0, 0, 255, 255),
                                           new Color32(255, 255, 255, 0)};
            Color[] colours = mesh.colors;
            report.Add("colours as floats", colours[1].g + " " + colours[3].a);
            report.Add("HasChannel(-1)", Internals.Call(typeof(Mesh), mesh, "HasChannel", Channel(-1)));
            List<Vector3> vertices = new List<Vector3>(16);
            mesh.GetVertices(vertices);
            report.Add("vertices into a roomy list", vertices.Count + " " + vertices[3].y);
            report.Try("count past the array", () => Internals.Call(typeof(Mesh), mesh, "SetArrayForChannelImpl", Channel(0), ChannelType(0), 3,
                                                                   new Vector3[4], 9));
            report.Try("negative count", () => Internals.Call(typeof(Mesh), mesh, "SetArrayForChannelImpl", Channel(0), ChannelType(0), 3,
                                                             new Vector3[4], -1));
            report.Try("short output array", () => Internals.Call(typeof(Mesh), mesh, "GetArrayFromChannelImpl", Channel(0), ChannelType(0), 3,
                                                                 new Vector3[3]));
            report.Try("triangle count past the array", () => Internals.Call(typeof(Mesh), mesh, "SetTrianglesImpl", 0, new int[6], 7, true));
            List<int> list = new List<int>(4);
            Internals.Call(typeof(Mesh), null, "ResizeList", list, 100);
            report.Add("ResizeList(100) of a 4-element list", list.Count);
            Internals.Call(typeof(Mesh), null, "ResizeList", list, -3);
            report.Add("ResizeList(-3)", list.Count);
            mesh.vertices = new Vector3[65536];
            report.Add("vertexCount after 65536 vertices", mesh.vertexCount);
            return report.ToString();
        }

        // Sub-meshes, topology, bounds, bones and the logged refusals.
        public static string ShapeRows()
        {
            Report report = new Report();
            Mesh mesh = Quad("Rock");
            report.Add("GetTopology(-1)", mesh.GetTopology(-1));
            report.Add("GetTopology(0)", mesh.GetTopology(0));
            mesh.subMeshCount = -1;
            report.Add("subMeshCount after -1", mesh.subMeshCount);
            Internals.Call(typeof(Mesh), mesh, "PrintErrorCantAccessMesh", Channel(7));
            Internals.Call(typeof(Mesh), mesh, "PrintErrorCantAccessMesh", Channel(12));
            mesh.bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
            Bounds bounds = mesh.bounds;
            report.Add("bounds", bounds.center.y + " " + bounds.extents.z);
            mesh.Optimize();
            report.Add("after Optimize", mesh.vertexCount + " " + mesh.triangles.Length);
            BoneWeight weight = new BoneWeight();
            weight.weight0 = 0.75f;
            weight.boneIndex1 = 3;
            mesh.boneWeights = new BoneWeight[] {weight, weight, weight, weight};
            BoneWeight[] weights = mesh.boneWeights;
            report.Add("bone weights", weights.Length + " " + weights[2].weight0 + " " + weights[2].boneIndex1);
            mesh.bindposes = new Matrix4x4[] {Matrix4x4.identity, Matrix4x4.identity};
            report.Add("bind poses", mesh.bindposes.Length);
            report.Add("GetTriangles(3)", mesh.GetTriangles(3).Length);
            mesh.subMeshCount = 0;
            report.Add("subMeshCount after 0", mesh.subMeshCount);
            return report.ToString();
        }

        public static string BlendShapeRows()
        {
            Report report = new Report();
            Mesh mesh = Quad("Shaped");
            Vector3[] deltas = new Vector3[] {new Vector3(0, 0, 1), new Vector3(0, 0, 0), new Vector3(0, 2, 0), new Vector3(0, 0, 0)};
            report.Try("first frame at 50", () => mesh.AddBlendShapeFrame("Bulge", 50, deltas, null, null));
            report.Try("next frame at 100", () => mesh.AddBlendShapeFrame("Bulge", 100, deltas, null, null));
            report.Try("again at 100", () => mesh.AddBlendShapeFrame("Bulge", 100, deltas, null, null));
            report.Try("a second shape", () => mesh.AddBlendShapeFrame("Dent", 10, deltas, deltas, null));
            report.Try("the first shape again", () => mesh.AddBlendShapeFrame("Bulge", 200, deltas, null, null));
            report.Try("short deltas", () => mesh.AddBlendShapeFrame("Other", 1, new Vector3[3], null, null));
            report.Add("shapes", mesh.blendShapeCount + " " + mesh.GetBlendShapeName(1) + " frames " + mesh.GetBlendShapeFrameCount(0));
            report.Add("weight of frame 1", mesh.GetBlendShapeFrameWeight(0, 1));
            report.Add("index of Dent", mesh.GetBlendShapeIndex("Dent"));
            report.Add("index of Nope", mesh.GetBlendShapeIndex("Nope"));
            report.Try("GetBlendShapeName(5)", () => mesh.GetBlendShapeName(5));
            report.Try("GetBlendShapeFrameWeight(0, 9)", () => mesh.GetBlendShapeFrameWeight(0, 9));
            Vector3[] vertices = new Vector3[4];
            Vector3[] tangents = new Vector3[4];
            report.Try("frame vertices", () => mesh.GetBlendShapeFrameVertices(0, 1, vertices, null, tangents));
            report.Add("deltas read", Vectors(vertices));
            report.Try("frame vertices into a short array", () => mesh.GetBlendShapeFrameVertices(0, 0, new Vector3[2], null, null));
            mesh.ClearBlendShapes();
            report.Add("after ClearBlendShapes", mesh.blendShapeCount);
            return report.ToString();
        }

        // A mesh that no longer keeps its data for scripts: the public accessors log and give empty
        // arrays, the internal calls behind them refuse, and engine-side calls go on.
        public static string UnreadableRows()
        {
            Report report = new Report();
            Mesh mesh = Quad("Sealed");
            mesh.UploadMeshData(true);
            report.Add("isReadable", mesh.isReadable);
            report.Add("vertices", mesh.vertices.Length);
            report.Add("triangles", mesh.triangles.Length);
            report.Try("vertices through the internal call", () => Internals.Call(typeof(Mesh), mesh, "GetAllocArrayFromChannelImpl",
                                                                                  Channel(0), ChannelType(0), 3));
            report.Try("triangles through the internal call", () => Internals.Call(typeof(Mesh), mesh, "GetTrianglesImpl", -1));
            report.Try("blend shape through the internal call", () => mesh.AddBlendShapeFrame("Late", 1, new Vector3[4], null, null));
            report.Add("vertexCount", mesh.vertexCount);
            mesh.RecalculateBounds();
            mesh.UploadMeshData(false);
            OstraEngine.Object.DestroyImmediate(mesh);
            report.Try("vertexCount of a destroyed mesh", () => { int n = mesh.vertexCount; });
            return report.ToString();
        }
    }
}
