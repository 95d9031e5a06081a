using OstraEngine;

// On "Demo 2D Body", which falls onto "Demo 2D Ground": logs its first landing, with the collider it
// met, the first contact's normal and the contact count. When the body first sleeps it logs where it
// rests, what the world holds at the ground's centre and how far a ray cast down from above meets it.
// Its start asks to ignore a layer pair with a layer out of range, which the world refuses and logs.
// Adding 0 turns a negative zero into a positive one, so an upright normal prints 0.00 and not -0.00.
public class Demo2DBody : DavaVurudirov
{
    bool m_Landed;
    bool m_Slept;
    Rigidbody2D m_Body;

    void Start()
    {
        m_Body = GetComponent<Rigidbody2D>();
        Physics2D.IgnoreLayerCollision(-1, 4, true);
    }

    void Update()
    {
        if (m_Slept || m_Body == null || !m_Body.IsSleeping())
            return;
        m_Slept = true;
        int mask = 1 << gameObject.layer;
        Vector2 at = m_Body.position;
        Debug.Log("Demo2DBody: asleep at (" + (at.x + 0f).ToString("F2") + ", " + (at.y + 0f).ToString("F2") + ")");
        Collider2D ground = Physics2D.OverlapPoint(new Vector2(-5.2f, 2.9f), mask);
        Debug.Log("Demo2DBody: OverlapPoint (-5.20, 2.90) is '" + (ground != null ? ground.gameObject.name : "nothing") + "'");
        RaycastHit2D hit = Physics2D.Raycast(new Vector2(-5.2f, 4.4f), new Vector2(0f, -1f), 10f, mask);
        Debug.Log("Demo2DBody: ray down from 4.40 hits '" + (hit.collider != null ? hit.collider.gameObject.name : "nothing") +
                  "' at " + hit.distance.ToString("F2"));
    }

    void OnCollisionEnter2D(Collision2D collision)
    {
        if (m_Landed)
            return;
        m_Landed = true;
        Vector2 normal = collision.contacts[0].normal;
        Debug.Log("Demo2DBody: OnCollisionEnter2D with '" + collision.collider.gameObject.name + "', normal (" +
                  (normal.x + 0f).ToString("F2") + ", " + (normal.y + 0f).ToString("F2") + "), " +
                  collision.contacts.Length + " contacts");
    }
}
