using System;
using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot and does nothing; DemoQuad takes
// the quad's slot and creates a cube with GameObject.CreatePrimitive, 3 units before the main camera,
// 1.2 to the left and 0.9 down, where nothing else of the level is drawn nearer, on the layer the
// camera draws; it logs what the cube got and leaves it for the screenshot.
public class DemoMover : DavaVurudirov {}

public class DemoQuad : DavaVurudirov
{
    void Start()
    {
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        Camera camera = Camera.main;
        if (cube == null || camera == null)
        {
            Debug.Log("Rows: no cube or no camera");
            return;
        }
        cube.transform.position = camera.transform.position + new Vector3(-1.2f, -0.9f, 3.0f);
        // The demo's camera draws one layer only: the cube goes there.
        int layer = 0;
        while (layer < 31 && (camera.cullingMask & (1 << layer)) == 0)
            ++layer;
        cube.layer = layer;
        Mesh mesh = cube.GetComponent<MeshFilter>().sharedMesh;
        Material material = cube.GetComponent<Renderer>().sharedMaterial;
        Debug.Log("Rows: primitive " + cube.name + " mesh " + (mesh == null ? "none" : mesh.name) +
                  " shader " + (material == null || material.shader == null ? "none" : material.shader.name));
        Debug.Log("Rows: cube at " + cube.transform.position.x.ToString("0.0", System.Globalization.CultureInfo.InvariantCulture) +
                  " " + cube.transform.position.y.ToString("0.0", System.Globalization.CultureInfo.InvariantCulture) +
                  " " + cube.transform.position.z.ToString("0.0", System.Globalization.CultureInfo.InvariantCulture));
    }
}
