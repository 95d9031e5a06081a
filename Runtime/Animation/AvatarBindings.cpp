// The script calls of "OstraEngine.Avatar", "OstraEngine.AvatarBuilder", "OstraEngine.HumanTrait" and
// "OstraEngine.HumanPoseHandler", and the conversion of the script's human description.
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Animation/HumanPoseHandler.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// Reads the avatar behind a script object. GetReference serves the calls that need an avatar,
// while GetPtr passes the pointer on as it is, for the pose handler to deal with.
typedef ReadOnlyScriptingObjectOfType<Avatar> AvatarArg;
// The script object's pointer field owns the native handler: HumanPoseHandler_Create puts it there
// and HumanPoseHandler_Dispose deletes it.
typedef ScriptingObjectWithIntPtrField<HumanPoseHandler> HandlerArg;
using BindingsInternal::ToUTF8;

const int kAvatarCreatedFromCode = 4;

// The Avatar calls below reach their native object through here, so how a missing avatar is
// treated is decided by GetReference alone.
Avatar& AvatarOf(MonoObject* self)
{
    return AvatarArg(self).GetReference();
}

// Returns an avatar object even when the build fails: the error is logged and the avatar keeps no
// constant from the build, so a script learns of the failure through isValid and not through a
// null result.
MonoObject* BuildAvatarFromCode(GameObject* gameObject, const HumanDescription& description, const AvatarBuilder::Options& options)
{
    // The object is produced and reset before the builder fills it, and awakened only after that,
    // so AwakeFromLoad meets the finished constant or none.
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    avatar->Reset();
    // The builder needs a hierarchy: without a game object the avatar is returned empty.
    const std::string error = gameObject != nullptr ? AvatarBuilder::BuildAvatar(*avatar, *gameObject, description, options)
                                                    : std::string("AvatarBuilder: no game object to build the avatar from");
    // An empty text means success. The avatar's instance id goes with the message so that the log
    // entry is tied to this object.
    if (!error.empty())
        DebugStringToFile(error, 0, __FILE__, __LINE__, kLogModeError, avatar->GetInstanceID());
    avatar->AwakeFromLoad(kAvatarCreatedFromCode);
    return Scripting::ScriptingWrapperFor(avatar);
}

// ---- AvatarBuilder
MonoObject* AvatarBuilder_BuildHumanAvatarMono(MonoObject* gameObject, const MonoHumanDescription* mono)
{
    HumanDescription description;
    // A null description leaves the default one in place, which then passes through the same
    // checks as a given one.
    if (mono != nullptr)
        HumanDescriptionFromMono(*mono, description);
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeHuman;
    // The pose comes from the description and not from the scene: the reference pose is filled
    // from its skeleton entries, and only transforms named there become nodes. With no skeleton
    // entries the name filter is empty, which lets the whole hierarchy in.
    options.readLocalPose = false;
    options.useSkeletonNames = true;
    return BuildAvatarFromCode(ReadOnlyScriptingObjectOfType<GameObject>(gameObject).GetPtr(), description, options);
}

MonoObject* AvatarBuilder_BuildGenericAvatar(MonoObject* gameObject, MonoString* rootMotionName)
{
    GameObject* go = ReadOnlyScriptingObjectOfType<GameObject>(gameObject).GetPtr();
    // A null game object raises a script exception here, whereas the human call above lets it
    // through to BuildAvatarFromCode, which logs an error and returns an empty avatar.
    if (go == nullptr)
        Scripting::RaiseNullException("go is null");
    HumanDescription description;
    // An empty name builds an avatar without a root-motion chain; a name that matches no transform
    // in the hierarchy makes the build fail with an error.
    description.m_RootMotionBoneName = ToUTF8(rootMotionName).c_str();
    // Only the type is set, so the pose source and the name filter keep the defaults of Options.
    AvatarBuilder::Options options;
    options.avatarType = kAvatarTypeGeneric;
    return BuildAvatarFromCode(go, description, options);
}

