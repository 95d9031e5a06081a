#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RefuseImmediateDestruction.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"

namespace
{
// The script-cache slot whose validator checked the message's method: 22 for the first message,
// one further for each next bit; -1 for any other value.
int StateMachineMessageMethodSlot(uint32_t message)
{
    for (int bit = 0; bit < 7; ++bit)
        if (message == (1u << bit))
            return 22 + bit;
    return -1;
}
} // namespace

const char* StateMachineMessageMethodName(uint32_t message)
{
    switch (message)
    {
        case 1: return "OnStateEnter";
        case 2: return "OnStateExit";
        case 4: return "OnStateUpdate";
        case 8: return "OnStateMove";
        case 16: return "OnStateIK";
        case 32: return "OnStateMachineEnter";
        case 64: return "OnStateMachineExit";
        default: return nullptr;
    }
}

bool StateMachineBehaviourPlayer::IsSenderEnabled() const
{
    return m_Sender != nullptr && m_Sender->IsInitialized();
}

bool StateMachineBehaviourPlayer::HasStateMachineBehaviour() const
{
    return m_Sender != nullptr && m_Sender->HasStateMachineBehaviour();
}

std::pair<uint32_t, uint32_t> StateMachineBehaviourPlayer::FindStateBehavioursRange(uint32_t stateKey, int32_t layer) const
{
    const StateMachineBehaviourVectorDescription* description =
        m_Sender != nullptr ? m_Sender->GetStateMachineBehaviourVectorDescription() : nullptr;
    if (description == nullptr)
        return std::make_pair(0u, 0u);
    const std::vector<std::pair<StateKey, StateRange> >& ranges = description->m_StateMachineBehaviourRanges;
    StateKey key;
    key.m_StateID = stateKey;
    key.m_LayerIndex = layer;
    size_t low = 0, high = ranges.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (ranges[middle].first < key)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < ranges.size() && !(key < ranges[low].first) && !(ranges[low].first < key))
        return std::make_pair(ranges[low].second.m_StartIndex, ranges[low].second.m_Count);
    return std::make_pair(0u, 0u);
}

bool StateMachineBehaviourPlayer::FireBehaviour(uint32_t stateKey, int32_t layer, ScriptingArguments& arguments, uint32_t message,
                                                bool stateCallback)
{
    if (m_Sender == nullptr)
        return false;
    const StateMachineBehaviourVectorDescription* description = m_Sender->GetStateMachineBehaviourVectorDescription();
    if (description == nullptr)
        return false;
    const std::pair<uint32_t, uint32_t> range = FindStateBehavioursRange(stateKey, layer);
    const char* methodName = StateMachineMessageMethodName(message);
    // The states' callbacks take the animator, the state and the layer; the machines' the animator
    // and the path; one more parameter receives the controller playable.
    const int baseCount = stateCallback ? 3 : 2;
    bool invoked = false;
    for (uint32_t i = 0; i < range.second && IsSenderEnabled(); ++i)
    {
        // A script may have changed the controller: the tables are read again for each behaviour.
        description = m_Sender->GetStateMachineBehaviourVectorDescription();
        // Indices come from data: one outside either table names no behaviour.
        const uint64_t slot = (uint64_t)range.first + i;
        if (description == nullptr || slot >= description->m_StateMachineBehaviourIndices.size())
            break;
        const uint32_t index = description->m_StateMachineBehaviourIndices[(size_t)slot];
        const std::vector<PPtr<DavaVurudirov> >& behaviours = m_Sender->GetStateMachineBehaviours();
        if (index >= behaviours.size())
            continue;
        DavaVurudirov* behaviour = behaviours[index];
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        if (methodName == nullptr)
        {
            DebugStringToFile(Format("Unknow Message ID: %x", message), 0, __FILE__, __LINE__, kLogModeWarning,
                              m_Animator != nullptr ? m_Animator->GetInstanceID() : 0);
            continue;
        }
        // Only a method whose parameter list the class's validator accepted receives the message.
        const ScriptingMethodMono method = behaviour->GetMethod(StateMachineMessageMethodSlot(message));
        if (method.method == nullptr)
            continue;
        const int count = scripting_method_get_argument_count(method);
        if (count > baseCount + 1)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        // The animator comes first; its wrapper is made for the first behaviour that takes it, since
        // no script may have asked for it yet. Made afresh for each: a script may destroy it.
        if (count > 0)
            invocation.arguments.AddObject(m_Animator != nullptr ? Scripting::ScriptingWrapperFor(m_Animator) : nullptr);
        for (int a = 0; a + 1 < count && a < arguments.GetCount(); ++a)
        {
            switch (arguments.GetTypeAt(a))
            {
                case ScriptingArguments::kInt: invocation.arguments.AddInt(arguments.GetIntAt(a)); break;
                case ScriptingArguments::kStruct: invocation.arguments.AddStruct(arguments.InMonoFormat()[a]); break;
                default: invocation.arguments.AddObject(arguments.GetObjectAt(a)); break;
            }
        }
        HPlayable handle = HPlayable::Null;
        if (count == baseCount + 1)
        {
            handle = m_Owner != nullptr ? m_Owner->Handle() : HPlayable::Null;
            invocation.arguments.AddStruct(&handle);
        }
        MonoException* exception = nullptr;
        {
            // Called inside the controller node's update (the director's preparation for the state
            // machines' messages): what it walks is destroyed later, not under it.
            RefuseImmediateDestruction refuse;
            invocation.Invoke(&exception);
        }
        invoked = invoked || exception == nullptr;
    }
    return invoked;
}

bool StateMachineBehaviourPlayer::FireStateBehaviour(const AnimatorStateInfo& info, int layer, uint32_t message)
{
    AnimatorStateInfo copy = info;
    ScriptingArguments arguments;
    arguments.AddStruct(&copy);
    arguments.AddInt(layer);
    return FireBehaviour((uint32_t)info.fullPathHash, layer, arguments, message, true);
}

bool StateMachineBehaviourPlayer::FireStateMachineBehaviour(int pathHash, int layer, uint32_t message)
{
    ScriptingArguments arguments;
    arguments.AddInt(pathHash);
    return FireBehaviour((uint32_t)pathHash, layer, arguments, message, false);
}
