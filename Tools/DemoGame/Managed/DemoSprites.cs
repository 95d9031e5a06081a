using System.Collections;
using OstraEngine;

// On "Demo Sprite": two sprites made from code beside the stored one, drawn by the same camera
// (156.25 pixels a unit): the texture's yellow half, tinted, 40 pixels wide starting 115 pixels right
// of the stored sprite's left edge; and a sprite whose mesh is traced from a disc's alpha, 60 pixels
// wide, centred 150 pixels right of the stored sprite's centre.
public class DemoSprites : DavaVurudirov
{
    const float kPixelsPerUnit = 156.25f;

    SpriteRenderer Add(string name, Sprite sprite, float pixelsRight, Material material)
    {
        GameObject holder = new GameObject(name);
        holder.layer = gameObject.layer;
        Vector3 at = transform.position;
        holder.transform.position = new Vector3(at.x + pixelsRight / kPixelsPerUnit, at.y, at.z);
        SpriteRenderer renderer = holder.AddComponent<SpriteRenderer>();
        renderer.sharedMaterial = material;
        renderer.sprite = sprite;
        return renderer;
    }

    // A few frames in, once the level's first frames (and what scripts report of them) are done.
    IEnumerator Start()
    {
        for (int frame = 0; frame < 10; ++frame)
            yield return null;
        SpriteRenderer stored = GetComponent<SpriteRenderer>();
        Material material = stored.sharedMaterial;

        // 32 texels over 40 pixels; its centre at x 565, the stored sprite's at 480.
        Sprite half = Sprite.Create(stored.sprite.texture, new Rect(32, 0, 32, 32), new Vector2(0.5f, 0.5f), 32f / (40f / kPixelsPerUnit));
        Add("Demo Sprite Half", half, 85f, material).color = new Color(1f, 0.5f, 1f, 1f);

        const int size = 256;
        Texture2D disc = new Texture2D(size, size, TextureFormat.RGBA32, false);
        Color32[] texels = new Color32[size * size];
        Color32 blue = new Color32(0x28, 0xC8, 0xF0, 255);
        Color32 clear = new Color32(0, 0, 0, 0);
        float r = size * 0.5f;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                float dx = x + 0.5f - r, dy = y + 0.5f - r;
                texels[y * size + x] = dx * dx + dy * dy <= r * r ? blue : clear;
            }
        disc.SetPixels32(texels);
        disc.Apply();
        Sprite traced = Sprite.Create(disc, new Rect(0, 0, size, size), new Vector2(0.5f, 0.5f), size / (60f / kPixelsPerUnit), 0,
                                      SpriteMeshType.Tight);
        Add("Demo Sprite Disc", traced, 150f, material);
        Debug.Log("DemoSprites: traced disc sprite of " + traced.vertices.Length + " vertices");
    }
}
