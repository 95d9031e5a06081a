using System;
using System.Collections.Generic;

namespace OstraEngine
{
    // The editing state of one text field: its text, the cursor and the selection's other end, and
    // the horizontal (single line) or vertical (multi line) scroll that keeps the cursor in view.
    // Positions on screen come from the field's style, so the cursor lands where the text is drawn.
    public class TextEditor
    {
        public GUIContent content = new GUIContent();
        public GUIStyle style = GUIStyle.none;
        public Rect position;
        public bool multiline;
        public int controlID;
        public Vector2 scrollOffset = Vector2.zero;

        int m_CursorIndex;
        int m_SelectIndex;
        internal bool m_HasFocus;

        public string text
        {
            get { return content.text; }
            set
            {
                content.text = value != null ? value : "";
                ClampIndices();
            }
        }
        public int cursorIndex { get { return m_CursorIndex; } set { m_CursorIndex = Clamp(value); } }
        public int selectIndex { get { return m_SelectIndex; } set { m_SelectIndex = Clamp(value); } }
        public bool hasSelection { get { return m_CursorIndex != m_SelectIndex; } }
        public string SelectedText
        {
            get
            {
                int first = Math.Min(m_CursorIndex, m_SelectIndex);
                return text.Substring(first, Math.Abs(m_CursorIndex - m_SelectIndex));
            }
        }

        int Clamp(int index) { return Math.Max(0, Math.Min(index, text.Length)); }
        void ClampIndices() { m_CursorIndex = Clamp(m_CursorIndex); m_SelectIndex = Clamp(m_SelectIndex); }
        void MoveTo(int index, bool select)
        {
            m_CursorIndex = Clamp(index);
            if (!select)
                m_SelectIndex = m_CursorIndex;
        }

        // Focus: a single-line field selects its whole text, a multi-line one keeps its cursor.
        public void OnFocus()
        {
            if (multiline)
                MoveTo(m_CursorIndex, false);
            else
                SelectAll();
        }
        public void OnLostFocus() { scrollOffset = Vector2.zero; }

        public void SelectAll() { m_SelectIndex = 0; m_CursorIndex = text.Length; }
        public void SelectNone() { m_SelectIndex = m_CursorIndex; }

        // Without shift an arrow first collapses a selection onto the side it points to.
        public void MoveLeft() { MoveTo(hasSelection ? Math.Min(m_CursorIndex, m_SelectIndex) : m_CursorIndex - 1, false); }
        public void MoveRight() { MoveTo(hasSelection ? Math.Max(m_CursorIndex, m_SelectIndex) : m_CursorIndex + 1, false); }
        public void SelectLeft() { MoveTo(m_CursorIndex - 1, true); }
        public void SelectRight() { MoveTo(m_CursorIndex + 1, true); }
        public void MoveUp() { MoveTo(LineAbove(), false); }
        public void MoveDown() { MoveTo(LineBelow(), false); }
        public void SelectUp() { MoveTo(LineAbove(), true); }
        public void SelectDown() { MoveTo(LineBelow(), true); }
        public void MoveLineStart() { MoveTo(LineStart(m_CursorIndex), false); }
        public void MoveLineEnd() { MoveTo(LineEnd(m_CursorIndex), false); }
        public void SelectToStartOfLine() { MoveTo(LineStart(m_CursorIndex), true); }
        public void SelectToEndOfLine() { MoveTo(LineEnd(m_CursorIndex), true); }
        public void MoveTextStart() { MoveTo(0, false); }
        public void MoveTextEnd() { MoveTo(text.Length, false); }
        public void SelectTextStart() { MoveTo(0, true); }
        public void SelectTextEnd() { MoveTo(text.Length, true); }
        public void MoveWordLeft() { MoveTo(WordStartBefore(m_CursorIndex), false); }
        public void MoveWordRight() { MoveTo(WordEndAfter(m_CursorIndex), false); }
        public void SelectWordLeft() { MoveTo(WordStartBefore(m_CursorIndex), true); }
        public void SelectWordRight() { MoveTo(WordEndAfter(m_CursorIndex), true); }

