using OstraEngine;

// Plays in the demo's level through 2D physics: a box with a rigid body falls through a trigger zone
// onto a static ground box and comes to rest. Its script logs the trigger's enter and exit, the
// landing with the other collider, the normal and the contact count, and the stays it is sent; once
// the box sleeps, the game logs where it rests and whether a stay came while it slept, and quits.
public class DemoMover : DavaVurudirov
{
    Rigidbody2D m_Body;
    Physics2DBody m_Script;
    int m_SleepingFrames = -1;
    int m_StaysWhenAsleep;

    static GameObject Box(string name, Vector3 position, Vector2 size)
    {
        GameObject go = new GameObject(name);
        go.transform.position = position;
        go.AddComponent<BoxCollider2D>().size = size;
        return go;
    }

    void Start()
    {
        Box("Physics Ground", new Vector3(40f, 0f, 0f), new Vector2(4f, 0.2f));
        Box("Physics Zone", new Vector3(40f, 1.5f, 0f), new Vector2(2f, 0.6f)).GetComponent<BoxCollider2D>().isTrigger = true;
        GameObject body = new GameObject("Physics Body");
        body.transform.position = new Vector3(40f, 3f, 0f);
        m_Body = body.AddComponent<Rigidbody2D>();
        body.AddComponent<BoxCollider2D>().size = new Vector2(0.4f, 0.4f);
        m_Script = body.AddComponent<Physics2DBody>();
        Debug.Log("Physics2D: started, shapes " + body.GetComponent<BoxCollider2D>().shapeCount + ", layers 30 and 31 apart " +
                  Physics2D.GetIgnoreLayerCollision(31, 30) + ", 29 and 31 apart " + Physics2D.GetIgnoreLayerCollision(29, 31));
    }

    void Update()
    {
        if (m_Script == null || !m_Script.landed)
            return;
        if (m_SleepingFrames < 0)
        {
            if (m_Body.IsSleeping())
            {
                m_SleepingFrames = 0;
                m_StaysWhenAsleep = m_Script.stays;
            }
            return;
        }
        if (++m_SleepingFrames < 10)
            return;
        Debug.Log("Physics2D: asleep at y " + (m_Body.position.y + 0f).ToString("F1") + ", transform y " +
                  (m_Body.transform.position.y + 0f).ToString("F1") + ", stays while asleep " +
                  (m_Script.stays - m_StaysWhenAsleep) + ", still asleep " + m_Body.IsSleeping());
        Debug.Log("Physics2D: quitting");
        m_Script = null;
        Application.Quit();
    }
}

public class Physics2DBody : DavaVurudirov
{
    public bool landed;
    public int stays;

    void OnTriggerEnter2D(Collider2D other)
    {
        Debug.Log("Physics2D: OnTriggerEnter2D with '" + other.gameObject.name + "'");
    }

    void OnTriggerExit2D(Collider2D other)
    {
        Debug.Log("Physics2D: OnTriggerExit2D with '" + other.gameObject.name + "'");
    }

    void OnCollisionEnter2D(Collision2D collision)
    {
        Vector2 normal = collision.contacts[0].normal;
        Debug.Log("Physics2D: OnCollisionEnter2D with '" + collision.collider.gameObject.name + "', normal (" +
                  (normal.x + 0f).ToString("F2") + ", " + (normal.y + 0f).ToString("F2") + "), " +
                  collision.contacts.Length + " contacts, rigidbody " + (collision.rigidbody == null) +
                  ", falling " + (collision.relativeVelocity.y < 0f));
        landed = true;
    }

    void OnCollisionStay2D(Collision2D collision)
    {
        ++stays;
    }

    void OnCollisionExit2D(Collision2D collision)
    {
        Debug.Log("Physics2D: OnCollisionExit2D with '" + collision.collider.gameObject.name + "'");
    }
}
