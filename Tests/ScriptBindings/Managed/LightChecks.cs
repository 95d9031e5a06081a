using System;
using OstraEngine;
using OstraEngine.Rendering;

namespace GraphicsChecks
{
    public static class LightChecks
    {
        // The light the last check made, for the native side to look at.
        static Light s_Light;
        public static Light LastLight() { return s_Light; }

        static Light NewLight(string name, LightType type)
        {
            Light light = new GameObject(name).AddComponent<Light>();
            light.type = type;
            return light;
        }
        static string Names(Light[] lights, string prefix)
        {
            string text = "";
            foreach (Light light in lights)
                if (light.name.StartsWith(prefix))
                    text += (text.Length > 0 ? " " : "") + light.name;
            return text;
        }
        static string Names(CommandBuffer[] buffers)
        {
            string text = "";
            foreach (CommandBuffer buffer in buffers)
                text += (text.Length > 0 ? " " : "") + buffer.name;
            return "[" + text + "]";
        }

        // Every property row read back after setting it, refusals and repairs included.
        public static string PropertyRows()
        {
            Report report = new Report();
            Light light = NewLight("Lamp", LightType.Point);
            s_Light = light;
            report.Add("type", light.type);
            light.color = new Color(0.25f, 0.5f, 0.75f, 1);
            Color color = light.color;
            report.Add("color", color.r + " " + color.g + " " + color.b + " " + color.a);
            light.intensity = 1.5f;
            report.Add("intensity", light.intensity);
            light.intensity = 9;
            report.Add("intensity 9", light.intensity);
            light.bounceIntensity = 2.5f;
            report.Add("bounceIntensity", light.bounceIntensity);
            light.shadows = LightShadows.Soft;
            report.Try("shadows = 3", () => light.shadows = (LightShadows)3);
            report.Try("shadows = -1", () => light.shadows = (LightShadows)(-1));
            report.Add("shadows", light.shadows);
            light.shadowStrength = 0.25f;
            report.Add("shadowStrength 0.25", light.shadowStrength);
            light.shadowStrength = 1.5f;
            report.Add("shadowStrength 1.5", light.shadowStrength);
            light.shadowStrength = -3;
            report.Add("shadowStrength -3", light.shadowStrength);
            light.shadowStrength = float.NaN;
            report.Add("shadowStrength NaN", light.shadowStrength);
            light.shadowResolution = LightShadowResolution.FromQualitySettings;
            report.Add("shadowResolution -1", (int)light.shadowResolution);
            report.Try("shadowResolution = -2", () => light.shadowResolution = (LightShadowResolution)(-2));
            report.Try("shadowResolution = 4", () => light.shadowResolution = (LightShadowResolution)4);
            light.shadowResolution = LightShadowResolution.VeryHigh;
            report.Add("shadowResolution", light.shadowResolution);
            report.Try("renderMode = 3", () => light.renderMode = (LightRenderMode)3);
            light.renderMode = LightRenderMode.ForceVertex;
            report.Add("renderMode", light.renderMode);
            light.shadowCustomResolution = -7;
            light.shadowBias = 20;
            light.shadowNormalBias = -1;
            light.shadowNearPlane = 0.5f;
            report.Add("unchecked shadow values", light.shadowCustomResolution + " " + light.shadowBias + " " + light.shadowNormalBias + " " + light.shadowNearPlane);
            light.shadowSoftness = 1;
            light.shadowSoftnessFade = 7;
            report.Add("softness and fade", light.shadowSoftness + " " + light.shadowSoftnessFade);
            light.range = 12;
            report.Add("range 12", light.range);
            light.range = -5;
            report.Add("range -5", light.range);
            light.range = float.NaN;
            report.Add("range NaN", light.range);
            light.range = 10;
            light.spotAngle = 0;
            report.Add("spotAngle 0", light.spotAngle);
            light.spotAngle = 200;
            report.Add("spotAngle 200", light.spotAngle);
            light.cookieSize = -2;
            report.Add("cookieSize -2", light.cookieSize);
            light.bakedIndex = 3;
            report.Add("bakedIndex 3", light.isBaked + " " + light.alreadyLightmapped);
            light.alreadyLightmapped = false;
            report.Add("alreadyLightmapped false", light.bakedIndex + " " + light.isBaked);
            light.alreadyLightmapped = true;
            report.Add("alreadyLightmapped true", light.bakedIndex);
            light.cullingMask = 1 << 3;
            report.Add("cullingMask", light.cullingMask);
            Light spot = NewLight("Spot", LightType.Spot);
            Texture2D cookie = new Texture2D(4, 4);
            spot.cookie = cookie;
            report.Add("cookie back", spot.cookie == cookie);
            spot.cookie = null;
            report.Add("cookie cleared", spot.cookie == null);
            spot.flare = null;
            report.Add("flare", spot.flare == null ? "null" : "set");
            OstraEngine.Object.DestroyImmediate(spot);
            report.Try("intensity of a destroyed light", () => { float i = spot.intensity; });
            report.Try("range = 1 on a destroyed light", () => spot.range = 1);
            return report.ToString();
        }

