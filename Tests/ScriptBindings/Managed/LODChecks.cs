using System;
using OstraEngine;

namespace GraphicsChecks
{
    public static class LODChecks
    {
        // The group the last check made, for the native side to look at.
        static LODGroup s_Group;
        public static LODGroup LastGroup() { return s_Group; }

        static LODGroup NewGroup(string name)
        {
            s_Group = new GameObject(name).AddComponent<LODGroup>();
            return s_Group;
        }
        static MeshRenderer NewRenderer(string name, Vector3 position, Vector3 scale)
        {
            GameObject holder = new GameObject(name);
            holder.transform.position = position;
            holder.transform.localScale = scale;
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-0.5f, -0.5f, -0.5f), new Vector3(0.5f, 0.5f, 0.5f), new Vector3(0.5f, -0.5f, 0.5f) };
            mesh.triangles = new int[] { 0, 1, 2 };
            holder.AddComponent<MeshFilter>().sharedMesh = mesh;
            return holder.AddComponent<MeshRenderer>();
        }
        static string Levels(LODGroup group)
        {
            string text = group.lodCount + ":";
            foreach (LOD level in group.GetLODs())
                text += " " + F(level.screenRelativeHeight) + "/" + F(level.fadeTransitionWidth);
            return text;
        }
        static string F(float value)
        {
            return value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
        }
        static LOD[] Heights(params float[] heights)
        {
            LOD[] levels = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                levels[i] = new LOD(heights[i], 0.25f, null);
            return levels;
        }

        // SetLODs cases in order on one group: what it holds after each (height/width per level).
        public static string SetLODsRows()
        {
            Report report = new Report();
            LODGroup group = NewGroup("Levels");
            float[] ten = new float[10];
            for (int i = 0; i < ten.Length; ++i)
                ten[i] = 0.95f - 0.1f * i;
            LOD[] widths = { new LOD(0.5f, -1.0f, null), new LOD(0.2f, 2.0f, null), new LOD(0.1f, float.NaN, null) };
            object[][] cases = {
                new object[] { "0.6 0.3 0.1", Heights(0.6f, 0.3f, 0.1f) },
                new object[] { "0.6 0.6 (kept)", Heights(0.6f, 0.6f) },
                new object[] { "ten", Heights(ten) },
                new object[] { "1.5 0.9", Heights(1.5f, 0.9f) },
                new object[] { "0.5 NaN", Heights(0.5f, float.NaN) },
                new object[] { "widths -1 2 NaN", widths },
                new object[] { "null", null },
            };
            foreach (object[] c in cases)
            {
                group.SetLODs((LOD[])c[1]);
                report.Add((string)c[0], Levels(group));
            }
            report.Try("SetLODs on a destroyed group", () =>
            {
                LODGroup gone = NewGroup("Gone");
                OstraEngine.Object.DestroyImmediate(gone.gameObject);
                gone.SetLODs(Heights(0.5f));
            });
            s_Group = group;
            return report.ToString();
        }

        // GetLODs gives each level a renderer array of its own: null where a renderer was null or is gone.
        public static string RendererLists()
        {
            Report report = new Report();
            LODGroup group = NewGroup("Listing");
            MeshRenderer first = NewRenderer("First", Vector3.zero, Vector3.one);
            MeshRenderer second = NewRenderer("Second", Vector3.zero, Vector3.one);
            group.SetLODs(new LOD[] { new LOD(0.5f, new Renderer[] { first, null, second }), new LOD(0.1f, new Renderer[] { second }) });
            LOD[] levels = group.GetLODs();
            report.Add("same renderers", levels[0].renderers[0] == first && levels[0].renderers[2] == second &&
                                         levels[1].renderers[0] == second);
            report.Add("arrays of their own", !ReferenceEquals(levels[0].renderers, group.GetLODs()[0].renderers));
            OstraEngine.Object.DestroyImmediate(second.gameObject);
            string names = "";
            foreach (LOD level in group.GetLODs())
            {
                names += "[";
                foreach (Renderer renderer in level.renderers)
                    names += (renderer == null ? "null" : renderer.name) + " ";
                names += "]";
            }
            report.Add("after Second went", names);
            return report.ToString();
        }

        // The rows that reach the group's registration and the manager.
        public static string GroupRows()
        {
            Report report = new Report();
            LODGroup group = NewGroup("Bounded");
            group.transform.position = new Vector3(10, 0, 0);
            MeshRenderer wide = NewRenderer("Wide", new Vector3(12, 1, 0), new Vector3(4, 2, 1));
            group.SetLODs(new LOD[] { new LOD(0.5f, new Renderer[] { wide }) });
            Vector3 point = group.localReferencePoint;
            report.Add("bounds from SetLODs", F(point.x) + " " + F(point.y) + " " + F(point.z) + " size " + F(group.size));
            group.localReferencePoint = new Vector3(1, 2, 3);
            group.size = 7;
            group.RecalculateBounds();
            point = group.localReferencePoint;
            report.Add("RecalculateBounds", F(point.x) + " " + F(point.y) + " " + F(point.z) + " size " + F(group.size));
            // One level: 0 is forced, 1 is past the last.
            group.ForceLOD(1);
            group.ForceLOD(0);
            group.fadeMode = LODFadeMode.CrossFade;
            group.animateCrossFading = true;
            report.Add("fade", group.fadeMode + " " + group.animateCrossFading);

            float before = LODGroup.crossFadeAnimationDuration;
            foreach (float duration in new float[] { 0.0f, -1.0f, float.NaN })
                report.Try("crossFadeAnimationDuration = " + F(duration), () => LODGroup.crossFadeAnimationDuration = duration);
            report.Add("unchanged", LODGroup.crossFadeAnimationDuration == before);
            LODGroup.crossFadeAnimationDuration = 0.25f;
            report.Add("crossFadeAnimationDuration", LODGroup.crossFadeAnimationDuration);
            LODGroup.crossFadeAnimationDuration = before;
            return report.ToString();
        }

        // Called by the native side between its looks at the group's slot.
        public static void Force(int level) { s_Group.ForceLOD(level); }
        public static void Enable(bool enabled) { s_Group.enabled = enabled; }
    }
}
