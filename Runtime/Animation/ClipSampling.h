#pragma once
// Posing a hierarchy as a clip has it at one time, once, without playing anything.
#include <cstdint>
#include <vector>

class AnimationClip;
class GameObject;
class Transform;
namespace trelim
{
namespace skeleton
{
struct Skeleton;
}
} // namespace trelim

// The time is wrapped into the clip's range with the wrap mode. A game object whose animator samples
// the clip itself (with the time as given) is left to it; otherwise the clip's rotation, Euler,
// position, scale and float curves are written into the hierarchy below the game object, each by
// its path (curves that bind nothing are skipped), and the transforms hear their change.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);

// The avatar root below an animator: the transform under which the most skeleton nodes stand at
// their paths (or, for a flattened hierarchy, whose direct children bear the most node names), the
// first of equals; null when no node is found anywhere. Paths are hashed as unfinished CRC-32
// states: the root's path is empty, each name follows a "/" after a parent's.
Transform* FindAvatarRoot(const trelim::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& root,
                          bool hasTransformHierarchy);
// The skeleton nodes below `node` found at their paths below `transform`, whose path state is `state`.
int HiearchyMatches(Transform& transform, const trelim::skeleton::Skeleton& skeleton, int node, uint32_t state);
// Pairs of a direct child of `transform` and a node whose name ID is the child name's CRC-32.
int HiearchyMatchesOpt(Transform& transform, const trelim::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount);
// The child whose path, continued from `parentState`, hashes to `id`, tried from child `start` round;
// its path state goes to `childState`.
Transform* FindChildWithID(Transform& transform, uint32_t parentState, uint32_t id, uint32_t& childState, int start);
uint32_t AppendPathToHash(uint32_t state, const char* name);
// The transform, then each child's list in order.
void BuildTransformList(Transform& transform, std::vector<Transform*>& list);
