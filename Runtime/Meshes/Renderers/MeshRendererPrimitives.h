#pragma once
// Primitive creation as the player installs it: the meshes' built-in mesh for the filter, and the
// default diffuse material for the renderer's first slot.
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"

const PrimitiveFunctions* GetMeshRendererPrimitiveFunctions();
