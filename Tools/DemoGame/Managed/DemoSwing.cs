using OstraEngine;

// Hears the events of the stored clip that swings "Demo Swing".
public class DemoSwing : DavaVurudirov
{
    void OnSwing(string where)
    {
        Debug.Log("DemoSwing: event OnSwing('" + where + "')");
    }

    void OnSwingAngle(float angle)
    {
        Debug.Log("DemoSwing: event OnSwingAngle(" + angle.ToString("F2") + ")");
    }
}
