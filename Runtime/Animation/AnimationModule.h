#pragma once
// The animation module: its classes (Animation, AnimationClip, Motion, Avatar), the animation core's
// tables, the legacy components' and the avatars' script calls. The player's class registration hands its callbacks
// to the module manager's placeholder for the module before the modules load.
void InstallAnimationModule();
void ExportAnimationBindings();
void ExportAvatarBindings();
// The animation nodes' calls; part of the module's internal-call step.
void ExportAnimationPlayableBindings();
void ExportAnimatorControllerPlayableBindings();
// The interface the module installs with SetIAnimation while it is initialised.
class IAnimation;
IAnimation* GetAnimationModuleInterface();
