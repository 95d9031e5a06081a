// The animator's script-facing parameter, layer, state and speed operations: each answers from or
// writes to the controller playables its current playable holds, and gives a neutral answer (or
// the code for "no playable") when it plays nothing.
#include <math.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorParameterHash.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Damping.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace
{
// Added to the result codes the controller playables return. ValidateParameterString has no case
// for it, so it logs nothing more: ValidateHasPlayable has already warned by the time this code is
// returned.
const int kAnimatorPlaysNoPlayable = 64;

// The controller playables an operation acts on; empty when the animator plays nothing.
const std::vector<AnimatorControllerPlayable*>& Playables(Animator& animator)
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call; a local vector would leave the caller with a dangling reference.
    static const std::vector<AnimatorControllerPlayable*> none;
    if (!animator.ValidateHasPlayable())
        return none;
    // The cache is brought up to date before it is handed out, so callers go through this function
    // and don't read the cache member directly.
    animator.PrepareAnimatorControllerPlayableCache();
    return animator.GetControllerPlayableCache();
}

// Reads and triggers use the front playable of the cache. Null means there is nothing to ask, and
// callers turn that into their own neutral value.
AnimatorControllerPlayable* First(Animator& animator)
{
    const std::vector<AnimatorControllerPlayable*>& playables = Playables(animator);
    return playables.empty() ? nullptr : playables.front();
}

// T is deduced from both the value and the member pointer, so the two must agree, and the
// parameter's type also picks the right overload of the playable's setter.
template<class T>
int SetOnAll(Animator& animator, uint32_t id, const T& value, int (AnimatorControllerPlayable::*set)(uint32_t, const T&))
{
    const std::vector<AnimatorControllerPlayable*>& playables = Playables(animator);
    if (playables.empty())
        return kAnimatorPlaysNoPlayable;
    int result = 0;
    // Every playable is written even if an earlier one reports a problem. The codes are merged bit
    // by bit: with a single playable its code comes back unchanged, since 0 | code is code.
    for (AnimatorControllerPlayable* playable : playables)
        result |= (playable->*set)(id, value);
    return result;
}

// The value is reset before the playable is looked up, so the caller reads 0, 0.0 or false, and
// not an uninitialised variable, when there is no playable.
template<class T>
int GetFromFirst(Animator& animator, uint32_t id, T& value, int (AnimatorControllerPlayable::*get)(uint32_t, T&))
{
    value = T();
    AnimatorControllerPlayable* playable = First(animator);
    return playable != nullptr ? (playable->*get)(id, value) : kAnimatorPlaysNoPlayable;
}
} // namespace

// A null string is answered here with ID 0, because the length and character calls below need a
// real string object. The script string is hashed in place, without a copy.
uint32_t Animator::ScriptingStringToCRC32(MonoString* name)
{
    if (name == nullptr)
        return 0;
    return CRC32OfUTF16Name((const uint16_t*)mono_string_chars(name), (size_t)mono_string_length(name));
}

// Tests for a bound playable and logs when there is none, so a query that merely returns a neutral
// value still leaves a warning. Code that must stay quiet tests m_BoundPlayable itself, as
// GetBehaviour does.
bool Animator::ValidateHasPlayable() const
{
    if (m_BoundPlayable != nullptr)
        return true;
    WarningStringIfLoggingActive("Animator is not playing a Playable");
    return false;
}

// ---- parameters --------------------------------------------------------------------------------

int Animator::SetFloat(uint32_t id, float value)
{
    return SetOnAll(*this, id, value, &AnimatorControllerPlayable::SetFloat);
}

int Animator::SetBool(uint32_t id, bool value)
{
    return SetOnAll(*this, id, value, &AnimatorControllerPlayable::SetBool);
}

int Animator::SetInteger(uint32_t id, int value)
{
    return SetOnAll(*this, id, value, &AnimatorControllerPlayable::SetInteger);
}

