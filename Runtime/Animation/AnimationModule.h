#pragma once
// The animation module: its classes (Animation, AnimationClip, Motion, Avatar, the controllers), the
// animation core's tables and the script calls. The player's class registration hands its callbacks to
// the module manager's placeholder for the module before the modules load.
void InstallAnimationModule();

// The module's script calls, one function a binding file, run by its internal-call step in this
// order (the controller parameters', the animation node base's and the custom node's register
// nothing), then the clips' base-class calls.
void ExportRuntimeAnimatorControllerBindings();
void ExportAnimatorBindings();
void ExportAnimatorUtilityBindings();
void ExportAnimatorControllerParameterBindings();
void ExportAnimationsBindings();
void ExportAvatarBuilderBindings();
void ExportAvatarBindings();
void ExportAnimatorOverrideControllerBindings();
void ExportAnimationPlayableBindings();
void ExportAnimationMixerPlayableBindings();
void ExportAnimationLayerMixerPlayableBindings();
void ExportAnimationClipPlayableBindings();
void ExportAnimatorControllerPlayableBindings();
void ExportCustomAnimationPlayableBindings();
void ExportHumanPoseHandlerBindings();
void ExportMotionBindings();
// The module's whole internal-call step: the functions above in their order.
void ExportAnimationModuleBindings();

// The interface the module installs with SetIAnimation while it is initialised; the module's
// clean-up destroys the installed one.
class IAnimation;
IAnimation* CreateAnimationModuleInterface();
void DestroyAnimationModuleInterface(IAnimation* animation);
