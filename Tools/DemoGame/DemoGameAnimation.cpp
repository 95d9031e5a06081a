/*
 * Builds the animated parts of the demo level in two stages, once for a legacy Animation and once
 * for an Animator with a state machine. A shared asset writer makes the clips, meshes and
 * controller and leaves pointers to them in file-level variables; a level writer then attaches
 * them to objects found by name. The asset stage must therefore run before its level stage, which
 * otherwise finds null and fails. The variables only lend the assets, as the shared assets writer
 * destroys them.
 */
#include "Tools/DemoGame/DemoGameAnimation.h"

#include <cstdio>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Tests/Animation/ControllerWriter.h"
#include "Tests/Animation/StoredMuscleClip.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
// Hand-over from the asset stage to the level stage. Null means that the asset was not made yet
// or, for those the level stage clears, that it was already used.
AnimationClip* gSwingClip = nullptr;
AnimatorController* gFlagController = nullptr;
Mesh* gFlagCube = nullptr;
MonoScript* gSwingScript = nullptr;
Mesh* gSwingQuad = nullptr;
const int kClassID_Script = 114;

using StoredMuscleClip::LineCurve;

bool AddDemoSwingClip(std::vector<Object*>& assets)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return false;
    clip->Reset();
    clip->SetName("DemoSwing");
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapClampForever);
    // Neither transform curve sets a path, so both move the object that carries the Animation; the
    // flag's clips below name a child instead.
    Vector3Curve position;
    position.curve = LineCurve(Vector3f(DemoSwing::kStartX, DemoSwing::kY, 0.0f), Vector3f(DemoSwing::kEndX, DemoSwing::kY, 0.0f),
                          DemoSwing::kLength);
    clip->GetPositionCurves().push_back(position);
    Vector3Curve euler;
    euler.curve = LineCurve(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, DemoSwing::kEndAngle), DemoSwing::kLength);
    clip->GetEulerCurves().push_back(euler);
    // The mesh renderer's colour, through the renderer's material property binding.
    static const char* const kChannels[4] = {"material._Color.r", "material._Color.g", "material._Color.b", "material._Color.a"};
    for (int c = 0; c < 4; ++c)
    {
        FloatCurve colour;
        colour.classID = kClassID_MeshRenderer;
        colour.attribute = kChannels[c];
        // The colour arrays hold three channels, so alpha (c == 3) must not index them and stays
        // at 1 from start to end. Red runs from 0 / 255 = 0 to 255 / 255 = 1, while green has 220
        // / 255, about 0.86, at both ends.
        const float from = c < 3 ? DemoSwing::kStartColour[c] / 255.0f : 1.0f;
        const float to = c < 3 ? DemoSwing::kEndColour[c] / 255.0f : 1.0f;
        colour.curve = LineCurve(from, to, DemoSwing::kLength);
        clip->GetFloatCurves().push_back(colour);
    }
    // The DemoSwing script's own field, through the script asset stored beside the clip: the
    // level's component names the same asset, so the clip's curve finds it.
    MonoScript* script = MakeDemoScriptAsset("DemoSwing");
    FloatCurve progress;
    progress.classID = kClassID_Script;
    progress.script = PPtr<MonoScript>(script);
    progress.attribute = DemoSwing::kProgressField;
    progress.curve = LineCurve(0.0f, 1.0f, DemoSwing::kLength);
    clip->GetFloatCurves().push_back(progress);
    // Heard by the DemoSwing script on the swinging object.
    AnimationEvent halfway;
    // Half of 0.4 s puts the first event at 0.2 s; the second lies exactly on the clip's end. They
    // are listed in time order.
    halfway.time = DemoSwing::kLength / 2.0f;
    halfway.functionName = "OnSwing";
    halfway.data = "halfway";
    AnimationEvent end;
    end.time = DemoSwing::kLength;
    end.functionName = "OnSwingAngle";
    end.floatParameter = DemoSwing::kEndAngle;
    clip->SetRuntimeEvents({halfway, end});
    // Set only once the clip is filled: the early return above leaves both null, and AddDemoSwing
    // then stops with its message.
    gSwingClip = clip;
    gSwingScript = script;
    assets.push_back(script);
    assets.push_back(clip);
    gSwingQuad = MakeDemoQuad("DemoSwingQuad", DemoSwing::kSize);
    assets.push_back(gSwingQuad);
    return true;
}

