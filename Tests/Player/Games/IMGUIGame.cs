using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot, puts the remote's touch pad in
// cursor mode (its OK key is then mouse button 0) and adds PressGUI, whose "OnGUI" draws a button
// at the centre of the screen with a style of its own: a grey (128, 128, 128) background in every
// state. The host centres the pointer and holds OK for a few frames; the button reports its click.
// ThrowingGUI throws from its first two repaints: an exception of its own, then ExitGUI.
// WindowGUI keeps a window open in the top left corner, drawn with the default skin, and checks
// that skin: the built-in one, set back at the start of every callback.
// StyleHolder's GUI style fields go through the engine's storing: a JSON round trip and a copy.
// LayoutGUI places its controls through the automatic layout and reports their rectangles;
// LayoutWindowGUI's window takes its size from the layout of its function's controls.
// TextGUI's text field is focused by a click of the host's pointer, then edited by the keys of
// its script: the TV's input queues no key events, so the script makes each one the current
// event for the field's callback, as the player's queue would.
public class DemoMover : DavaVurudirov
{
    int frames;

    void Start()
    {
        HalvordTV.SetTouchPadMode(HalvordTV.TouchPadMode.Cursor);
        gameObject.AddComponent<PressGUI>();
        gameObject.AddComponent<ThrowingGUI>();
        gameObject.AddComponent<WindowGUI>();
        gameObject.AddComponent<LayoutGUI>();
        gameObject.AddComponent<LayoutWindowGUI>();
        gameObject.AddComponent<TextGUI>();
        StoreStyles();
    }

    void StoreStyles()
    {
        GameObject holderObject = new GameObject("Styles");
        StyleHolder holder = holderObject.AddComponent<StyleHolder>();
        Texture2D texture = new Texture2D(2, 2);
        holder.style.name = "stored";
        holder.style.normal.textColor = new Color(1, 0, 0, 1);
        holder.style.hover.background = texture;
        holder.style.padding = new RectOffset(1, 2, 3, 4);
        holder.style.fontSize = 17;
        holder.style.wordWrap = true;
        holder.styles[1].name = "second";
        string json = JsonUtility.ToJson(holder);

        StyleHolder other = new GameObject("Other styles").AddComponent<StyleHolder>();
        GUIStyle kept = other.style;
        GUIStyleState view = other.style.normal;
        GUIStyleState elementView = other.styles[1].normal;
        JsonUtility.FromJsonOverwrite(json, other);
        bool read = ReferenceEquals(kept, other.style) && Same(other, texture);
        // Each style read is told so ("InternalOnAfterDeserialize"): its state views are made anew.
        bool renewed = !ReferenceEquals(view, other.style.normal) && !ReferenceEquals(elementView, other.styles[1].normal);

        StyleHolder copy = ((GameObject)Instantiate(holderObject)).GetComponent<StyleHolder>();
        bool copied = !ReferenceEquals(copy.style, holder.style) && Same(copy, texture);
        Debug.Log("IMGUIGame: stored styles: JSON " + read + ", views renewed " + renewed + ", copy " + copied);
    }

    static bool Same(StyleHolder h, Texture2D texture)
    {
        GUIStyle s = h.style;
        return s.name == "stored" && s.normal.textColor.r == 1 && s.normal.textColor.g == 0 && s.hover.background == texture &&
               s.padding.left == 1 && s.padding.bottom == 4 && s.fontSize == 17 && s.wordWrap && h.styles.Length == 2 &&
               h.styles[1].name == "second" && h.styles[0].name == "";
    }

    void Update()
    {
        if (++frames != 110)
            return;
        try
        {
            GUILayout.Button("outside");
        }
        catch (System.Exception e)
        {
            // Any exception: the game quits all the same.
            Debug.Log("IMGUIGame: " + e.GetType().Name + ": " + e.Message);
        }
        Debug.Log("IMGUIGame: " + PressGUI.clicks + " click(s), " + PressGUI.mouseDowns + " mouse down(s)");
        Application.Quit();
    }
}

public class DemoQuad : DavaVurudirov {}

public class StyleHolder : DavaVurudirov
{
    public GUIStyle style = new GUIStyle();
    public GUIStyle[] styles = { new GUIStyle(), new GUIStyle() };
}

public class PressGUI : DavaVurudirov
{
    public static int clicks;
    public static int mouseDowns;
    GUIStyle style;
    bool sawLayout, sawRepaint, reported;

