using System.Globalization;
using OstraEngine;

// Plays the demo's falling crate with scripts of its own: the crate tries to take the ground away at
// once inside its collision message (refused; the ground stays), the gate destroys itself the normal
// way inside its exit message, and the root's script reports what is left and quits.
public class DemoMover : DavaVurudirov
{
    int m_Steps;

    void FixedUpdate()
    {
        if (++m_Steps != 60)
            return;
        Debug.Log("Physics: after 60 steps ground " + (GameObject.Find("Demo Ground") != null) + ", gate " + (GameObject.Find("Demo Crate Gate") != null) +
                  ", crate y " + GameObject.Find("Demo Crate").transform.position.y.ToString("F2", CultureInfo.InvariantCulture));
        Debug.Log("Physics: quitting");
        Application.Quit();
    }
}

public class DemoQuad : DavaVurudirov {}

public class DemoCrate : DavaVurudirov
{
    void OnCollisionEnter(Collision collision)
    {
        Debug.Log("Physics: crate hit '" + collision.gameObject.name + "', body " + (collision.rigidbody == null ? "none" : collision.rigidbody.name) +
                  ", collider " + collision.collider.GetType().Name + " of '" + collision.collider.name + "', contacts " + collision.contacts.Length +
                  ", this collider " + (collision.contacts[0].thisColliderInstanceID == GetComponent<BoxCollider>().GetInstanceID()));
        DestroyImmediate(collision.gameObject);
        Debug.Log("Physics: ground still there " + (GameObject.Find("Demo Ground") != null));
    }
}

public class DemoGround : DavaVurudirov
{
    void OnCollisionEnter(Collision collision)
    {
        Debug.Log("Physics: ground hit by '" + collision.gameObject.name + "', body " + collision.rigidbody.name + ", normal y " +
                  collision.contacts[0].normal.y.ToString("F2", CultureInfo.InvariantCulture));
    }
}

public class DemoCrateGate : DavaVurudirov
{
    void OnTriggerEnter(Collider other)
    {
        Debug.Log("Physics: gate entered by '" + other.name + "', a " + other.GetType().Name);
    }

    void OnTriggerExit(Collider other)
    {
        Debug.Log("Physics: gate left by '" + other.name + "'");
        Destroy(gameObject);
    }
}
