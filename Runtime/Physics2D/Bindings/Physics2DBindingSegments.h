/*
 * Declares the functions that hand out, class by class, the pairing of script member names with
 * native handlers. Each takes no argument and returns a Physics2DBindingSegment, two pointers to
 * parallel arrays that are read in step up to the null that closes them. The functions stand at
 * global scope and must be defined there too. A new script class needs its function declared here,
 * defined beside its handlers and added to the registration order.
 */
#pragma once
// The 2D physics script classes' registration tables, one per class; ExportPhysics2DBindings
// registers them in the classes' fixed order.
#include "Runtime/Physics2D/Bindings/Physics2DBindingSupport.h"

Physics2DBindingSegment GetPhysics2DWorldBindings();
Physics2DBindingSegment GetRigidbody2DBindings();
Physics2DBindingSegment GetCollider2DBindings();
Physics2DBindingSegment GetCircleCollider2DBindings();
Physics2DBindingSegment GetBoxCollider2DBindings();
Physics2DBindingSegment GetEdgeCollider2DBindings();
Physics2DBindingSegment GetPolygonCollider2DBindings();
Physics2DBindingSegment GetPhysicsMaterial2DBindings();
Physics2DBindingSegment GetConstantForce2DBindings();
Physics2DBindingSegment GetJoint2DBindings();
Physics2DBindingSegment GetAnchoredJoint2DBindings();
Physics2DBindingSegment GetSpringJoint2DBindings();
Physics2DBindingSegment GetDistanceJoint2DBindings();
Physics2DBindingSegment GetFrictionJoint2DBindings();
Physics2DBindingSegment GetHingeJoint2DBindings();
Physics2DBindingSegment GetRelativeJoint2DBindings();
Physics2DBindingSegment GetSliderJoint2DBindings();
Physics2DBindingSegment GetTargetJoint2DBindings();
Physics2DBindingSegment GetFixedJoint2DBindings();
Physics2DBindingSegment GetWheelJoint2DBindings();
Physics2DBindingSegment GetEffector2DBindings();
Physics2DBindingSegment GetAreaEffector2DBindings();
Physics2DBindingSegment GetBuoyancyEffector2DBindings();
Physics2DBindingSegment GetPointEffector2DBindings();
Physics2DBindingSegment GetPlatformEffector2DBindings();
Physics2DBindingSegment GetSurfaceEffector2DBindings();
