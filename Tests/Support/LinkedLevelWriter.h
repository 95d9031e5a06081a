#pragma once
// A level of game objects for load tests and benchmarks: each game object has a transform and one
// "link" component holding its index and a reference to its root game object. Each root is followed
// by its children, flat below it. Level object n is stored as game object 3n + 1, transform 3n + 2
// and link component 3n + 3, all little-endian, without type trees.
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializeTypes.h"

namespace TestSupport
{
class SerializedFileWriter;

inline SInt64 LinkedLevelGameObjectPath(int n) { return 3 * (SInt64)n + 1; }
inline SInt64 LinkedLevelTransformPath(int n) { return 3 * (SInt64)n + 2; }
inline SInt64 LinkedLevelLinkPath(int n) { return 3 * (SInt64)n + 3; }
// "go" and the index.
std::string LinkedLevelName(int n);

// The stored bytes of level object n when every root has `children` children.
struct LinkedLevelObjectBytes
{
    std::vector<UInt8> gameObject;
    std::vector<UInt8> transform;
    std::vector<UInt8> link;
};
LinkedLevelObjectBytes MakeLinkedLevelObject(int n, int children, int linkClassID);

// Adds `roots` roots with `children` children each.
void AddLinkedLevel(SerializedFileWriter& writer, int roots, int children, int linkClassID);
} // namespace TestSupport