    void OnGUI()
    {
        if (style == null)
        {
            Texture2D grey = new Texture2D(4, 4);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    grey.SetPixel(x, y, new Color(128 / 255f, 128 / 255f, 128 / 255f, 1));
            grey.Apply();
            style = new GUIStyle();
            style.name = "grey button";
            style.normal.background = grey;
            style.hover.background = grey;
            style.active.background = grey;
        }
        EventType type = Event.current.type;
        sawLayout |= type == EventType.Layout;
        sawRepaint |= type == EventType.Repaint;
        if (sawLayout && sawRepaint && !reported)
        {
            reported = true;
            Debug.Log("IMGUIGame: OnGUI saw Layout and Repaint");
        }
        if (type == EventType.MouseDown)
            ++mouseDowns;
        Rect rect = new Rect(Screen.width / 2 - 80, Screen.height / 2 - 24, 160, 48);
        if (GUI.Button(rect, "Press", style))
        {
            ++clicks;
            Debug.Log("IMGUIGame: 'Press' clicked, hot control " + GUIUtility.hotControl + ", event " + Event.current.type);
        }
    }
}

public class ThrowingGUI : DavaVurudirov
{
    int repaints;

    void OnGUI()
    {
        if (Event.current.type != EventType.Repaint)
            return;
        ++repaints;
        if (repaints == 1)
            throw new System.InvalidOperationException("IMGUIGame: thrown from OnGUI");
        if (repaints == 2)
            GUIUtility.ExitGUI();
        if (repaints == 3)
        {
            Debug.Log("IMGUIGame: OnGUI runs on after its exceptions");
            // Bad arguments: a null content reads as empty with a warning, a null style is refused.
            GUI.Label(new Rect(0, 0, 10, 10), (GUIContent)null, GUI.skin.label);
            try
            {
                GUI.Label(new Rect(0, 0, 10, 10), "x", null);
            }
            catch (System.NullReferenceException e)
            {
                Debug.Log("IMGUIGame: null style refused: " + e.Message);
            }
        }
    }
}


public class WindowGUI : DavaVurudirov
{
    Rect rect = new Rect(20, 20, 120, 60);
    bool sawLayout, sawRepaint, reported;

    bool measured;
    GUISkin mine;
    bool skinChecked;

    void OnGUI()
    {
        rect = GUI.Window(3, rect, DoWindow, "Window");
        if (!measured && Event.current.type == EventType.Repaint)
        {
            measured = true;
            // The default skin's label has 3 pixels of padding on each side.
            GUIStyle label = GUI.skin.label;
            float line = label.lineHeight;
            Vector2 empty = label.CalcSize(GUIContent.none);
            Vector2 press = GUI.skin.button.CalcSize(new GUIContent("Press"));
            GUIStyle wrapped = new GUIStyle(label);
            wrapped.wordWrap = true;
            float min, max;
            wrapped.CalcMinMaxWidth(new GUIContent("a long line of several words"), out min, out max);
            float height = wrapped.CalcHeight(new GUIContent("a long line of several words"), 60);
            Debug.Log("IMGUIGame: measured: line " + (line > 0) + ", empty content one line " + (empty.x == 6 && empty.y == line + 6) +
                      ", text wider than the padding " + (press.x > 12 && press.y > line) + ", wrapped minimum " + (min == 38) +
                      ", maximum " + (max > 60) + ", wrapped at 60 taller " + (height > 2 * line));
            // Drawing with explicit flags and with a text selection reads the records passed by reference.
            GUI.skin.box.Draw(new Rect(20, 100, 60, 20), new GUIContent("box"), false, false, false, false);
            GUI.skin.label.DrawWithTextSelection(new Rect(20, 130, 100, 20), new GUIContent("selected"), 0, 1, 4);
            Event named = new Event();
            named.commandName = "Copy";
            named.pressure = 0.5f;
            GUIUtility.systemCopyBuffer = "copied text";
            Debug.Log("IMGUIGame: command " + named.commandName + ", pressure " + named.pressure + ", copy buffer " + GUIUtility.systemCopyBuffer);
            // The built-in skin of the player's resources, its styles read from there.
            GUISkin skin = GUI.skin;
            Texture2D background = skin.button.normal.background;
            Debug.Log("IMGUIGame: skin '" + skin.name + "', button on '" + (background != null ? background.name : "none") +
                      "', found by name " + ReferenceEquals(skin.FindStyle("BUTTON"), skin.button) + ", window style '" + skin.window.name + "'");
            mine = ScriptableObject.CreateInstance<GUISkin>();
            GUI.skin = mine;
        }
        else if (mine != null && !skinChecked)
        {
            // The skin set in the last callback is not this one's.
            skinChecked = true;
            bool reset = !ReferenceEquals(GUI.skin, mine);
            GUI.skin = mine;
            bool set = ReferenceEquals(GUI.skin, mine);
            GUI.skin = null;
            Debug.Log("IMGUIGame: skin set back per callback " + reset + ", set " + set + ", null gives the built-in one " + (GUI.skin.name == "GameSkin"));
        }
    }

