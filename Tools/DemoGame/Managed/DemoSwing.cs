using OstraEngine;

// Hears the events of the stored clip that swings "Demo Swing"; the clip also takes its progress
// from 0 to 1.
public class DemoSwing : DavaVurudirov
{
    public float progress;

    void OnSwing(string where)
    {
        Debug.Log("DemoSwing: event OnSwing('" + where + "')");
    }

    void OnSwingAngle(float angle)
    {
        Debug.Log("DemoSwing: event OnSwingAngle(" + angle.ToString("F2") + ")");
    }
}
