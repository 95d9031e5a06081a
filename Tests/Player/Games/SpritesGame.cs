using System;
using System.Collections;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot and drives the sprite rows once:
// creation and its refusals, the packing rows on an unpacked sprite, geometry overrides allowed and
// refused, and the stored "Demo Sprite" renderer; then it quits.
public class DemoMover : DavaVurudirov
{
    static string Describe(Rect r)
    {
        return r.x + "," + r.y + "," + r.width + "," + r.height;
    }

    IEnumerator Start()
    {
        yield return null;
        Texture2D texture = new Texture2D(64, 32);
        try
        {
            Sprite.Create(texture, new Rect(0, 0, 65, 32), new Vector2(0.5f, 0.5f));
            Debug.Log("Sprites: one pixel past the texture was accepted");
        }
        catch (ArgumentException e)
        {
            Debug.Log("Sprites: refused: " + e.Message);
        }
        try
        {
            Sprite.Create(texture, new Rect(0, 0, 64, 32), new Vector2(0.5f, 0.5f), 0f);
            Debug.Log("Sprites: no pixels per unit was accepted");
        }
        catch (ArgumentException e)
        {
            Debug.Log("Sprites: refused: " + e.Message);
        }
        Sprite full = Sprite.Create(texture, new Rect(0, 0, 64, 32), new Vector2(0.5f, 0.5f), 100f, 0, SpriteMeshType.FullRect);
        full.name = "Whole";
        Debug.Log("Sprites: created " + Describe(full.rect) + " at " + full.pixelsPerUnit + " with " + full.vertices.Length +
                  " vertices, " + full.triangles.Length + " indices, packed " + full.packed);
        Debug.Log("Sprites: textureRect " + Describe(full.textureRect) + ", texture " + (full.texture == texture));
        Vector2[] uv = full.uv;
        Debug.Log("Sprites: first uv " + uv[0].x + "," + uv[0].y);
        try
        {
            Debug.Log("Sprites: packing mode " + full.packingMode);
        }
        catch (OstraException e)
        {
            Debug.Log("Sprites: packingMode threw " + e.Message);
        }
        full.OverrideGeometry(new Vector2[] {new Vector2(0, 0), new Vector2(64, 0), new Vector2(0, 32)}, new ushort[] {0, 1, 2});
        Debug.Log("Sprites: whole sprite keeps " + full.vertices.Length + " vertices");

        Sprite tight = Sprite.Create(texture, new Rect(0, 0, 16, 16), new Vector2(0, 0), 100f, 0, SpriteMeshType.Tight);
        tight.OverrideGeometry(new Vector2[] {new Vector2(0, 0), new Vector2(16, 0), new Vector2(0, 16)}, new ushort[] {0, 1, 2});
        Debug.Log("Sprites: tight sprite has " + tight.vertices.Length + " vertices");
        tight.OverrideGeometry(new Vector2[] {new Vector2(0, 0), new Vector2(17, 0), new Vector2(0, 16)}, new ushort[] {0, 1, 2});

        SpriteRenderer renderer = GameObject.Find("Demo Sprite").GetComponent<SpriteRenderer>();
        Debug.Log("Sprites: stored renderer flipX " + renderer.flipX + ", sprite " + renderer.sprite.name + " " +
                  Describe(renderer.sprite.rect));
        renderer.color = new Color(1, 0.5f, 1, 1);
        renderer.flipY = true;
        Debug.Log("Sprites: renderer colour g " + renderer.color.g + ", flipY " + renderer.flipY);
        renderer.sprite = full;
        Debug.Log("Sprites: renderer now draws " + renderer.sprite.name);
        Debug.Log("Sprites: inner uv " + OstraEngine.Sprites.DataUtility.GetOuterUV(full).z);
        yield return null;
        yield return null;
        Debug.Log("Sprites: quitting");
        Application.Quit();
    }
}
