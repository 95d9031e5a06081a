using OstraEngine;

// On "Demo Procedural": its renderer's material made its own (a procedural material's clone, which
// renames the shared outputs), with what the player says of procedural generation and lightmaps.
public class DemoProcedural : DavaVurudirov
{
    void Start()
    {
        ProceduralMaterial.StopRebuilds();
        Material instance = GetComponent<Renderer>().material;
        Texture output = instance.mainTexture;
        Debug.Log("DemoProcedural: procedural " + ProceduralMaterial.isSupported + ", lightmaps " + LightmapSettings.lightmaps.Length +
                  ", instance " + instance.GetType().Name + " '" + instance.name + "', texture '" +
                  (output != null ? output.name : "none") + "'");
    }
}
