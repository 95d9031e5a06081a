using System;
using System.Collections.Generic;

namespace OstraEngine
{
    // A size or stretch setting of one automatically laid-out control or group.
    public sealed class GUILayoutOption
    {
        internal enum Kind { FixedWidth, FixedHeight, MinWidth, MaxWidth, MinHeight, MaxHeight, StretchWidth, StretchHeight }
        internal readonly Kind kind;
        internal readonly float value;
        internal GUILayoutOption(Kind kind, float value) { this.kind = kind; this.value = value; }
    }

    // One laid-out rectangle: its size limits (from its content, style and options), whether it takes
    // a share of the room left over, and its margins, which it keeps clear around itself.
    internal class GUILayoutEntry
    {
        internal const float kNoLimit = 100000f;
        public float minWidth, maxWidth, minHeight, maxHeight;
        public bool stretchWidth, stretchHeight;
        public int marginLeft, marginRight, marginTop, marginBottom;
        public Rect rect = new Rect(0, 0, 0, 0);
        readonly GUILayoutOption[] m_Options;

        public GUILayoutEntry(float width, float height, bool stretchWidth, bool stretchHeight, GUIStyle style, GUILayoutOption[] options)
        {
            this.stretchWidth = stretchWidth;
            this.stretchHeight = stretchHeight;
            if (style != null)
            {
                RectOffset margin = style.margin;
                marginLeft = margin.left; marginRight = margin.right; marginTop = margin.top; marginBottom = margin.bottom;
                if (style.fixedWidth > 0) { width = style.fixedWidth; this.stretchWidth = false; }
                if (style.fixedHeight > 0) { height = style.fixedHeight; this.stretchHeight = false; }
            }
            minWidth = width; maxWidth = this.stretchWidth ? kNoLimit : width;
            minHeight = height; maxHeight = this.stretchHeight ? kNoLimit : height;
            m_Options = options;
            ApplyOptions();
        }

        public float horizontalMargins { get { return marginLeft + marginRight; } }
        public float verticalMargins { get { return marginTop + marginBottom; } }

        // The options win over what content and style ask for.
        protected void ApplyOptions()
        {
            if (m_Options == null)
                return;
            foreach (GUILayoutOption option in m_Options)
            {
                if (option == null)
                    continue;
                float v = option.value;
                switch (option.kind)
                {
                    case GUILayoutOption.Kind.FixedWidth: minWidth = maxWidth = v; stretchWidth = false; break;
                    case GUILayoutOption.Kind.FixedHeight: minHeight = maxHeight = v; stretchHeight = false; break;
                    case GUILayoutOption.Kind.MinWidth: minWidth = v; if (maxWidth < v) maxWidth = v; break;
                    case GUILayoutOption.Kind.MaxWidth: maxWidth = v; if (minWidth > v) minWidth = v; break;
                    case GUILayoutOption.Kind.MinHeight: minHeight = v; if (maxHeight < v) maxHeight = v; break;
                    case GUILayoutOption.Kind.MaxHeight: maxHeight = v; if (minHeight > v) minHeight = v; break;
                    case GUILayoutOption.Kind.StretchWidth:
                        stretchWidth = v != 0;
                        if (stretchWidth && maxWidth < kNoLimit && !HasFixed(GUILayoutOption.Kind.FixedWidth, GUILayoutOption.Kind.MaxWidth)) maxWidth = kNoLimit;
                        break;
                    case GUILayoutOption.Kind.StretchHeight:
                        stretchHeight = v != 0;
                        if (stretchHeight && maxHeight < kNoLimit && !HasFixed(GUILayoutOption.Kind.FixedHeight, GUILayoutOption.Kind.MaxHeight)) maxHeight = kNoLimit;
                        break;
                }
            }
        }

        bool HasFixed(GUILayoutOption.Kind a, GUILayoutOption.Kind b)
        {
            foreach (GUILayoutOption option in m_Options)
                if (option != null && (option.kind == a || option.kind == b))
                    return true;
            return false;
        }