        // A double click: the word under the cursor (or the run of spaces).
        public void SelectCurrentWord()
        {
            string t = text;
            int start = m_CursorIndex, end = m_CursorIndex;
            bool word = start < t.Length ? IsWordCharacter(t[start]) : start > 0 && IsWordCharacter(t[start - 1]);
            while (start > 0 && IsWordCharacter(t[start - 1]) == word && t[start - 1] != '\n')
                --start;
            while (end < t.Length && IsWordCharacter(t[end]) == word && t[end] != '\n')
                ++end;
            m_SelectIndex = start;
            m_CursorIndex = end;
        }

        static bool IsWordCharacter(char c) { return Char.IsLetterOrDigit(c) || c == '_'; }

        int WordStartBefore(int index)
        {
            string t = text;
            while (index > 0 && !IsWordCharacter(t[index - 1]))
                --index;
            while (index > 0 && IsWordCharacter(t[index - 1]))
                --index;
            return index;
        }

        int WordEndAfter(int index)
        {
            string t = text;
            while (index < t.Length && !IsWordCharacter(t[index]))
                ++index;
            while (index < t.Length && IsWordCharacter(t[index]))
                ++index;
            return index;
        }

        // Lines are the text's own: a single-line field is one line however wide.
        int LineStart(int index)
        {
            if (!multiline)
                return 0;
            int newline = index > 0 ? text.LastIndexOf('\n', index - 1) : -1;
            return newline + 1;
        }

        int LineEnd(int index)
        {
            if (!multiline)
                return text.Length;
            int newline = text.IndexOf('\n', index);
            return newline < 0 ? text.Length : newline;
        }

        // Up and down go to the character under the cursor's place on the line laid out above or
        // below; past the first or last line they go to the text's start or end.
        int LineAbove() { return Vertical(-1); }
        int LineBelow() { return Vertical(+1); }
        int Vertical(int direction)
        {
            if (!multiline)
                return direction < 0 ? 0 : text.Length;
            float line = style.lineHeight;
            Vector2 at = style.GetCursorPixelPosition(position, content, m_CursorIndex);
            Vector2 target = new Vector2(at.x, at.y + line * 0.5f + direction * line);
            int index = style.GetCursorStringIndex(position, content, target);
            if (Math.Abs(style.GetCursorPixelPosition(position, content, index).y - at.y) < 0.5f)
                return direction < 0 ? 0 : text.Length;
            return index;
        }

        // The pointer: the cursor goes to the character boundary nearest to it.
        public void MoveCursorToPosition(Vector2 cursorPosition) { MoveTo(IndexAt(cursorPosition), false); }
        public void SelectToPosition(Vector2 cursorPosition) { MoveTo(IndexAt(cursorPosition), true); }
        int IndexAt(Vector2 point)
        {
            Vector2 kept = style.Internal_clipOffset;
            style.Internal_clipOffset = new Vector2(-scrollOffset.x, -scrollOffset.y);
            int index = style.GetCursorStringIndex(position, content, point);
            style.Internal_clipOffset = kept;
            return index;
        }

        // Editing. Each returns whether the text changed.
        public bool DeleteSelection()
        {
            if (!hasSelection)
                return false;
            int first = Math.Min(m_CursorIndex, m_SelectIndex);
            text = text.Remove(first, Math.Abs(m_CursorIndex - m_SelectIndex));
            m_CursorIndex = m_SelectIndex = first;
            return true;
        }
        public void ReplaceSelection(string replacement)
        {
            DeleteSelection();
            int after = m_CursorIndex + replacement.Length;
            text = text.Insert(m_CursorIndex, replacement);
            m_CursorIndex = m_SelectIndex = after;
        }
        public void Insert(char c) { ReplaceSelection(c.ToString()); }
        public bool Backspace()
        {
            if (DeleteSelection())
                return true;
            if (m_CursorIndex == 0)
                return false;
            int before = m_CursorIndex - 1;
            text = text.Remove(before, 1);
            m_CursorIndex = m_SelectIndex = before;
            return true;
        }
        public bool Delete()
        {
            if (DeleteSelection())
                return true;
            if (m_CursorIndex >= text.Length)
                return false;
            text = text.Remove(m_CursorIndex, 1);
            return true;
        }
        public bool DeleteWordBack()
        {
            if (DeleteSelection())
                return true;
            m_SelectIndex = WordStartBefore(m_CursorIndex);
            return DeleteSelection();
        }