        // Buffers attached to a light's four events: each event keeps its own list, and the light
        // keeps its buffers alive after the script released them.
        public static string CommandBufferRows()
        {
            Report report = new Report();
            Light light = NewLight("Lamp", LightType.Directional);
            CommandBuffer shadows = new CommandBuffer();
            shadows.name = "shadows";
            CommandBuffer mask = new CommandBuffer();
            mask.name = "mask";
            light.AddCommandBuffer(LightEvent.AfterShadowMap, shadows);
            light.AddCommandBuffer(LightEvent.AfterShadowMap, mask);
            light.AddCommandBuffer(LightEvent.BeforeScreenspaceMask, shadows);
            report.Add("count", light.commandBufferCount);
            report.Try("AddCommandBuffer(4)", () => light.AddCommandBuffer((LightEvent)4, mask));
            report.Try("AddCommandBuffer(-1)", () => light.AddCommandBuffer((LightEvent)(-1), mask));
            report.Try("RemoveCommandBuffer(9)", () => light.RemoveCommandBuffer((LightEvent)9, mask));
            report.Try("RemoveCommandBuffers(4)", () => light.RemoveCommandBuffers((LightEvent)4));
            report.Try("GetCommandBuffers(7)", () => light.GetCommandBuffers((LightEvent)7));
            report.Try("AddCommandBuffer(null)", () => light.AddCommandBuffer(LightEvent.AfterShadowMap, null));
            report.Add("count after refusals", light.commandBufferCount);
            report.Add("BeforeShadowMap", Names(light.GetCommandBuffers(LightEvent.BeforeShadowMap)));
            report.Add("AfterShadowMap", Names(light.GetCommandBuffers(LightEvent.AfterShadowMap)));
            shadows.Dispose();
            report.Try("name of a released buffer", () => { string n = shadows.name; });
            report.Try("attaching a released buffer", () => light.AddCommandBuffer(LightEvent.AfterShadowMap, shadows));
            CommandBuffer[] kept = light.GetCommandBuffers(LightEvent.BeforeScreenspaceMask);
            report.Add("kept by the light", Names(kept));
            kept[0].Dispose();
            report.Add("still kept", Names(light.GetCommandBuffers(LightEvent.BeforeScreenspaceMask)));
            light.RemoveCommandBuffer(LightEvent.AfterShadowMap, mask);
            report.Add("after removing mask", light.commandBufferCount + " " + Names(light.GetCommandBuffers(LightEvent.AfterShadowMap)));
            light.AddCommandBuffer(LightEvent.AfterScreenspaceMask, mask);
            light.RemoveCommandBuffers(LightEvent.BeforeScreenspaceMask);
            report.Add("after clearing one event", light.commandBufferCount);
            light.RemoveAllCommandBuffers();
            report.Add("after removing all", light.commandBufferCount);
            report.Add("mask still usable", mask.name);
            return report.ToString();
        }

        // GetLights in the light manager's order (the order of enabling) by type and layer.
        public static string GetLightsRows()
        {
            Report report = new Report();
            Light first = NewLight("Find1", LightType.Point);
            Light notLayer3 = NewLight("Find2", LightType.Point);
            notLayer3.cullingMask = ~(1 << 3);
            Light onlyLayer3 = NewLight("Find3", LightType.Point);
            onlyLayer3.cullingMask = 1 << 3;
            NewLight("Find4", LightType.Spot);
            Light disabled = NewLight("Find5", LightType.Point);
            disabled.enabled = false;
            report.Add("point, layer 3", Names(Light.GetLights(LightType.Point, 3), "Find"));
            report.Add("point, layer 0", Names(Light.GetLights(LightType.Point, 0), "Find"));
            report.Add("spot, layer 3", Names(Light.GetLights(LightType.Spot, 3), "Find"));
            report.Add("point, layer 32", Light.GetLights(LightType.Point, 32).Length);
            report.Add("point, layer -1", Light.GetLights(LightType.Point, -1).Length);
            first.enabled = false;
            first.enabled = true;
            report.Add("after re-enabling Find1", Names(Light.GetLights(LightType.Point, 3), "Find"));
            return report.ToString();
        }

        public static string NewLastLight()
        {
            s_Light = NewLight("Held", LightType.Spot);
            return "ok";
        }
        // One setter on the last light, by its number in the native test's table.
        public static string ChangeLastLight(int row)
        {
            Light light = s_Light;
            switch (row)
            {
                case 0: light.shadowStrength = 0.5f; break;
                case 1: light.shadowResolution = LightShadowResolution.High; break;
                case 2: light.shadowCustomResolution = 512; break;
                case 3: light.shadowBias = 0.3f; break;
                case 4: light.shadowNormalBias = 0.7f; break;
                case 5: light.shadowNearPlane = 0.4f; break;
                case 6: light.range = 3; break;
                case 7: light.spotAngle = 45; break;
                case 8: light.cookieSize = 5; break;
                case 9: light.renderMode = LightRenderMode.ForcePixel; break;
                case 10: light.cullingMask = 1; break;
                case 11: light.AddCommandBuffer(LightEvent.BeforeShadowMap, new CommandBuffer()); break;
                case 12: light.RemoveCommandBuffers(LightEvent.BeforeShadowMap); break;
                case 13: light.intensity = 3; break;
                case 14: light.shadows = LightShadows.Hard; break;
                default: return "no row " + row;
            }
            return "ok";
        }

        public static string PixelLightCountRows()
        {
            Report report = new Report();
            report.Add("before", Light.pixelLightCount);
            Light.pixelLightCount = 3;
            report.Add("after setting 3", Light.pixelLightCount);
            return report.ToString();
        }
    }
}
