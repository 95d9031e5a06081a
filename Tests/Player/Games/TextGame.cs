using System;
using System.Collections;
using System.Collections.Generic;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot, reads and changes the stored
// "Demo TextMesh", makes a text mesh of its own, asks the built-in font for a glyph and its glyph
// table, makes a dynamic font from names no folder holds and a font from a table of its own, lays
// texts out with a TextGenerator, and quits.
public class DemoMover : DavaVurudirov
{
    int rebuilt;
    // Disposed of by the texture-rebuilt handler while it is populating.
    static TextGenerator s_DisposeOnRebuild;

    IEnumerator Start()
    {
        Font.textureRebuilt += delegate(Font f)
        {
            rebuilt++;
            if (s_DisposeOnRebuild != null)
            {
                s_DisposeOnRebuild.Dispose();
                s_DisposeOnRebuild = null;
            }
        };
        yield return null;
        TextMesh stored = GameObject.Find("Demo TextMesh").GetComponent<TextMesh>();
        Font font = stored.font;
        Debug.Log("Text: stored '" + stored.text + "' size " + stored.fontSize + " anchor " + stored.anchor +
                  " alignment " + stored.alignment + " character size " + stored.characterSize);
        Debug.Log("Text: built-in font " + font.name + ", dynamic " + font.dynamic + ", material " + (font.material != null));
        font.RequestCharactersInTexture("H", 40);
        CharacterInfo info;
        bool found = font.GetCharacterInfo('H', out info, 40);
        Debug.Log("Text: H at 40 found " + found + ", advance positive " + (info.width > 0) + ", size " + info.size);
        Debug.Log("Text: unrequested size found " + font.GetCharacterInfo('H', out info, 77));
        bool tableHasH = false;
        foreach (CharacterInfo entry in font.characterInfo)
            if (entry.index == 'H' && entry.size == 40 && entry.width == info.width)
                tableHasH = true;
        Debug.Log("Text: glyph table holds H at 40 " + tableHasH);

        stored.color = new Color(1, 0.5f, 0, 1);
        Color c = stored.color;
        Debug.Log("Text: colour " + c.r + "," + Math.Round(c.g, 3) + "," + c.b + "," + c.a);
        stored.color = Color.white;

        GameObject other = new GameObject("Script Text");
        TextMesh made = other.AddComponent<TextMesh>();
        made.text = "Made <b>bold</b>";
        made.anchor = TextAnchor.LowerRight;
        made.alignment = TextAlignment.Right;
        made.characterSize = 0.5f;
        made.lineSpacing = 2;
        made.tabSize = 8;
        made.offsetZ = 1.5f;
        made.fontSize = 20;
        made.fontStyle = FontStyle.Italic;
        made.richText = false;
        Debug.Log("Text: made '" + made.text + "' " + made.anchor + " " + made.alignment + " " + made.characterSize + " " +
                  made.lineSpacing + " " + made.tabSize + " " + made.offsetZ + " " + made.fontSize + " " + made.fontStyle +
                  " rich " + made.richText + ", font " + (made.font == font));

        Font named = new Font(new string[] { "No Such Family" }, 12);
        Debug.Log("Text: named font dynamic " + named.dynamic + ", names " + string.Join("|", named.fontNames) +
                  ", has A " + named.HasCharacter('A'));
        named.fontNames = new string[] { "One", "Two" };
        Debug.Log("Text: renamed " + string.Join("|", named.fontNames));

        // A flood of large glyphs fills the texture: it grows, and the scripts hear of it once per growth.
        string many = "";
        for (char ch = '!'; ch <= '~'; ++ch)
            many += ch;
        font.RequestCharactersInTexture(many, 200);
        Debug.Log("Text: rebuilt heard " + (rebuilt > 0));

        LayOutTexts(font);
        ScreenText(font);

        yield return null;
        yield return null;
        Debug.Log("Text: quitting");
        Application.Quit();
    }

    // A screen text added by the script: its values read back, and its material is its own
    // instance of the font's.
    static void ScreenText(Font font)
    {
        GameObject holder = new GameObject("Script GUIText");
        GUIText label = holder.AddComponent<GUIText>();
        Debug.Log("GUIText: defaults '" + label.text + "' " + label.anchor + " " + label.alignment + " " + label.lineSpacing +
                  " " + label.tabSize + " " + label.fontSize + " rich " + label.richText + ", built-in font " +
                  (label.font == font) + ", colour " + label.color);
        label.text = "Score";
        label.anchor = TextAnchor.MiddleCenter;
        label.alignment = TextAlignment.Right;
        label.lineSpacing = 1.5f;
        label.tabSize = 2;
        label.fontSize = 24;
        label.fontStyle = FontStyle.Bold;
        label.richText = false;
        label.pixelOffset = new Vector2(3, -4);
        label.color = new Color(1, 0.5f, 0, 2);
        Color c = label.color;
        Debug.Log("GUIText: set '" + label.text + "' " + label.anchor + " " + label.alignment + " " + label.lineSpacing + " " +
                  label.tabSize + " " + label.fontSize + " " + label.fontStyle + " rich " + label.richText + ", offset " +
                  label.pixelOffset.x + "," + label.pixelOffset.y + ", colour " + c.r + "," + Math.Round(c.g, 3) + "," + c.b +
                  "," + c.a);
        Material own = label.material;
        Debug.Log("GUIText: material " + (own != null) + ", not the font's " + (own != font.material) + ", kept " +
                  (label.material == own));
        label.material = null;
        label.font = null;
        Debug.Log("GUIText: cleared, built-in font again " + (label.font == font));
    }

