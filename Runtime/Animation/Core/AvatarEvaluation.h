#pragma once
// The avatar side of an animator's frame: root motion integrated into the avatar transform, the
// pivot correction between the feet, the human pose retargeted onto the avatar's human skeleton
// with foot goals and stabilisation, the full-body IK, and the human skeleton written into the
// avatar skeleton pose. Every function but EvaluateAvatarX returns at once for an avatar without
// a human. They touch only the records passed in.
//
// A frame: EvaluateAvatarDX, EvaluateAvatarX (process step); EvaluateAvatarRetarget; with IK,
// EvaluateAvatarIK then EvaluateAvatarEnd.
#include "Runtime/Animation/Core/Avatar.h"

namespace trelim
{
namespace animation
{
// The avatar is the controller bindings' avatar. Writes the foot pivot correction into the motion
// output's delta position, the memory's pivot and pivot weight, and the workspace's frame transform.
void EvaluateAvatarDX(const AvatarConstant* avatar, const AvatarInput* input, AvatarMemory* memory, AvatarWorkspace* workspace,
                      AvatarOutput* output);
// m_AvatarX composed with the step's delta (its translation in body scales for a human).
void EvaluateAvatarX(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                     AvatarWorkspace* workspace);
// RetargetTo onto the workspace's human poses, goal and look-at weights then 0, and with feet IK
// active the foot goals.
void EvaluateAvatarRetarget(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                            AvatarWorkspace* workspace, bool baseLayerOnly);
// The foot goal at full weight, limited to the speeds the clip and the avatar allow when feet are
// stabilised, moved apart by the feet spacing.
void SetIKOnFeet(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace,
                 AvatarOutput& output);
// FullBodySolve when a goal or look-at weight is above 0 (hints first with `computeHints`); the
// feet are stored for the next frame and every weight goes back to 0.
void EvaluateAvatarIK(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                      AvatarWorkspace* workspace, bool computeHints);
// The twisted human pose into the avatar skeleton pose, the hips below the human root's avatar
// parent; nodes the human does not drive keep their bind pose.
void EvaluateAvatarEnd(const AvatarConstant* avatar, const AvatarInput* input, AvatarOutput* output, AvatarMemory* memory,
                       AvatarWorkspace* workspace);
} // namespace animation
} // namespace trelim
