#pragma once
// A level of game objects for load tests and benchmarks: each game object has a transform and one
// "link" component holding its index and a reference to its root game object. Each root is followed
// by its children, flat below it. Level object n is stored as game object 3n + 1, transform 3n + 2
// and link component 3n + 3, all little-endian, without type trees.
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

namespace TestSupport
{
class SerializedFileWriter;

inline int64_t LinkedLevelGameObjectPath(int n) { return 3 * (int64_t)n + 1; }
inline int64_t LinkedLevelTransformPath(int n) { return 3 * (int64_t)n + 2; }
inline int64_t LinkedLevelLinkPath(int n) { return 3 * (int64_t)n + 3; }
// "go" and the index.
std::string LinkedLevelName(int n);

// The instance ID that stands for a stored object outside a file: even, as the persistent
// manager hands them out, counted from base.
inline int LinkedLevelInstanceID(int base, int64_t pathID) { return base + 2 * (int)pathID; }

// The stored bytes of level object n when every root has `children` children. With an instance-ID
// base of 0 or more, references hold instance IDs (as outside a file) instead of path IDs.
struct LinkedLevelObjectBytes
{
    std::vector<uint8_t> gameObject;
    std::vector<uint8_t> transform;
    std::vector<uint8_t> link;
};
LinkedLevelObjectBytes MakeLinkedLevelObject(int n, int children, int linkClassID, int instanceIDBase = -1);

// Adds `roots` roots with `children` children each.
void AddLinkedLevel(SerializedFileWriter& writer, int roots, int children, int linkClassID);
} // namespace TestSupport