// Moves the parameter towards the target in one damped step: the current value is read back,
// damped over deltaTime, and the single result is written to every playable through SetFloat.
int Animator::SetFloatDamp(uint32_t id, float value, float dampTime, float deltaTime)
{
    const std::vector<AnimatorControllerPlayable*>& playables = Playables(*this);
    if (playables.empty())
        return kAnimatorPlaysNoPlayable;
    trelim::dynamics::ScalDamp damp;
    damp.dampTime = dampTime;
    // The current value only matters when there is a damping time; for zero, negative or NaN the
    // read is skipped.
    if (dampTime > 0.0f)
    {
        for (AnimatorControllerPlayable* playable : playables)
        {
            float read = 0.0f;
            // A playable whose parameter is missing or of another type is passed over. When
            // several match, the last one in cache order supplies the starting value, so playables
            // that held different values all end up with the same one.
            if (playable->GetFloat(id, read) == kParameterMatchType)
                damp.value = read;
        }
    }
    damp.Evaluate(value, deltaTime);
    return SetFloat(id, damp.value);
}

// The unnamed bool has no effect on the result.
int Animator::GetFloat(uint32_t id, float& value, bool)
{
    return GetFromFirst(*this, id, value, &AnimatorControllerPlayable::GetFloat);
}

int Animator::GetBool(uint32_t id, bool& value)
{
    return GetFromFirst(*this, id, value, &AnimatorControllerPlayable::GetBool);
}

int Animator::GetInteger(uint32_t id, int& value)
{
    return GetFromFirst(*this, id, value, &AnimatorControllerPlayable::GetInteger);
}

// Goes to the first playable only, as ResetTrigger does, while SetFloat, SetBool and SetInteger
// write to all of them.
int Animator::SetTrigger(uint32_t id)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->SetTrigger(id) : kAnimatorPlaysNoPlayable;
}

int Animator::ResetTrigger(uint32_t id)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->ResetTrigger(id) : kAnimatorPlaysNoPlayable;
}

int Animator::ParameterControlledByCurve(uint32_t id)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->ParameterControlledByCurve(id) : kAnimatorPlaysNoPlayable;
}

// False can mean either that the parameter is absent or that nothing is playing; the second case
// also logs a warning.
bool Animator::HasParameter(uint32_t id)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr && playable->HasParameter(id);
}

std::vector<AnimatorControllerParameter> Animator::GetParameters()
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->GetParameters() : std::vector<AnimatorControllerParameter>();
}

// Turns a code from the setters and getters into a warning and changes nothing else. Codes without
// a case, success included, pass silently.
void Animator::ValidateParameterString(int result, const char* name) const
{
    switch (result)
    {
        case kParameterMismatchType: WarningStringIfLoggingActive(Format("Parameter type '%s' does not match.", name)); break;
        case kParameterDoesNotExist: WarningStringIfLoggingActive(Format("Parameter '%s' does not exist.", name)); break;
        case kAnimatorNotInitialized: WarningStringIfLoggingActive("Animator has not been initialized."); break;
        case kParameterIsControlledByCurve: WarningStringIfLoggingActive(Format("Parameter '%s' is controlled by a curve.", name)); break;
        default: break;
    }
}

// Used when only the hash is known. It is printed as a signed number, so 4294967295 appears as
// "Hash -1". The formatted temporary lives until the call ends, which keeps its c_str() valid.
void Animator::ValidateParameterID(int result, uint32_t id) const
{
    ValidateParameterString(result, Format("Hash %d", (int)id).c_str());
}

// ---- layers and states -------------------------------------------------------------------------

int Animator::GetLayerCount()
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->GetLayerCount() : 0;
}

// With no playable the answer is -1, since 0 is a real layer index.
int Animator::GetLayerIndex(const char* name)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->GetLayerIndex(name) : -1;
}

core::string Animator::GetLayerName(int layer)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->GetLayerName(layer) : core::string();
}

// The -1 for "no playable" can be told apart from a layer whose weight is 0.
float Animator::GetLayerWeight(int layer)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->GetLayerWeight(layer) : -1.0f;
}

// Written to every playable, while GetLayerWeight reads back from the first. With nothing playing
// the loop runs over the empty vector and only the warning is left.
void Animator::SetLayerWeight(int layer, float weight)
{
    for (AnimatorControllerPlayable* playable : Playables(*this))
        playable->SetLayerWeight(layer, weight);
}

bool Animator::IsInTransition(int layer)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr && playable->IsInTransition(layer);
}