bool AddDemoSwing(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* swing = FindDemoObject(gameObjects, "Demo Swing");
    if (swing == nullptr || gSwingClip == nullptr || gSwingScript == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo Swing or its clip\n");
        return false;
    }
    swing->SetLayer(DemoScene::kSceneLayer);
    // The material starts in the colour of the curves' first key, so the quad does not change
    // colour abruptly when the clip begins.
    const unsigned char* rgb = DemoSwing::kStartColour;
    Material* flat = MakeDemoFlatMaterial("Demo Swing", ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f), extra);
    const bool shown = flat != nullptr && AddDemoMeshRenderer(*swing, gSwingQuad, flat, extra);
    gSwingQuad = nullptr; // the shared assets writer destroys it
    if (!shown)
        return false;
    Animation* animation = static_cast<Animation*>(AddDemoComponent(*swing, Animation::GetClassIDStatic(), extra));
    if (animation == nullptr)
        return false;
    // The clip is both the default one, which automatic play starts, and the sole entry of the
    // clip list.
    animation->SetClip(gSwingClip);
    animation->SetClips(std::vector<PPtr<AnimationClip>>(1, PPtr<AnimationClip>(gSwingClip)));
    animation->SetPlayAutomatically(true);
    // Copied first because the variable is cleared before the last call. Passing this very asset
    // makes the component refer to the script that the clip's progress curve is bound to.
    MonoScript* script = gSwingScript;
    gSwingScript = nullptr; // the shared assets writer destroys it
    return AddDemoScriptBehaviour(gameObjects, "Demo Swing", "DemoSwing", extra, script);
}
// An animator's clip holding the flag at one local position, built into its muscle constant; a clip
// played once ends there, and its events go with it.
AnimationClip* MakeFlagClip(const char* name, float y, bool loop, const std::vector<AnimationEvent>& events)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->Reset();
    clip->SetName(name);
    // An Animator does not play legacy clips, unlike the Animation component used for the swing.
    clip->SetLegacy(false);
    Vector3Curve position;
    // The path is relative to the object with the Animator, the pole, so the flag must remain its
    // direct child under this name.
    position.path = DemoFlag::kFlagName;
    // Both keys hold the same value, so the clip has a length but no movement.
    position.curve = LineCurve(Vector3f(0.0f, y, 0.0f), Vector3f(0.0f, y, 0.0f), DemoFlag::kClipLength);
    clip->GetPositionCurves().push_back(position);
    // The bake works from the clip's curves, so the position curve has to be in place by now. On
    // failure the clip is destroyed here and the caller has nothing to release.
    if (!StoredMuscleClip::Bake(*clip, DemoFlag::kClipLength, loop))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    clip->SetRuntimeEvents(events);
    return clip;
}

