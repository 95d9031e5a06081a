#pragma once
// A stored controller of named states in one state machine and layer, with named bool parameters:
// the shape the controller tests and the demo game write.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Tests/Animation/ControllerClasses.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace TestSupport
{
inline uint32_t ControllerNameHash(const std::string& name)
{
    return CRCDone(CRCFeed(CRCBegin(), name.data(), name.size()));
}

// The parameters' layout in `allocator`, parameter i of type `types[i]`, each name entered in
// `names` under its hash.
inline trelim::ValueArrayConstant* CreateParameterLayout(const char* const* parameterNames, const uint32_t* types, uint32_t count,
                                                         trelim::memory::ChainedAllocator& allocator, AnimatorController::TOSMap& names)
{
    trelim::ValueArrayConstant* layout = trelim::CreateValueArrayConstant(types, count, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        layout->m_ValueArray[i].m_ID = ControllerNameHash(parameterNames[i]);
        names[layout->m_ValueArray[i].m_ID] = parameterNames[i];
    }
    return layout;
}

// A transition without exit time, taken once the bool parameter is true; it blends over `duration`
// seconds (none by default), and by default nothing interrupts it. One from a state to itself may
// be taken.
struct BoolTransition
{
    size_t from;
    size_t to;
    std::string parameter;
    float duration = 0.0f;
    trelim::statemachine::TransitionInterruptionSource interruption = trelim::statemachine::kInterruptionNone;
};

// Builds the constant in the controller's own allocator; state i plays clip i of `clips` (none past
// the list), loops unless `loops` says otherwise, writes defaults unless `writeDefaults` says
// otherwise, leaves by its `transitions`, plays at its entry of `speeds` (1 past the list), and the first
// state is the default. The float parameters follow the bools. Each of `layers` layers runs a state
// machine of its own over the same states.
inline void FillStateController(AnimatorController& controller, const std::vector<std::string>& states,
                                const std::vector<std::string>& boolParameters,
                                const std::vector<PPtr<AnimationClip> >& clips = std::vector<PPtr<AnimationClip> >(),
                                const std::vector<std::string>& floatParameters = std::vector<std::string>(),
                                const std::vector<bool>& loops = std::vector<bool>(),
                                const std::vector<BoolTransition>& transitions = std::vector<BoolTransition>(),
                                const std::vector<bool>& writeDefaults = std::vector<bool>(), uint32_t layers = 1,
                                const std::vector<float>& speeds = std::vector<float>())
{
    using namespace trelim;
    using namespace trelim::animation;
    memory::ChainedAllocator& allocator = controller.ResetAllocator();
    AnimatorController::TOSMap names;
    std::vector<std::string> parameters = boolParameters;
    parameters.insert(parameters.end(), floatParameters.begin(), floatParameters.end());
    std::vector<uint32_t> types(boolParameters.size(), kValueBool);
    types.resize(parameters.size(), kValueFloat);
    std::vector<const char*> parameterNames;
    for (const std::string& parameter : parameters)
        parameterNames.push_back(parameter.c_str());
    ValueArrayConstant* layout = CreateParameterLayout(parameterNames.data(), types.data(), (uint32_t)types.size(), allocator, names);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    std::vector<statemachine::StateConstant*> constants;
    for (const std::string& state : states)
    {
        const uint32_t clip = constants.size() < clips.size() ? (uint32_t)constants.size() : kBlendNoClip;
        BlendTreeConstant* tree = CreateBlendTreeConstant(clip, allocator);
        const uint32_t id = ControllerNameHash(state);
        names[id] = state.c_str();
        const bool loop = constants.size() >= loops.size() || loops[constants.size()];
        const bool writes = constants.size() >= writeDefaults.size() || writeDefaults[constants.size()];
        const float speed = constants.size() < speeds.size() ? speeds[constants.size()] : 1.0f;
        std::vector<statemachine::TransitionConstant*> leaving;
        for (const BoolTransition& transition : transitions)
        {
            if (transition.from != constants.size())
                continue;
            statemachine::ConditionConstant* condition = statemachine::CreateConditionConstant(
                statemachine::kConditionModeIf, ControllerNameHash(transition.parameter), 0.0f, allocator);
            const uint32_t transitionID = ControllerNameHash(state + " -> " + states[transition.to]);
            leaving.push_back(statemachine::CreateTransitionConstant(&condition, 1, (uint32_t)transition.to, transition.duration, 0.0f, 0.0f,
                                                                     false, true, transition.interruption, false,
                                                                     transition.from == transition.to,
                                                                     transitionID, transitionID, 0, allocator));
        }
        constants.push_back(statemachine::CreateStateConstant(leaving.empty() ? nullptr : leaving.data(), (uint32_t)leaving.size(), speed,
                                                              0, true, writes, false, 0, 0.0f, 0, &tree, 1, id, id, id, 0, loop,
                                                              allocator));
    }
    std::vector<statemachine::StateMachineConstant*> machines;
    std::vector<LayerConstant*> layerConstants;
    for (uint32_t l = 0; l < layers; ++l)
    {
        machines.push_back(statemachine::CreateStateMachineConstant(constants.data(), (uint32_t)constants.size(), 0, nullptr, 0, nullptr, 0,
                                                                    1, allocator));
        layerConstants.push_back(CreateLayerConstant(l, 0, allocator));
    }
    ControllerConstant* constant =
        CreateControllerConstant(layers, layerConstants.data(), layers, machines.data(), layout, defaults, 0, allocator);
    controller.SetAsset(constant, 4096, names, clips);
}
} // namespace TestSupport
