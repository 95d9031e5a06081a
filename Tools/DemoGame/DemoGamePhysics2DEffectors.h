#pragma once
// level0's 2D water and hinged body, on layer 8 left of the magenta quad: "Demo 2D Water", a static
// trigger BoxCollider2D 1.6 x 0.8 used by a BuoyancyEffector2D (surface 0.4 above its centre, so at
// its top) at (-5.2, 1.4, 0.1) drawn by a 64x32 1E6EBE sprite (40 pixels a unit), holds "Demo 2D
// Float", a Rigidbody2D with auto mass and a 0.4 x 0.4 box of density 1 and a 16x16 3CC878 sprite in
// sorting order 1, starting at its rest (-5.2, 1.8, 0), half under. "Demo 2D Hinged", out of view at
// (50, 2, 0), hangs on a HingeJoint2D to the world with break force 1: the first step breaks it, and
// its script Demo2DHinge logs the break and the joint's destruction once each. The sprites share the
// material of the level's "Demo Sprite", so these writers go after the sprite ones.
void AddDemoPhysics2DEffectorWriters();
