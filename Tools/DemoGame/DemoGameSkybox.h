#pragma once
// The inset camera's own sky: a Skybox component on "Demo Side Camera" with a six-sided material
// of flat colours (our shader of six passes, one per box face), stored in level0.
#include <vector>

class Camera;
class GameObject;
class Object;

// Adds the component and its material to the camera's game object (the material goes into
// `extra`); false when a part cannot be made.
bool AddDemoSkybox(GameObject& holder, std::vector<Object*>& extra);

// The faces' colours in box order +Z, -Z, +X, -X, +Y, -Y (bytes); the inset looks along -Z.
extern const unsigned char kDemoSkyFaceColours[6][3];
