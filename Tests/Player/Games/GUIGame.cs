using System;
using System.Collections;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot, works rectangle offsets, makes
// a full-screen GUI texture and a screen text of its own, hit-tests them with and without a camera
// and through the main camera's GUI layer, and quits.
public class DemoMover : DavaVurudirov
{
    static string R(Rect r)
    {
        return r.x + "," + r.y + "," + r.width + "," + r.height;
    }

    IEnumerator Start()
    {
        RectOffset offset = new RectOffset(1, 2, 3, 4);
        Rect start = new Rect(10, 20, 30, 40);
        Rect grown = offset.Add(start);
        Debug.Log("GUI: offset " + offset.horizontal + " " + offset.vertical + ", grown " + R(grown) + ", back " +
                  R(offset.Remove(grown)));

        Texture2D white = new Texture2D(4, 4);
        GameObject holder = new GameObject("Script GUITexture");
        holder.transform.position = new Vector3(0.5f, 0.5f, 0);
        holder.transform.localScale = new Vector3(1, 1, 1);
        GUITexture element = holder.AddComponent<GUITexture>();
        element.texture = white;
        element.color = new Color(0.25f, 0.5f, 0.75f, 1);
        element.pixelInset = new Rect(1, 2, 3, 4);
        element.pixelInset = new Rect(0, 0, 0, 0);
        Debug.Log("GUI: texture set " + (element.texture == white) + ", colour " + element.color + ", inset " +
                  R(element.pixelInset));

        RectOffset border = element.border;
        border.left = 5;
        Debug.Log("GUI: border new each call " + (!ReferenceEquals(border, element.border)) + ", untouched " +
                  element.border.left);
        element.border = border;
        Debug.Log("GUI: border set " + element.border.left);
        try
        {
            element.border = null;
        }
        catch (NullReferenceException e)
        {
            Debug.Log("GUI: null border " + e.Message);
        }

        // Without a camera the rectangle is the whole screen, whatever camera draws the element.
        int w = Screen.width, h = Screen.height;
        Debug.Log("GUI: screen rect spans the screen " + (R(element.GetScreenRect()) == "0,0," + w + "," + h) +
                  ", hits corners " + element.HitTest(new Vector3(0, 0, 0)) + " " +
                  element.HitTest(new Vector3(w - 1, h - 1, 0)) + ", misses the far edge " +
                  element.HitTest(new Vector3(w, h - 1, 0)));

        GameObject textHolder = new GameObject("Script GUIText");
        textHolder.transform.position = new Vector3(0.25f, 0.25f, 1);
        GUIText label = textHolder.AddComponent<GUIText>();
        label.text = "Hit";
        label.anchor = TextAnchor.MiddleCenter;
        Rect textRect = label.GetScreenRect();
        Vector3 middle = new Vector3(textRect.x + textRect.width / 2, textRect.y + textRect.height / 2, 0);
        Debug.Log("GUI: text rect around its position " +
                  (Math.Abs(middle.x - w * 0.25f) <= 1 && Math.Abs(middle.y - h * 0.25f) <= 1 && textRect.width > 0) +
                  ", hit " + label.HitTest(middle));

        // The main camera draws layer 8 alone; the elements join it there.
        Camera camera = Camera.main;
        holder.layer = 8;
        textHolder.layer = 8;
        GUILayer layer = camera.GetComponent<GUILayer>();
        if (layer == null)
            layer = camera.gameObject.AddComponent<GUILayer>();
        // The layer's element set takes in the new elements at its next render.
        yield return null;
        yield return null;
        GUIElement front = layer.HitTest(middle);
        GUIElement behind = layer.HitTest(new Vector3(w * 0.75f, h * 0.75f, 0));
        Debug.Log("GUI: layer hits " + (front != null ? front.name : "nothing") + " then " +
                  (behind != null ? behind.name : "nothing"));
        // Layer 2 is left out of hit tests even when the camera draws it.
        camera.cullingMask = camera.cullingMask | (1 << 2);
        label.gameObject.layer = 2;
        Debug.Log("GUI: ignored layer skipped, hits " + (layer.HitTest(middle) == element));
        Destroy(textHolder);
        Destroy(holder);
        yield return null;
        yield return null;
        Debug.Log("GUI: quitting");
        Application.Quit();
    }
}