// ---- Avatar
bool Avatar_Get_isValid(MonoObject* self) { return AvatarOf(self).IsValid(); }
bool Avatar_Get_isHuman(MonoObject* self)
{
    const Avatar& avatar = AvatarOf(self);
    // IsValid has to be asked first: an avatar without a constant has a null asset, and the second
    // half would read through it.
    return avatar.IsValid() && avatar.GetAsset()->isHuman();
}
void Avatar_SetMuscleMinMax(MonoObject* self, int muscle, float min, float max) { AvatarOf(self).SetMuscleMinMax(muscle, min, max); }
void Avatar_SetParameter(MonoObject* self, int parameter, float value) { AvatarOf(self).SetParameter(parameter, value); }
float Avatar_GetAxisLength(MonoObject* self, int bone) { return AvatarOf(self).GetAxisLength(bone); }
// Rotations and vectors cross the script boundary through pointers, here and in the calls below,
// while plain numbers and flags are passed and returned by value.
void Avatar_GetPreRotation(MonoObject* self, int bone, Quaternionf* out) { *out = AvatarOf(self).GetPreRotation(bone); }
void Avatar_GetPostRotation(MonoObject* self, int bone, Quaternionf* out) { *out = AvatarOf(self).GetPostRotation(bone); }
void Avatar_GetZYPostQ(MonoObject* self, int bone, const Quaternionf* parentQ, const Quaternionf* q, Quaternionf* out)
{
    *out = AvatarOf(self).GetZYPostQ(bone, *parentQ, *q);
}
void Avatar_GetZYRoll(MonoObject* self, int bone, const Vector3f* uvw, Quaternionf* out) { *out = AvatarOf(self).GetZYRoll(bone, *uvw); }
void Avatar_GetLimitSign(MonoObject* self, int bone, Vector3f* out) { *out = AvatarOf(self).GetLimitSign(bone); }

