using System;
using OstraEngine;
using OstraEngine.Rendering;

// Plays in the demo's level: DemoQuad's slot runs light rows once on the level's "Demo Light" (read
// from the level file) and on the player's quality settings, attaches a command buffer to one of
// the light's events, then runs the scene-lighting rows on the level's render and lightmap settings,
// its sky camera's skybox and components of its own; logs what it saw and quits with the buffer
// still attached.
public class DemoMover : DavaVurudirov {}

public class DemoQuad : DavaVurudirov
{
    static void Row(string label, object value) { Debug.Log("Rows: " + label + ": " + (value == null ? "null" : value.ToString())); }

    void Start()
    {
        Light[] directional = Light.GetLights(LightType.Directional, 0);
        Row("directional lights", directional.Length);
        Light light = directional.Length > 0 ? directional[0] : null;
        Row("demo light", light == null ? "none" : light.name + " " + light.type);
        if (light == null)
        {
            Application.Quit();
            return;
        }
        light.intensity = 1.5f;
        Row("intensity", light.intensity.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture));
        light.shadowStrength = 1.5f;
        Row("shadowStrength", light.shadowStrength);
        QualitySettings.pixelLightCount = 5;
        Row("Light.pixelLightCount", Light.pixelLightCount);
        Light.pixelLightCount = 2;
        Row("QualitySettings.pixelLightCount", QualitySettings.pixelLightCount);

