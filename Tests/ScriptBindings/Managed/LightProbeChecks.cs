using System;
using OstraEngine;
using OstraEngine.Rendering;

namespace GraphicsChecks
{
    public static class LightProbeChecks
    {
        static string Red(SphericalHarmonicsL2[] probes)
        {
            string text = "";
            foreach (SphericalHarmonicsL2 probe in probes)
                text += (text.Length > 0 ? " " : "") + probe[0, 0] + "/" + probe[2, 8];
            return "[" + text + "]";
        }

        // The probe rows on a probe asset the native side made: reads, then replacements of the
        // coefficients with the wrong and the right number of elements.
        public static string Rows(LightProbes probes)
        {
            Report report = new Report();
            report.Add("count", probes.count + " cells " + probes.cellCount);
            Vector3[] positions = probes.positions;
            report.Add("positions", positions.Length + " last " + positions[positions.Length - 1].x);
            report.Add("bakedProbes", Red(probes.bakedProbes));
            SphericalHarmonicsL2[] replaced = new SphericalHarmonicsL2[probes.count + 1];
            for (int i = 0; i < replaced.Length; ++i)
            {
                replaced[i][0, 0] = 10 + i;
                replaced[i][2, 8] = -i;
            }
            report.Try("one too many", () => probes.bakedProbes = replaced);
            report.Try("null", () => probes.bakedProbes = null);
            report.Add("after refusals", Red(probes.bakedProbes));
            Array.Resize(ref replaced, probes.count);
            report.Try("as many as probes", () => probes.bakedProbes = replaced);
            report.Add("replaced", Red(probes.bakedProbes));
            return report.ToString();
        }

        static string NonZero(SphericalHarmonicsL2 sh)
        {
            string text = "";
            for (int rgb = 0; rgb < 3; ++rgb)
                for (int c = 0; c < 9; ++c)
                    if (sh[rgb, c] != 0)
                        text += (text.Length > 0 ? " " : "") + (rgb * 9 + c) + "=" + sh[rgb, c];
            return "[" + text + "]";
        }

        // The struct's rows change it in place behind its reference.
        public static string SphericalHarmonicsRows()
        {
            Report report = new Report();
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            for (int c = 0; c < 9; ++c)
                sh[1, c] = 3;
            sh.Clear();
            report.Add("cleared", NonZero(sh));
            sh.AddAmbientLight(new Color(1, 0.5f, 0.25f, 1));
            report.Add("ambient", NonZero(sh));
            sh.AddAmbientLight(new Color(1, 0.5f, 0.25f, 1));
            report.Add("ambient twice", NonZero(sh));
            SphericalHarmonicsL2 up = new SphericalHarmonicsL2();
            up.AddDirectionalLight(new Vector3(0, 1, 0), new Color(1, 0, 0, 1), 2);
            SphericalHarmonicsL2 down = new SphericalHarmonicsL2();
            down.AddDirectionalLight(new Vector3(0, -1, 0), new Color(1, 0, 0, 1), 2);
            report.Add("directional", "green and blue untouched " + (NonZero(up).IndexOf("=") > 0 && up[1, 0] == 0 && up[2, 0] == 0) +
                                      ", constant alike " + (up[0, 0] == down[0, 0] && up[0, 0] > 0) +
                                      ", first-order opposite " + (up[0, 1] == -down[0, 1] && up[0, 1] != 0));
            report.Try("index 3", () => { float f = sh[3, 0]; });
            return report.ToString();
        }

        // The asset with no probes: empty arrays, and only an empty (or null) replacement is taken.
        public static string EmptyRows(LightProbes probes)
        {
            Report report = new Report();
            report.Add("count", probes.count + " cells " + probes.cellCount + " positions " + probes.positions.Length +
                                " baked " + probes.bakedProbes.Length);
            report.Try("null", () => probes.bakedProbes = null);
            report.Try("one", () => probes.bakedProbes = new SphericalHarmonicsL2[1]);
            return report.ToString();
        }
    }
}
