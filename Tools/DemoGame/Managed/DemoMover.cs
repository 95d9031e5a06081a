using OstraEngine;
using OstraEngine.SceneManagement;

// The demo game's own script: its fields are stored in "level0", and every frame it moves its
// game object's transform along its direction.
public class DemoMover : DavaVurudirov
{
    public float speed = 0.0f;
    public Vector3 direction;
    public string label = "unset";
    int m_Frames;

    static string F(float value)
    {
        return value.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture);
    }

    void Start()
    {
        Debug.Log("DemoMover in scene '" + SceneManager.GetActiveScene().name + "', frame " + Time.frameCount +
                  ", remote presses stored so far: " + PlayerPrefs.GetInt(kPressesKey));
        Debug.Log("DemoMover '" + label + "' starts: speed " + F(speed) + ", direction (" + F(direction.x) + ", " +
                  F(direction.y) + ", " + F(direction.z) + ")");
    }

    const string kPressesKey = "demo.presses";

    void Update()
    {
        // The remote's OK key arrives as Return; every press is counted in the player's preferences.
        if (Input.GetKeyDown(KeyCode.Return))
        {
            int presses = PlayerPrefs.GetInt(kPressesKey) + 1;
            PlayerPrefs.SetInt(kPressesKey, presses);
            PlayerPrefs.Save();
            Debug.Log("DemoMover '" + label + "': OK pressed at " + F(Time.time) + " s in scene '" +
                      SceneManager.GetActiveScene().name + "' (press " + presses + ")");
        }

        // A fixed step per frame: the demo shows the script running, not its timing.
        Vector3 position = transform.localPosition;
        position.x += direction.x * speed * 0.01f;
        position.y += direction.y * speed * 0.01f;
        position.z += direction.z * speed * 0.01f;
        transform.localPosition = position;
        ++m_Frames;
        if (m_Frames == 1 || m_Frames % 60 == 0)
            Debug.Log("DemoMover '" + label + "' Update " + m_Frames + ": transform at (" + F(position.x) + ", " +
                      F(position.y) + ", " + F(position.z) + ")");
    }
}
