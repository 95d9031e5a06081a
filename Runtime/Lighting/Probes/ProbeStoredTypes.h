#pragma once
// Stored forms the probe and GI-mapping records share: a 128-bit hash as its sixteen bytes
// "bytes[0]" to "bytes[15]", and the math types' forms from the mesh library.
#include "Runtime/Serialize/Hash128Traits.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"