    static TextGenerationSettings Box(Font font, float width, float height)
    {
        TextGenerationSettings settings = new TextGenerationSettings();
        settings.font = font;
        settings.fontSize = 20;
        settings.color = Color.white;
        settings.scaleFactor = 1;
        settings.lineSpacing = 1;
        settings.richText = true;
        settings.textAnchor = TextAnchor.UpperLeft;
        settings.generationExtents = new Vector2(width, height);
        settings.pivot = new Vector2(0.5f, 0.5f);
        return settings;
    }

    static void LayOutTexts(Font font)
    {
        // "Hello World" at 20 pixels wraps in a 100 x 50 box around its centre.
        TextGenerator generator = new TextGenerator();
        TextGenerationSettings settings = Box(font, 100, 50);
        bool populated = generator.Populate("Hello World", settings);
        IList<UICharInfo> chars = generator.characters;
        IList<UILineInfo> lines = generator.lines;
        Debug.Log("Generator: populated " + populated + ", vertices " + generator.vertexCount + " (" + generator.verts.Count +
                  "), characters " + generator.characterCount + ", lines " + generator.lineCount);
        Debug.Log("Generator: first at " + chars[0].cursorPos.x + "," + chars[0].cursorPos.y + ", line tops " +
                  lines[0].topY + " and " + lines[1].topY + ", second line from " + lines[1].startCharIdx + ", height " +
                  lines[1].height);
        Debug.Log("Generator: Hello to " + chars[5].cursorPos.x + ", World from " + chars[6].cursorPos.x + " to " +
                  chars[11].cursorPos.x + ", rect " + generator.rectExtents.width.ToString("0.###") + " x " +
                  generator.rectExtents.height.ToString("0.###"));
        UIVertex[] quads = generator.GetVerticesArray();
        Debug.Log("Generator: arrays " + quads.Length + " " + generator.GetCharactersArray().Length + " " +
                  generator.GetLinesArray().Length + ", H quad top " + (quads[0].position.y <= 25) + ", normal z " +
                  quads[0].normal.z + ", colour " + quads[0].color);
        Debug.Log("Generator: preferred width " + generator.GetPreferredWidth("Hello World", settings) + ", height " +
                  generator.GetPreferredHeight("Hello World", settings));

        TextGenerationSettings fit = Box(font, 200, 30);
        fit.resizeTextForBestFit = true;
        fit.resizeTextMinSize = 10;
        fit.resizeTextMaxSize = 40;
        fit.horizontalOverflow = HorizontalWrapMode.Overflow;
        generator.Populate("Fit", fit);
        Debug.Log("Generator: best fit " + generator.fontSizeUsedForBestFit);

        generator.Populate("Gr\u00fc\u00dfe \u20ac\U0001D11E", settings);
        Debug.Log("Generator: multi-byte vertices " + generator.vertexCount);

        List<UIVertex> kept = new List<UIVertex>();
        settings.font = null;
        bool withoutFont = generator.Populate("Hello", settings);
        generator.GetVertices(kept);
        Debug.Log("Generator: no font " + withoutFont + ", vertices " + generator.vertexCount + ", characters " +
                  generator.characterCount + ", list keeps " + kept.Count + ", arrays " + generator.GetVerticesArray().Length);
        try
        {
            generator.GetVertices(null);
        }
        catch (Exception e)
        {
            Debug.Log("Generator: null list " + e.GetType().Name + ": " + e.Message);
        }

        // A font from a table of its own: one glyph 9 wide.
        Font made = new Font("Table Font");
        CharacterInfo a = new CharacterInfo();
        a.index = 'a';
        a.width = 9;
        a.vert = new Rect(0, 8, 9, -10);
        a.uv = new Rect(0, 0, 0.5f, 0.5f);
        made.characterInfo = new CharacterInfo[] { a };
        CharacterInfo madeA;
        bool madeFound = made.GetCharacterInfo('a', out madeA);
        Debug.Log("Generator: table font entries " + made.characterInfo.Length + ", a found " + madeFound + " advance " +
                  madeA.width);
        TextGenerationSettings tabled = Box(made, 100, 50);
        tabled.fontSize = 0;
        generator.Populate("aaa", tabled);
        Debug.Log("Generator: table font steps " + (generator.characters[1].cursorPos.x - generator.characters[0].cursorPos.x) +
                  ", " + (generator.characters[3].cursorPos.x - generator.characters[0].cursorPos.x));

        generator.Dispose();
        try
        {
            Debug.Log("Generator: disposed count " + generator.vertexCount);
        }
        catch (NullReferenceException e)
        {
            Debug.Log("Generator: disposed " + e.GetType().Name + ": " + e.Message);
        }
        generator.Dispose();
        OstraEngine.Object.DestroyImmediate(made, true);

        // Glyphs this large make a new font's texture grow; the rebuild's handler disposes of the
        // generator that is laying them out.
        TextGenerator doomed = new TextGenerator();
        s_DisposeOnRebuild = doomed;
        TextGenerationSettings large = Box(new Font(new string[] { "Fresh Family" }, 16), 100, 50);
        large.fontSize = 100;
        large.horizontalOverflow = HorizontalWrapMode.Overflow;
        large.verticalOverflow = VerticalWrapMode.Overflow;
        bool doomedPopulated = doomed.Populate("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", large);
        try
        {
            Debug.Log("Generator: disposed while populating, still counts " + doomed.vertexCount);
        }
        catch (NullReferenceException e)
        {
            Debug.Log("Generator: disposed while populating " + (s_DisposeOnRebuild == null) + ", populated " +
                      doomedPopulated + ", then " + e.Message);
        }
    }
}
