namespace OstraEngine
{
    // The 2D joint and effector components as scripts see them: their types, for messages such as
    // "OnJointBreak2D" and for GetComponent.
    public class Joint2D : Behaviour {}
    public class AnchoredJoint2D : Joint2D {}
    public sealed class DistanceJoint2D : AnchoredJoint2D {}
    public sealed class SpringJoint2D : AnchoredJoint2D {}
    public sealed class FixedJoint2D : AnchoredJoint2D {}
    public sealed class TargetJoint2D : Joint2D {}
    public sealed class HingeJoint2D : AnchoredJoint2D {}
    public sealed class SliderJoint2D : AnchoredJoint2D {}
    public sealed class WheelJoint2D : AnchoredJoint2D {}
    public sealed class FrictionJoint2D : AnchoredJoint2D {}
    public sealed class RelativeJoint2D : Joint2D {}

    public class Effector2D : Behaviour {}
    public sealed class AreaEffector2D : Effector2D {}
    public sealed class BuoyancyEffector2D : Effector2D {}
    public sealed class PointEffector2D : Effector2D {}
    public sealed class PlatformEffector2D : Effector2D {}
    public sealed class SurfaceEffector2D : Effector2D {}
}
