namespace OstraEngine
{
    // A wheel of its body's vehicle: scripts find and test it as a collider; its members come with its calls.
    public sealed class WheelCollider : Collider
    {
    }
}
