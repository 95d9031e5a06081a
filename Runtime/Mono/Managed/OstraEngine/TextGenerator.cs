using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OstraEngine
{
    public enum HorizontalWrapMode { Wrap = 0, Overflow = 1 }
    public enum VerticalWrapMode { Truncate = 0, Overflow = 1 }

    // One vertex of laid-out text, by value as the engine writes it (60 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector4 tangent;

        public static UIVertex simpleVert
        {
            get
            {
                UIVertex vertex = new UIVertex();
                vertex.normal = new Vector3(0, 0, -1);
                vertex.color = new Color32(255, 255, 255, 255);
                vertex.tangent.x = 1;
                vertex.tangent.w = -1;
                return vertex;
            }
        }
    }

    // One cursor position: where a character starts (its line's top) and its advance.
    [StructLayout(LayoutKind.Sequential)]
    public struct UICharInfo
    {
        public Vector2 cursorPos;
        public float charWidth;
    }

    // One laid-out line: its first character, its height and its top.
    [StructLayout(LayoutKind.Sequential)]
    public struct UILineInfo
    {
        public int startCharIdx;
        public int height;
        public float topY;
    }

    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        public float scaleFactor;
        public FontStyle fontStyle;
        public TextAnchor textAnchor;
        public bool alignByGeometry;
        public bool resizeTextForBestFit;
        public int resizeTextMinSize;
        public int resizeTextMaxSize;
        public bool updateBounds;
        public VerticalWrapMode verticalOverflow;
        public HorizontalWrapMode horizontalOverflow;
        public Vector2 generationExtents;
        public Vector2 pivot;
        public bool generateOutOfBounds;

        public bool Equals(TextGenerationSettings other)
        {
            return font == other.font && color.r == other.color.r && color.g == other.color.g && color.b == other.color.b &&
                   color.a == other.color.a && fontSize == other.fontSize && lineSpacing == other.lineSpacing &&
                   richText == other.richText && scaleFactor == other.scaleFactor && fontStyle == other.fontStyle &&
                   textAnchor == other.textAnchor && alignByGeometry == other.alignByGeometry &&
                   resizeTextForBestFit == other.resizeTextForBestFit && resizeTextMinSize == other.resizeTextMinSize &&
                   resizeTextMaxSize == other.resizeTextMaxSize && updateBounds == other.updateBounds &&
                   verticalOverflow == other.verticalOverflow && horizontalOverflow == other.horizontalOverflow &&
                   generationExtents.x == other.generationExtents.x && generationExtents.y == other.generationExtents.y &&
                   pivot.x == other.pivot.x && pivot.y == other.pivot.y && generateOutOfBounds == other.generateOutOfBounds;
        }
    }

    // Lays a text out inside a rectangle: vertices (four per character plus four for the closing
    // line break), cursor positions and lines in a y-up space whose origin is the rectangle's pivot.
    // Populating again with the same text and settings keeps the last results. The native generator
    // lives until Dispose (or the finalizer); the engine finds it through the first declared field.
    public sealed class TextGenerator : IDisposable
    {
        internal IntPtr m_Ptr;
        string m_LastString;
        TextGenerationSettings m_LastSettings;
        bool m_HasGenerated;
        bool m_LastValid;
        readonly List<UIVertex> m_Verts;
        readonly List<UICharInfo> m_Characters;
        readonly List<UILineInfo> m_Lines;
        bool m_CachedVerts;
        bool m_CachedCharacters;
        bool m_CachedLines;

        public TextGenerator() : this(50) { }
        public TextGenerator(int initialCapacity)
        {
            int capacity = Math.Max(initialCapacity, 0);
            m_Verts = new List<UIVertex>((capacity + 1) * 4);
            m_Characters = new List<UICharInfo>(capacity + 1);
            m_Lines = new List<UILineInfo>(20);
            Init();
        }
        ~TextGenerator() { Dispose_cpp(); }

        public void Dispose()
        {
            Dispose_cpp();
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Dispose_cpp();

        public void Invalidate() { m_HasGenerated = false; }

        public bool Populate(string str, TextGenerationSettings settings)
        {
            if (m_HasGenerated && str == m_LastString && settings.Equals(m_LastSettings))
                return m_LastValid;
            m_LastValid = PopulateAlways(str, settings);
            return m_LastValid;
        }

        bool PopulateAlways(string str, TextGenerationSettings settings)
        {
            m_LastString = str;
            m_HasGenerated = true;
            m_CachedVerts = false;
            m_CachedCharacters = false;
            m_CachedLines = false;
            m_LastSettings = settings;
            Color color = settings.color;
            return INTERNAL_CALL_Populate_Internal_cpp(this, str, settings.font, ref color, settings.fontSize,
                settings.scaleFactor, settings.lineSpacing, (int)settings.fontStyle, settings.richText,
                settings.resizeTextForBestFit, settings.resizeTextMinSize, settings.resizeTextMaxSize,
                (int)settings.verticalOverflow, (int)settings.horizontalOverflow, settings.updateBounds,
                (int)settings.textAnchor, settings.generationExtents.x, settings.generationExtents.y, settings.pivot.x,
                settings.pivot.y, settings.generateOutOfBounds, settings.alignByGeometry);
        }

        // The width the text takes on one line per paragraph (nothing wraps), in the settings' scale.
        public float GetPreferredWidth(string str, TextGenerationSettings settings)
        {
            settings.horizontalOverflow = HorizontalWrapMode.Overflow;
            settings.verticalOverflow = VerticalWrapMode.Overflow;
            settings.updateBounds = true;
            Populate(str, settings);
            return rectExtents.width;
        }

        // The height the text takes wrapped at the settings' width.
        public float GetPreferredHeight(string str, TextGenerationSettings settings)
        {
            settings.verticalOverflow = VerticalWrapMode.Overflow;
            settings.updateBounds = true;
            Populate(str, settings);
            return rectExtents.height;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator self, string str, Font font, ref Color color,
            int fontSize, float scaleFactor, float lineSpacing, int style, bool richText, bool resizeTextForBestFit,
            int resizeTextMinSize, int resizeTextMaxSize, int verticalOverFlow, int horizontalOverflow,
            bool updateBounds, int anchor, float extentsX, float extentsY, float pivotX, float pivotY,
            bool generateOutOfBounds, bool alignByGeometry);

        public Rect rectExtents
        {
            get { Rect value; INTERNAL_get_rectExtents(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_rectExtents(out Rect value);

        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int characterCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The characters that can show: the closing line break has a cursor position but no glyph.
        public int characterCountVisible { get { return characterCount - 1; } }
        public extern int lineCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int fontSizeUsedForBestFit { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public IList<UIVertex> verts { get { return Cached(ref m_CachedVerts, m_Verts, GetVertices); } }
        public IList<UICharInfo> characters { get { return Cached(ref m_CachedCharacters, m_Characters, GetCharacters); } }
        public IList<UILineInfo> lines { get { return Cached(ref m_CachedLines, m_Lines, GetLines); } }

        // A list filled once per populate, on its first read.
        static IList<T> Cached<T>(ref bool cached, List<T> list, Action<List<T>> fill)
        {
            if (!cached)
            {
                fill(list);
                cached = true;
            }
            return list;
        }

        public void GetVertices(List<UIVertex> vertices) { GetVerticesInternal(vertices); }
        public void GetCharacters(List<UICharInfo> characters) { GetCharactersInternal(characters); }
        public void GetLines(List<UILineInfo> lines) { GetLinesInternal(lines); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetVerticesInternal(List<UIVertex> vertices);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetCharactersInternal(List<UICharInfo> characters);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void GetLinesInternal(List<UILineInfo> lines);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern UIVertex[] GetVerticesArray();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern UICharInfo[] GetCharactersArray();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern UILineInfo[] GetLinesArray();
    }
}