        // The clipboard is the engine's copy buffer.
        public void Copy()
        {
            if (hasSelection)
                GUIUtility.systemCopyBuffer = SelectedText;
        }
        public bool Cut()
        {
            Copy();
            return DeleteSelection();
        }
        public bool Paste() { return Paste(-1); }
        internal bool Paste(int maxLength)
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (String.IsNullOrEmpty(pasted))
                return false;
            pasted = pasted.Replace("\r", "");
            if (!multiline)
                pasted = pasted.Replace('\n', ' ');
            return InsertLimited(pasted, maxLength);
        }

        // What fits of the text within the field's length limit (negative: none) replaces the selection.
        internal bool InsertLimited(string inserted, int maxLength)
        {
            if (maxLength >= 0)
            {
                int room = maxLength - (text.Length - Math.Abs(m_CursorIndex - m_SelectIndex));
                if (room <= 0)
                    return false;
                if (inserted.Length > room)
                    inserted = inserted.Substring(0, room);
            }
            ReplaceSelection(inserted);
            return true;
        }

        // The keys an editor answers, by key code and modifiers (shift selects, control goes by word
        // or, with a letter, is a clipboard command). True when the key was one of them.
        public bool HandleKeyEvent(Event e) { bool changed; return HandleKey(e, -1, out changed); }

        internal bool HandleKey(Event e, int maxLength, out bool changed)
        {
            changed = false;
            bool shift = (e.modifiers & 1) != 0;
            bool control = (e.modifiers & 2) != 0;
            switch ((KeyCode)e.keyCode)
            {
                case KeyCode.LeftArrow:
                    if (control) { if (shift) SelectWordLeft(); else MoveWordLeft(); }
                    else if (shift) SelectLeft();
                    else MoveLeft();
                    return true;
                case KeyCode.RightArrow:
                    if (control) { if (shift) SelectWordRight(); else MoveWordRight(); }
                    else if (shift) SelectRight();
                    else MoveRight();
                    return true;
                case KeyCode.UpArrow:
                    if (shift) SelectUp(); else MoveUp();
                    return true;
                case KeyCode.DownArrow:
                    if (shift) SelectDown(); else MoveDown();
                    return true;
                case KeyCode.Home:
                    if (control) { if (shift) SelectTextStart(); else MoveTextStart(); }
                    else if (shift) SelectToStartOfLine();
                    else MoveLineStart();
                    return true;
                case KeyCode.End:
                    if (control) { if (shift) SelectTextEnd(); else MoveTextEnd(); }
                    else if (shift) SelectToEndOfLine();
                    else MoveLineEnd();
                    return true;
                case KeyCode.Backspace:
                    changed = control ? DeleteWordBack() : Backspace();
                    return true;
                case KeyCode.Delete:
                    changed = shift ? Cut() : Delete();
                    return true;
                case KeyCode.Insert:
                    if (control) Copy();
                    else if (shift) changed = Paste(maxLength);
                    else return false;
                    return true;
            }
            if (!control)
                return false;
            switch ((KeyCode)e.keyCode)
            {
                case KeyCode.A: SelectAll(); return true;
                case KeyCode.C: Copy(); return true;
                case KeyCode.X: changed = Cut(); return true;
                case KeyCode.V: changed = Paste(maxLength); return true;
            }
            return false;
        }