// ---- HumanTrait
MonoArray* TraitNames(const std::vector<OstraStr>& names)
{
    // A new script array is made on each call, with the names in the order of the native list. For
    // bones the index in it is therefore the bone number that the other trait calls take.
    MonoArray* array = scripting_array_new(GetMonoManager().GetCommonClasses().string, sizeof(MonoString*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, i, scripting_string_new(names[i].c_str()));
    return array;
}
int HumanTrait_Get_MuscleCount() { return HumanTrait::MuscleCount; }
int HumanTrait_Get_BoneCount() { return HumanTrait::BoneCount; }
MonoArray* HumanTrait_Get_MuscleName() { return TraitNames(HumanTrait::GetMuscleName()); }
MonoArray* HumanTrait_Get_BoneName() { return TraitNames(HumanTrait::GetBoneName()); }
int HumanTrait_MuscleFromBone(int bone, int dof) { return HumanTrait::MuscleFromBone(bone, dof); }
int HumanTrait_BoneFromMuscle(int muscle) { return HumanTrait::BoneFromMuscle(muscle); }
bool HumanTrait_RequiredBone(int bone) { return HumanTrait::RequiredBone(bone); }
int HumanTrait_Get_RequiredBoneCount() { return HumanTrait::RequiredBoneCount(); }
// Unlike the other trait calls this one depends on a particular avatar, so it needs a real one and
// goes through GetReference.
bool HumanTrait_HasCollider(MonoObject* avatar, int bone) { return HumanTrait::HasCollider(AvatarArg(avatar).GetReference(), bone); }
float HumanTrait_GetMuscleDefaultMin(int muscle) { return HumanTrait::GetMuscleDefaultMin(muscle); }
float HumanTrait_GetMuscleDefaultMax(int muscle) { return HumanTrait::GetMuscleDefaultMax(muscle); }
// A bone at the top of the human hierarchy gives -1, the value at which the avatar builder's climb
// through the parents stops.
int HumanTrait_GetParentBone(int bone) { return HumanTrait::GetParent(bone); }

// ---- HumanPoseHandler
void HumanPoseHandler_Dispose(MonoObject* self)
{
    if (self == nullptr)
        return;
    HandlerArg handler(self);
    delete handler.GetPtr();
    // Clearing the field makes a second Dispose harmless, as deleting null does nothing, and makes
    // the pose calls below do nothing once the handler is gone.
    handler.SetPtr(nullptr);
}
void HumanPoseHandler_Create(MonoObject* self, MonoObject* avatar, MonoObject* root)
{
    HandlerArg handler(self);
    // A handler the object already holds is deleted first, so running the constructor call twice
    // on one object does not leak the earlier one.
    delete handler.GetPtr();
    // GetPtr hands the avatar and the root on without a test here, so it is the handler's
    // constructor that decides what to do when one of them is null.
    handler.SetPtr(new HumanPoseHandler(AvatarArg(avatar).GetPtr(), ReadOnlyScriptingObjectOfType<Transform>(root).GetPtr()));
}
// The muscle array must hold one float a muscle; a shorter one is neither read nor written.
float* MuscleArrayBuffer(MonoArray* muscles)
{
    // The pose code gets a bare pointer without a length, so this test is what keeps it inside the
    // script's array. A longer array is accepted and its extra elements are not part of the pose.
    if (scripting_array_length_safe(muscles) < (size_t)HumanPoseHandler::kMuscleCount)
        return nullptr;
    // This points into the script array itself and is no copy: GetHumanPose writes its muscles
    // straight into it. The callers use it within the call and do not keep it.
    return (float*)scripting_array_element_ptr(muscles, 0, sizeof(float));
}
void HumanPoseHandler_GetHumanPose(MonoObject* self, Vector3f* bodyPosition, Quaternionf* bodyRotation, MonoArray* muscles)
{
    HumanPoseHandler* handler = self != nullptr ? HandlerArg(self).GetPtr() : nullptr;
    float* buffer = MuscleArrayBuffer(muscles);
    // Without a handler or a long enough array the call returns quietly, and the position, the
    // rotation and the array keep what the script had in them.
    if (handler != nullptr && buffer != nullptr)
        handler->GetHumanPose(*bodyPosition, *bodyRotation, buffer);
}
void HumanPoseHandler_SetHumanPose(MonoObject* self, const Vector3f* bodyPosition, const Quaternionf* bodyRotation, MonoArray* muscles)
{
    HumanPoseHandler* handler = self != nullptr ? HandlerArg(self).GetPtr() : nullptr;
    const float* buffer = MuscleArrayBuffer(muscles);
    // The same two conditions as for reading: if either fails, no pose is applied and no error is
    // raised.
    if (handler != nullptr && buffer != nullptr)
        handler->SetHumanPose(*bodyPosition, *bodyRotation, buffer);
}

// Each binding list is expanded twice, once into names and once into functions, so entry i of one
// table always belongs to entry i of the other. A new call needs one X line here and nothing in
// the tables.
#define OSTRA_AVATAR_BUILDER_BINDINGS(X)                                                                                    \
    X("AvatarBuilder::INTERNAL_CALL_BuildHumanAvatarMono", AvatarBuilder_BuildHumanAvatarMono)                              \
    X("AvatarBuilder::BuildGenericAvatar", AvatarBuilder_BuildGenericAvatar)

// The HumanTrait calls sit in this list too, so they are registered together with those of Avatar
// and have no export function of their own.
#define OSTRA_AVATAR_BINDINGS(X)                                                                                            \
    X("Avatar::get_isValid", Avatar_Get_isValid)                                                                           \
    X("Avatar::get_isHuman", Avatar_Get_isHuman)                                                                           \
    X("Avatar::SetMuscleMinMax", Avatar_SetMuscleMinMax)                                                                   \
    X("Avatar::SetParameter", Avatar_SetParameter)                                                                         \
    X("Avatar::GetAxisLength", Avatar_GetAxisLength)                                                                       \
    X("Avatar::INTERNAL_CALL_GetPreRotation", Avatar_GetPreRotation)                                                       \
    X("Avatar::INTERNAL_CALL_GetPostRotation", Avatar_GetPostRotation)                                                     \
    X("Avatar::INTERNAL_CALL_GetZYPostQ", Avatar_GetZYPostQ)                                                               \
    X("Avatar::INTERNAL_CALL_GetZYRoll", Avatar_GetZYRoll)                                                                 \
    X("Avatar::INTERNAL_CALL_GetLimitSign", Avatar_GetLimitSign)                                                           \
    X("HumanTrait::get_MuscleCount", HumanTrait_Get_MuscleCount)                                                           \
    X("HumanTrait::get_MuscleName", HumanTrait_Get_MuscleName)                                                             \
    X("HumanTrait::get_BoneCount", HumanTrait_Get_BoneCount)                                                               \
    X("HumanTrait::get_BoneName", HumanTrait_Get_BoneName)                                                                 \
    X("HumanTrait::MuscleFromBone", HumanTrait_MuscleFromBone)                                                             \
    X("HumanTrait::BoneFromMuscle", HumanTrait_BoneFromMuscle)                                                             \
    X("HumanTrait::RequiredBone", HumanTrait_RequiredBone)                                                                 \
    X("HumanTrait::get_RequiredBoneCount", HumanTrait_Get_RequiredBoneCount)                                               \
    X("HumanTrait::HasCollider", HumanTrait_HasCollider)                                                                   \
    X("HumanTrait::GetMuscleDefaultMin", HumanTrait_GetMuscleDefaultMin)                                                   \
    X("HumanTrait::GetMuscleDefaultMax", HumanTrait_GetMuscleDefaultMax)                                                   \
    X("HumanTrait::GetParentBone", HumanTrait_GetParentBone)

#define OSTRA_HUMAN_POSE_HANDLER_BINDINGS(X)                                                                                \
    X("HumanPoseHandler::Dispose", HumanPoseHandler_Dispose)                                                               \
    X("HumanPoseHandler::Internal_HumanPoseHandler", HumanPoseHandler_Create)                                              \
    X("HumanPoseHandler::INTERNAL_CALL_Internal_GetHumanPose", HumanPoseHandler_GetHumanPose)                              \
    X("HumanPoseHandler::INTERNAL_CALL_Internal_SetHumanPose", HumanPoseHandler_SetHumanPose)

// Adjacent literals are joined by the compiler: "Avatar::get_isValid" becomes
// "OstraEngine.Avatar::get_isValid". The trailing comma belongs to the macro, since the lists
// themselves have none.
#define OSTRA_BINDING_NAME(name, function) "OstraEngine." name,
// The cast drops the function's type, so nothing checks at compile time that a signature matches
// its script declaration; the two have to be changed together.
#define OSTRA_BINDING_FUNCTION(name, function) (const void*)&function,
// The closing null marks the end of a table, as RegisterBindingTable is given no count. Both
// tables of a pair need it.
const char* const s_AvatarBuilderBindingNames[] = {OSTRA_AVATAR_BUILDER_BINDINGS(OSTRA_BINDING_NAME) nullptr};
const void* const s_AvatarBuilderBindingFunctions[] = {OSTRA_AVATAR_BUILDER_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
const char* const s_AvatarBindingNames[] = {OSTRA_AVATAR_BINDINGS(OSTRA_BINDING_NAME) nullptr};
const void* const s_AvatarBindingFunctions[] = {OSTRA_AVATAR_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
const char* const s_HumanPoseHandlerBindingNames[] = {OSTRA_HUMAN_POSE_HANDLER_BINDINGS(OSTRA_BINDING_NAME) nullptr};
const void* const s_HumanPoseHandlerBindingFunctions[] = {OSTRA_HUMAN_POSE_HANDLER_BINDINGS(OSTRA_BINDING_FUNCTION) nullptr};
#undef OSTRA_BINDING_NAME
#undef OSTRA_BINDING_FUNCTION
} // namespace

void ExportAvatarBuilderBindings()
{
    RegisterBindingTable(s_AvatarBuilderBindingNames, s_AvatarBuilderBindingFunctions);
}

void ExportHumanPoseHandlerBindings()
{
    RegisterBindingTable(s_HumanPoseHandlerBindingNames, s_HumanPoseHandlerBindingFunctions);
}

// Registers the Avatar calls and the HumanTrait calls in one table.
void ExportAvatarBindings()
{
    RegisterBindingTable(s_AvatarBindingNames, s_AvatarBindingFunctions);
}
