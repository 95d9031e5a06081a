using System;
using OstraEngine;
using OstraEngine.Rendering;

// Plays in the demo's level: DemoQuad's slot runs light rows once on the level's "Demo Light" (read
// from the level file) and on the player's quality settings, attaches a command buffer to one of
// the light's events, logs what it saw and quits with the buffer still attached.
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
        Application.Quit();
    }
}
