using OstraEngine;

// On "Demo Procedural": squares a buffer with the "Demo/Squares" compute kernel and makes the
// quad's material its own (a procedural material's clone, which renames the shared outputs), with
// what the player says of procedural generation and lightmaps.
public class DemoGraphicsApi : DavaVurudirov
{
    void Start()
    {
        ComputeShader squares = Resources.Load<ComputeShader>("Demo/Squares");
        float[] values = new float[] { 0, 1, 2, 3 };
        ComputeBuffer buffer = new ComputeBuffer(values.Length, sizeof(float));
        buffer.SetData(values);
        int kernel = squares.FindKernel("CSSquare");
        squares.SetBuffer(kernel, "Values", buffer);
        squares.Dispatch(kernel, 1, 1, 1);
        buffer.GetData(values);
        buffer.Release();

        ProceduralMaterial.StopRebuilds();
        Texture output = GetComponent<Renderer>().material.mainTexture;
        Debug.Log("DemoGraphicsApi: procedural " + ProceduralMaterial.isSupported + ", lightmaps " + LightmapSettings.lightmaps.Length +
                  ", squares " + values[0] + " " + values[1] + " " + values[2] + " " + values[3] + ", texture '" +
                  (output != null ? output.name : "none") + "'");
    }
}