// The flagpole's controller, its two clips, the behaviour on its "Raised" state and the flag's cube.
bool AddDemoFlagAssets(std::vector<Object*>& assets)
{
    AnimationEvent raised;
    raised.time = 0.0f;
    raised.functionName = DemoFlag::kEvent;
    // The lowered clip loops because its state lasts until the bool is set, however long that
    // takes; the raised one runs once, with its event at time 0, the moment it starts.
    AnimationClip* lowered = MakeFlagClip("DemoFlagLowered", DemoFlag::kLoweredY, true, {});
    AnimationClip* up = MakeFlagClip("DemoFlagRaised", DemoFlag::kRaisedY, false, {raised});
    MonoManager* manager = GetMonoManagerPtr();
    // The state behaviour is a managed object, so the scripting runtime must be up with the game's
    // assembly loaded. Each step passes null on to the next, and one check below covers them all.
    MonoClass* behaviourClass = manager != nullptr ? manager->GetMonoClassWithAssemblyName(DemoFlag::kStateBehaviour, "", "Assembly-CSharp.dll")
                                                   : nullptr;
    MonoObject* behaviourObject =
        behaviourClass != nullptr ? Scripting::CreateScriptableObjectWithType(scripting_class_get_system_type_object(behaviourClass), false)
                                  : nullptr;
    DavaVurudirov* behaviour =
        behaviourObject != nullptr ? static_cast<DavaVurudirov*>(Scripting::GetCachedPtrFromScriptingWrapper(behaviourObject)) : nullptr;
    if (lowered == nullptr || up == nullptr || behaviour == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: the flag's clips or its state behaviour %s could not be made\n", DemoFlag::kStateBehaviour);
        // Whichever of the three were made are destroyed, since none has reached the assets list
        // yet.
        for (Object* made : {(Object*)lowered, (Object*)up, (Object*)behaviour})
            if (made != nullptr)
                DestroySingleObject(made);
        return false;
    }
    MonoScript* script = MakeDemoScriptAsset(DemoFlag::kStateBehaviour);
    behaviour->SetScript(PPtr<MonoScript>(script), behaviour->GetInstance());
    behaviour->SetName(DemoFlag::kStateBehaviour);
    // Clip order matters: index 0 goes to the state "Lowered" and index 1 to "Raised".
    AnimatorController* controller = MakeDemoFlagController({PPtr<AnimationClip>(lowered), PPtr<AnimationClip>(up)});
    if (controller == nullptr)
        return false;
    controller->SetBehaviours({PPtr<DavaVurudirov>(behaviour)});
    // The getter gives a const reference; the cast lets the table be filled in place inside the
    // controller.
    StateMachineBehaviourVectorDescription& description =
        const_cast<StateMachineBehaviourVectorDescription&>(controller->GetStateMachineBehaviourVectorDescription());
    // Lookup from state to behaviours: the key (hash of "Raised", layer 0) gives the range start
    // 0, count 1; entry 0 of the indices is 0, which selects the first behaviour set above. The
    // name must match the state in MakeDemoFlagController, or the behaviour belongs to no state.
    StateKey key;
    key.m_StateID = TestSupport::ControllerNameHash("Raised");
    key.m_LayerIndex = 0;
    StateRange range;
    range.m_StartIndex = 0;
    range.m_Count = 1;
    description.m_StateMachineBehaviourRanges = {{key, range}};
    description.m_StateMachineBehaviourIndices = {0};
    gFlagController = controller;
    gFlagCube = MakeDemoCubeMesh("DemoFlagCube", DemoFlag::kSize);
    for (Object* asset : {(Object*)script, (Object*)behaviour, (Object*)lowered, (Object*)up, (Object*)controller, (Object*)gFlagCube})
        assets.push_back(asset);
    return true;
}

// The parts are split over two objects: the flag gets the renderer, while the pole gets the
// Animator and the script, as the clips' path starts at the pole.
bool AddDemoFlagpole(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* pole = FindDemoObject(gameObjects, DemoFlag::kPoleName);
    GameObject* flag = FindDemoObject(gameObjects, DemoFlag::kFlagName);
    if (pole == nullptr || flag == nullptr || gFlagController == nullptr || gFlagCube == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo Flagpole and Demo Flag, or their assets\n");
        return false;
    }
    pole->SetLayer(DemoScene::kSceneLayer);
    flag->SetLayer(DemoScene::kSceneLayer);
    Material* white = MakeDemoFlatMaterial(DemoFlag::kFlagName, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), extra);
    const bool shown = white != nullptr && AddDemoMeshRenderer(*flag, gFlagCube, white, extra);
    gFlagCube = nullptr; // the shared assets writer destroys it
    // Skipped when the renderer failed, so one null check covers both failures.
    Animator* animator = shown ? static_cast<Animator*>(AddDemoComponent(*pole, Animator::GetClassIDStatic(), extra)) : nullptr;
    if (animator == nullptr)
        return false;
    animator->SetRuntimeAnimatorController(gFlagController);
    gFlagController = nullptr;
    return AddDemoScriptBehaviour(gameObjects, DemoFlag::kPoleName, "DemoFlag", extra);
}
} // namespace

AnimatorController* MakeDemoFlagController(const std::vector<PPtr<AnimationClip> >& clips)
{
    AnimatorController* controller = static_cast<AnimatorController*>(
        Object::Produce(kClassID_AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    if (controller == nullptr)
        return nullptr;
    controller->Reset();
    controller->SetName("DemoFlagController");
    // The transition entry leads from state 0 to state 1 on the bool "Raised", a parameter that
    // shares its name with the state. With no clips given, the states and the transition are still
    // built.
    TestSupport::FillStateController(*controller, {"Lowered", "Raised"}, {"Raised"}, clips, {}, {true, false}, {{0, 1, "Raised"}});
    return controller;
}

void AddDemoAnimationWriters()
{
    // Each asset writer is paired with the level writer that uses its results; registering only
    // one of a pair leaves the level writer without assets or the assets without a user.
    TestSupport::AddDemoSharedAssetWriter(&AddDemoSwingClip);
    TestSupport::AddDemoLevelWriter(&AddDemoSwing);
    TestSupport::AddDemoSharedAssetWriter(&AddDemoFlagAssets);
    TestSupport::AddDemoLevelWriter(&AddDemoFlagpole);
}