        CommandBuffer buffer = new CommandBuffer();
        buffer.name = "Demo shadow tint";
        buffer.ClearRenderTarget(false, true, Color.black);
        light.AddCommandBuffer(LightEvent.AfterShadowMap, buffer);
        buffer.Dispose();
        CommandBuffer[] attached = light.GetCommandBuffers(LightEvent.AfterShadowMap);
        Row("attached", light.commandBufferCount + " " + attached[0].name + " " + attached[0].sizeInBytes);
        try
        {
            light.AddCommandBuffer((LightEvent)4, attached[0]);
            Row("event 4", "accepted");
        }
        catch (ArgumentException e)
        {
            Row("event 4", e.GetType().Name + " " + e.Message);
        }
        SceneLightingRows();
        ProceduralDisplayAndWindRows();
        TextureKindRows();
        ComputeRows();
        Application.Quit();
    }

    static string Created(Func<Texture> create)
    {
        try { return "made " + create().GetType().Name; }
        catch (Exception e) { return Failure(e); }
    }

    static string Attempt(Action action)
    {
        try { action(); return "ok"; }
        catch (Exception e) { return Failure(e); }
    }

    // The global resources' "Demo/Squares" kernel on the device, and buffers' whole-element transfers.
    static void ComputeRows()
    {
        ComputeShader squares = Resources.Load<ComputeShader>("Demo/Squares");
        if (squares == null)
        {
            Row("compute", "no shader");
            return;
        }
        int kernel = squares.FindKernel("CSSquare");
        uint x = 9, y = 9, z = 9;
        squares.GetKernelThreadGroupSizes(kernel, out x, out y, out z);
        string groups = x + " " + y + " " + z;
        string wrongIndex = Attempt(() => squares.GetKernelThreadGroupSizes(1, out x, out y, out z));
        Row("compute kernels", kernel + " " + groups + " has Nope " + squares.HasKernel("Nope") + ", find Nope " +
                               Attempt(() => squares.FindKernel("Nope")) + ", index 1 " + wrongIndex + " " + x + " " + y + " " + z);

        ComputeBuffer wide = new ComputeBuffer(4, 8);
        float[] ten = new float[10];
        for (int i = 0; i < ten.Length; ++i)
            ten[i] = i + 1;
        wide.SetData(ten);
        float[] back = new float[10];
        for (int i = 0; i < back.Length; ++i)
            back[i] = -1;
        wide.GetData(back);
        string moved = "";
        foreach (float value in back)
            moved += " " + value;
        wide.SetCounterValue(5);
        Row("compute buffer", wide.count + "x" + wide.stride + ":" + moved);
        wide.Release();
        wide.Release();
        Row("compute released", Attempt(() => { int count = wide.count; }) + ", set buffer " +
                                Attempt(() => squares.SetBuffer(kernel, "Values", wide)));

        float[] values = new float[] { 0, 1, 2, 3, 4, 5, 6, 7 };
        ComputeBuffer buffer = new ComputeBuffer(values.Length, sizeof(float));
        buffer.SetData(values);
        squares.SetBuffer(kernel, "Values", buffer);
        squares.Dispatch(kernel, 2, 1, 1);
        squares.Dispatch(5, 1, 1, 1);
        buffer.GetData(values);
        buffer.Release();
        string squared = "";
        foreach (float value in values)
            squared += " " + value;
        Row("compute dispatch", squared.Trim());
    }

    // Cube maps, volumes, arrays and sparse textures made by scripts.
    static void TextureKindRows()
    {
        Cubemap cube = new Cubemap(64, TextureFormat.RGBA32, true);
        cube.SetPixel(CubemapFace.PositiveY, 1, 2, new Color(1, 0, 0, 1));
        Row("cubemap", cube.mipmapCount + " " + cube.format + " mip 20 gives " + cube.GetPixels(CubemapFace.PositiveX, 20).Length +
                       ", level 1 gives " + cube.GetPixels(CubemapFace.PositiveX, 1).Length + ", pixel " +
                       C(cube.GetPixel(CubemapFace.PositiveY, 1, 2)));
        cube.Apply(true, true);
        Row("cubemap after Apply", Created(() => { cube.GetPixels(CubemapFace.PositiveX); return cube; }));
        int volumes = OstraEngine.Object.FindObjectsOfType<Texture3D>().Length;
        Row("texture3D side 3", Created(() => new Texture3D(3, 3, 3, TextureFormat.RGBA32, false)) + ", volumes " +
                                (OstraEngine.Object.FindObjectsOfType<Texture3D>().Length - volumes));
        Texture3D volume = new Texture3D(8, 4, 2, TextureFormat.RGBA32, true);
        volume.SetPixels32(new Color32[8 * 4 * 2]);
        volume.SetPixels32(new Color32[3]);
        volume.Apply();
        Row("texture3D", volume.depth + " " + volume.format + " level 1 gives " + volume.GetPixels(1).Length + " " + volume.GetPixels32(1).Length);
        Texture2DArray layers = new Texture2DArray(4, 4, 4, TextureFormat.RGBA32, false, true);
        layers.SetPixels32(new Color32[16], 3);
        layers.Apply(false, false);
        Row("texture2DArray", layers.depth + " " + layers.format + " element 5 gives " + layers.GetPixels(5, 0).Length);
        Row("sparse", Created(() => new SparseTexture(256, 256, TextureFormat.RGBA32, 1)));
    }

    // The level's procedural material (the demo's "Demo Procedural" quad), the one display and a wind zone of our own.
    static void ProceduralDisplayAndWindRows()
    {
        GameObject procedural = GameObject.Find("Demo Procedural");
        Renderer renderer = procedural != null ? procedural.GetComponent<Renderer>() : null;
        if (renderer != null)
        {
            Material shared = renderer.sharedMaterial;
            ProceduralMaterial.StopRebuilds();
            Material instance = renderer.material;
            Material again = renderer.material;
            Renderer placeholder = GameObject.Find("Demo Placeholder").GetComponent<Renderer>();
            // The demo's own DemoGraphicsApi may have made the instance first: either way there is one clone.
            Row("procedural", ProceduralMaterial.isSupported + " " + (shared is ProceduralMaterial) + " -> " + instance.GetType().Name + " '" + instance.name + "' '" + instance.mainTexture.name + "' " +
                              instance.mainTexture.GetType().Name + " same " + (again == instance) + ", placeholder " +
                              placeholder.sharedMaterial.GetType().Name + " '" + placeholder.sharedMaterial.mainTexture.name + "'");
        }
        Display display = Display.main;
        bool fullScreen = Screen.fullScreen;
        display.SetRenderingResolution(display.renderingWidth, display.renderingHeight);
        display.Activate();
        display.SetParams(1, 2, 3, 4);
        Vector3 mouse = Display.RelativeMouseAt(new Vector3(5, 6, 0));
        Row("display", display.systemWidth + "x" + display.systemHeight + " rendering " + display.renderingWidth + "x" +
                       display.renderingHeight + " screen " + Screen.width + "x" + Screen.height + ", mouse " + mouse.x + " " +
                       mouse.y + " " + mouse.z + ", full screen kept " + (Screen.fullScreen == fullScreen) + ", buffers " +
                       (display.colorBuffer.GetNativeRenderBufferPtr() != IntPtr.Zero));

        GameObject volumeHolder = new GameObject("Volume Rows");
        LightProbeProxyVolume volume = volumeHolder.AddComponent<LightProbeProxyVolume>();
        string volumeDefaults = volume.boundingBoxMode + " " + volume.resolutionMode + " " + volume.probePositionMode + " " +
                                volume.refreshMode + " " + F(volume.probeDensity) + " " + volume.gridResolutionX + " " +
                                volume.gridResolutionY + " " + volume.gridResolutionZ;
        volume.boundingBoxMode = LightProbeProxyVolume.BoundingBoxMode.Custom;
        volume.sizeCustom = new Vector3(2, 4, 6);
        volume.originCustom = new Vector3(1, 0, -1);
        volume.probeDensity = 5;
        volume.gridResolutionX = 0;
        volume.gridResolutionY = 64;
        volume.refreshMode = LightProbeProxyVolume.RefreshMode.ViaScripting;
        volume.Update();
        Row("probe proxy volume", volumeDefaults + " -> " + volume.boundingBoxMode + " size " + volume.sizeCustom.y + " origin " +
                                  volume.originCustom.z + " density " + F(volume.probeDensity) + " grid " + volume.gridResolutionX +
                                  " " + volume.gridResolutionY + " " + volume.refreshMode + ", supported " +
                                  LightProbeProxyVolume.isFeatureSupported);
        OstraEngine.Object.DestroyImmediate(volume);
        Row("destroyed volume", Attempt(() => { int x = volume.gridResolutionX; }));

        GameObject probeHolder = new GameObject("Probe Rows");
        ReflectionProbe probe = probeHolder.AddComponent<ReflectionProbe>();
        probe.importance = 70000;
        probe.resolution = 5;
        probe.size = new Vector3(2, 4, -6);
        probe.center = new Vector3(1, 1, 1);
        probe.cullingMask = 5;
        probe.clearFlags = ReflectionProbeClearFlags.SolidColor;
        probe.backgroundColor = new Color(0.5f, 0.25f, 0, 1);
        probe.blendDistance = 3;
        probe.shadowDistance = 7;
        probe.mode = ReflectionProbeMode.Realtime;
        probe.refreshMode = ReflectionProbeRefreshMode.ViaScripting;
        int renderId = probe.RenderProbe(null);
        Bounds box = probe.bounds;
        Row("reflection probe", probe.importance + " " + probe.resolution + " " + probe.cullingMask + " " + probe.clearFlags + " " +
                                C(probe.backgroundColor) + " " + F(probe.blendDistance) + " " + F(probe.shadowDistance) + " " +
                                probe.mode + " " + probe.refreshMode + ", bounds " + box.center.y + " " + box.extents.z +
                                ", render at frame " + (renderId == Time.frameCount) + " again " +
                                (probe.RenderProbe(null) == renderId) + " finished " + probe.IsFinishedRendering(renderId) +
                                ", blend into nothing " + ReflectionProbe.BlendCubemap(null, null, 0.5f, null) + ", resolutions " +
                                ReflectionProbe.minBakedCubemapResolution + " " + ReflectionProbe.maxBakedCubemapResolution);
        probe.enabled = false;
        Row("disabled probe render", probe.RenderProbe(null) == renderId);

        DynamicGI.indirectScale = 2;
        DynamicGI.updateThreshold = 3;
        DynamicGI.synchronousMode = true;
        string inert = Attempt(() => { DynamicGI.SetEmissive(null, new Color(1, 0, 0, 1)); DynamicGI.UpdateMaterials(null); });
        OstraEngineInternal.GIDebugVisualisation.texType = OstraEngineInternal.GITextureType.Albedo;
        OstraEngineInternal.GIDebugVisualisation.PlayCycleMode();
        // With the sky as the ambient source the probe is baked again from the level's sky material.
        Skybox sky = null;
        foreach (Camera camera in Camera.allCameras)
            if (camera.GetComponent<Skybox>() != null)
                sky = camera.GetComponent<Skybox>();
        RenderSettings.ambientMode = AmbientMode.Skybox;
        RenderSettings.skybox = sky != null ? sky.material : null;
        RenderSettings.ambientProbe = new SphericalHarmonicsL2();
        float before = RenderSettings.ambientProbe[0, 0];
        DynamicGI.UpdateEnvironment();
        Row("dynamic GI", F(DynamicGI.indirectScale) + " " + F(DynamicGI.updateThreshold) + " " + DynamicGI.synchronousMode +
                          " " + inert + ", debug " + OstraEngineInternal.GIDebugVisualisation.cycleMode + " " +
                          OstraEngineInternal.GIDebugVisualisation.texType + ", environment recomputed " +
                          (RenderSettings.ambientProbe[0, 0] != 0) + " " + (before == RenderSettings.ambientProbe[0, 0]));

        GameObject holder = new GameObject("Wind Rows");
        WindZone zone = holder.AddComponent<WindZone>();
        string defaults = zone.mode + " " + F(zone.radius) + " " + F(zone.windMain) + " " + F(zone.windTurbulence) + " " +
                          F(zone.windPulseMagnitude) + " " + F(zone.windPulseFrequency);
        zone.mode = WindZoneMode.Spherical;
        zone.radius = 4;
        zone.radius = 4;
        zone.windMain = 2;
        zone.windTurbulence = 0.5f;
        zone.windPulseMagnitude = 0.25f;
        zone.windPulseFrequency = 0.125f;
        string set = zone.mode + " " + F(zone.radius) + " " + F(zone.windMain) + " " + F(zone.windTurbulence) + " " +
                     F(zone.windPulseMagnitude) + " " + F(zone.windPulseFrequency);
        zone.mode = (WindZoneMode)5;
        Row("wind zone", defaults + " -> " + set + ", mode 5 reads " + (int)zone.mode);
    }

    static string F(float value) { return value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture); }
    static string C(Color c) { return F(c.r) + " " + F(c.g) + " " + F(c.b) + " " + F(c.a); }
    static string Failure(Exception e)
    {
        if (e is System.Reflection.TargetInvocationException && e.InnerException != null)
            e = e.InnerException;
        return e.GetType().Name + " " + e.Message;
    }
    static string Lightmaps()
    {
        LightmapData[] maps = LightmapSettings.lightmaps;
        string text = maps.Length.ToString();
        foreach (LightmapData map in maps)
            text += " [" + (map.lightmapColor == null ? "null" : map.lightmapColor.name) + ", " +
                    (map.lightmapDir == null ? "null" : map.lightmapDir.name) + "]";
        return text;
    }
    static LightmapData Map(Texture2D color, Texture2D dir)
    {
        LightmapData map = new LightmapData();
        map.lightmapColor = color;
        map.lightmapDir = dir;
        return map;
    }

    void SceneLightingRows()
    {
        Row("ambientMode", RenderSettings.ambientMode);
        Row("ambientSkyColor", C(RenderSettings.ambientSkyColor));
        RenderSettings.ambientLight = new Color(0.5f, 0.25f, 0.125f, 1);
        Row("ambientLight -> ambientSkyColor", C(RenderSettings.ambientSkyColor));
        RenderSettings.ambientEquatorColor = new Color(0, 1, 0, 1);
        Row("ambientEquatorColor", C(RenderSettings.ambientEquatorColor) + " sky " + C(RenderSettings.ambientLight));
        RenderSettings.fog = true;
        RenderSettings.fogMode = FogMode.Linear;
        RenderSettings.fogDensity = 0.25f;
        RenderSettings.fogStartDistance = 2;
        RenderSettings.fogEndDistance = 40;
        RenderSettings.fogColor = new Color(0.75f, 0.5f, 0.25f, 1);
        Row("fog", RenderSettings.fog + " " + RenderSettings.fogMode + " " + F(RenderSettings.fogDensity) + " " +
                   F(RenderSettings.fogStartDistance) + " " + F(RenderSettings.fogEndDistance) + " " + C(RenderSettings.fogColor));
        RenderSettings.fog = false;
        SphericalHarmonicsL2 probe = RenderSettings.ambientProbe;
        probe[1, 0] = 0.5f;
        probe[2, 8] = -2;
        RenderSettings.ambientProbe = probe;
        SphericalHarmonicsL2 back = RenderSettings.ambientProbe;
        Row("ambientProbe", F(back[1, 0]) + " " + F(back[2, 8]));
        RenderSettings.haloStrength = 0.75f;
        RenderSettings.flareStrength = 0.5f;
        RenderSettings.flareFadeSpeed = 4;
        RenderSettings.reflectionIntensity = 0.5f;
        RenderSettings.reflectionBounces = 3;
        RenderSettings.ambientIntensity = 1.5f;
        Row("strengths", F(RenderSettings.haloStrength) + " " + F(RenderSettings.flareStrength) + " " +
                         F(RenderSettings.flareFadeSpeed) + " " + F(RenderSettings.reflectionIntensity) + " " +
                         RenderSettings.reflectionBounces + " " + F(RenderSettings.ambientIntensity));
        RenderSettings.defaultReflectionMode = DefaultReflectionMode.Custom;
        RenderSettings.defaultReflectionResolution = 64;
        Row("reflection", RenderSettings.defaultReflectionMode + " " + RenderSettings.defaultReflectionResolution + " " +
                          (RenderSettings.customReflection == null ? "null" : RenderSettings.customReflection.name));
        RenderSettings.defaultReflectionMode = DefaultReflectionMode.Skybox;

        Skybox sky = null;
        foreach (Camera camera in Camera.allCameras)
            if (camera.GetComponent<Skybox>() != null)
                sky = camera.GetComponent<Skybox>();
        Row("camera skybox", sky == null ? "none" : sky.material.name);
        if (sky != null)
        {
            Material material = sky.material;
            RenderSettings.skybox = material;
            Row("RenderSettings.skybox", RenderSettings.skybox == null ? "null" : RenderSettings.skybox.name);
            RenderSettings.skybox = null;
            sky.material = null;
            Row("skybox cleared", (sky.material == null) + " " + (RenderSettings.skybox == null));
            sky.material = material;
        }

        SphericalHarmonicsL2 interpolated;
        LightProbes.GetInterpolatedProbe(Vector3.zero, null, out interpolated);
        Row("probes", (LightmapSettings.lightProbes == null ? "null" : "set") + ", interpolated red " + F(interpolated[0, 0]));

        Row("lightmapsMode", LightmapSettings.lightmapsMode);
        foreach (int mode in new int[] { 3, -1 })
        {
            try
            {
                LightmapSettings.lightmapsMode = (LightmapsMode)mode;
                Row("lightmapsMode = " + mode, "accepted");
            }
            catch (ArgumentException e)
            {
                Row("lightmapsMode = " + mode, Failure(e));
            }
        }
        LightmapSettings.lightmapsMode = LightmapsMode.SeparateDirectional;
#pragma warning disable 618
        LightmapSettings.lightmapsModeLegacy = LightmapsModeLegacy.Dual;
        Row("lightmapsMode 2, legacy", LightmapSettings.lightmapsMode + " " + (int)LightmapSettings.lightmapsModeLegacy);
#pragma warning restore 618
        Texture2D a = new Texture2D(2, 2);
        a.name = "Map A";
        Texture2D b = new Texture2D(2, 2);
        b.name = "Map B";
        LightmapSettings.lightmaps = new LightmapData[] { Map(a, null), Map(b, a) };
        Row("lightmaps", Lightmaps());
        try
        {
            LightmapSettings.lightmaps = new LightmapData[] { Map(b, b), Map(a, a), null };
            Row("lightmaps with a null", "accepted");
        }
        catch (NullReferenceException e)
        {
            Row("lightmaps with a null", Failure(e) + ", kept " + Lightmaps());
        }
        OstraEngine.Object.DestroyImmediate(b);
        Row("after destroying B", Lightmaps());
        LightmapSettings.lightmaps = new LightmapData[] { Map(a, a) };
        LightmapSettings.lightmaps = null;
        Row("lightmaps = null", Lightmaps());

        Camera main = Camera.main;
        Plane[] planes = GeometryUtility.CalculateFrustumPlanes(main);
        Vector3 ahead = main.transform.position + main.transform.forward * 10;
        Vector3 behind = main.transform.position - main.transform.forward * 10;
        Row("frustum", planes.Length + " ahead " + GeometryUtility.TestPlanesAABB(planes, new Bounds(ahead, Vector3.one)) +
                       " behind " + GeometryUtility.TestPlanesAABB(planes, new Bounds(behind, Vector3.one)) +
                       " no planes " + GeometryUtility.TestPlanesAABB(new Plane[0], new Bounds(behind, Vector3.one)));
        try
        {
            typeof(GeometryUtility)
                .GetMethod("INTERNAL_CALL_Internal_ExtractPlanes", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                .Invoke(null, new object[] { new Plane[3], Matrix4x4.identity });
            Row("three planes", "written");
        }
        catch (Exception e)
        {
            Row("three planes", Failure(e));
        }

        GameObject holder = new GameObject("Scene Rows");
        OcclusionArea area = holder.AddComponent<OcclusionArea>();
        area.center = new Vector3(1, 2, 3);
        area.size = new Vector3(4, 5, 6);
        Row("occlusion area", area.center.x + " " + area.center.z + " " + area.size.y);
        OcclusionPortal portal = holder.AddComponent<OcclusionPortal>();
        bool wasOpen = portal.open;
        portal.open = false;
        Row("portal", wasOpen + " -> " + portal.open);
        LightProbeGroup group = holder.AddComponent<LightProbeGroup>();
        group.probePositions = new Vector3[] { Vector3.zero, Vector3.one };
        Row("probe group positions", group.probePositions.Length);

        SortingLayer[] layers = SortingLayer.layers;
        string sorting = layers.Length.ToString();
        foreach (SortingLayer layer in layers)
            sorting += " [" + layer.name + " " + layer.value + " " + SortingLayer.IsValid(layer.id) + " " +
                       (SortingLayer.NameToID(layer.name) == layer.id) + "]";
        Row("sorting layers", sorting + ", unknown id " + SortingLayer.IsValid(12345) + " '" + SortingLayer.IDToName(12345) +
                              "', Default value " + SortingLayer.GetLayerValueFromName("Default"));

        Gizmos.color = new Color(1, 0, 0, 1);
        Gizmos.matrix = Matrix4x4.TRS(Vector3.one, Quaternion.identity, Vector3.one);
        Gizmos.DrawLine(Vector3.zero, Vector3.one);
        Gizmos.DrawMesh(null, 0, Vector3.zero, Quaternion.identity, Vector3.one);
        Gizmos.DrawGUITexture(new Rect(0, 0, 1, 1), null);
        Row("gizmos", C(Gizmos.color) + " identity " + Gizmos.matrix.isIdentity);
        Shader customShadows = sky != null && sky.material != null ? sky.material.shader : null;
        OstraEngine.Rendering.GraphicsSettings.SetShaderMode(OstraEngine.Rendering.BuiltinShaderType.ScreenSpaceShadows, OstraEngine.Rendering.BuiltinShaderMode.UseCustom);
        OstraEngine.Rendering.GraphicsSettings.SetCustomShader(OstraEngine.Rendering.BuiltinShaderType.ScreenSpaceShadows, customShadows);
        Shader customBack = OstraEngine.Rendering.GraphicsSettings.GetCustomShader(OstraEngine.Rendering.BuiltinShaderType.ScreenSpaceShadows);
        OstraEngine.Rendering.GraphicsSettings.SetShaderMode((OstraEngine.Rendering.BuiltinShaderType)7, OstraEngine.Rendering.BuiltinShaderMode.Disabled);
        Row("graphics settings", OstraEngine.Rendering.GraphicsSettings.GetShaderMode(OstraEngine.Rendering.BuiltinShaderType.ScreenSpaceShadows) +
                                 " " + (customBack == null ? "null" : customBack.name) + ", type 7 reaches type 0 " +
                                 OstraEngine.Rendering.GraphicsSettings.GetShaderMode(OstraEngine.Rendering.BuiltinShaderType.DeferredShading));
        OstraEngine.Rendering.GraphicsSettings.SetShaderMode(OstraEngine.Rendering.BuiltinShaderType.DeferredShading, OstraEngine.Rendering.BuiltinShaderMode.UseBuiltin);
        OstraEngine.Rendering.GraphicsSettings.SetCustomShader(OstraEngine.Rendering.BuiltinShaderType.ScreenSpaceShadows, null);
        OstraEngine.Rendering.GraphicsSettings.SetShaderMode(OstraEngine.Rendering.BuiltinShaderType.ScreenSpaceShadows, OstraEngine.Rendering.BuiltinShaderMode.UseBuiltin);
    }
}
