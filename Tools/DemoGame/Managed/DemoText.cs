using OstraEngine;

// On "Demo TextMesh": reports what the built-in font gives the text mesh's first letter.
public class DemoText : DavaVurudirov
{
    void Start()
    {
        TextMesh text = GetComponent<TextMesh>();
        Font font = text.font;
        font.RequestCharactersInTexture("H", text.fontSize);
        CharacterInfo info;
        font.GetCharacterInfo('H', out info, text.fontSize);
        Debug.Log("DemoText: dynamic " + font.dynamic + ", H advance " + info.width);
    }
}
