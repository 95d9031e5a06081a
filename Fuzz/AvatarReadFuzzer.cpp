// Random bytes read as an avatar object through the streamed and the tolerant readers, in either
// byte order, then repaired as a load does (CheckConsistency) and used: every bone query, the
// tuning and limit setters, the avatar's nodes bound to a hierarchy, a pose handler's round trip,
// and the avatar written out again. A damaged constant must give the reader's failure or an avatar
// left without a constant, never a read outside its blob.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), the rest is the
// object data.
//
// Seeds: run with OSTRA_AVATAR_SEEDS=<folder> set and the fuzzer writes a generic avatar with a
// root-motion chain and a human one, in every mode, there and exits; Fuzz/corpus/AvatarRead was made
// that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/HumanPoseHandler.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Animation/AvatarWorld.h"
#include "Tests/Animation/TPoseRig.h"
#include "Tests/Support/ObjectStreams.h"

namespace
{
Avatar* NewAvatar()
{
    Avatar* avatar = (Avatar*)ProduceObjectOfType<Avatar>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(avatar);
    avatar->SetName("Rig");
    return avatar;
}

// A T-pose: the hierarchy both seeds are built from and every read avatar is bound to.
Transform* g_Root = nullptr;
HumanDescription g_Human;

void WriteSeeds(const char* folder)
{
    int written = 0;
    for (int human = 0; human < 2; ++human)
        for (int mode = 0; mode < 4; ++mode)
        {
            Avatar* avatar = NewAvatar();
            AvatarBuilder::Options options;
            options.avatarType = human ? kAvatarTypeHuman : kAvatarTypeGeneric;
            options.readLocalPose = true;
            HumanDescription description = human ? g_Human : HumanDescription();
            if (!human)
                description.m_RootMotionBoneName = "Hips";
            const std::string error = AvatarBuilder::BuildAvatar(*avatar, *g_Root->GetGameObjectPtr(), description, options);
            if (!error.empty())
                fprintf(stderr, "%s\n", error.c_str());
            dynamic_array<uint8_t> bytes = (mode & 1) ? TestSupport::WriteObjectStreamed<true>(*avatar) : TestSupport::WriteObjectStreamed<false>(*avatar);
            DestroySingleObject(avatar);
            const uint8_t modeByte = (uint8_t)mode;
            const std::string path = std::string(folder) + "/" + (human ? "human" : "generic") + ((mode & 2) ? "-tolerant" : "-streamed") +
                                     ((mode & 1) ? "-swapped" : "");
            FILE* f = fopen(path.c_str(), "wb");
            if (f == nullptr)
                continue;
            fwrite(&modeByte, 1, 1, f);
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
            ++written;
        }
    fprintf(stderr, "wrote %d seeds to %s\n", written, folder);
}

TypeTree g_Tree;

// What animators, scripts and the pose handler read from a loaded avatar.
void Exercise(Avatar& avatar)
{
    volatile float sink = 0;
    sink = sink + avatar.GetHumanScale() + avatar.GetLeftFeetBottomHeight() + avatar.GetRightFeetBottomHeight();
    (void)avatar.IsHuman();
    (void)avatar.HasRootMotion();
    for (int bone = -1; bone <= HumanTrait::BoneCount; ++bone)
    {
        sink = sink + avatar.GetAxisLength(bone) + avatar.GetLimitSign(bone).x + avatar.GetPreRotation(bone).w +
               avatar.GetPostRotation(bone).w + avatar.GetZYRoll(bone, Vector3f(0.1f, 0.2f, 0.3f)).w +
               avatar.GetZYPostQ(bone, Quaternionf::identity(), Quaternionf::identity()).w;
        sink = sink + (float)HumanTrait::GetBoneId(avatar, bone) + (float)HumanTrait::GetColliderId(avatar, bone);
    }
    for (int parameter = 0; parameter < 8; ++parameter)
        avatar.SetParameter(parameter, 0.25f);
    for (int muscle = -1; muscle <= HumanTrait::MuscleCount; ++muscle)
        avatar.SetMuscleMinMax(muscle, -20.0f, 30.0f);

    trelim::memory::TrelimAllocator allocator(kMemAnimation);
    if (const trelim::animation::AvatarConstant* constant = avatar.GetAsset())
    {
        OstraEngine::Animation::AvatarBindingConstant* bindings =
            OstraEngine::Animation::CreateAvatarBindingConstant(*g_Root, constant, allocator);
        OstraEngine::Animation::DestroyAvatarBindingConstant(bindings, allocator);
        // The flattened forms over the same hierarchy: name ids, the pose's values and the scale
        // flags walk the damaged skeleton (a scale on the root reaches every node below it).
        bindings = OstraEngine::Animation::CreateAvatarBindingConstantOpt(*g_Root, constant, allocator);
        OstraEngine::Animation::TransformBinding scale{0, OstraEngine::Animation::kBindTransformScale};
        OstraEngine::Animation::AnimationSetBindings set;
        set.transformBindingsCount = set.transformBindingsNonConstantCount = 1;
        set.transformBindings = &scale;
        OstraEngine::Animation::AnimatorGenericBindingConstant* generic =
            OstraEngine::Animation::CreateAnimatorGenericBindingsOpt(set, *g_Root, constant, nullptr, bindings, true, allocator);
        OstraEngine::Animation::DestroyAnimatorGenericBindings(generic, allocator);
        OstraEngine::Animation::DestroyAvatarBindingConstant(bindings, allocator);
    }
    HumanPoseHandler handler(&avatar, g_Root);
    float muscles[HumanPoseHandler::kMuscleCount] = {};
    Vector3f position(0, 1, 0);
    Quaternionf rotation = Quaternionf::identity();
    if (handler.GetHumanPose(position, rotation, muscles))
        handler.SetHumanPose(position, rotation, muscles);
    dynamic_array<uint8_t> again = TestSupport::WriteObjectStreamed<false>(avatar);
    (void)sink;
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    AvatarWorld::Start();
    g_Root = TPoseRig::Make("Root", g_Human);
    if (const char* folder = getenv("OSTRA_AVATAR_SEEDS"))
    {
        WriteSeeds(folder);
        exit(0);
    }
    Avatar* avatar = NewAvatar();
    GenerateTypeTree(*avatar, g_Tree, kNoTransferInstructionFlags);
    DestroySingleObject(avatar);
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    Avatar* avatar = NewAvatar();
    // Bit 0 swaps the byte order, bit 1 takes the tolerant reader.
    TestSupport::ReadObject((TestSupport::ReaderKind)(mode & 3), bytes, g_Tree, *avatar);
    avatar->CheckConsistency();
    avatar->AwakeFromLoad(0);
    Exercise(*avatar);
    DestroySingleObject(avatar);
    return 0;
}
