#pragma once
// The meshes' part of primitive creation: a new primitive's mesh filter gets its built-in mesh. The
// capsule height and the default material stay empty until physics and materials exist.
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"

const PrimitiveFunctions* GetMeshPrimitiveFunctions();