    void DoWindow(int id)
    {
        EventType type = Event.current.type;
        sawLayout |= type == EventType.Layout;
        sawRepaint |= type == EventType.Repaint;
        if (sawLayout && sawRepaint && !reported)
        {
            reported = true;
            Debug.Log("IMGUIGame: window " + id + " saw Layout and Repaint at " + rect);
        }
        GUI.Label(new Rect(5, 20, 100, 20), "inside");
        // A window of a fixed rectangle lays its controls out inside the style's padding.
        GUILayout.Label("laid out", LayoutRows.Style(true));
        if (type == EventType.Repaint && !reportedLayout)
        {
            reportedLayout = true;
            Debug.Log("IMGUIGame: window 3 laid out its label at " + GUILayoutUtility.GetLastRect());
        }
        GUI.DragWindow(new Rect(0, 0, 10000, 20));
    }
    bool reportedLayout;
}

// The laid-out controls' style: 20 pixels high with 2-pixel margins.
public static class LayoutRows
{
    public static GUIStyle Style(bool stretchWidth)
    {
        GUIStyle style = new GUIStyle();
        style.margin = new RectOffset(2, 2, 2, 2);
        style.fixedHeight = 20;
        style.stretchWidth = stretchWidth;
        return style;
    }
}

// Its window is opened at (300, 100, 10, 10); the layout of a label 80 wide and a button 60 wide,
// each 20 high with 2-pixel margins, inside the window style's padding (6, 6, 3, 3) makes it
// 96 x 54 where it stands.
public class LayoutWindowGUI : DavaVurudirov
{
    Rect rect = new Rect(300, 100, 10, 10);
    GUIStyle style;
    Rect label, button;
    int repaints;

    void OnGUI()
    {
        if (style == null)
            style = LayoutRows.Style(false);
        rect = GUILayout.Window(4, rect, DoWindow, "Laid out");
        if (Event.current.type == EventType.Repaint && ++repaints == 2)
            Debug.Log("IMGUIGame: layout window at " + rect + ", label " + label + ", button " + button);
    }

    void DoWindow(int id)
    {
        GUILayout.Label("one", style, GUILayout.Width(80));
        Rect one = GUILayoutUtility.GetLastRect();
        GUILayout.Button("two", style, GUILayout.Width(60));
        if (Event.current.type != EventType.Repaint)
            return;
        label = one;
        button = GUILayoutUtility.GetLastRect();
    }
}

// The host clicks at (290, 512), right of the field's text: the field takes keyboard focus with
// the cursor at the text's end. Then one key a Layout event: typing, moves by character, word and
// line, selection, the engine's copy buffer through copy, cut and paste, the field's length limit
// of 14, a Return the single-line field leaves alone; then a text area, focused by name, moves
// between its lines and takes a Return.
public class TextGUI : DavaVurudirov
{
    const int Shift = 1, Control = 2;
    string field = "hello world";
    string area = "ab\ncd";
    bool focusSeen, areaFocused, reported;
    int step, changes;
    bool returnUnused;
    Event[] fieldKeys, areaKeys;

    static Event Key(KeyCode code, int modifiers, char character)
    {
        Event e = new Event();
        e.type = EventType.KeyDown;
        e.keyCode = (int)code;
        e.modifiers = modifiers;
        e.character = character;
        return e;
    }

    void Start()
    {
        fieldKeys = new Event[] {
            Key(KeyCode.None, 0, '!'), Key(KeyCode.LeftArrow, Control, '\0'), Key(KeyCode.RightArrow, Control | Shift, '\0'),
            Key(KeyCode.C, Control, 'c'), Key(KeyCode.Home, 0, '\0'), Key(KeyCode.V, Control, 'v'), Key(KeyCode.X, 0, 'x'),
            Key(KeyCode.End, Shift, '\0'), Key(KeyCode.X, Control, 'x'), Key(KeyCode.Backspace, 0, '\b'),
            Key(KeyCode.Return, 0, '\n'), Key(KeyCode.V, Control, 'v'), Key(KeyCode.LeftArrow, 0, '\0'),
            Key(KeyCode.Delete, 0, (char)127) };
        areaKeys = new Event[] {
            Key(KeyCode.End, Control, '\0'), Key(KeyCode.Home, 0, '\0'), Key(KeyCode.UpArrow, 0, '\0'),
            Key(KeyCode.DownArrow, 0, '\0'), Key(KeyCode.DownArrow, Shift, '\0'), Key(KeyCode.None, 0, 'Z'),
            Key(KeyCode.Return, 0, '\n') };
    }

