using System;
using System.Collections;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot, reads and changes the stored
// "Demo TextMesh", makes a text mesh of its own, asks the built-in font for a glyph, makes a dynamic
// font from names no folder holds, and quits.
public class DemoMover : DavaVurudirov
{
    int rebuilt;

    IEnumerator Start()
    {
        Font.textureRebuilt += delegate(Font f) { rebuilt++; };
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
        yield return null;
        yield return null;
        Debug.Log("Text: quitting");
        Application.Quit();
    }
}
