using System.Globalization;
using OstraEngine;

// The ground the crate lands on: it reports what landed, seen from below.
public class DemoGround : DavaVurudirov
{
    void OnCollisionEnter(Collision collision)
    {
        ContactPoint[] contacts = collision.contacts;
        float normal = contacts.Length > 0 ? contacts[0].normal.y : 0.0f;
        Debug.Log("DemoGround: OnCollisionEnter from '" + collision.gameObject.name + "', normal y " + normal.ToString("F2", CultureInfo.InvariantCulture));
    }
}