        // Sizes of groups come from their entries; plain entries know theirs from the start.
        public virtual void CalcWidth() { }
        public virtual void CalcHeight() { }
        public virtual void SetHorizontal(float x, float width) { rect.x = x; rect.width = width; }
        public virtual void SetVertical(float y, float height) { rect.y = y; rect.height = height; }

        // The size an entry takes out of `available`: stretching ones as much as they may, others
        // their minimum.
        internal static float Take(float available, float min, float max, bool stretch)
        {
            if (!stretch)
                return min;
            return Math.Max(min, Math.Min(available, max));
        }
    }

    // Entries side by side (horizontal) or stacked (vertical); the room beyond the entries' minimum
    // sizes is shared equally among those that stretch, each up to its maximum.
    internal sealed class GUILayoutGroup : GUILayoutEntry
    {
        public readonly List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public readonly bool isVertical;
        int m_Cursor;

        public GUILayoutGroup(bool vertical, GUILayoutOption[] options)
            : base(0, 0, true, true, null, options)
        {
            isVertical = vertical;
        }

        public void ResetCursor()
        {
            m_Cursor = 0;
            foreach (GUILayoutEntry entry in entries)
            {
                GUILayoutGroup group = entry as GUILayoutGroup;
                if (group != null)
                    group.ResetCursor();
            }
        }

        public GUILayoutEntry GetNext()
        {
            if (m_Cursor >= entries.Count)
                throw new ArgumentException("Getting control " + m_Cursor + "'s position in a group with only " + entries.Count +
                                            " controls when doing " + Event.current.type +
                                            ": an OnGUI made other GUILayout calls than in its Layout event");
            return entries[m_Cursor++];
        }

        public override void CalcWidth() { Measure(true); }
        public override void CalcHeight() { Measure(false); }
        public override void SetHorizontal(float x, float width) { base.SetHorizontal(x, width); Place(true, x, width); }
        public override void SetVertical(float y, float height) { base.SetVertical(y, height); Place(false, y, height); }

        // Along the group's direction the entries' sizes and margins add up; across it the largest
        // entry counts.
        void Measure(bool horizontal)
        {
            bool along = horizontal != isVertical;
            float min = 0, max = 0;
            bool stretch = false;
            foreach (GUILayoutEntry entry in entries)
            {
                if (horizontal)
                    entry.CalcWidth();
                else
                    entry.CalcHeight();
                float margins = horizontal ? entry.horizontalMargins : entry.verticalMargins;
                float entryMin = (horizontal ? entry.minWidth : entry.minHeight) + margins;
                float entryMax = (horizontal ? entry.maxWidth : entry.maxHeight) + margins;
                min = along ? min + entryMin : Math.Max(min, entryMin);
                max = along ? max + entryMax : Math.Max(max, entryMax);
                stretch |= horizontal ? entry.stretchWidth : entry.stretchHeight;
            }
            float limit = stretch ? kNoLimit : Math.Max(min, max);
            if (horizontal) { minWidth = min; maxWidth = limit; stretchWidth = stretch; }
            else { minHeight = min; maxHeight = limit; stretchHeight = stretch; }
            ApplyOptions();
        }

        // Along the group's direction the entries follow one another with their shares of the room;
        // across it each starts at the group's edge and takes the group's size, or its own.
        void Place(bool horizontal, float start, float size)
        {
            bool along = horizontal != isVertical;
            float[] sizes = along ? Share(size, horizontal) : null;
            float at = start;
            for (int i = 0; i < entries.Count; ++i)
            {
                GUILayoutEntry entry = entries[i];
                float before = horizontal ? entry.marginLeft : entry.marginTop;
                float after = horizontal ? entry.marginRight : entry.marginBottom;
                float taken = along ? sizes[i]
                                    : horizontal ? Take(size - before - after, entry.minWidth, entry.maxWidth, entry.stretchWidth)
                                                 : Take(size - before - after, entry.minHeight, entry.maxHeight, entry.stretchHeight);
                float position = (along ? at : start) + before;
                if (horizontal)
                    entry.SetHorizontal(position, taken);
                else
                    entry.SetVertical(position, taken);
                at = position + taken + after;
            }
        }

