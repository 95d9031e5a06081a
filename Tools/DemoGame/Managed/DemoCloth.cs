using OstraEngine;

// The cloth held along one edge: by the fortieth fixed step its far edge hangs below the held one.
public class DemoCloth : DavaVurudirov
{
    int m_Steps;

    void FixedUpdate()
    {
        m_Steps++;
        if (m_Steps != 40)
            return;
        Vector3[] v = GetComponent<Cloth>().vertices;
        bool held = v.Length == 16 && Mathf.Abs(v[0].y) < 0.01f && Mathf.Abs(v[3].y) < 0.01f;
        bool hangs = v.Length == 16 && v[12].y < -0.3f && v[15].y < -0.3f;
        Debug.Log("DemoCloth: fixed step 40, edge held " + held + ", far edge hangs " + hangs);
    }
}
