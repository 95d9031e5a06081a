#pragma once
// The union of the curve bindings of the clips an animator plays: de-duplicated, sorted and laid out
// as one value array, with the animation core's set whose per-clip tables say which clip curve feeds
// each value. Transform curves constant (and equal) in every clip are put last with their values, so
// that the binding constants can write them once instead of every frame.
#include <stdint.h>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AnimationClip;
struct AnimationClipBindingConstant;

namespace trelim
{
struct ValueArrayConstant;
namespace animation
{
struct ClipMuscleConstant;
struct ControllerConstant;
} // namespace animation
} // namespace trelim

namespace OstraEngine
{
namespace Animation
{
struct TransformBinding
{
    uint32_t path;
    uint32_t bindType; // TransformBindingType
};

struct AnimationSetBindings
{
    uint32_t genericBindingsCount = 0;
    GenericBinding* genericBindings = nullptr;
    uint32_t genericPPtrBindingsCount = 0;
    GenericBinding* genericPPtrBindings = nullptr;
    uint32_t transformBindingsNonConstantCount = 0; // the leading ones, animated in some clip
    uint32_t transformBindingsCount = 0;
    TransformBinding* transformBindings = nullptr;
    uint32_t constantCurveValueCount = 0;
    float* constantCurveValues = nullptr; // of the constant transform bindings, in their order
    trelim::animation::AnimationSet* animationSet = nullptr;
};

// One clip as the builder reads it: the clip (kept in the set's record), its muscle constant and its
// binding constant; a clip without a muscle constant adds no bindings.
struct AnimationSetClipSource
{
    void* clip = nullptr;
    const trelim::animation::ClipMuscleConstant* muscle = nullptr;
    const AnimationClipBindingConstant* bindings = nullptr;
};

AnimationSetBindings* CreateAnimationSetBindings(const AnimationSetClipSource* clips, uint32_t clipCount, uint32_t layerCount,
                                                 const trelim::ValueArrayConstant* controllerValues,
                                                 trelim::memory::Allocator& allocator);
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, int layerCount,
                                                 const trelim::ValueArrayConstant* controllerValues,
                                                 trelim::memory::Allocator& allocator);
// With the controller's layers, values and the layer masks; null for a null controller.
AnimationSetBindings* CreateAnimationSetBindings(const trelim::animation::ControllerConstant* controller,
                                                 const dynamic_array<AnimationClip*>& clips, trelim::memory::Allocator& allocator);
// References that do not resolve are missing clips.
AnimationSetBindings* CreateAnimationSetBindings(const trelim::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip>>& clips,
                                                 trelim::memory::Allocator& allocator);
// One layer, no controller: a clip sampled on its own.
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, trelim::memory::Allocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, trelim::memory::Allocator& allocator);

// Per controller layer, the set's values the layer writes: every float, and the rest where the
// layer's skeleton mask is empty or weighs in their node (or the value has no node).
void CreateAnimationSetLayerMasks(const trelim::animation::ControllerConstant& controller, trelim::animation::AnimationSet& set,
                                  trelim::memory::Allocator& allocator);
} // namespace Animation
} // namespace OstraEngine