        // Sizes along the group's direction: each entry's minimum, then the rest in equal shares to
        // the stretching entries; an entry held back by its maximum leaves its part to the others.
        float[] Share(float total, bool horizontal)
        {
            int count = entries.Count;
            float[] sizes = new float[count];
            bool[] open = new bool[count];
            float left = total;
            int openCount = 0;
            for (int i = 0; i < count; ++i)
            {
                GUILayoutEntry e = entries[i];
                sizes[i] = horizontal ? e.minWidth : e.minHeight;
                left -= sizes[i] + (horizontal ? e.horizontalMargins : e.verticalMargins);
                open[i] = horizontal ? e.stretchWidth : e.stretchHeight;
                if (open[i])
                    ++openCount;
            }
            while (left > 0.001f && openCount > 0)
            {
                float share = left / openCount;
                bool capped = false;
                for (int i = 0; i < count; ++i)
                {
                    if (!open[i])
                        continue;
                    float max = horizontal ? entries[i].maxWidth : entries[i].maxHeight;
                    if (sizes[i] + share >= max)
                    {
                        left -= max - sizes[i];
                        sizes[i] = max;
                        open[i] = false;
                        --openCount;
                        capped = true;
                    }
                }
                if (capped)
                    continue;
                for (int i = 0; i < count; ++i)
                    if (open[i])
                        sizes[i] += share;
                left = 0;
            }
            return sizes;
        }
    }

    // The automatic layout of the scripts' GUI callbacks. A callback's Layout event records what
    // each GUILayout call asks for; once the callback ends, its entries are placed over the screen,
    // and the callback's other events get the rectangles back in the same call order.
    public sealed partial class GUILayoutUtility
    {
        sealed class LayoutCache
        {
            public GUILayoutGroup topLevel = new GUILayoutGroup(true, null);
            public readonly Stack<GUILayoutGroup> groups = new Stack<GUILayoutGroup>();
        }

        static readonly Dictionary<int, LayoutCache> s_Caches = new Dictionary<int, LayoutCache>();
        static LayoutCache s_Current;
        static Rect s_LastRect = new Rect(0, 0, 1, 1);
        static readonly Rect kDummyRect = new Rect(0, 0, 1, 1);
        // Windows lay out with caches of their own, by display and window ID.
        static readonly Dictionary<long, LayoutCache> s_WindowCaches = new Dictionary<long, LayoutCache>();
        static readonly Dictionary<long, GUILayoutOption[]> s_WindowOptions = new Dictionary<long, GUILayoutOption[]>();
        static long WindowKey(int windowID) { return ((long)Event.current.displayIndex << 32) | (uint)windowID; }

        // From GUIUtility.BeginGUI: the calling script's cache, made anew by a Layout event.
        internal static void Begin(int instanceID)
        {
            MakeCurrent(CacheOf(s_Caches, instanceID), null);
        }

        static LayoutCache CacheOf<TKey>(Dictionary<TKey, LayoutCache> caches, TKey key)
        {
            LayoutCache cache;
            if (!caches.TryGetValue(key, out cache))
            {
                cache = new LayoutCache();
                caches[key] = cache;
            }
            return cache;
        }

        // A Layout event records anew; the other events read the records from the first.
        static void MakeCurrent(LayoutCache cache, GUILayoutOption[] options)
        {
            s_Current = cache;
            cache.groups.Clear();
            if (Event.current.type == EventType.Layout)
                cache.topLevel = new GUILayoutGroup(true, options);
            else
                cache.topLevel.ResetCursor();
            cache.groups.Push(cache.topLevel);
            s_LastRect = kDummyRect;
        }

        // From GUIUtility.EndGUI: after a Layout event the entries are placed over the screen.
        internal static void End()
        {
            LayoutCache cache = s_Current;
            s_Current = null;
            if (cache == null || Event.current.type != EventType.Layout)
                return;
            GUILayoutGroup top = cache.topLevel;
            top.CalcWidth();
            top.SetHorizontal(0, Math.Max(top.minWidth, Screen.width));
            top.CalcHeight();
            top.SetVertical(0, Math.Max(top.minHeight, Screen.height));
        }

