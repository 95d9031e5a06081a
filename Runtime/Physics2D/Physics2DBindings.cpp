// Registers the 2D physics script calls: one table per script class, in the classes' fixed order.
#include "Runtime/Physics2D/Physics2DBindings.h"

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Physics2D/Bindings/Physics2DBindingSegments.h"

// Collects the per-class tables in one array, then passes each table's names and functions on in
// array order. Both pointers come from the same segment, so a name list cannot be paired with
// another class's functions.
void ExportPhysics2DBindings()
{
    // The order of the entries is the order of registration. A new script class needs an entry at
    // its fixed place, because the loop below registers nothing that is absent from this array.
    const Physics2DBindingSegment segments[] = {
        GetPhysics2DWorldBindings(),
        GetRigidbody2DBindings(),
        GetCollider2DBindings(),
        GetCircleCollider2DBindings(),
        GetBoxCollider2DBindings(),
        GetEdgeCollider2DBindings(),
        GetPolygonCollider2DBindings(),
        GetJoint2DBindings(),
        GetAnchoredJoint2DBindings(),
        GetSpringJoint2DBindings(),
        GetDistanceJoint2DBindings(),
        GetFrictionJoint2DBindings(),
        GetHingeJoint2DBindings(),
        GetRelativeJoint2DBindings(),
        GetSliderJoint2DBindings(),
        GetTargetJoint2DBindings(),
        GetFixedJoint2DBindings(),
        GetWheelJoint2DBindings(),
        GetPhysicsMaterial2DBindings(),
        GetConstantForce2DBindings(),
        GetEffector2DBindings(),
        GetAreaEffector2DBindings(),
        GetBuoyancyEffector2DBindings(),
        GetPointEffector2DBindings(),
        GetPlatformEffector2DBindings(),
        GetSurfaceEffector2DBindings(),
    };
    // The array sizes the loop, so adding an entry needs no count to be changed.
    for (const Physics2DBindingSegment& segment : segments)
        RegisterBindingTable(segment.names, segment.functions);
}