// The info is cleared first, so a false return never leaves the caller with the state of an
// earlier query.
bool Animator::GetAnimatorStateInfo(int layer, int which, AnimatorStateInfo& info)
{
    info.Clear();
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr && playable->GetAnimatorStateInfo(layer, which, info);
}

// Nothing is cleared here: without a playable the caller's info keeps its old contents, so it
// should be read only after a true return.
bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr && playable->GetAnimatorTransitionInfo(layer, info);
}

// The vector is passed on as it came in, and stays untouched when there is no playable.
bool Animator::GetAnimatorClipInfo(int layer, bool current, std::vector<AnimatorClipInfo>& clips)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr && playable->GetAnimatorClipInfo(layer, current, clips);
}

bool Animator::HasState(int layer, uint32_t stateHash)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr && playable->HasState(layer, stateHash);
}

core::string Animator::GetAnimatorStateName(int layer, bool current)
{
    AnimatorControllerPlayable* playable = First(*this);
    return playable != nullptr ? playable->GetAnimatorStateName(layer, current) : core::string();
}

// Go-to requests reach every controller node, and only an animator with a controller makes them.
static void GotoOnAll(Animator& animator, void (AnimatorControllerPlayable::*go)(int, uint32_t, float, float, float), int layer,
                      uint32_t stateHash, float time, float transitionDuration, float transitionTime)
{
    // Two checks apply. Without a controller this warning is logged and no request is made; with a
    // controller but no bound playable, Playables logs its own warning and the loop has nothing to
    // visit.
    if (!animator.HasAnimatorController())
    {
        animator.WarningStringIfLoggingActive("Animator does not have an AnimatorController");
        return;
    }
    for (AnimatorControllerPlayable* playable : Playables(animator))
        (playable->*go)(layer, stateHash, time, transitionDuration, transitionTime);
}

// Differs from GotoStateInFixedTime only in the playable method it selects; layer, times and
// durations are forwarded unchecked.
void Animator::GotoState(int layer, uint32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime)
{
    GotoOnAll(*this, &AnimatorControllerPlayable::GotoState, layer, stateHash, normalizedTime, transitionDuration, transitionTime);
}

void Animator::GotoStateInFixedTime(int layer, uint32_t stateHash, float fixedTime, float transitionDuration, float transitionTime)
{
    GotoOnAll(*this, &AnimatorControllerPlayable::GotoStateInFixedTime, layer, stateHash, fixedTime, transitionDuration, transitionTime);
}

// Asks m_ControllerPlayable directly and not the cache, so the HasAnimatorController test has to
// come before the pointer is used.
core::string Animator::ResolveHash(uint32_t hash)
{
    return HasAnimatorController() ? m_ControllerPlayable->ResolveHash(hash) : core::string();
}

// Finds the root node of the blend tree a state plays on a layer, and the workspace that goes with
// it. Both outputs start as null and are assigned together at the very end, so every early return
// reports "nothing found".
void Animator::GetRootBlendTreeConstantAndWorkspace(int layer, uint32_t stateHash, const trelim::animation::BlendTreeNodeConstant*& node,
                                                    trelim::animation::BlendTreeWorkspace*& workspace)
{
    node = nullptr;
    workspace = nullptr;
    // The layer index is used unchecked in the arrays below, so it must be validated first.
    if (!HasAnimatorController() || !m_ControllerPlayable->ValidateLayerIndex(layer))
        return;
    const AnimatorControllerPlayable::Memory& records = m_ControllerPlayable->GetMemory();
    const trelim::animation::ControllerConstant& constant = *records.constant;
    const trelim::animation::LayerConstant& layerConstant = *constant.m_LayerArray[layer];
    // A layer doesn't own its state machine but refers to it by index, so several layers can share
    // one machine and differ in their motion set.
    const trelim::statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray[layerConstant.m_StateMachineIndex];
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const trelim::statemachine::StateConstant& state = *machine.m_StateConstantArray[s];
        // The hash may be of the full path, the path or the bare name. The first state in array
        // order that matches any of them wins, so a bare name shared by two states finds the
        // earlier one.
        if (state.m_FullPathID != stateHash && state.m_PathID != stateHash && state.m_NameID != stateHash)
            continue;
        const uint32_t motionSet = layerConstant.m_StateMachineMotionSetIndex;
        if (motionSet >= state.m_BlendTreeConstantIndexCount)
            return;
        // The motion set selects an entry, and the entry selects the tree. With entries {0, -1},
        // motion set 0 uses tree 0, while motion set 1 has no tree and returns with both outputs
        // null.
        const int32_t treeIndex = state.m_BlendTreeConstantIndexArray[motionSet];
        if (treeIndex < 0 || (uint32_t)treeIndex >= state.m_BlendTreeConstantCount || state.m_BlendTreeConstantArray[treeIndex].IsNull())
            return;
        const trelim::animation::BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[treeIndex];
        // Node 0 is the root read below, so an empty tree must stop here. The workspace array is
        // indexed by state machine, like the constants, and is checked against its own count.
        if (tree.m_NodeCount == 0 || records.workspace == nullptr ||
            layerConstant.m_StateMachineIndex >= records.workspace->stateMachineCount)
            return;
        // This workspace is found through the state machine alone, not through the state that
        // matched.
        const trelim::statemachine::StateWorkspace* stateWorkspace =
            records.workspace->stateMachineWorkspaces[layerConstant.m_StateMachineIndex]->m_StateWorkspace;
        if (stateWorkspace == nullptr || motionSet >= stateWorkspace->m_MotionSetCount)
            return;
        node = tree.m_NodeArray[0].Get();
        workspace = stateWorkspace->m_BlendTreeWorkspaceArray[motionSet];
        return;
    }
}

