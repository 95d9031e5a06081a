#pragma once
// How a running controller's state machines reach the script behaviours of their states: the
// behaviours of a (state, layer) key are found in the controller's sorted description, and each
// message calls the matching method of every enabled behaviour of the key.
#include <stdint.h>

#include <utility>
#include <vector>

#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AnimatorControllerPlayable;
class DavaVurudirov;
class Object;
class ScriptingArguments;
struct AnimatorStateInfo;
struct StateMachineBehaviourVectorDescription;

// What the player asks of the controller that owns the behaviours.
class IStateMachineBehaviourSender
{
public:
    virtual bool IsInitialized() const = 0;
    virtual bool HasStateMachineBehaviour() const = 0;
    virtual const std::vector<PPtr<DavaVurudirov> >& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

class StateMachineBehaviourPlayer : public trelim::statemachine::StateMachineBehaviourPlayer
{
public:
    void Set(Object* animator, AnimatorControllerPlayable* owner, IStateMachineBehaviourSender* sender)
    {
        m_Animator = animator;
        m_Owner = owner;
        m_Sender = sender;
    }
    Object* GetAnimator() const { return m_Animator; }
    void SetAnimator(Object* animator) { m_Animator = animator; }

    bool IsSenderEnabled() const;
    // The {first index, count} of the key's behaviour indices; {0, 0} for a key not described.
    std::pair<uint32_t, uint32_t> FindStateBehavioursRange(uint32_t stateKey, int32_t layer) const;
    // True when at least one behaviour's method ran without a script exception.
    bool FireBehaviour(uint32_t stateKey, int32_t layer, ScriptingArguments& arguments, uint32_t message, bool stateCallback);
    bool FireStateBehaviour(const AnimatorStateInfo& info, int layer, uint32_t message);
    bool FireStateMachineBehaviour(int pathHash, int layer, uint32_t message);

    // The state machine's face.
    bool IsSenderInitialized() const override { return IsSenderEnabled(); }
    bool HasStateMachineBehaviour() const override;
    void FireStateMachineBehaviour(uint32_t fullPathID, uint32_t layerIndex, trelim::statemachine::StateMachineMessage message) override
    {
        FireStateMachineBehaviour((int)fullPathID, (int)layerIndex, (uint32_t)message);
    }

private:
    Object* m_Animator = nullptr;
    AnimatorControllerPlayable* m_Owner = nullptr;
    IStateMachineBehaviourSender* m_Sender = nullptr;
};

// The script method a behaviour message calls; null for a value that is none of the seven.
const char* StateMachineMessageMethodName(uint32_t message);
