using System;
using OstraEngine;

// Plays in the demo's level: DemoQuad's slot runs the QualitySettings and Screen rows once and logs
// what they gave; it leaves the level at 99 (clamped), which the player keeps in its preferences,
// and quits.
public class DemoMover : DavaVurudirov {}

public class DemoQuad : DavaVurudirov
{
    static void Row(string label, object value) { Debug.Log("Rows: " + label + ": " + (value == null ? "null" : value.ToString())); }

    void Start()
    {
        Row("levels", string.Join(",", QualitySettings.names));
        QualitySettings.currentLevel = -3;
        Row("level after -3", QualitySettings.currentLevel);
        QualitySettings.DecreaseLevel();
        Row("level after DecreaseLevel at 0", QualitySettings.GetQualityLevel());
        QualitySettings.IncreaseLevel(true);
        Row("level after IncreaseLevel", QualitySettings.currentLevel);
        foreach (int cascades in new int[] {3, 0, 7, 4})
        {
            QualitySettings.shadowCascades = cascades;
            Row("shadowCascades " + cascades, QualitySettings.shadowCascades);
        }
        QualitySettings.maxQueuedFrames = 25;
        Row("maxQueuedFrames 25", QualitySettings.maxQueuedFrames);
        QualitySettings.maxQueuedFrames = -5;
        Row("maxQueuedFrames -5", QualitySettings.maxQueuedFrames);
        QualitySettings.asyncUploadTimeSlice = 0;
        QualitySettings.asyncUploadBufferSize = 1000;
        Row("async upload", QualitySettings.asyncUploadTimeSlice + " " + QualitySettings.asyncUploadBufferSize);
        QualitySettings.shadowDistance = -4;
        Row("shadowDistance -4", QualitySettings.shadowDistance);
        QualitySettings.shadowCascade4Split = new Vector3(2, -1, 0.5f);
        Vector3 split = QualitySettings.shadowCascade4Split;
        Row("shadowCascade4Split", split.x + " " + split.y + " " + split.z);
        QualitySettings.pixelLightCount = 7;
        Row("pixelLightCount", QualitySettings.pixelLightCount);
        QualitySettings.softVegetation = true;
        Row("softVegetation", QualitySettings.softVegetation);
        Row("colour spaces", QualitySettings.desiredColorSpace + " " + QualitySettings.activeColorSpace);

        Resolution current = Screen.currentResolution;
        Row("screen", Screen.width + "x" + Screen.height + " current " + current.width + "x" + current.height);
        Row("resolutions", Screen.resolutions.Length);
        Screen.autorotateToPortrait = false;
        Screen.autorotateToLandscapeLeft = true;
        Row("autorotate", Screen.autorotateToPortrait + " " + Screen.autorotateToLandscapeLeft);
        Screen.sleepTimeout = -2;
        Row("sleepTimeout", Screen.sleepTimeout);

        QualitySettings.currentLevel = 99;
        Row("level after 99", QualitySettings.currentLevel);
        Application.Quit();
    }
}
