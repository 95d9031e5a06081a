#pragma once
// What ties an animator's evaluated values to the scene below its root: the avatar's skeleton nodes
// bound to transforms (the human part), the set's transform, float and object-reference values
// bound to live handles, and the controller's value layout with its defaults read from the scene.
// Bound objects that are destroyed are unbound in place through their destruction notices; the
// writes go value by value without change notices, which the root sends once at the end.
#include <stdint.h>

#include <vector>

#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/ValueMoves.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

class Object;
class Transform;
struct TransformHierarchy;

namespace trelim
{
struct ValueArray;
struct ValueArrayConstant;
namespace animation
{
struct AnimationSet;
struct AvatarConstant;
struct ControllerConstant;

struct ControllerBindingConstant
{
    ValueArrayConstant* m_Values = nullptr; // the set's layout cut to the values written
    ValueArray* m_DefaultValues = nullptr;
    SkeletonTQSMap* m_SkeletonTQSMap = nullptr; // per avatar node; null without nodes
    uint8_t* m_RootMotionLayerMask = nullptr;   // per controller layer; null without layers
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const AnimationSet* m_AnimationSet = nullptr;
};

ControllerBindingConstant* CreateControllerBindingConstant(const ControllerConstant* controller, const AnimationSet* set,
                                                           const ValueArrayConstant* values, uint32_t valueCount,
                                                           const AvatarConstant* avatar, memory::Allocator& allocator);
void DestroyControllerBindingConstant(ControllerBindingConstant* constant, memory::Allocator& allocator);
} // namespace animation
} // namespace trelim

namespace OstraEngine
{
namespace Animation
{
struct AnimationSetBindings;

// Every transform below and including the root, parents before children, with its path hash (the
// root's 0) and the avatar node of that path (-1 for none).
struct BoundTransform
{
    uint32_t pathHash;
    Transform* transform;
    int32_t skeletonIndex;
};

// A transform kept in a flattened hierarchy (a direct child of the root) and the avatar node it
// stands for; it follows `updateSkeletonIndex`, its skinned mesh's root bone where it has one.
struct ExposedTransform
{
    Transform* transform;
    int32_t skeletonIndex;
    int32_t updateSkeletonIndex;
};

struct AvatarBindingConstant
{
    uint32_t skeletonBindingsCount = 0;
    Transform** skeletonBindings = nullptr; // per avatar node; null where not bound
    uint32_t transformChangedMask = 0;
    int32_t rootGameObjectInstanceID = 0;
    uint32_t exposedTransformCount = 0;             // flattened hierarchies only
    ExposedTransform* exposedTransforms = nullptr;  // a destroyed one's transform is null
    trelim::skeleton::SkeletonPose* defaultSkeletonPose = nullptr; // read from the bound transforms
};

// Where a transform binding writes: its transform's hierarchy and index (no hierarchy when the
// binding has no transform or its transform is gone) and the binding's kind.
struct BoundTransformPlace
{
    TransformHierarchy* hierarchy;
    uint32_t index;
    uint32_t bindType;
};

// The index a place without a hierarchy stands as among the kept indices: no node has it
// (indices lie below the hierarchy's capacity).
const uint32_t kNoPlaceIndex = UINT32_MAX;

struct AnimatorGenericBindingConstant
{
    uint32_t transformBindingsCount = 0;
    BoundCurve* transformBindings = nullptr; // bindType the transform binding type, targetObject the transform
    uint32_t genericBindingsCount = 0;
    BoundCurve* genericBindings = nullptr;
    uint32_t genericPPtrBindingsCount = 0;
    BoundCurve* genericPPtrBindings = nullptr;
    uint8_t* exposedTransformScaleFlags = nullptr; // flattened: per exposed transform, whether it takes scale
    // Per transform binding, its place as the write last took it from the binding and its transform,
    // which holds while `Transform::GetPlacementVersion()` is `transformPlacesVersion` (a destroyed
    // transform's place is cleared with its binding): the frame's write then reads these records in
    // a row, neither the bindings nor the transforms, which are seldom in the cache by then. Null
    // when not allocated; the write then reads the bindings and the transforms.
    BoundTransformPlace* transformPlaces = nullptr;
    mutable uint64_t transformPlacesVersion = 0;
    // The transform the last write left out and the place of the binding naming it (no hierarchy
    // for none), found among the bindings by the pointer alone, under the same version.
    mutable const Transform* placesExcluded = nullptr;
    mutable BoundTransformPlace placesExcludedPlace = BoundTransformPlace{nullptr, 0, 0};
    // How many of the kept places from the first on are positions, counted when they were taken
    // (a place keeps its kind until the places are taken again, a destroyed transform's included).
    mutable uint32_t placesLeadingPositions = 0;
    // Where the kept places lie, for the requests made ahead of the write: when every place with a
    // hierarchy is in one hierarchy, between `placesSpanFirst` and `placesSpanLast` (no more than
    // twice as many nodes as places), the hierarchy; null otherwise (and once any bound transform
    // is destroyed). Taken with the places, under the same version.
    mutable TransformHierarchy* placesSpanHierarchy = nullptr;
    mutable uint32_t placesSpanFirst = 0;
    mutable uint32_t placesSpanLast = 0;
    // The hierarchy of every kept place that has one, however far apart their nodes lie; null when
    // they lie in more than one, in none, or once any bound transform is destroyed. The write then
    // reads that hierarchy's arrays once for the leading positions. Taken with the places.
    mutable TransformHierarchy* placesOneHierarchy = nullptr;
    // Per place of the leading positions, its index in `placesOneHierarchy` (`kNoPlaceIndex` for a
    // place without a hierarchy), taken with the places and read instead of them while that
    // hierarchy is kept: a quarter of the bytes the frame's write fetches. Allocated with the
    // places (null when they are not, or by hand: the write then reads the places).
    uint32_t* transformPlaceIndices = nullptr;
    // Whether every one of the leading positions' places has a hierarchy, taken with the places.
    mutable bool placesLeadingBound = false;
    uint32_t transformChangedMask = 0;
    trelim::animation::ControllerBindingConstant* controllerBindingConstant = nullptr;
    bool allConstantsMatch = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};

// The map in `out` (cleared first); avatar nodes found by path id in the avatar's skeleton.
void GenerateTransformBindingMap(Transform& root, const trelim::animation::AvatarConstant* avatar,
                                 std::vector<BoundTransform>& out);
// The same map for a flattened hierarchy: avatar nodes found by the transform's name id in the
// avatar's name-id list.
void GenerateTransformBindingMapByNameID(Transform& root, const trelim::animation::AvatarConstant* avatar,
                                         std::vector<BoundTransform>& out);
// The first node of the avatar's name-id list with the id, -1 for none.
int SkeletonFindNodeIndexByNameID(const trelim::animation::AvatarConstant* avatar, uint32_t nameID);
int FindTransformBindingIndexByBindingHash(const std::vector<BoundTransform>& map, uint32_t hash);
int FindTransformBindingIndexBySkeletonIndex(const std::vector<BoundTransform>& map, int32_t skeletonIndex);

// Binds only the nodes of a human avatar's human skeleton and their ancestors: a generic avatar
// binds none.
AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const trelim::animation::AvatarConstant* avatar,
                                                   trelim::memory::Allocator& allocator);
// A flattened hierarchy: the root's direct children that stand for avatar nodes; no node array, no pose.
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const trelim::animation::AvatarConstant* avatar,
                                                      trelim::memory::Allocator& allocator);
