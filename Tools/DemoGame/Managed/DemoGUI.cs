using OstraEngine;

// On "Demo TextMesh Camera": an immediate-mode button "Press" and a label "IMGUI label" below it,
// both in the default skin's styles, at fixed screen pixels (y from the top). It says once that
// its "OnGUI" saw both the layout and the repaint pass, and logs each click of the button.
public class DemoGUI : DavaVurudirov
{
    bool sawLayout, sawRepaint, reported;

    void OnGUI()
    {
        EventType type = Event.current.type;
        sawLayout |= type == EventType.Layout;
        sawRepaint |= type == EventType.Repaint;
        if (sawLayout && sawRepaint && !reported)
        {
            reported = true;
            Debug.Log("DemoGUI: OnGUI saw Layout and Repaint");
            // The built-in skin of the player's resources, with its stored styles.
            GUIStyle button = GUI.skin.button;
            Texture2D background = button.normal.background;
            Debug.Log("DemoGUI: skin '" + GUI.skin.name + "', button style '" + button.name + "' on '" +
                      (background != null ? background.name : "none") + "', padding " + button.padding.left);
        }
        if (GUI.Button(new Rect(40, 24, 160, 48), "Press"))
            Debug.Log("DemoGUI: 'Press' clicked, hot control " + GUIUtility.hotControl);
        GUI.Label(new Rect(40, 84, 180, 32), "IMGUI label");
    }
}