// Returns the first match in cache order, or null. The bound playable is tested directly, so
// asking an idle animator logs no warning.
DavaVurudirov* Animator::GetBehaviour(MonoClass* klass)
{
    if (m_BoundPlayable == nullptr)
        return nullptr;
    // The cache is dropped before it is prepared, so the search doesn't run over a list of
    // playables gathered earlier.
    ForgetControllerPlayableCache();
    PrepareAnimatorControllerPlayableCache();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
        if (DavaVurudirov* behaviour = playable->GetBehaviour(klass))
            return behaviour;
    return nullptr;
}

// Collects the matches of every playable, in cache order and then in each playable's own order.
// The vector is the caller's, but the behaviours in it are plain pointers that pass no ownership.
std::vector<DavaVurudirov*> Animator::GetBehaviours(MonoClass* klass)
{
    std::vector<DavaVurudirov*> found;
    if (m_BoundPlayable == nullptr)
        return found;
    ForgetControllerPlayableCache();
    PrepareAnimatorControllerPlayableCache();
    for (AnimatorControllerPlayable* playable : m_ControllerPlayableCache)
    {
        const std::vector<DavaVurudirov*> own = playable->GetBehaviours(klass);
        found.insert(found.end(), own.begin(), own.end());
    }
    return found;
}

// ---- speed ---------------------------------------------------------------------------------------

void Animator::SetSpeed(float speed)
{
    // Offline, -0.5 logs the warning and is stored as 0. NaN fails both comparisons, so it becomes
    // 0 without a warning. In the other recorder modes the speed is stored as given, since a
    // negative speed while recording means rewinding.
    if (m_RecorderMode == kRecorderOffline)
    {
        if (speed < 0.0f)
            WarningStringIfLoggingActive("Animator.speed can only be negative when Animator recorder is enabled. "
                                         "Animator.recorderMode != AnimatorRecorderMode.Offline");
        // NaN as well: an offline animator never runs backwards or by an undefined rate.
        m_Speed = speed > 0.0f ? speed : 0.0f;
    }
    else
        m_Speed = speed;
    // m_Speed has to be stored before this, because IsAutoPlayingBack reads it: while recording, a
    // change from 1 to -1 turns the flag on and a change back turns it off.
    if (trelim::animation::ControllerMemory* memory = GetControllerMemory())
        memory->m_InPlayback = IsAutoPlayingBack();
    if (trelim::animation::ControllerInput* input = GetControllerInput())
        input->speed = m_Speed;
}

// A clip whose ID no longer resolves to an object is handed to script as ID 0, while its weight is
// still reported.
void AnimatorClipInfoToMono(const AnimatorClipInfo& info, MonoAnimatorClipInfo& mono)
{
    mono.clipInstanceID = Object::IDToPointer(info.clipInstanceID) != nullptr ? info.clipInstanceID : 0;
    mono.weight = info.weight;
}
