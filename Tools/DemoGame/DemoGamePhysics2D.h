#pragma once
// level0's 2D bodies, on layer 8 in the full-screen camera's top band at its left: "Demo 2D Ground", a
// static BoxCollider2D 1.2 x 0.2 at (-5.2, 2.9, 0) drawn by a sprite renderer of a 48x8 A0643C sprite
// (40 pixels a unit), and "Demo 2D Body", a Rigidbody2D with a 0.4 x 0.4 box and a 16x16 8C3CDC
// sprite, dropped from (-5.2, 4.2, 0) onto it. Its script Demo2DBody logs the landing once. The
// sprites share the material of the level's "Demo Sprite", so these writers go after the sprite ones.
void AddDemoPhysics2DWriters();
