using System;
using System.Collections.Generic;
using System.Reflection;
using OstraEngine;
using OstraEngine.Rendering;
using Object = OstraEngine.Object;

namespace GraphicsChecks
{
    public static class RendererChecks
    {
        static string V(Vector3 v) { return "(" + F(v.x) + " " + F(v.y) + " " + F(v.z) + ")"; }
        static string V(Vector4 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z) + " " + F(v.w); }
        static string F(float f) { return f.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture); }
        static string Name(Object o) { return o == null ? "null" : o.name; }
        static string Names(Material[] materials)
        {
            string text = materials.Length.ToString();
            foreach (Material m in materials)
                text += " " + Name(m);
            return text;
        }

        // A renderer at (1, 2, 3) with half-unit local extents.
        public static string SettingRows(Renderer renderer)
        {
            Report report = new Report();
            bool wasEnabled = renderer.enabled;
            renderer.enabled = false;
            report.Add("enabled", wasEnabled + " " + renderer.enabled);
            renderer.shadowCastingMode = ShadowCastingMode.ShadowsOnly;
            report.Add("castShadows of ShadowsOnly", renderer.castShadows);
            renderer.castShadows = true;
            report.Add("castShadows = true", renderer.shadowCastingMode);
            renderer.castShadows = false;
            report.Add("castShadows = false", renderer.shadowCastingMode + " " + renderer.castShadows);
            renderer.shadowCastingMode = (ShadowCastingMode)6;
            report.Add("shadowCastingMode = 6", renderer.shadowCastingMode);
            renderer.receiveShadows = false;
            report.Add("receiveShadows = false", renderer.receiveShadows);
            renderer.lightProbeUsage = (LightProbeUsage)5;
            report.Add("lightProbeUsage = 5", renderer.lightProbeUsage + " " + renderer.useLightProbes);
            renderer.useLightProbes = false;
            report.Add("useLightProbes = false", renderer.lightProbeUsage);
            renderer.reflectionProbeUsage = (ReflectionProbeUsage)7;
            report.Add("reflectionProbeUsage = 7", renderer.reflectionProbeUsage);
            renderer.motionVectors = false;
            report.Add("motionVectors = false", renderer.motionVectors);
            renderer.sortingOrder = 40000;
            report.Add("sortingOrder = 40000", renderer.sortingOrder);
            renderer.sortingOrder = -7;
            report.Add("sortingOrder = -7", renderer.sortingOrder);
            renderer.lightmapIndex = 3;
            report.Add("lightmapIndex = 3", renderer.lightmapIndex);
            renderer.lightmapIndex = 70000;
            report.Add("lightmapIndex = 70000", renderer.lightmapIndex);
            renderer.realtimeLightmapIndex = 9;
            report.Add("realtimeLightmapIndex = 9", renderer.realtimeLightmapIndex);
            renderer.lightmapScaleOffset = new Vector4 { x = 2, y = 3, z = 0.25f, w = 0.5f };
            report.Add("lightmapScaleOffset", V(renderer.lightmapScaleOffset));
            string before = V(renderer.realtimeLightmapScaleOffset);
            renderer.realtimeLightmapScaleOffset = new Vector4 { x = 4, y = 4, z = 1, w = 1 };
            report.Add("realtimeLightmapScaleOffset", before + " -> " + V(renderer.realtimeLightmapScaleOffset));
            renderer.probeAnchor = renderer.transform;
            report.Add("probeAnchor", Name(renderer.probeAnchor));
            renderer.lightProbeProxyVolumeOverride = renderer.gameObject;
            report.Add("lightProbeProxyVolumeOverride", Name(renderer.lightProbeProxyVolumeOverride));
            Internals.Call(typeof(Renderer), renderer, "set_staticBatchRootTransform", renderer.transform);
            string root = Name((Transform)Internals.Call(typeof(Renderer), renderer, "get_staticBatchRootTransform"));
            Internals.Call(typeof(Renderer), renderer, "set_staticBatchRootTransform", new object[] {null});
            root += ", then " + Name((Transform)Internals.Call(typeof(Renderer), renderer, "get_staticBatchRootTransform"));
            report.Add("staticBatchRootTransform", root);
            report.Add("isPartOfStaticBatch", renderer.isPartOfStaticBatch);
            report.Add("isVisible", renderer.isVisible);
            List<ReflectionProbeBlendInfo> probes = new List<ReflectionProbeBlendInfo>(4);
            probes.Add(new ReflectionProbeBlendInfo());
            probes.Add(new ReflectionProbeBlendInfo());
            renderer.GetClosestReflectionProbes(probes);
            report.Add("closest probes without any", probes.Count);
            report.Try("closest probes into null", () => renderer.GetClosestReflectionProbes(null));
            Bounds bounds = renderer.bounds;
            report.Add("bounds", V(bounds.center) + " " + V(bounds.extents));
            Matrix4x4 toWorld = renderer.localToWorldMatrix;
            report.Add("localToWorldMatrix", F(toWorld.m03) + " " + F(toWorld.m13) + " " + F(toWorld.m23));
            Matrix4x4 toLocal = renderer.worldToLocalMatrix;
            report.Add("worldToLocalMatrix", F(toLocal.m03) + " " + F(toLocal.m13) + " " + F(toLocal.m23));
            return report.ToString();
        }

        // A renderer without material slots, and two materials.
        public static string MaterialRows(Renderer renderer, Material red, Material blue)
        {
            Report report = new Report();
            report.Add("sharedMaterial without slots", Name(renderer.sharedMaterial));
            report.Add("sharedMaterials without slots", renderer.sharedMaterials.Length);
            renderer.sharedMaterial = red;
            report.Add("after sharedMaterial = Red", Names(renderer.sharedMaterials));
            renderer.sharedMaterials = new Material[] {red, blue, null};
            report.Add("after sharedMaterials = Red, Blue, null", Names(renderer.sharedMaterials));
            renderer.material = blue;
            report.Add("after material = Blue", Names(renderer.sharedMaterials));
            Material copy = renderer.material;
            report.Add("material", Name(copy) + ", slot 0 now the copy: " + (renderer.sharedMaterial == copy));
            Material[] materials = renderer.materials;
            report.Add("materials", Names(materials).Substring(2));
            Internals.Call(typeof(Renderer), renderer, "SetSubsetIndex", 5, 1);
            report.Add("SetSubsetIndex(5, 1)", renderer.sharedMaterials.Length + " slots");
            report.Try("SetSubsetIndex(-1, 0)", () => Internals.Call(typeof(Renderer), renderer, "SetSubsetIndex", -1, 0));
            report.Try("SetSubsetIndex(int.MaxValue, 0)", () => Internals.Call(typeof(Renderer), renderer, "SetSubsetIndex", int.MaxValue, 0));
            report.Add("slots after them", renderer.sharedMaterials.Length);
            report.Try("sharedMaterials = null", () => { renderer.sharedMaterials = null; });
            report.Try("materials = null", () => { renderer.materials = null; });
            report.Add("slots after the null arrays", renderer.sharedMaterials.Length);
            Material gone = new Material(red);
            Object.DestroyImmediate(gone);
            Material[] slots = renderer.sharedMaterials;
            slots[1] = gone;
            renderer.sharedMaterials = slots;
            report.Add("a destroyed material as slot 1", Name(renderer.sharedMaterials[1]));
            return report.ToString();
        }

        public static string PropertyBlockRows(Renderer renderer)
        {
            Report report = new Report();
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat("_Glow", 2.5f);
            renderer.SetPropertyBlock(block);
            MaterialPropertyBlock back = new MaterialPropertyBlock();
            back.SetFloat("_Other", 1f);
            renderer.GetPropertyBlock(back);
            report.Add("read back", F(back.GetFloat("_Glow")) + " " + F(back.GetFloat("_Other")));
            block.SetFloat("_Glow", 9f);
            renderer.GetPropertyBlock(back);
            report.Add("the renderer's copy is its own", back.GetFloat("_Glow"));
            renderer.SetPropertyBlock(null);
            renderer.GetPropertyBlock(back);
            report.Add("after SetPropertyBlock(null)", back.isEmpty);
            renderer.SetPropertyBlock(block);
            block.Dispose();
            renderer.SetPropertyBlock(block);
            renderer.GetPropertyBlock(back);
            report.Add("after a released block", back.isEmpty);
            report.Try("GetPropertyBlock(null)", () => renderer.GetPropertyBlock(null));
            report.Try("GetPropertyBlock(released)", () => renderer.GetPropertyBlock(block));
            back.Dispose();
            return report.ToString();
        }

        static string Probes(List<ReflectionProbeBlendInfo> probes)
        {
            string text = "";
            foreach (ReflectionProbeBlendInfo info in probes)
                text += (text.Length > 0 ? " " : "") + Name(info.probe) + " " + F(info.weight);
            return text;
        }
        static int Version(List<ReflectionProbeBlendInfo> list)
        {
            return (int)typeof(List<ReflectionProbeBlendInfo>).GetField("_version", BindingFlags.Instance | BindingFlags.NonPublic).GetValue(list);
        }

        // A renderer with a unit box at the origin between two probes.
        public static string ClosestProbeRows(Renderer renderer)
        {
            Report report = new Report();
            List<ReflectionProbeBlendInfo> probes = new List<ReflectionProbeBlendInfo>(1);
            int version = Version(probes);
            renderer.reflectionProbeUsage = ReflectionProbeUsage.BlendProbes;
            renderer.GetClosestReflectionProbes(probes);
            report.Add("blended", probes.Count + " of capacity " + probes.Capacity + ": " + Probes(probes) + ", version moved: " +
                       (Version(probes) != version));
            renderer.reflectionProbeUsage = ReflectionProbeUsage.Simple;
            renderer.GetClosestReflectionProbes(probes);
            report.Add("simple", Probes(probes));
            renderer.reflectionProbeUsage = ReflectionProbeUsage.Off;
            renderer.GetClosestReflectionProbes(probes);
            report.Add("off", probes.Count);
            report.Try("into a list of floats", () => Internals.Call(typeof(Renderer), renderer, "GetClosestReflectionProbesInternal",
                                                                     new List<float> {1f}));
            Object.DestroyImmediate(renderer);
            report.Try("on a destroyed renderer", () => renderer.GetClosestReflectionProbes(probes));
            return report.ToString();
        }

        // A renderer whose local box has no size at (4, 5, 6), and one with two material slots.
        public static string BoundsAndBatchRows(Renderer flat, Renderer batched)
        {
            Report report = new Report();
            Bounds bounds = flat.bounds;
            report.Add("bounds of a flat renderer", V(bounds.center) + " " + V(bounds.extents));
            Internals.Call(typeof(Renderer), batched, "SetSubsetIndex", 1, 0);
            batched.lightmapScaleOffset = new Vector4 { x = 0.5f, y = 0.5f, z = 0, w = 0 };
            report.Add("batched lightmapScaleOffset", V(batched.lightmapScaleOffset));
            Object.DestroyImmediate(flat);
            report.Try("enabled of a destroyed renderer", () => { bool e = flat.enabled; });
            report.Try("SetPropertyBlock on it", () => flat.SetPropertyBlock(null));
            return report.ToString();
        }

        static Mesh Quad(string name, float x)
        {
            Mesh mesh = new Mesh();
            mesh.name = name;
            mesh.vertices = new Vector3[] {new Vector3(x, 0, 0), new Vector3(x + 1, 0, 0), new Vector3(x + 1, 1, 0), new Vector3(x, 1, 0)};
            mesh.triangles = new int[] {0, 1, 2, 0, 2, 3};
            return mesh;
        }
        static Matrix4x4 Shift(float x)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m03 = x;
            return m;
        }
        static string XRange(Mesh mesh)
        {
            Bounds b = mesh.bounds;
            return F(b.center.x - b.extents.x) + " " + F(b.center.x + b.extents.x);
        }
        static object Element(string type, Dictionary<string, object> fields)
        {
            Type t = typeof(StaticBatchingUtility).GetNestedType(type, BindingFlags.NonPublic);
            object element = Activator.CreateInstance(t);
            foreach (KeyValuePair<string, object> field in fields)
                t.GetField(field.Key).SetValue(element, field.Value);
            return element;
        }
        static Array Elements(string type, params object[] elements)
        {
            Array array = Array.CreateInstance(typeof(StaticBatchingUtility).GetNestedType(type, BindingFlags.NonPublic), elements.Length);
            for (int i = 0; i < elements.Length; ++i)
                array.SetValue(elements[i], i);
            return array;
        }

        static string B(Bounds b) { return V(b.center) + " " + V(b.extents); }

        // A skinned renderer added to a fresh game object; its bones, root, mesh, settings, local
        // box and blend shapes, and the refusals of missing objects.
        public static string SkinnedRows()
        {
            Report report = new Report();
            GameObject holder = new GameObject("Skin");
            SkinnedMeshRenderer skin = (SkinnedMeshRenderer)holder.AddComponent(typeof(SkinnedMeshRenderer));
            report.Add("bones at first", skin.bones.Length);
            GameObject goneHolder = new GameObject("Gone");
            Transform gone = goneHolder.transform;
            Object.DestroyImmediate(goneHolder);
            skin.bones = new Transform[] {holder.transform, null, gone};
            Transform[] bones = skin.bones;
            report.Add("bones = Skin, null, destroyed", bones.Length + " " + Name(bones[0]) + " " + Name(bones[1]) + " " + Name(bones[2]));
            skin.bones = null;
            report.Add("bones = null", skin.bones.Length);
            skin.rootBone = holder.transform;
            report.Add("rootBone = Skin", Name(skin.rootBone));
            skin.rootBone = null;
            report.Add("rootBone = null", Name(skin.rootBone));
            skin.quality = SkinQuality.Bones2;
            report.Add("quality = Bones2", skin.quality);
            skin.quality = (SkinQuality)3;
            report.Add("quality = 3", skin.quality);
            Mesh quad = Quad("Quad", 0);
            skin.sharedMesh = quad;
            report.Add("sharedMesh = Quad", Name(skin.sharedMesh));
            skin.updateWhenOffscreen = true;
            skin.skinnedMotionVectors = false;
            report.Add("updateWhenOffscreen, skinnedMotionVectors", skin.updateWhenOffscreen + " " + skin.skinnedMotionVectors);
            skin.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(8, 10, 12));
            report.Add("localBounds", B(skin.localBounds));
            Mesh baked = new Mesh();
            skin.BakeMesh(baked);
            report.Add("baked", baked.vertexCount + " vertices");
            report.Try("BakeMesh(null)", () => skin.BakeMesh(null));
            Mesh goneMesh = new Mesh();
            Object.DestroyImmediate(goneMesh);
            report.Try("BakeMesh(destroyed)", () => skin.BakeMesh(goneMesh));
            report.Add("GetBlendShapeWeight(0) without shapes", skin.GetBlendShapeWeight(0));
            report.Add("GetBlendShapeWeight(-1)", skin.GetBlendShapeWeight(-1));
            skin.SetBlendShapeWeight(-1, 50);
            skin.sharedMesh = null;
            report.Add("sharedMesh = null", Name(skin.sharedMesh));

            MeshRenderer plain = (MeshRenderer)holder.AddComponent(typeof(MeshRenderer));
            report.Add("additionalVertexStreams at first", Name(plain.additionalVertexStreams));
            plain.additionalVertexStreams = quad;
            report.Add("additionalVertexStreams = Quad", Name(plain.additionalVertexStreams));
            plain.additionalVertexStreams = goneMesh;
            report.Add("additionalVertexStreams = destroyed", Name(plain.additionalVertexStreams));

            Object.DestroyImmediate(holder);
            report.Try("quality of a destroyed renderer", () => { SkinQuality q = skin.quality; });
            report.Try("bones = null on it", () => skin.bones = null);
            report.Try("additionalVertexStreams on a destroyed one", () => { Mesh m = plain.additionalVertexStreams; });
            return report.ToString();
        }

        // Two meshes queued for this frame's cameras: by position and rotation, and by matrix with a
        // probe anchor, without light probes and with a property block.
        public static string DrawMeshRows(Material material)
        {
            Report report = new Report();
            Mesh quad = Quad("Quad", 0);
            GameObject anchor = new GameObject("Anchor");
            Graphics.DrawMesh(quad, new Vector3(1, 2, 3), Quaternion.identity, material, 5);
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat("_Glow", 2.5f);
            Graphics.DrawMesh(quad, Shift(4), material, 6, null, 0, block, OstraEngine.Rendering.ShadowCastingMode.ShadowsOnly,
                              false, anchor.transform, false);
            report.Try("DrawMesh of null mesh", () => Graphics.DrawMesh(null, Matrix4x4.identity, material, 7));
            return report.ToString();
        }

        public static string CombineRows()
        {
            Report report = new Report();
            Mesh quad = Quad("Quad", 0);
            GameObject holder = new GameObject("Holder");
            MeshFilter filter = (MeshFilter)holder.AddComponent(typeof(MeshFilter));
            filter.sharedMesh = quad;
            report.Add("sharedMesh", Name(filter.sharedMesh));
            Mesh own = filter.mesh;
            report.Add("mesh", Name(own) + ", shared now the copy: " + (filter.sharedMesh == own));

            CombineInstance first = new CombineInstance();
            first.mesh = quad;
            first.transform = Shift(0);
            CombineInstance second = new CombineInstance();
            second.mesh = quad;
            second.transform = Shift(2);
            CombineInstance empty = new CombineInstance();
            report.Add("CombineInstance.mesh", Name(first.mesh) + " " + Name(empty.mesh));
            Mesh combined = new Mesh();
            combined.CombineMeshes(new CombineInstance[] {first, second}, true, true);
            report.Add("combined", combined.vertexCount + " vertices " + combined.triangles.Length + " indices " + combined.subMeshCount + " sub-meshes");
            report.Add("combined x range", XRange(combined));
            Mesh separate = new Mesh();
            separate.CombineMeshes(new CombineInstance[] {first, second}, false, true);
            report.Add("separate sub-meshes", separate.subMeshCount);
            Mesh gone = new Mesh();
            Object.DestroyImmediate(gone);
            report.Try("CombineMeshes on a destroyed mesh", () => gone.CombineMeshes(new CombineInstance[] {first}, true, true));

            Array vertexInstances = Elements("VertexInstance",
                Element("VertexInstance", new Dictionary<string, object> {{"meshInstanceID", quad.GetInstanceID()}, {"transform", Shift(0)},
                                                                           {"lightmapScaleOffset", new Vector4 { x = 1, y = 1 }},
                                                                           {"realtimeLightmapScaleOffset", new Vector4 { x = 1, y = 1 }}}),
                Element("VertexInstance", new Dictionary<string, object> {{"meshInstanceID", quad.GetInstanceID()}, {"transform", Shift(5)},
                                                                           {"lightmapScaleOffset", new Vector4 { x = 1, y = 1 }},
                                                                           {"realtimeLightmapScaleOffset", new Vector4 { x = 1, y = 1 }}}));
            Mesh batch = (Mesh)Internals.Call(typeof(StaticBatchingUtility), null, "InternalCombineVertices", vertexInstances, "Batch");
            report.Add("batch vertices", Name(batch) + " " + batch.vertexCount + ", vertex 5 at " + V(batch.vertices[5]));
            Array indexInstances = Elements("IndexInstance",
                Element("IndexInstance", new Dictionary<string, object> {{"meshInstanceID", quad.GetInstanceID()}, {"vertexOffset", 0},
                                                                          {"transform", Shift(0)}}),
                Element("IndexInstance", new Dictionary<string, object> {{"meshInstanceID", quad.GetInstanceID()}, {"vertexOffset", 4},
                                                                          {"transform", Shift(5)}}));
            Internals.Call(typeof(StaticBatchingUtility), null, "InternalCombineIndices", indexInstances, batch);
            report.Add("batch indices", batch.subMeshCount + " sub-meshes, readable " + batch.isReadable);
            report.Try("InternalCombineIndices into null",
                       () => Internals.Call(typeof(StaticBatchingUtility), null, "InternalCombineIndices", indexInstances, null));
            report.Try("into a destroyed mesh",
                       () => Internals.Call(typeof(StaticBatchingUtility), null, "InternalCombineIndices", indexInstances, gone));
            return report.ToString();
        }
    }
}