        // A callback that threw: what it recorded is not placed.
        internal static void Abandon() { s_Current = null; }

        // Around a window's function: the window's own cache, whose entries start inside the
        // window style's padding. Returns what EndWindow puts back.
        internal static object BeginWindow(int windowID, GUIStyle style, float width, float height)
        {
            LayoutCache outer = s_Current;
            long key = WindowKey(windowID);
            GUILayoutOption[] options;
            s_WindowOptions.TryGetValue(key, out options);
            MakeCurrent(CacheOf(s_WindowCaches, key), options);
            return outer;
        }

        // After a window's Layout event its entries are placed; a window opened without a forced
        // rectangle takes the size they need (its position stays).
        internal static void EndWindow(object outer, int windowID, GUIStyle style, bool forceRect, float width, float height, bool ended)
        {
            LayoutCache cache = s_Current;
            s_Current = (LayoutCache)outer;
            if (!ended || cache == null || Event.current.type != EventType.Layout)
                return;
            RectOffset padding = style != null ? style.padding : new RectOffset();
            float across = padding.left + padding.right, down = padding.top + padding.bottom;
            GUILayoutGroup top = cache.topLevel;
            top.CalcWidth();
            float w = forceRect ? Math.Max(0, width - across) : top.minWidth;
            top.SetHorizontal(padding.left, w);
            top.CalcHeight();
            float h = forceRect ? Math.Max(0, height - down) : top.minHeight;
            top.SetVertical(padding.top, h);
            if (forceRect)
                return;
            Rect r = GetWindowRect(windowID);
            if (r.width != w + across || r.height != h + down)
                MoveWindow(windowID, new Rect(r.x, r.y, w + across, h + down));
        }

        internal static void SetWindowOptions(int windowID, GUILayoutOption[] options) { s_WindowOptions[WindowKey(windowID)] = options; }

        static LayoutCache Current()
        {
            if (s_Current == null)
                throw new InvalidOperationException("GUILayout can only be used inside OnGUI with useGUILayout on");
            return s_Current;
        }

        static GUILayoutGroup CurrentGroup() { return Current().groups.Peek(); }

        internal static Rect DoGetRect(GUILayoutEntry made)
        {
            GUILayoutGroup group = CurrentGroup();
            if (Event.current.type == EventType.Layout)
            {
                group.entries.Add(made);
                return kDummyRect;
            }
            s_LastRect = group.GetNext().rect;
            return s_LastRect;
        }

        // A rectangle for content in a style: its measured size, the style's margins and stretching.
        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            if (style == null)
                throw new ArgumentNullException("style");
            if (Event.current.type != EventType.Layout)
                return DoGetRect(null);
            Vector2 size = style.CalcSize(content != null ? content : GUIContent.none);
            return DoGetRect(new GUILayoutEntry(size.x, size.y, style.stretchWidth, style.stretchHeight, style, options));
        }

        public static Rect GetRect(float width, float height, params GUILayoutOption[] options)
        {
            if (Event.current.type != EventType.Layout)
                return DoGetRect(null);
            return DoGetRect(new GUILayoutEntry(width, height, false, false, null, options));
        }

        // The rectangle the last GUILayout call got; (0, 0, 1, 1) during Layout.
        public static Rect GetLastRect() { return s_LastRect; }

        internal static void BeginGroup(bool vertical, GUILayoutOption[] options)
        {
            GUILayoutGroup parent = CurrentGroup();
            GUILayoutGroup group;
            if (Event.current.type == EventType.Layout)
            {
                group = new GUILayoutGroup(vertical, options);
                parent.entries.Add(group);
            }
            else
            {
                group = parent.GetNext() as GUILayoutGroup;
                if (group == null || group.isVertical != vertical)
                    throw new ArgumentException("GUILayout: a " + (vertical ? "vertical" : "horizontal") + " group was begun where the Layout event had " +
                                                (group == null ? "a control" : "another group"));
                s_LastRect = group.rect;
            }
            Current().groups.Push(group);
        }

