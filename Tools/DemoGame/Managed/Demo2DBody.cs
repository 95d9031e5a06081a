using OstraEngine;

// On "Demo 2D Body", which falls onto "Demo 2D Ground": logs its first landing, with the collider it
// met, the first contact's normal and the contact count. Adding 0 turns a negative zero into a
// positive one, so an upright normal prints 0.00 and not -0.00.
public class Demo2DBody : DavaVurudirov
{
    bool m_Landed;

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