        // Keeps the cursor inside the field's padding, scrolling by as little as needed.
        internal void UpdateScrollOffset()
        {
            Vector2 kept = style.Internal_clipOffset;
            style.Internal_clipOffset = Vector2.zero;
            Vector2 at = style.GetCursorPixelPosition(position, content, m_CursorIndex);
            style.Internal_clipOffset = kept;
            RectOffset padding = style.padding;
            float left = position.x + padding.left, right = position.x + position.width - padding.right;
            float top = position.y + padding.top, bottom = position.y + position.height - padding.bottom;
            if (at.x - scrollOffset.x > right - 1)
                scrollOffset.x = at.x - right + 1;
            if (at.x - scrollOffset.x < left)
                scrollOffset.x = at.x - left;
            float line = style.lineHeight;
            if (at.y + line - scrollOffset.y > bottom)
                scrollOffset.y = at.y + line - bottom;
            if (at.y - scrollOffset.y < top)
                scrollOffset.y = at.y - top;
            if (!multiline)
                scrollOffset.y = 0;
            scrollOffset.x = Math.Max(0, scrollOffset.x);
            scrollOffset.y = Math.Max(0, scrollOffset.y);
        }

        // The field with its selection, or its cursor, drawn scrolled.
        internal void DrawFocused(Rect position, int id)
        {
            Vector2 kept = style.Internal_clipOffset;
            style.Internal_clipOffset = new Vector2(-scrollOffset.x, -scrollOffset.y);
            style.DrawWithTextSelection(position, content, id, m_CursorIndex, m_SelectIndex);
            style.Internal_clipOffset = kept;
        }
    }

    public partial class GUIUtility
    {
        static readonly Dictionary<int, object> s_StateObjects = new Dictionary<int, object>();
        const int kMaxStateObjects = 256;

        // The state a control keeps between events under its control ID, made when first asked for
        // (or when the ID's state is of another type).
        public static object GetStateObject(Type type, int controlID)
        {
            object o;
            if (!s_StateObjects.TryGetValue(controlID, out o) || o == null || o.GetType() != type)
            {
                // IDs are never handed out twice, so states of controls long gone pile up: past a
                // bound only the focused control's state is kept.
                if (s_StateObjects.Count >= kMaxStateObjects)
                {
                    object focused;
                    bool keep = s_StateObjects.TryGetValue(keyboardControl, out focused);
                    s_StateObjects.Clear();
                    if (keep)
                        s_StateObjects[keyboardControl] = focused;
                }
                o = Activator.CreateInstance(type);
                s_StateObjects[controlID] = o;
            }
            return o;
        }
        public static object QueryStateObject(Type type, int controlID)
        {
            object o;
            return s_StateObjects.TryGetValue(controlID, out o) && o != null && o.GetType() == type ? o : null;
        }
    }

    // Text fields: one line, or several with a text area; typed keys edit the field that has
    // keyboard focus, the pointer places the cursor and drags a selection.
    public partial class GUI
    {
        static readonly int s_TextFieldHash = "TextField".GetHashCode();

        public static string TextField(Rect position, string text) { return DoTextField(position, text, -1, false, skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { return DoTextField(position, text, maxLength, false, skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { return DoTextField(position, text, -1, false, style); }
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style) { return DoTextField(position, text, maxLength, false, style); }
        public static string TextArea(Rect position, string text) { return DoTextField(position, text, -1, true, skin.textArea); }
        public static string TextArea(Rect position, string text, int maxLength) { return DoTextField(position, text, maxLength, true, skin.textArea); }
        public static string TextArea(Rect position, string text, GUIStyle style) { return DoTextField(position, text, -1, true, style); }
        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style) { return DoTextField(position, text, maxLength, true, style); }

        internal static bool Inside(Rect r, Vector2 p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }

        // A negative length means no limit.
        internal static string DoTextField(Rect position, string text, int maxLength, bool multiline, GUIStyle style)
        {
            if (style == null)
                throw new ArgumentNullException("style");
            if (text == null)
                text = "";
            if (maxLength >= 0 && text.Length > maxLength)
                text = text.Substring(0, maxLength);
            int id = GUIUtility.GetControlID(s_TextFieldHash, FocusType.Keyboard, position);
            Event e = Event.current;
            EventType type = e.GetTypeForControl(id);
            bool focused = id != -1 && GUIUtility.keyboardControl == id;
            // Only a field being used keeps an editor; the others just draw their text.
            TextEditor editor = null;
            if (id != -1 && (focused || GUIUtility.hotControl == id || (type == EventType.MouseDown && Inside(position, e.mousePosition))))
            {
                editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
            }
            else if (id != -1)
            {
                TextEditor left = (TextEditor)GUIUtility.QueryStateObject(typeof(TextEditor), id);
                if (left != null && left.m_HasFocus)
                {
                    left.m_HasFocus = false;
                    left.OnLostFocus();
                }
            }
            if (editor == null)
            {
                if (type == EventType.Repaint)
                    style.Draw(position, GUIContent.Temp(text), id, false);
                return text;
            }
            editor.style = style;
            editor.position = position;
            editor.multiline = multiline;
            editor.controlID = id;
            // What the script passes in wins over what the editor holds.
            if (editor.text != text)
                editor.text = text;
            if (focused && !editor.m_HasFocus)
            {
                editor.m_HasFocus = true;
                editor.OnFocus();
            }
            bool changed = false;
            switch (type)
            {
                case EventType.MouseDown:
                    if (!Inside(position, e.mousePosition))
                        break;
                    GUIUtility.hotControl = id;
                    GUIUtility.keyboardControl = id;
                    editor.m_HasFocus = true;
                    if (e.clickCount == 2)
                    {
                        editor.MoveCursorToPosition(e.mousePosition);
                        editor.SelectCurrentWord();
                    }
                    else if (e.shift)
                        editor.SelectToPosition(e.mousePosition);
                    else
                        editor.MoveCursorToPosition(e.mousePosition);
                    e.Use();
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl != id)
                        break;
                    editor.SelectToPosition(e.mousePosition);
                    e.Use();
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        break;
                    GUIUtility.hotControl = 0;
                    e.Use();
                    break;
                case EventType.KeyDown:
                    if (!focused)
                        break;
                    if (editor.HandleKey(e, maxLength, out changed))
                    {
                        e.Use();
                        break;
                    }
                    char c = e.character;
                    // Tab moves the focus on; control with a letter is a command, not text.
                    if (c == '\t' || (e.modifiers & 2) != 0)
                        break;
                    if (c == '\r')
                        c = '\n';
                    if (c == '\n' ? multiline : c >= ' ' && c != (char)127)
                    {
                        changed = editor.InsertLimited(c.ToString(), maxLength);
                        e.Use();
                    }
                    break;
                case EventType.Repaint:
                    if (!focused)
                    {
                        style.Draw(position, editor.content, id, false);
                        break;
                    }
                    // The player keeps its input axes still while a field takes the keys.
                    GUIUtility.textFieldInput = true;
                    editor.UpdateScrollOffset();
                    editor.DrawFocused(position, id);
                    break;
            }
            if (changed)
            {
                GUI.changed = true;
                editor.UpdateScrollOffset();
            }
            return editor.text;
        }
    }

    public partial class GUILayout
    {
        public static string TextField(string text, params GUILayoutOption[] options) { return DoTextField(text, -1, false, GUI.skin.textField, options); }
        public static string TextField(string text, int maxLength, params GUILayoutOption[] options) { return DoTextField(text, maxLength, false, GUI.skin.textField, options); }
        public static string TextField(string text, GUIStyle style, params GUILayoutOption[] options) { return DoTextField(text, -1, false, style, options); }
        public static string TextArea(string text, params GUILayoutOption[] options) { return DoTextField(text, -1, true, GUI.skin.textArea, options); }
        public static string TextArea(string text, GUIStyle style, params GUILayoutOption[] options) { return DoTextField(text, -1, true, style, options); }

        static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style, GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text != null ? text : "");
            Rect position = GUILayoutUtility.GetRect(content, style, options);
            return GUI.DoTextField(position, text, maxLength, multiline, style);
        }
    }
}
