using OstraEngine;

// The trigger the crate starts in and falls out of.
public class DemoCrateGate : DavaVurudirov
{
    void OnTriggerEnter(Collider other)
    {
        Debug.Log("DemoCrateGate: OnTriggerEnter from '" + other.gameObject.name + "'");
    }

    void OnTriggerExit(Collider other)
    {
        Debug.Log("DemoCrateGate: OnTriggerExit from '" + other.gameObject.name + "'");
    }
}
