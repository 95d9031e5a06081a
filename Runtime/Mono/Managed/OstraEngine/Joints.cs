namespace OstraEngine
{
    // The 3D joints: scripts find and test them as components; their members come with their calls.
    public class Joint : Component
    {
    }

    public sealed class HingeJoint : Joint
    {
    }

    public sealed class FixedJoint : Joint
    {
    }

    public sealed class SpringJoint : Joint
    {
    }

    public sealed class CharacterJoint : Joint
    {
    }

    public sealed class ConfigurableJoint : Joint
    {
    }
}
