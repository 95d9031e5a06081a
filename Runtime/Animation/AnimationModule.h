#pragma once
// The animation module: its classes (Animation, AnimationClip, Motion, Avatar), the animation core's
// tables, the legacy components' and the avatars' script calls. The player's class registration hands its callbacks
// to the module manager's placeholder for the module before the modules load.
void InstallAnimationModule();
void ExportAnimationBindings();
void ExportAvatarBindings();
// The controller assets' calls (the clip lists, the override controller's).
void ExportAnimatorOverrideControllerBindings();
// The animation nodes' calls; part of the module's internal-call step.
void ExportAnimationPlayableBindings();
// The controller nodes' calls, after the clip node's.
void ExportAnimatorControllerPlayableBindings();
// The clips' base-class calls, registered after the module's others.
void ExportMotionBindings();
// The interface the module installs with SetIAnimation while it is initialised; the module's
// clean-up destroys the installed one.
class IAnimation;
IAnimation* CreateAnimationModuleInterface();
void DestroyAnimationModuleInterface(IAnimation* animation);