        internal static void EndGroup(bool vertical)
        {
            LayoutCache cache = Current();
            if (cache.groups.Count <= 1 || cache.groups.Peek().isVertical != vertical)
                throw new ArgumentException("GUILayout: End" + (vertical ? "Vertical" : "Horizontal") + " without its Begin" +
                                            (vertical ? "Vertical" : "Horizontal"));
            s_LastRect = cache.groups.Pop().rect;
        }

        internal static GUILayoutEntry Space(float pixels)
        {
            bool vertical = CurrentGroup().isVertical;
            return new GUILayoutEntry(vertical ? 0 : pixels, vertical ? pixels : 0, false, false, null, null);
        }

        internal static GUILayoutEntry FlexibleSpace()
        {
            bool vertical = CurrentGroup().isVertical;
            return new GUILayoutEntry(0, 0, !vertical, vertical, null, null);
        }
    }

    // The controls of GUI, placed by the automatic layout.
    public partial class GUILayout
    {
        public static void Label(string text, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), GUI.skin.label, options); }
        public static void Label(string text, GUIStyle style, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), style, options); }
        public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Button(string text, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), GUI.skin.button, options); }
        public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), style, options); }
        public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Toggle(bool value, string text, params GUILayoutOption[] options) { return Toggle(value, GUIContent.Temp(text), GUI.skin.toggle, options); }
        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
        }

        public static void Box(string text, params GUILayoutOption[] options) { Box(GUIContent.Temp(text), GUI.skin.box, options); }
        public static void Box(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Box(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        // Empty room of a fixed size along the group's direction, or all the room no one else takes.
        public static void Space(float pixels) { GUILayoutUtility.DoGetRect(GUILayoutUtility.Space(pixels)); }
        public static void FlexibleSpace() { GUILayoutUtility.DoGetRect(GUILayoutUtility.FlexibleSpace()); }

        // A window whose size comes from the automatic layout of its function's controls.
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, params GUILayoutOption[] options) { return Window(id, screenRect, func, GUIContent.Temp(text), GUI.skin.window, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, params GUILayoutOption[] options) { return Window(id, screenRect, func, content, GUI.skin.window, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, GUIStyle style, params GUILayoutOption[] options) { return Window(id, screenRect, func, GUIContent.Temp(text), style, options); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUILayoutUtility.SetWindowOptions(id, options);
            return GUI.DoWindow(id, screenRect, func, content, style, false);
        }

        public static void BeginHorizontal(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(false, options); }
        public static void EndHorizontal() { GUILayoutUtility.EndGroup(false); }
        public static void BeginVertical(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(true, options); }
        public static void EndVertical() { GUILayoutUtility.EndGroup(true); }

        public static GUILayoutOption Width(float width) { return new GUILayoutOption(GUILayoutOption.Kind.FixedWidth, width); }
        public static GUILayoutOption Height(float height) { return new GUILayoutOption(GUILayoutOption.Kind.FixedHeight, height); }
        public static GUILayoutOption MinWidth(float width) { return new GUILayoutOption(GUILayoutOption.Kind.MinWidth, width); }
        public static GUILayoutOption MaxWidth(float width) { return new GUILayoutOption(GUILayoutOption.Kind.MaxWidth, width); }
        public static GUILayoutOption MinHeight(float height) { return new GUILayoutOption(GUILayoutOption.Kind.MinHeight, height); }
        public static GUILayoutOption MaxHeight(float height) { return new GUILayoutOption(GUILayoutOption.Kind.MaxHeight, height); }
        public static GUILayoutOption ExpandWidth(bool expand) { return new GUILayoutOption(GUILayoutOption.Kind.StretchWidth, expand ? 1 : 0); }
        public static GUILayoutOption ExpandHeight(bool expand) { return new GUILayoutOption(GUILayoutOption.Kind.StretchHeight, expand ? 1 : 0); }
    }
}
