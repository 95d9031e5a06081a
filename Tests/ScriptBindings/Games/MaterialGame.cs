using System;
using OstraEngine;

// Plays in the demo's level: DemoQuad's slot runs the Shader, Material and ShaderVariantCollection
// rows once against the demo's shaders and materials ("Demo/Tint", "Demo/Broken") and logs what
// they gave, then quits.
public class DemoMover : DavaVurudirov {}

public class DemoQuad : DavaVurudirov
{
    static void Row(string label, Func<object> value)
    {
        string text;
        try
        {
            object result = value();
            text = result == null ? "null" : result.ToString();
        }
        catch (Exception e)
        {
            text = e.GetType().Name + " '" + e.Message + "'";
            ArgumentNullException nullArgument = e as ArgumentNullException;
            if (nullArgument != null)
                text += " of " + nullArgument.ParamName;
        }
        Debug.Log("Rows: " + label + ": " + text);
    }
    static string Colour(Color c) { return c.r.ToString("0.##") + " " + c.g.ToString("0.##") + " " + c.b.ToString("0.##") + " " + c.a.ToString("0.##"); }

    void Start()
    {
        Shader tintShader = Shader.Find("Demo/Tint");
        Row("Find Demo/Tint", () => tintShader != null ? tintShader.name : "missing");
        Row("Find No/Such", () => Shader.Find("No/Such"));
        Row("Demo/Tint supported", () => tintShader.isSupported);
        Row("Demo/Broken supported", () => Shader.Find("Demo/Broken").isSupported);
        Row("unseen keyword", () => Shader.IsKeywordEnabled("OSTRA_NEVER_SEEN"));
        Shader.EnableKeyword("OSTRA_NEVER_SEEN");
        Row("enabled keyword", () => Shader.IsKeywordEnabled("OSTRA_NEVER_SEEN"));
        Shader.DisableKeyword("OSTRA_NEVER_SEEN");
        Row("disabled keyword", () => Shader.IsKeywordEnabled("OSTRA_NEVER_SEEN"));
        Row("same property ID twice", () => Shader.PropertyToID("_Color") == Shader.PropertyToID("_Color"));
        Shader.globalMaximumLOD = 300;
        Row("globalMaximumLOD", () => Shader.globalMaximumLOD);
        Shader.globalMaximumLOD = int.MaxValue;
        Shader.SetGlobalFloat("_OstraGlobal", 1);
        Shader.SetGlobalFloat(987654321, 1);

        Material tint = Resources.Load<Material>("Demo/Tint");
        Row("tint colour", () => Colour(tint.color));
        Row("tint passes", () => tint.passCount);
        Row("tint shader", () => tint.shader.name);
        Row("tint tag", () => tint.GetTag("RenderType", false, "none"));
        Row("SetPass(-1)", () => tint.SetPass(-1));
        Row("HasProperty _Color", () => tint.HasProperty("_Color"));
        Row("HasProperty _Nope", () => tint.HasProperty("_Nope"));

        Material copy = new Material(tint);
        copy.color = new Color(1, 0.8f, 0, 1);
        Row("copy", () => copy.name + " " + Colour(copy.color) + " / " + Colour(tint.color));
        copy.SetFloat("_Amount", 2.5f);
        Row("copy _Amount", () => copy.GetFloat("_Amount"));
        copy.SetFloat(987654321, 1);
        Row("unknown names", () => copy.GetFloat(987654321) + " " + copy.GetFloat(-1));
        Row("empty float array", () => { copy.SetFloatArray("_Values", new float[0]); return "ok"; });
        Row("null float array", () => { copy.SetFloatArray("_Values", null); return "ok"; });
        Row("lerp past the end", () => { copy.Lerp(tint, copy, 1.5f); return Colour(copy.color); });
        Material other = new Material(tint);
        other.color = new Color(0, 0, 1, 1);
        Row("lerp before the start", () => { other.Lerp(tint, other, -1); return Colour(other.color); });
        copy.shaderKeywords = new string[] {"A_ON", "B_ON"};
        Row("keywords", () => string.Join(" ", copy.shaderKeywords) + " " + copy.IsKeywordEnabled("A_ON"));
        copy.renderQueue = 2500;
        Row("renderQueue", () => copy.renderQueue);
        copy.CopyPropertiesFromMaterial(null);
        Row("texture placement", () =>
        {
            copy.SetTextureScale("_MainTex", new Vector2(2, 2));
            copy.SetTextureOffset("_MainTex", new Vector2(0.5f, 0.25f));
            Vector2 scale = copy.GetTextureScale("_MainTex"), offset = copy.GetTextureOffset("_MainTex");
            return scale.x + " " + scale.y + " " + offset.x + " " + offset.y;
        });
        Row("override tag", () =>
        {
            copy.SetOverrideTag("RenderType", "Cutout");
            string set = copy.GetTag("RenderType", false, "none");
            copy.SetOverrideTag("RenderType", "");
            return set + " " + copy.GetTag("RenderType", false, "none");
        });
        copy.globalIlluminationFlags = MaterialGlobalIlluminationFlags.EmissiveIsBlack;
        Row("GI flags", () => copy.globalIlluminationFlags);
        copy.EnableKeyword("C_ON");
        Row("material keyword", () => copy.IsKeywordEnabled("C_ON") + " " + tint.IsKeywordEnabled("C_ON"));
        Row("shader queue", () => tintShader.renderQueue);

        Row("from shader", () => new Material(tintShader).name);
        Row("from a null shader", () => new Material((Shader)null).name);
        Row("from text", () => new Material("Shader \"Text\" {}").shader.name);
        OstraEngine.Object.DestroyImmediate(copy);
        Row("SetFloat of a destroyed material", () => { copy.SetFloat("_Amount", 1); return "ok"; });

        ShaderVariantCollection collection = new ShaderVariantCollection();
        ShaderVariantCollection.ShaderVariant variant = new ShaderVariantCollection.ShaderVariant(tintShader, PassType.Normal, "A_ON");
        Row("Add", () => collection.Add(variant));
        Row("Add again", () => collection.Add(variant));
        Row("Contains", () => collection.Contains(variant));
        Row("counts", () => collection.shaderCount + " " + collection.variantCount);
        Row("Remove", () => collection.Remove(variant));
        collection.Add(variant);
        collection.Clear();
        Row("after Clear", () => collection.variantCount);
        Debug.Log("Rows: done");
        Application.Quit();
    }
}
