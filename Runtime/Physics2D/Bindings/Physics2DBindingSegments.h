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
