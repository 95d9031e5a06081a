#pragma once
// The component that ties a game object to the legacy network layer: its network identity, the one
// component whose state it synchronises, the owner, the group, how the state travels, and which
// players already have its initial state or have it in scope.
#include <cstdint>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Runtime/Networking/Legacy/BitstreamPacker.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class NetworkManager;
class Transform;
class Rigidbody;
class Animation;

// What a receiver learns of a message besides its contents.
struct NetworkMessageInfo
{
    double timestamp = -1.0; // seconds
    int sender = -1;         // player ID
    NetworkViewID viewID;
};

enum NetworkStateSynchronization
{
    kStateSyncOff = 0,
    kStateSyncReliableDeltaCompressed = 1,
    kStateSyncUnreliable = 2
};

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour, 148, false, false)

public:
    NetworkView(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NetworkView() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Update() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetViewID(const NetworkViewID& id);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetGroup(unsigned group);
    unsigned GetGroup() const { return m_Group; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetObserved(Ostra::Component* component);
    Ostra::Component* GetObserved() const;

    void SetInitState(int index, bool flag);
    bool GetInitStateStatus(int index) const;
    void ClearInitStateAndOwner();
    void SetScope(int index, bool flag);
    bool CheckScope(int index);
    bool SetPlayerScope(int playerID, bool flag);
    bool GetInitialStateReceived() const { return m_InitialStateReceived; }

    // Sends the state to the address, or with broadcast to every player but the address.
    void Send(const SystemAddress& address, bool broadcast);
    void SendToAllButOwner() { Send(m_OwnerAddress, true); }
    // Writes the message header and the observed component's state; false when nothing changed or
    // nothing could be packed.
    bool Pack(RakNet::BitStream& stream, std::vector<char>* newState, const char* baseline, int baselineSize,
              unsigned char messageID);
    // Reads the state that follows the header (the stream stands after the view ID).
    void Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID);

    // The manager this view joined (null once it has gone); the manager clears it on its way out.
    NetworkManager* GetManager() const { return m_Manager; }
    // Joins the manager unless the view has one (a clone made by a manager belongs to it).
    void SetManager(NetworkManager* manager);
    void ForgetManager() { m_Manager = nullptr; m_InSyncList = m_InNonSyncList = m_InAllList = false; }

private:
    NetworkManager* JoinedManager();
    void LeaveLists(bool all);

    NetworkViewID m_ViewID;
    PPtr<Ostra::Component> m_Observed;
    SystemAddress m_OwnerAddress;
    unsigned m_Group = 0;
    int m_StateSynchronization = kStateSyncReliableDeltaCompressed;
    std::vector<char> m_LastSentState;
    std::vector<char> m_SpareState; // the buffer of the record before last, for the next send
    std::vector<char> m_LastReceivedState;
    std::vector<bool> m_InitState;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    NetworkManager* m_Manager = nullptr;
    bool m_InSyncList = false;
    bool m_InNonSyncList = false;
    bool m_InAllList = false;
};

// The state serializers; the writing ones report whether anything was written.
bool PackTransform(Transform& transform, BitstreamPacker& packer);
void UnpackTransform(Transform& transform, BitstreamPacker& packer);
bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer);
bool SerializeAnimation(Animation& animation, BitstreamPacker& packer);
// The script's OnSerializeNetworkView with a script BitStream over the packer (NetworkScripts.cpp).
bool SerializeMono(Behaviour& script, BitstreamPacker& packer, const NetworkMessageInfo& info);

// The handler of every script RPC name (NetworkScripts.cpp): finds the view, relays, invokes.
void ReceiveScriptRPC(struct RPCParameters* parameters);
// OnNetworkInstantiate on every script of a new clone's hierarchy that has it.
void InvokeNetworkInstantiate(Transform& root, const SystemAddress& sender, RakNetTime timestamp,
                              NetworkManager& manager);
// The script RPC method names reach every network manager (installed at the view's class set-up).
void RegisterNetworkViewRPCs();

void RegisterClass_NetworkView();