    void OnGUI()
    {
        Event key = null;
        if (focusSeen && Event.current.type == EventType.Layout)
        {
            if (step < fieldKeys.Length)
                key = fieldKeys[step];
            else if (areaFocused && step - fieldKeys.Length < areaKeys.Length)
                key = areaKeys[step - fieldKeys.Length];
            if (key != null)
            {
                ++step;
                Event.current = key;
                GUI.changed = false;
            }
        }
        try
        {
            field = GUI.TextField(new Rect(100, 500, 200, 24), field, 14);
            GUI.SetNextControlName("area");
            area = GUI.TextArea(new Rect(400, 500, 200, 48), area);
        }
        finally
        {
            if (key != null)
            {
                if (GUI.changed)
                    ++changes;
                if (key.keyCode == (int)KeyCode.Return && step <= fieldKeys.Length)
                    returnUnused = key.type == EventType.KeyDown;
                Event.current = null;
            }
        }
        if (Event.current.type != EventType.Repaint)
            return;
        if (!focusSeen && GUIUtility.keyboardControl != 0 && GUIUtility.hotControl == 0)
        {
            focusSeen = true;
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), GUIUtility.keyboardControl);
            Debug.Log("IMGUIGame: text field focused by the pointer, cursor " + editor.cursorIndex + " of " + editor.text.Length +
                      ", selection " + editor.hasSelection);
        }
        if (step == fieldKeys.Length && !areaFocused)
        {
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), GUIUtility.keyboardControl);
            Debug.Log("IMGUIGame: text field '" + field + "' cursor " + editor.cursorIndex + " select " + editor.selectIndex +
                      ", copy buffer '" + GUIUtility.systemCopyBuffer + "', " + changes + " changes, return unused " + returnUnused);
            GUI.FocusControl("area");
            areaFocused = true;
        }
        if (!reported && step == fieldKeys.Length + areaKeys.Length)
        {
            reported = true;
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), GUIUtility.keyboardControl);
            Debug.Log("IMGUIGame: text area '" + area.Replace("\n", "|") + "' cursor " + editor.cursorIndex + ", focused '" +
                      GUI.GetNameOfFocusedControl() + "'");
        }
    }
}

// Two rows and a label, each control with 2-pixel margins and 20 pixels high: fixed-width buttons
// 10 pixels apart; a 300-pixel row whose flexible space pushes its second label to the row's end;
// a label that stretches across the screen. Its second repaint asks for one control more than its
// layout recorded.
public class LayoutGUI : DavaVurudirov
{
    GUIStyle style;
    int repaints;

    void OnGUI()
    {
        if (style == null)
            style = LayoutRows.Style(true);
        GUILayout.BeginHorizontal();
        GUILayout.Button("A", style, GUILayout.Width(100));
        Rect a = GUILayoutUtility.GetLastRect();
        GUILayout.Space(10);
        GUILayout.Button("B", style, GUILayout.Width(60));
        Rect b = GUILayoutUtility.GetLastRect();
        GUILayout.EndHorizontal();
        GUILayout.BeginHorizontal(GUILayout.Width(300));
        GUILayout.Label("L", style, GUILayout.Width(50));
        GUILayout.FlexibleSpace();
        GUILayout.Label("R", style, GUILayout.Width(50));
        Rect r = GUILayoutUtility.GetLastRect();
        GUILayout.EndHorizontal();
        Rect row = GUILayoutUtility.GetLastRect();
        GUILayout.Label("below", style);
        Rect below = GUILayoutUtility.GetLastRect();
        if (Event.current.type != EventType.Repaint)
            return;
        ++repaints;
        if (repaints == 1)
            Debug.Log("IMGUIGame: laid out A " + a + ", B " + b + ", R " + r + ", row " + row + ", below at (" + below.x + ", " +
                      below.y + ") across the screen " + (below.width == Screen.width - 4) + ", height " + below.height);
        if (repaints == 2)
            GUILayout.Button("extra", style);
    }
}