void DestroyAvatarBindingConstant(AvatarBindingConstant* constant, trelim::memory::Allocator& allocator);

// `allowConstantCurveOptimization` cuts the trailing constant transform values that already hold in
// the scene (within 1e-5) from the layout. The avatar must not be null.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const trelim::animation::AvatarConstant* avatar,
                                                              const trelim::animation::ControllerConstant* controller,
                                                              bool allowConstantCurveOptimization,
                                                              trelim::memory::Allocator& allocator);
// A flattened hierarchy: no transform handles (the avatar's pose stands for the missing transforms
// and gives the defaults); float and object-reference values bind to the exposed transform of their
// node, and each exposed transform is flagged whether it takes scale.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const trelim::animation::AvatarConstant* avatar,
                                                                 const trelim::animation::ControllerConstant* controller,
                                                                 const AvatarBindingConstant* avatarBindings,
                                                                 bool allowConstantCurveOptimization,
                                                                 trelim::memory::Allocator& allocator);
void DestroyAnimatorGenericBindings(AnimatorGenericBindingConstant* constant, trelim::memory::Allocator& allocator);

trelim::animation::SkeletonTQSMap* CreateAvatarTQSMap(const trelim::animation::AvatarConstant* avatar, const AnimationSetBindings& set,
                                                      trelim::memory::Allocator& allocator);

// Writing evaluated values: property writes awaken each changed object once per run of writes.
void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values);
void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values);
void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values,
                                       Transform* excluded);
bool HasGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, bool rootMotionHandled);
void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& constant, const trelim::ValueArray& values,
                                           Transform& root, bool rootMotionHandled);
void GetHumanTransformPropertyValues(const AvatarBindingConstant& constant, trelim::skeleton::SkeletonPose& pose);
void SetHumanTransformPropertyValues(const AvatarBindingConstant& constant, const trelim::skeleton::SkeletonPose& pose,
                                     bool skipRoot);
// Ends a frame's writes: the root sends the change notices of the transforms written.
void SetTransformPropertyApplyMainThread(Transform& root, const AnimatorGenericBindingConstant& generic,
                                         const AvatarBindingConstant& avatar);
void SetFlattenedSkeletonTransformsMainThread(Transform& root, const AvatarBindingConstant& avatar);

// Destruction notices: a destroyed bound object is dropped from the constant's arrays.
void RegisterAvatarBindingObjects(AvatarBindingConstant* constant);
void UnregisterAvatarBindingObjects(AvatarBindingConstant* constant);
void InvalidateAvatarBindingObject(AvatarBindingConstant* constant, Object* object);
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant* constant);

// The hierarchy holding every kept place with a hierarchy and the first and last index among
// them, when that range is no more than twice the places' count (and at least one place has a
// hierarchy); null otherwise.
TransformHierarchy* FindTransformPlacesSpan(const BoundTransformPlace* places, uint32_t count, uint32_t& first, uint32_t& last);
} // namespace Animation
} // namespace OstraEngine
