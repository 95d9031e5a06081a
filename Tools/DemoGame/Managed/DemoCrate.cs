using System.Globalization;
using OstraEngine;

// The crate that falls onto the ground: it reports its first touch, counts the touches that go on,
// and tells where it rests after forty fixed steps.
public class DemoCrate : DavaVurudirov
{
    int m_Steps;
    int m_Stays;

    static string Two(float value)
    {
        return value.ToString("F2", CultureInfo.InvariantCulture);
    }

    void OnCollisionEnter(Collision collision)
    {
        ContactPoint[] contacts = collision.contacts;
        float normal = contacts.Length > 0 ? contacts[0].normal.y : 0.0f;
        Debug.Log("DemoCrate: OnCollisionEnter with '" + collision.gameObject.name + "', " + contacts.Length + " contacts, normal y " + Two(normal));
    }

    void OnCollisionStay(Collision collision)
    {
        m_Stays++;
    }

    void OnCollisionExit(Collision collision)
    {
        Debug.Log("DemoCrate: OnCollisionExit with '" + collision.gameObject.name + "'");
    }

    void FixedUpdate()
    {
        m_Steps++;
        if (m_Steps == 40)
            Debug.Log("DemoCrate: fixed step 40, y " + Two(transform.position.y) + ", OnCollisionStay " + m_Stays + " times");
    }
}
