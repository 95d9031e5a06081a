#pragma once
// The orientation of each cube-map face as three unit vectors (b0, b1, b2): the face looks along
// -b2, and b0 and b1 span its image plane. Cube-map cameras and the ambient bake render with it.
#include "Runtime/Foundation/Math/Vector3.h"

extern const Vector3f kCubemapOrthoBases[6][3];
