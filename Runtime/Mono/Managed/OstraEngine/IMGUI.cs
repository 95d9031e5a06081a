using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OstraEngine
{
    public enum EventType
    {
        MouseDown = 0, MouseUp = 1, MouseMove = 2, MouseDrag = 3, KeyDown = 4, KeyUp = 5, ScrollWheel = 6,
        Repaint = 7, Layout = 8, DragUpdated = 9, DragPerform = 10, Ignore = 11, Used = 12,
        ValidateCommand = 13, ExecuteCommand = 14, ContextClick = 16
    }

    public enum FocusType { Native = 0, Keyboard = 1, Passive = 2 }

    // One GUI event; owns (or, for the display's master event, shares) a native event record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
        internal IntPtr m_Ptr;
        static Event s_Current;
        static Event s_MasterEvent;

        public Event() { Init(0); }
        public Event(int displayIndex) { Init(displayIndex); }
        public Event(Event other)
        {
            if (other == null) throw new ArgumentException("Event to copy from is null.");
            InitCopy(other);
        }
        ~Event() { Cleanup(); }

        public static Event current { get { return s_Current; } set { s_Current = value != null ? value : s_MasterEvent; Internal_SetNativeEvent(s_Current.m_Ptr); } }

        // The engine makes the display's master event current before each GUI event.
        static void Internal_MakeMasterEventCurrent(int displayIndex)
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event(displayIndex);
            s_MasterEvent.displayIndex = displayIndex;
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }

        public Vector2 mousePosition
        {
            get { Vector2 value; Internal_GetMousePosition(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMousePosition(this, ref value); }
        }
        public Vector2 delta
        {
            get { Vector2 value; Internal_GetMouseDelta(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMouseDelta(this, ref value); }
        }
        public bool shift { get { return (modifiers & 1) != 0; } }
        public bool control { get { return (modifiers & 2) != 0; } }
        public bool isMouse { get { EventType t = type; return t == EventType.MouseMove || t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseDrag; } }
        public bool isKey { get { EventType t = type; return t == EventType.KeyDown || t == EventType.KeyUp; } }
        public override string ToString() { return String.Format("Event:{0}", type); }

        public extern EventType rawType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern EventType type { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int button { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int modifiers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int clickCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float pressure { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string commandName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern char character { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int keyCode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int displayIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern EventType GetTypeForControl(int controlID);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Use();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool PopEvent(Event outEvent);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetEventCount();

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init(int displayIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(Event other);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitPtr(IntPtr pointer);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMousePosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMousePosition(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMouseDelta(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMouseDelta(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNativeEvent(IntPtr pointer);
    }

    // What a control shows.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public class GUIContent
    {
        [SerializeField] string m_Text = String.Empty;
        [SerializeField] Texture m_Image;
        [SerializeField] string m_Tooltip = String.Empty;

        public static GUIContent none = new GUIContent("");

        public GUIContent() { }
        public GUIContent(string text) { m_Text = text; }
        public GUIContent(Texture image) { m_Image = image; }
        public GUIContent(string text, string tooltip) { m_Text = text; m_Tooltip = tooltip; }
        public GUIContent(GUIContent src) { m_Text = src.m_Text; m_Image = src.m_Image; m_Tooltip = src.m_Tooltip; }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        static readonly GUIContent s_Text = new GUIContent();
        internal static GUIContent Temp(string t) { s_Text.m_Text = t; s_Text.m_Tooltip = String.Empty; s_Text.m_Image = null; return s_Text; }
    }

    // One interaction state of a style: a background and a text colour. A state reached through its
    // style shares the style's native record; one made by script owns its own.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyleState
    {
        internal IntPtr m_Ptr;
        readonly GUIStyle m_SourceStyle;

        public GUIStyleState() { Init(); }
        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source) { m_SourceStyle = sourceStyle; m_Ptr = source; }
        ~GUIStyleState() { if (m_SourceStyle == null) Cleanup(); }

        public Texture2D background { get { return GetBackgroundInternal(); } set { SetBackgroundInternal(value); } }
        public Color textColor
        {
            get { Color value; INTERNAL_get_textColor(out value); return value; }
            set { INTERNAL_set_textColor(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBackgroundInternal(Texture2D value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D GetBackgroundInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D GetBackgroundInternalFromDeserialization();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_textColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_textColor(ref Color value);
    }

    // How one kind of control looks; owns a native style. A script field holding one is stored as
    // the engine stores the native style (the engine knows the class; it needs no attribute).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
        internal IntPtr m_Ptr;
        GUIStyleState[] m_States = new GUIStyleState[8];

        public GUIStyle() { Init(); }
        public GUIStyle(GUIStyle other) { InitCopy(other); }
        ~GUIStyle() { Cleanup(); }

        // The engine calls this after it read a stored style into this object: the state and offset
        // views are made again from the record they now describe.
        internal void InternalOnAfterDeserialize()
        {
            m_States = new GUIStyleState[8];
            m_Offsets = new RectOffset[4];
        }

        public static GUIStyle none { get { if (s_None == null) s_None = new GUIStyle(); return s_None; } }
        static GUIStyle s_None;

        GUIStyleState State(int index)
        {
            if (m_States[index] == null)
                m_States[index] = new GUIStyleState(this, INTERNAL_CALL_GetStyleStatePtr(this, index));
            return m_States[index];
        }
        void AssignState(int index, GUIStyleState value) { AssignStyleState(index, value.m_Ptr); }
        public GUIStyleState normal { get { return State(0); } set { AssignState(0, value); } }
        public GUIStyleState hover { get { return State(1); } set { AssignState(1, value); } }
        public GUIStyleState active { get { return State(2); } set { AssignState(2, value); } }
        public GUIStyleState focused { get { return State(3); } set { AssignState(3, value); } }
        public GUIStyleState onNormal { get { return State(4); } set { AssignState(4, value); } }
        public GUIStyleState onHover { get { return State(5); } set { AssignState(5, value); } }
        public GUIStyleState onActive { get { return State(6); } set { AssignState(6, value); } }
        public GUIStyleState onFocused { get { return State(7); } set { AssignState(7, value); } }

        RectOffset[] m_Offsets = new RectOffset[4];
        RectOffset Offset(int index)
        {
            if (m_Offsets[index] == null)
                m_Offsets[index] = new RectOffset(this, INTERNAL_CALL_GetRectOffsetPtr(this, index));
            return m_Offsets[index];
        }
        void AssignOffset(int index, RectOffset value) { if (value != null) AssignRectOffset(index, value.m_Ptr); }
        public RectOffset border { get { return Offset(0); } set { AssignOffset(0, value); } }
        public RectOffset margin { get { return Offset(1); } set { AssignOffset(1, value); } }
        public RectOffset padding { get { return Offset(2); } set { AssignOffset(2, value); } }
        public RectOffset overflow { get { return Offset(3); } set { AssignOffset(3, value); } }

        public Font font { get { return GetFontInternal(); } set { SetFontInternal(value); } }
        public extern int fontSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern FontStyle fontStyle { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextAnchor alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool wordWrap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool richText { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextClipping clipping { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ImagePosition imagePosition { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2 contentOffset { get { Vector2 v; INTERNAL_get_contentOffset(out v); return v; } set { INTERNAL_set_contentOffset(ref value); } }
        internal Vector2 Internal_clipOffset { get { Vector2 v; INTERNAL_get_Internal_clipOffset(out v); return v; } set { INTERNAL_set_Internal_clipOffset(ref value); } }

        public extern bool stretchWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool stretchHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public float lineHeight { get { return Internal_GetLineHeight(this); } }

        // Measuring: the size a content asks for, padding included.
        public Vector2 CalcSize(GUIContent content) { Vector2 v; Internal_CalcSize(content, out v); return v; }
        public Vector2 CalcSizeWithConstraints(GUIContent content, Vector2 constraints) { Vector2 v; INTERNAL_CALL_Internal_CalcSizeWithConstraints(this, content, ref constraints, out v); return v; }
        public float CalcHeight(GUIContent content, float width) { return Internal_CalcHeight(content, width); }
        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth) { Internal_CalcMinMaxWidth(content, out minWidth, out maxWidth); }
        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex) { Vector2 v; INTERNAL_CALL_Internal_GetCursorPixelPosition(this, ref position, content, cursorStringIndex, out v); return v; }
        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition) { return INTERNAL_CALL_Internal_GetCursorStringIndex(this, ref position, content, ref cursorPixelPosition); }
        internal int GetNumCharactersThatFitWithinWidth(string text, float width) { return Internal_GetNumCharactersThatFitWithinWidth(text, width); }
        // The text cursor before character `character`, blinking at the GUI's flash speed.
        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            float flashSpeed = GUISettings.cursorFlashSpeed;
            float phase = (Time.realtimeSinceStartup - Internal_GetCursorFlashOffset()) * flashSpeed;
            bool shown = flashSpeed == 0 || phase - (float)Math.Floor(phase) < 0.5f;
            Color cursorColor = shown ? new Color(1, 1, 1, 1) : new Color(0, 0, 0, 0);
            INTERNAL_CALL_Internal_DrawCursor(this, ref position, content, character, ref cursorColor);
        }

        // The records the engine reads the drawing arguments from.
        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawArguments
        {
            public IntPtr target;
            public Rect position;
            public int isHover, isActive, on, hasKeyboardFocus;
        }
        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawWithTextSelectionArguments
        {
            public IntPtr target;
            public Rect position;
            public int firstPos, lastPos;
            public Color cursorColor, selectionColor;
            public int isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) { Draw(position, GUIContent.none, isHover, isActive, on, hasKeyboardFocus); }
        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.isHover = isHover ? 1 : 0;
            arguments.isActive = isActive ? 1 : 0;
            arguments.on = on ? 1 : 0;
            arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref arguments);
        }
        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter)
        {
            Event e = Event.current;
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = new Color(1, 1, 1, 1);
            arguments.selectionColor = new Color(0.5f, 0.5f, 1, 0.5f);
            arguments.isHover = GUI.Inside(position, e.mousePosition) ? 1 : 0;
            arguments.isActive = controlID == GUIUtility.hotControl ? 1 : 0;
            arguments.hasKeyboardFocus = controlID == GUIUtility.keyboardControl ? 1 : 0;
            Internal_DrawWithTextSelection(content, ref arguments);
        }
        internal void DrawPrefixLabel(Rect position, GUIContent content, int controlID) { INTERNAL_CALL_Internal_DrawPrefixLabel(this, ref position, content, controlID, false); }
        internal static void SetDefaultFontForSkin(Font font) { SetDefaultFont(font); }

        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            INTERNAL_CALL_Internal_Draw2(this, ref position, content, controlID, on);
        }
        public void Draw(Rect position, GUIContent content, int controlID) { Draw(position, content, controlID, false); }

        public extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float fixedWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float fixedHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public override string ToString() { return String.Format("GUIStyle '{0}'", name); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(GUIStyle other);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr INTERNAL_CALL_GetStyleStatePtr(GUIStyle self, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void AssignStyleState(int index, IntPtr source);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr INTERNAL_CALL_GetRectOffsetPtr(GUIStyle self, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void AssignRectOffset(int index, IntPtr source);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Draw2(GUIStyle self, ref Rect position, GUIContent content, int controlID, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetLineHeight(GUIStyle self);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_CalcSize(GUIContent content, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_CalcSizeWithConstraints(GUIStyle self, GUIContent content, ref Vector2 constraints, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern float Internal_CalcHeight(GUIContent content, float width);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth);
        [MethodImpl(MethodImplOptions.InternalCall)] extern int Internal_GetNumCharactersThatFitWithinWidth(string text, float width);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(GUIStyle self, ref Rect position, GUIContent content, int cursorStringIndex, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(GUIStyle self, ref Rect position, GUIContent content, ref Vector2 cursorPixelPosition);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawCursor(GUIStyle self, ref Rect position, GUIContent content, int pos, ref Color cursorColor);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashOffset();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Draw(GUIContent content, ref Internal_DrawArguments arguments);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_DrawWithTextSelection(GUIContent content, ref Internal_DrawWithTextSelectionArguments arguments);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_DrawPrefixLabel(GUIStyle self, ref Rect position, GUIContent content, int controlID, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDefaultFont(Font font);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Font GetFontInternalDuringLoadingThread();
        [MethodImpl(MethodImplOptions.InternalCall)] extern Font GetFontInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetFontInternal(Font value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_contentOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_contentOffset(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_Internal_clipOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_Internal_clipOffset(ref Vector2 value);
    }

    // Whether a style's content may overflow its rectangle.
    public enum TextClipping { Overflow = 0, Clip = 1 }
    // Where a content's image goes relative to its text.
    public enum ImagePosition { ImageLeft = 0, ImageAbove = 1, ImageOnly = 2, TextOnly = 3 }

    // The styles the controls draw with, a script object that is stored like any other. The
    // player's built-in resources hold the default one ("GameSkin/GameSkin.guiskin"); without it the
    // GUI makes a skin of the same look in code: grey (128, 128, 128) buttons, toggles, boxes and
    // windows with light text centred in them, dark (40, 40, 40) text fields and areas, and labels
    // of light text (230, 230, 230).
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField] Font m_Font;
        [SerializeField] GUIStyle m_box = new GUIStyle();
        [SerializeField] GUIStyle m_button = new GUIStyle();
        [SerializeField] GUIStyle m_toggle = new GUIStyle();
        [SerializeField] GUIStyle m_label = new GUIStyle();
        [SerializeField] GUIStyle m_textField = new GUIStyle();
        [SerializeField] GUIStyle m_textArea = new GUIStyle();
        [SerializeField] GUIStyle m_window = new GUIStyle();
        [SerializeField] GUIStyle m_horizontalSlider = new GUIStyle();
        [SerializeField] GUIStyle m_horizontalSliderThumb = new GUIStyle();
        [SerializeField] GUIStyle m_verticalSlider = new GUIStyle();
        [SerializeField] GUIStyle m_verticalSliderThumb = new GUIStyle();
        [SerializeField] GUIStyle m_horizontalScrollbar = new GUIStyle();
        [SerializeField] GUIStyle m_horizontalScrollbarThumb = new GUIStyle();
        [SerializeField] GUIStyle m_verticalScrollbar = new GUIStyle();
        [SerializeField] GUIStyle m_verticalScrollbarThumb = new GUIStyle();
        [SerializeField] GUIStyle m_ScrollView = new GUIStyle();
        [SerializeField] GUIStyle[] m_CustomStyles = new GUIStyle[0];

        public Font font { get { return m_Font; } set { m_Font = value; if (GUI.s_Skin == this) GUIStyle.SetDefaultFontForSkin(value); } }
        public GUIStyle box { get { return m_box; } set { m_box = value; } }
        public GUIStyle button { get { return m_button; } set { m_button = value; } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; } }
        public GUIStyle label { get { return m_label; } set { m_label = value; } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; } }
        public GUIStyle window { get { return m_window; } set { m_window = value; } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } set { m_horizontalSlider = value; } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } set { m_horizontalSliderThumb = value; } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } set { m_verticalSlider = value; } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } set { m_verticalSliderThumb = value; } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } set { m_horizontalScrollbar = value; } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } set { m_horizontalScrollbarThumb = value; } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } set { m_verticalScrollbar = value; } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } set { m_verticalScrollbarThumb = value; } }
        public GUIStyle scrollView { get { return m_ScrollView; } set { m_ScrollView = value; } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value != null ? value : new GUIStyle[0]; } }

        // Every style of the skin, the custom ones last.
        GUIStyle[] AllStyles()
        {
            GUIStyle[] fixedStyles = { m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window, m_horizontalSlider,
                                       m_horizontalSliderThumb, m_verticalSlider, m_verticalSliderThumb, m_horizontalScrollbar,
                                       m_horizontalScrollbarThumb, m_verticalScrollbar, m_verticalScrollbarThumb, m_ScrollView };
            GUIStyle[] custom = m_CustomStyles != null ? m_CustomStyles : new GUIStyle[0];
            GUIStyle[] all = new GUIStyle[fixedStyles.Length + custom.Length];
            fixedStyles.CopyTo(all, 0);
            custom.CopyTo(all, fixedStyles.Length);
            return all;
        }
        // The style of that name (case ignored), or null.
        public GUIStyle FindStyle(string styleName)
        {
            foreach (GUIStyle style in AllStyles())
                if (style != null && String.Equals(style.name, styleName, StringComparison.OrdinalIgnoreCase))
                    return style;
            return null;
        }
        // The look of the built-in skin, made in code for a player whose resources lack it.
        internal static GUISkin MakeFallback()
        {
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            skin.name = "GameSkin";
            Color text = new Color(230 / 255f, 230 / 255f, 230 / 255f, 1);
            Texture2D grey = Flat("GameSkin grey", 128);
            skin.m_button = Boxed("button", grey, text);
            skin.m_toggle = Boxed("toggle", grey, text);
            skin.m_box = Boxed("box", grey, text);
            skin.m_box.alignment = TextAnchor.UpperCenter;
            skin.m_window = Boxed("window", grey, text);
            skin.m_window.alignment = TextAnchor.UpperCenter;
            Texture2D field = Flat("GameSkin field", 40);
            skin.m_textField = Boxed("textfield", field, text);
            skin.m_textArea = Boxed("textarea", field, text);
            foreach (GUIStyle s in new GUIStyle[] { skin.m_textField, skin.m_textArea })
            {
                s.alignment = TextAnchor.UpperLeft;
                s.padding = new RectOffset(3, 3, 3, 3);
                s.clipping = TextClipping.Clip;
            }
            skin.m_textArea.wordWrap = true;
            skin.m_label = new GUIStyle();
            skin.m_label.name = "label";
            skin.m_label.normal.textColor = text;
            skin.m_label.padding = new RectOffset(3, 3, 3, 3);
            return skin;
        }

        static Texture2D Flat(string name, int grey)
        {
            Texture2D texture = new Texture2D(4, 4);
            texture.name = name;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    texture.SetPixel(x, y, new Color(grey / 255f, grey / 255f, grey / 255f, 1));
            texture.Apply();
            return texture;
        }

        static GUIStyle Boxed(string name, Texture2D background, Color text)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            GUIStyleState[] states = { style.normal, style.hover, style.active, style.focused, style.onNormal, style.onHover, style.onActive, style.onFocused };
            foreach (GUIStyleState state in states)
            {
                state.background = background;
                state.textColor = text;
            }
            style.alignment = TextAnchor.MiddleCenter;
            style.padding = new RectOffset(6, 6, 3, 3);
            return style;
        }
    }

    // What the script-side layout asks of the windows (the layout itself is in GUILayout.cs).
    public sealed partial class GUILayoutUtility
    {
        internal static Rect GetWindowRect(int windowID) { Rect value; INTERNAL_CALL_Internal_GetWindowRect(windowID, out value); return value; }
        internal static void MoveWindow(int windowID, Rect r) { INTERNAL_CALL_Internal_MoveWindow(windowID, ref r); }
        internal static Rect GetWindowsBounds() { Rect value; INTERNAL_CALL_GetWindowsBounds(out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_GetWindowRect(int windowID, out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetWindowsBounds(out Rect value);
    }

    internal sealed class GUISettings
    {
        internal static float cursorFlashSpeed { get { return Internal_GetCursorFlashSpeed(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashSpeed();
    }

    // The displays a script's GUI draws on.
    [AttributeUsage(AttributeTargets.Method)]
    public class GUITargetAttribute : Attribute
    {
        internal int displayMask;
        public GUITargetAttribute() { displayMask = -1; }
        public GUITargetAttribute(int displayIndex) { displayMask = 1 << displayIndex; }
        public GUITargetAttribute(int displayIndex, int displayIndex1) { displayMask = (1 << displayIndex) | (1 << displayIndex1); }

        static int GetGUITargetAttrValue(Type klass, string methodName)
        {
            MethodInfo method = klass.GetMethod(methodName, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic);
            if (method == null)
                return -1;
            object[] attributes = method.GetCustomAttributes(true);
            foreach (object attribute in attributes)
                if (attribute is GUITargetAttribute)
                    return ((GUITargetAttribute)attribute).displayMask;
            return -1;
        }
    }

    internal class SliderState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    // Thrown to leave a GUI callback at once; the engine swallows it.
    public sealed class ExitGUIException : Exception { }

    public partial class GUIUtility
    {
        internal static int s_SkinMode;
        internal static int s_OriginalID;

        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }
        public static extern int keyboardControl { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal static extern bool mouseUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool hasModalWindow { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static int GetControlID(FocusType focus) { return GetControlID(0, focus); }
        public static int GetControlID(int hint, FocusType focus, Rect position) { return INTERNAL_CALL_Internal_GetNextControlID2(hint, focus, ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetControlID(int hint, FocusType focus);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetPermanentControlID();
        public static extern string systemCopyBuffer { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal static extern bool textFieldInput { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The stored built-in skins; null while the player's resources hold none.
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern GUISkin Internal_GetDefaultSkin(int skinMode);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern GUISkin Internal_GetBuiltinSkin(int skin);
        public static void ExitGUI() { throw new ExitGUIException(); }

        static GUISkin s_FallbackSkin;
        // The skin a GUI callback starts with: the built-in one, else one of the same look made here.
        internal static GUISkin GetDefaultSkin()
        {
            GUISkin skin = Internal_GetDefaultSkin(s_SkinMode);
            if (skin != null)
                return skin;
            if (s_FallbackSkin == null)
                s_FallbackSkin = GUISkin.MakeFallback();
            return s_FallbackSkin;
        }

        // Called by the engine around every "OnGUI": each callback starts with the default skin.
        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OriginalID = instanceID;
            GUI.skin = null;
            if (useGUILayout != 0)
                GUILayoutUtility.Begin(instanceID);
        }
        internal static void EndGUI(int layoutType)
        {
            if (layoutType != 0)
                GUILayoutUtility.End();
        }
        // True when the exception only meant to leave the GUI callback.
        internal static bool EndGUIFromException(Exception exception)
        {
            GUILayoutUtility.Abandon();
            while (exception is TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception is ExitGUIException;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHotControl();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHotControl(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, FocusType focus, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float Internal_GetPixelsPerPoint();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetGUIDepth();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void UpdateUndoName();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ExitGUI();
    }

    internal sealed class GUIClip
    {
        internal static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static Rect visibleRect { get { Rect value; INTERNAL_get_visibleRect(out value); return value; } }
        internal static Rect topmostRect { get { Rect value; INTERNAL_get_topmostRect(out value); return value; } }
        internal static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }
        internal static Vector2 Unclip(Vector2 pos) { INTERNAL_CALL_Unclip_Vector2(ref pos); return pos; }
        internal static Vector2 Clip(Vector2 pos) { INTERNAL_CALL_Clip_Vector2(ref pos); return pos; }
        internal static Rect Unclip(Rect rect) { INTERNAL_CALL_Unclip_Rect(ref rect); return rect; }
        internal static Rect Clip(Rect rect) { INTERNAL_CALL_Internal_Clip_Rect(ref rect); return rect; }
        internal static Rect GetTopRect() { Rect value; INTERNAL_CALL_GetTopRect(out value); return value; }
        internal static Matrix4x4 GetMatrix() { Matrix4x4 value; INTERNAL_CALL_GetMatrix(out value); return value; }
        internal static void SetMatrix(Matrix4x4 m) { INTERNAL_CALL_SetMatrix(ref m); }
        internal static Vector2 GetAbsoluteMousePosition() { Vector2 value; Internal_GetAbsoluteMousePosition(out value); return value; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Push(ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Pop();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Reapply();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetTopRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_topmostRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 pos);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_Clip_Rect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMatrix(ref Matrix4x4 m);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_visibleRect(out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetAbsoluteMousePosition(out Vector2 value);
    }

    // The immediate-mode controls: a label, a button, a toggle and a box, each over a style.
    public partial class GUI
    {
        internal static GUISkin s_Skin;
        static readonly int s_BoxHash = "Box".GetHashCode();

        // The skin controls draw with when given no style; null sets the default skin back.
        public static GUISkin skin
        {
            get { if (s_Skin == null) DoSetSkin(null); return s_Skin; }
            set { DoSetSkin(value); }
        }
        static void DoSetSkin(GUISkin newSkin)
        {
            if (newSkin == null)
                newSkin = GUIUtility.GetDefaultSkin();
            s_Skin = newSkin;
            GUIStyle.SetDefaultFontForSkin(newSkin.font);
        }
        public static Matrix4x4 matrix { get { return GUIClip.GetMatrix(); } set { GUIClip.SetMatrix(value); } }
        public static Color color { get { Color v; INTERNAL_get_color(out v); return v; } set { INTERNAL_set_color(ref value); } }
        public static Color backgroundColor { get { Color v; INTERNAL_get_backgroundColor(out v); return v; } set { INTERNAL_set_backgroundColor(ref value); } }
        public static Color contentColor { get { Color v; INTERNAL_get_contentColor(out v); return v; } set { INTERNAL_set_contentColor(ref value); } }
        public static extern bool changed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static string tooltip { get { string t = Internal_GetTooltip(); return t != null ? t : ""; } set { Internal_SetTooltip(value); } }

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
        public static void Label(Rect position, GUIContent content, GUIStyle style) { INTERNAL_CALL_DoLabel(ref position, content, style); }

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
        public static bool Button(Rect position, GUIContent content, GUIStyle style) { return INTERNAL_CALL_DoButton(ref position, content, style); }

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(-1784436876, FocusType.Native, position);
            return INTERNAL_CALL_DoToggle(ref position, id, value, content, style);
        }

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), skin.box); }
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_BoxHash, FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        internal static extern Material blendMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern Material blitMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InitializeGUIClipTexture();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetNextControlName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetNameOfFocusedControl();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusControl(string name);

        // A window's contents: called with the window's ID, in the window's own clip region.
        public delegate void WindowFunction(int id);

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text) { return Window(id, clientRect, func, GUIContent.Temp(text), skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content) { return Window(id, clientRect, func, content, skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style) { return Window(id, clientRect, func, GUIContent.Temp(text), style); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, true);
        }
        // Without a forced rectangle the window takes the size its automatic layout asks for.
        internal static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, bool forceRect)
        {
            if (func == null) throw new ArgumentNullException("func");
            Rect value;
            INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, forceRect, out value);
            return value;
        }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text) { return ModalWindow(id, clientRect, func, GUIContent.Temp(text), skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            if (func == null) throw new ArgumentNullException("func");
            Rect value;
            INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, title, style, skin, out value);
            return value;
        }
        public static void DragWindow(Rect position) { INTERNAL_CALL_DragWindow(ref position); }
        public static void DragWindow() { DragWindow(new Rect(0, 0, 10000, 10000)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusWindow(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnfocusWindow();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToFront(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToBack(int windowID);
        internal static void BeginWindows() { Internal_BeginWindows(); }
        internal static void EndWindows() { Internal_EndWindows(); }

        // The engine runs a window's function through here, with the skin it was opened with.
        static void CallWindowDelegate(Delegate function, int id, GUISkin windowSkin, int forceRect, float width, float height, GUIStyle style)
        {
            WindowFunction window = function as WindowFunction;
            if (window == null)
                return;
            GUISkin kept = s_Skin;
            if (windowSkin != null)
                skin = windowSkin;
            object layout = GUILayoutUtility.BeginWindow(id, style, width, height);
            bool ended = false;
            try
            {
                window(id);
                ended = true;
            }
            finally
            {
                GUILayoutUtility.EndWindow(layout, id, style, forceRect != 0, width, height, ended);
                skin = kept;
            }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DoWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, bool forceRectOnLayout, out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DoModalWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, out Rect value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DragWindow(ref Rect position);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_BeginWindows();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_EndWindows();

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_color(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_backgroundColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_contentColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_contentColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTooltip(string value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetMouseTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DoLabel(ref Rect position, GUIContent content, GUIStyle style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoButton(ref Rect position, GUIContent content, GUIStyle style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, GUIContent content, GUIStyle style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool get_usePageScrollbars();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalRepaintEditorWindow();
    }
}
